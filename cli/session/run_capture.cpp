#include "cli/session/run_capture.h"

#include <iostream>
#include <memory>

#include "cli/exit_status.h"
#include "cli/output/open_output.h"
#include "cli/output/output_file.h"
#include "cli/session/capture_session.h"

namespace veskar::cli {
namespace {

int ExitCodeOf(SessionEnd end) {
    switch (end) {
        case SessionEnd::InputEnded:
        case SessionEnd::Stopped:
        case SessionEnd::ReaderGone:
            return kExitOk;
        case SessionEnd::InputFailed:
        case SessionEnd::OutputFailed:
            return kExitFailure;
    }
    return kExitFailure;
}

}  // namespace

int RunCapture(InputSource& input, const Options& options, decode::FrameDecoder* decoder,
               Console& console, const std::atomic<bool>& stop) {
    std::string error;
    std::unique_ptr<OutputFile> raw;
    if (!options.rawPath.empty()) {
        raw = OutputFile::Create(options.rawPath, error);
        if (!raw) {
            console.Error(error);
            return kExitFailure;
        }
    }
    const std::unique_ptr<FrameOutput> output = OpenFrameOutput(options, console);
    if (!output) return kExitFailure;

    SessionSettings settings;
    settings.filter = options.filter;
    settings.quietMs = options.quietMs;
    settings.decoder = decoder;
    settings.countDecoded = options.stats;
    CaptureSession session(input, *output, raw.get(), settings, console);
    const SessionEnd end = session.Run(stop);

    if (options.stats) {
        std::cerr << session.StatsText();
        if (decoder) std::cerr << '\n' << session.Decoded().Report(StatsFormat::Table);
    }
    console.Notice(session.Summary());
    return ExitCodeOf(end);
}

}  // namespace veskar::cli
