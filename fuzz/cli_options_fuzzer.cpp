// Coverage-guided fuzz target over veskar-cli's command line: the input is split at NUL bytes
// into arguments and parsed. Whatever the arguments, parsing must end in one of its four
// actions, a usage error must say what is wrong, and a line that parses must describe a capture
// the program can run: an input, a base name for record, and settings within their bounds.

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

void CheckRunnable(const veskar::cli::Options& options) {
    Require(!options.input.empty(), "a capture without an input");
    Require(options.command != Command::Record || !options.recordPath.empty(),
            "a recording without a base name");
    Require(options.command != Command::Monitor ||
                (!options.rotation.rows && !options.rotation.bytes && !options.rotation.keepFiles &&
                 !options.rotation.seconds),
            "rotation settings on monitor");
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
