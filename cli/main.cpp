// veskar-cli: the capture engine of veskar.exe on the command line. See HelpText() in
// options.cpp for what it does and how it is called.

#include <atomic>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "cli/console.h"
#include "cli/exit_status.h"
#include "cli/input/input_source.h"
#include "cli/options.h"
#include "cli/output/frame_output.h"
#include "cli/output/open_output.h"
#include "cli/output/output_file.h"
#include "cli/platform.h"
#include "cli/read_back/convert.h"
#include "cli/read_back/stats.h"
#include "cli/session/capture_session.h"

namespace {

using namespace veskar::cli;

std::atomic<bool> gStop{false};

int UsageError(const std::string& error) {
    std::cerr << "veskar-cli: " << error << '\n' << UsageText() << "Try 'veskar-cli --help'.\n";
    return kExitUsage;
}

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

int main(int argc, char** argv) {
    const CommandLine line = ParseCommandLine(platform::Arguments(argc, argv));
    switch (line.action) {
        case CommandLine::Action::Help:
            std::cout << HelpText();
            return kExitOk;
        case CommandLine::Action::Version:
            std::cout << VersionText();
            return kExitOk;
        case CommandLine::Action::UsageError:
            return UsageError(line.error);
        case CommandLine::Action::Run:
            break;
    }
    const Options& options = line.options;
    const bool toStandardOutput =
        (options.command == Command::Monitor || options.command == Command::Convert) &&
        options.outputPath.empty();
    if (toStandardOutput && MakeFormat(options.format, options.time)->IsBinary() &&
        platform::StandardOutputIsTerminal()) {
        return UsageError(
            "pcap is binary: send it to a file (-o FILE) or a pipe, such as "
            "| wireshark -k -i -");
    }

    // Rows shown on the same terminal would run into the status line.
    const bool rowsOnTerminal = toStandardOutput && platform::StandardOutputIsTerminal();
    Console console(std::cerr, options.quiet,
                    platform::StandardErrorIsTerminal() && !rowsOnTerminal);
    platform::CatchStopSignals(gStop);
    if (options.command == Command::Convert) return RunConvert(options, console, gStop);
    if (options.command == Command::Stats) return RunStats(options, console, gStop);

    std::string error;
    const std::unique_ptr<InputSource> input = OpenInput(options.input, error);
    if (!input) {
        console.Error(error);
        return kExitFailure;
    }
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
    CaptureSession session(*input, *output, raw.get(), settings, console);
    const SessionEnd end = session.Run(gStop);

    if (options.stats) std::cerr << session.StatsText();
    console.Notice(session.Summary());
    return ExitCodeOf(end);
}
