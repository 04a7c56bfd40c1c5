#include "cli/output/open_output.h"

#include <string>
#include <utility>

#include "cli/output/output_file.h"

namespace veskar::cli {

namespace {

// The program and the input, as pcapng names them.
FormatOrigin OriginOf(const Options& options, const Console& console) {
    return {console.Program() + " " + ProgramVersion(),
            options.input == "-" ? "standard input" : options.input};
}

}  // namespace

std::unique_ptr<FrameOutput> OpenFrameOutput(const Options& options, Console& console) {
    auto format =
        MakeFormat(options.format, options.time, OriginOf(options, console), options.decode.on);
    if (options.command == Command::Record) {
        auto output = std::make_unique<FrameOutput>(
            RecordingBase(options.recordPath), options.format, std::move(format), options.rotation,
            [&console](const std::string& text) { console.Error(text); });
        if (!output->Start()) {
            console.Error(output->Error());
            return nullptr;
        }
        return output;
    }
    std::unique_ptr<OutputFile> file;
    if (options.outputPath.empty()) {
        file = OutputFile::StandardOutput();
    } else {
        std::string error;
        file = OutputFile::Create(options.outputPath, error);
        if (!file) {
            console.Error(error);
            return nullptr;
        }
    }
    return std::make_unique<FrameOutput>(std::move(file), std::move(format));
}

}  // namespace veskar::cli
