// Coverage-guided fuzz target over veskar-cli's command line: the input is split at NUL bytes
// into arguments and parsed. Whatever the arguments, parsing must end in one of its four
// actions, a usage error must say what is wrong, and a line that parses must describe a capture
// the program can run: an input, a base name for record, and settings within their bounds; and
// for convert and stats, inputs to read and only the options that those commands use.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/options.h"

namespace {

using veskar::cli::Command;
using veskar::cli::CommandLine;

std::vector<std::string> Arguments(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.emplace_back();
        } else {
            args.back().push_back(static_cast<char>(data[i]));
        }
    }
    return args;
}

void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

bool ReadsBack(Command command) {
    return command == Command::Convert || command == Command::Stats;
}

void CheckReadBack(const veskar::cli::Options& options) {
    using veskar::cli::StatsFormat;
    if (!ReadsBack(options.command)) {
        Require(options.inputs.empty(), "several inputs for a capture");
        Require(!options.date && !options.skipBad, "--date or --skip-bad on a capture");
        Require(options.statsFormat == StatsFormat::Table, "a stats format on a capture");
        return;
    }
    Require(!options.inputs.empty() && options.inputs.front() == options.input,
            "convert or stats without its inputs");
    for (const std::string& input : options.inputs) Require(!input.empty(), "an empty input");
    Require(options.rawPath.empty(), "--raw on convert or stats");
    if (options.date) {
        Require(veskar::cli::ParseCivilDate(veskar::cli::DateText(*options.date)) == options.date,
                "a date that is no date");
    }
    if (options.command == Command::Stats) {
        Require(options.outputPath.empty() && !options.stats, "-o or --stats on stats");
    } else {
        Require(options.statsFormat == StatsFormat::Table, "a stats format on convert");
        Require(options.quietMs == 10, "a quiet time on convert");
    }
}

void CheckRunnable(const veskar::cli::Options& options) {
    CheckReadBack(options);
    Require(!options.input.empty(), "a capture without an input");
    Require(options.command != Command::Record || !options.recordPath.empty(),
            "a recording without a base name");
    Require(options.command == Command::Record ||
                (!options.rotation.rows && !options.rotation.bytes && !options.rotation.keepFiles &&
                 !options.rotation.seconds),
            "rotation settings without record");
    Require(options.quietMs >= 1 && options.quietMs <= 60000, "quiet time out of bounds");
    Require(options.filter.minLength >= 1, "a minimum length below 1");
    Require(options.filter.reads || options.filter.writes, "a filter that shows nothing");
    Require(options.filter.addresses.any(), "an empty address list");
    Require(!options.rotation.rows || *options.rotation.rows >= 1, "rows below 1");
    Require(!options.rotation.keepFiles || *options.rotation.keepFiles >= 1, "files below 1");
    Require(!options.rotation.bytes || *options.rotation.bytes >= 1, "a size of 0 bytes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> args = Arguments(data, size);
    const CommandLine line = veskar::cli::ParseCommandLine(args);
    switch (line.action) {
        case CommandLine::Action::Run:
            CheckRunnable(line.options);
            break;
        case CommandLine::Action::UsageError:
            Require(!line.error.empty(), "a usage error without a reason");
            break;
        case CommandLine::Action::Help:
        case CommandLine::Action::Version:
            break;
    }
    // The same line always gives the same answer.
    const CommandLine again = veskar::cli::ParseCommandLine(args);
    Require(again.action == line.action && again.error == line.error, "parsing is not repeatable");
    return 0;
}
