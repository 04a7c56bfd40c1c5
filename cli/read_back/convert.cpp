#include "cli/read_back/convert.h"

#include <filesystem>
#include <iostream>
#include <memory>
#include <system_error>

#include "cli/exit_status.h"
#include "cli/output/frame_output.h"
#include "cli/output/open_output.h"
#include "cli/output/output_file.h"
#include "cli/read_back/input_files.h"
#include "cli/read_back/read_files.h"
#include "cli/session/frame_sink.h"
namespace veskar::cli {
namespace {

// Every file named is there before anything is written ("-" is standard input).
bool AllThere(const InputFiles& inputs, Console& console) {
    for (const InputFile& file : inputs.files) {
        std::error_code failure;
        if (file.path != "-" && !std::filesystem::exists(PathOf(file.path), failure)) {
            console.Error("cannot open " + file.path + ": no such file");
            return false;
        }
    }
    return true;
}

bool IsAnInput(const std::string& output, const InputFiles& inputs) {
    for (const InputFile& file : inputs.files) {
        std::error_code failure;
        if (file.path != "-" &&
            std::filesystem::equivalent(PathOf(output), PathOf(file.path), failure)) {
            return true;
        }
    }
    return false;
}

bool CarriesDates(const Options& options) {
    return CarriesFullTime(options.format) || options.time == TimeStyle::Iso ||
           options.time == TimeStyle::Epoch;
}

// The one line on standard error that ends a conversion that stopped short.
int ConvertFailed(FrameFileReader::Outcome outcome, const std::string& error, FrameOutput& output,
                  Console& console) {
    output.Close();
    const bool readerGone = outcome == FrameFileReader::Outcome::SinkFailed && output.ReaderGone();
    if (readerGone) return kExitOk;
    std::string text = outcome == FrameFileReader::Outcome::SinkFailed ? output.Error() : error;
    if (output.FramesSaved() > 0) {
        text += "; " + Plural(output.FramesSaved(), "frame", "frames") + " written to " +
                output.FirstName() + " before it";
    }
    if (outcome == FrameFileReader::Outcome::BadLine)
        text += " (--skip-bad goes on without such lines)";
    console.Error(text);
    return kExitFailure;
}

}  // namespace

int RunConvert(const Options& options, decode::FrameDecoder* decoder, Console& console,
               const std::atomic<bool>& stop) {
    const InputFiles inputs = ResolveInputFiles(options.inputs);
    if (!AllThere(inputs, console)) return kExitFailure;
    if (!options.outputPath.empty() && IsAnInput(options.outputPath, inputs)) {
        console.Error("-o " + options.outputPath + " is one of the inputs; name another file");
        return kExitFailure;
    }
    TellNotices(inputs, console);
    const std::unique_ptr<FrameOutput> output = OpenFrameOutput(options, console);
    if (!output) return kExitFailure;

    FrameSink sink(options.filter, output.get(), decoder);
    if (options.stats) sink.CountDecoded();
    FrameFileReader reader(ReaderSettings(options), console,
                           [&sink, &reader](const CapturedFrame& frame) {
                               return sink.Take(frame, reader.WholeSecondTime());
                           });
    std::string error;
    const FrameFileReader::Outcome outcome = ReadAll(inputs, reader, stop, error, nullptr);
    if (outcome != FrameFileReader::Outcome::Done && outcome != FrameFileReader::Outcome::Stopped) {
        return ConvertFailed(outcome, error, *output, console);
    }
    if (!output->Close()) {
        if (output->ReaderGone()) return kExitOk;
        console.Error(output->Error());
        return kExitFailure;
    }
    if (options.stats) {
        std::cerr << sink.Stats().Table(FramesSpan(sink.Stats()));
        if (decoder) std::cerr << '\n' << sink.Decoded().Report(StatsFormat::Table);
    }
    std::string summary = ReadText(reader, inputs) + "; " +
                          Plural(output->FramesSaved(), "frame", "frames") + " written to " +
                          output->FirstName();
    if (CarriesDates(options)) summary += DateText(reader);
    if (outcome == FrameFileReader::Outcome::Stopped) summary += " (stopped)";
    console.Notice(summary + ".");
    return kExitOk;
}

}  // namespace veskar::cli
