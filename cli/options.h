#pragma once

// The command line of veskar-cli.

#include <optional>
#include <string>
#include <vector>

#include "cli/output/formats.h"
#include "cli/output/frame_output.h"
#include "cli/output/stats_report.h"
#include "cli/output/time_text.h"
#include "cli/read_back/log_clock.h"
#include "cli/session/frame_filter.h"
#include "decode/device_map.h"

namespace veskar::cli {

enum class Command { Monitor, Record, Convert, Stats, Devices };

// One source of the device map: a map file, or a --device entry already checked.
struct DeviceSource {
    std::string file;                           // --devices FILE
    std::optional<decode::DeviceConfig> entry;  // --device ADDR=TYPE[,KEY=VALUE...]
};

// Decoding: on with --decode, --device or --devices.
struct DecodeOptions {
    bool on = false;
    // In the order given: a later source takes an address from an earlier one.
    std::vector<DeviceSource> sources;
    int pairMs = 50;
};

struct Options {
    Command command = Command::Monitor;
    std::string input;                // a port, a pipe, a file, or "-"; the first of `inputs`
    std::vector<std::string> inputs;  // convert, stats: every INPUT named
    std::string recordPath;           // record: BASE.xls, whose numbered files are written
    std::string outputPath;           // monitor: -o FILE instead of standard output
    Format format = Format::Xls;
    TimeStyle time = TimeStyle::Hms;
    FrameFilter filter;
    std::string rawPath;  // --raw: the byte stream as received
    RotationPolicy rotation;
    bool stats = false;
    bool quiet = false;
    int quietMs = 10;               // a frame closes when the line stays quiet this long
    std::optional<CivilDate> date;  // convert, stats: the date of a log's first row
    bool skipBad = false;           // convert, stats: count bad lines and go on
    StatsFormat statsFormat = StatsFormat::Table;
    DecodeOptions decode;
    std::string deviceType;  // devices: the type to show; empty: list them all
};

struct CommandLine {
    enum class Action { Run, Help, Version, UsageError };
    Action action = Action::UsageError;
    Options options;
    std::string error;  // UsageError: what is wrong, one sentence
};

// `args` are the arguments after the program name.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// The checks of the options that veskar-extcap takes as well: each keeps a good value in its
// place and returns nothing, or returns what is wrong in one sentence naming the option.
inline constexpr int kLongestQuietMs = 60000;
inline constexpr int kLongestPairMs = 60000;
std::string TakeAddressList(const std::string& value, FrameFilter& filter);    // --addr
std::string TakeMinLength(const std::string& value, FrameFilter& filter);      // --min-len
std::string TakeQuietMs(const std::string& value, int& quietMs);               // --quiet-ms
std::string TakePairMs(const std::string& value, int& pairMs);                 // --pair-ms
std::string TakeDeviceEntry(const std::string& value, DecodeOptions& decode);  // --device
std::string TakeDeviceMap(const std::string& value, DecodeOptions& decode);    // --devices

std::string HelpText();
// The short usage shown with an error.
std::string UsageText();
std::string VersionText();
// The version alone: "2.0.8.11".
const char* ProgramVersion();

}  // namespace veskar::cli
