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
#include "cli/platform.h"
#include "cli/read_back/convert.h"
#include "cli/read_back/stats.h"
#include "cli/session/decoding.h"
#include "cli/session/run_capture.h"
#include "decode/device_types.h"

namespace {

using namespace veskar::cli;

std::atomic<bool> gStop{false};

int UsageError(const std::string& error) {
    std::cerr << "veskar-cli: " << error << '\n' << UsageText() << "Try 'veskar-cli --help'.\n";
    return kExitUsage;
}

// veskar-cli devices [TYPE]
int ShowDevices(const std::string& type) {
    if (type.empty()) {
        std::cout << veskar::decode::DeviceTypeListText();
    } else {
        std::cout << veskar::decode::DeviceTypeText(*veskar::decode::FindDeviceType(type));
    }
    std::cout.flush();
    return std::cout ? kExitOk : kExitFailure;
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
    if (options.command == Command::Devices) return ShowDevices(options.deviceType);
    std::string error;
    const std::unique_ptr<veskar::decode::FrameDecoder> decoder =
        MakeFrameDecoder(options.decode, error);
    if (!error.empty()) {
        std::cerr << "veskar-cli: " << error << '\n';
        return kExitUsage;
    }
    const bool toStandardOutput =
        (options.command == Command::Monitor || options.command == Command::Convert) &&
        options.outputPath.empty();
    if (toStandardOutput && MakeFormat(options.format, options.time)->IsBinary() &&
        platform::StandardOutputIsTerminal()) {
        return UsageError(std::string(NameOf(options.format)) +
                          " is binary: send it to a file (-o FILE) or a pipe, such as "
                          "| wireshark -k -i -");
    }

    // Rows shown on the same terminal would run into the status line.
    const bool rowsOnTerminal = toStandardOutput && platform::StandardOutputIsTerminal();
    Console console(std::cerr, options.quiet,
                    platform::StandardErrorIsTerminal() && !rowsOnTerminal);
    platform::CatchStopSignals(gStop);
    if (options.command == Command::Convert)
        return RunConvert(options, decoder.get(), console, gStop);
    if (options.command == Command::Stats) return RunStats(options, decoder.get(), console, gStop);

    const std::unique_ptr<InputSource> input = OpenInput(options.input, error);
    if (!input) {
        console.Error(error);
        return kExitFailure;
    }
    return RunCapture(*input, options, decoder.get(), console, gStop);
}
