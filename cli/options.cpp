#include "cli/options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <sstream>

#include "capture/frame_scanner.h"
#include "decode/device_types.h"

#ifndef VESKAR_CLI_VERSION
#define VESKAR_CLI_VERSION "unknown"
#endif

namespace veskar::cli {
namespace {

// The parts of the help that name ports, which differ between Windows and POSIX systems.
#ifdef _WIN32
constexpr const char* kPortExample = "COM3";
constexpr const char* kPortHelp =
    "  a serial port          COM1 to COM256 (also as \\\\.\\COM12): opened exclusively at\n"
    "                         230400 baud, 8N1, no flow control";
constexpr const char* kExamplesHelp = R"(  veskar-cli monitor COM3
  veskar-cli monitor COM3 | findstr "S<50"
  veskar-cli monitor COM3 --addr 50-57 --write --time ms
  veskar-cli record COM3 bus.xls --raw bus.raw --stats
  veskar-cli record COM12 ring.pcap --size 100 --files 10
  veskar-cli record COM3 hour.xls --duration 3600          (a new file every hour)
  veskar-cli monitor COM3 --format pcap -o bus.pcap
  veskar-cli monitor bus.raw --format jsonl -o bus.jsonl
  veskar-cli convert bus_0.xls -o bus.pcap                 (the whole set bus_0.xls, bus_1.xls, ...)
  veskar-cli convert bus_0.xls --date 2026-12-11 --format jsonl --addr 50 > eeprom.jsonl
  veskar-cli convert bus.raw -o bus.xls
  veskar-cli convert old_0.xls --skip-bad -o old.pcap
  veskar-cli stats bus_0.xls
  veskar-cli stats bus.raw --format csv > per-address.csv
  veskar-cli stats COM3                                    (until Ctrl-C)
  veskar-cli monitor COM3 --devices board.toml --format jsonl    (what each frame means)
  veskar-cli monitor COM3 --device 24=pmbus,pec=on --device 50=24c32
  veskar-cli devices pmbus
)";
#else
constexpr const char* kPortExample = "/dev/ttyUSB0";
constexpr const char* kPortHelp =
    R"(  a serial port          /dev/ttyUSB0, /dev/ttyACM0, a pseudo-terminal: opened exclusively at
                         230400 baud, 8N1, raw, no flow control)";
constexpr const char* kExamplesHelp = R"(  veskar-cli monitor /dev/ttyUSB0
  veskar-cli monitor /dev/ttyUSB0 | grep 'S<50'
  veskar-cli monitor /dev/ttyUSB0 --addr 50-57 --write --time ms
  veskar-cli record /dev/ttyUSB0 bus.xls --raw bus.raw --stats
  veskar-cli record /dev/ttyUSB0 ring.pcap --size 100 --files 10
  veskar-cli monitor /dev/ttyUSB0 --format pcap | wireshark -k -i -
  veskar-cli monitor /dev/ttyUSB0 --format pcapng --quiet  (the command for Wireshark's sshdump)
  veskar-cli monitor bus.raw --format jsonl -o bus.jsonl
  timeout 3600 veskar-cli record /dev/ttyACM0 hour.xls     (one hour, then a clean end)
  veskar-cli convert bus_0.xls -o bus.pcap                 (the whole set bus_0.xls, bus_1.xls, ...)
  veskar-cli convert bus_0.xls --date 2026-12-11 --format jsonl --addr 50 > eeprom.jsonl
  veskar-cli convert bus.raw -o bus.xls
  veskar-cli convert old_0.xls --skip-bad -o old.pcap
  veskar-cli stats bus_0.xls
  veskar-cli stats bus.raw --format csv > per-address.csv
  veskar-cli stats /dev/ttyUSB0                            (until Ctrl-C)
  veskar-cli monitor /dev/ttyUSB0 --devices board.toml --format jsonl    (what each frame means)
  veskar-cli monitor /dev/ttyUSB0 --device 24=pmbus,pec=on --device 50=24c32
  veskar-cli devices pmbus

The port must be readable by you: on Debian and Ubuntu add yourself to the dialout group
(sudo usermod -aG dialout $USER) and log in again.
)";
#endif

std::optional<std::int64_t> PositiveWhole(const std::string& text) {
    std::int64_t value = 0;
    const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || status != std::errc() || end != text.data() + text.size() || value < 1) {
        return std::nullopt;
    }
    return value;
}

std::optional<double> PositiveNumber(const std::string& text) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !std::isfinite(value) || value <= 0) return std::nullopt;
    return value;
}

// The sections of --help that hold options, in the order shown; each option names its own.
constexpr const char* kOutputGroup = "Output";
constexpr const char* kFilterGroup = "Filters";
constexpr const char* kRecordingGroup = "Recording";
constexpr const char* kReadBackGroup = "Reading files back";
constexpr const char* kDecodeGroup = "Decoding";
constexpr const char* kOtherGroup = "Other options";

// Options' help: the names take the first 25 columns, continuation lines are indented to them.
constexpr std::size_t kHelpColumn = 25;

constexpr const char* kCommands =
    "(monitor, record, convert or stats), or devices for the types --decode knows";
constexpr const char* kRotationRefused = "--rows, --size, --files and --duration are for record";
constexpr const char* kReadBackOnly = "--date and --skip-bad are for convert and stats";

// Checks a value and keeps it: empty when taken, else what is wrong, one sentence that names the
// option and the value.
using Take = std::function<std::string(const std::string&)>;

// What the line gave beyond the values themselves, for the checks made once all of it is known.
struct Given {
    bool format = false;
    bool time = false;
    bool read = false;
    bool write = false;
};

// A whole number of 1 or more and at most `max`, as `name` takes it.
Take WholeNumber(const char* name, std::int64_t max,
                 const std::function<void(std::int64_t)>& keep) {
    return [=](const std::string& v) -> std::string {
        const auto value = PositiveWhole(v);
        if (!value)
            return std::string(name) + " needs a whole number of 1 or more, not \"" + v + "\"";
        if (*value > max) return std::string(name) + " is at most " + std::to_string(max);
        keep(*value);
        return {};
    };
}

// A file name, which may not be empty (a script's unset variable).
Take FileName(const char* shownAs, std::string& kept) {
    return [shownAs, &kept](const std::string& v) -> std::string {
        if (v.empty()) return std::string(shownAs) + " needs a file name";
        kept = v;
        return {};
    };
}

// The format a file name asks for by its extension (bus.pcap, out.jsonl), if it names one.
std::optional<Format> FormatOfName(const std::string& path) {
    const std::size_t dot = path.find_last_of("./");
    if (dot == std::string::npos || path[dot] != '.') return std::nullopt;
    std::string extension = path.substr(dot + 1);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return FormatNamed(extension);
}

// veskar-cli's command line, declared on CLI11: the commands as subcommands, each option once,
// with its check and its help, in the commands that take it; what a command refuses, and why.
// CLI11 splits the line and calls the checks in the order the options stand; what it cannot
// place (an unknown option, one that another command takes, an argument too many) is left over
// and told in our words.
class CommandLineParser {
  public:
    CommandLineParser();

    CommandLine Parse(std::vector<std::string> given);
    // The sections of --help that list options.
    std::string OptionsHelp(const char* group) const;

  private:
    struct Entry {
        Command command;
        CLI::App* app;
        std::map<std::string, std::string> refused;  // option name: why this command refuses it
    };

    Entry& AddCommand(Command command, const char* name, const char* description);
    // An option with a value.
    CLI::Option* Valued(CLI::App& app, const std::string& names, const char* valueName,
                        const char* group, const std::string& help, const Take& take);
    CLI::Option* Flag(CLI::App& app, const std::string& names, const char* group,
                      const std::string& help, std::function<void()> set);
    static void Refuse(Entry& entry, std::initializer_list<const char*> names, const char* why);

    void AddFrameFormat(CLI::App& app);
    void AddStatsFormat(CLI::App& app);
    void AddTime(CLI::App& app);
    void AddOutputFile(CLI::App& app);
    void AddRaw(CLI::App& app);
    void AddFilters(CLI::App& app);
    void AddRotation(CLI::App& app);
    void AddReadBack(CLI::App& app);
    void AddQuietMs(CLI::App& app);
    void AddStats(CLI::App& app);
    void AddQuiet(CLI::App& app);
    void AddDecode(CLI::App& app);

    std::string LeftOver(const Entry& entry) const;
    const CLI::Option* Find(const std::string& name) const;
    bool Declared(const std::string& name) const;
    bool TakesValue(const std::string& name) const;
    std::string Finish(const Entry& entry);
    std::string TakeInputs(Command command);
    std::string TakeDeviceType();

    CLI::App app_{"veskar-cli"};
    std::vector<Entry> entries_;
    Options options_;
    Given given_;
    std::string input_;                // monitor, record
    std::string base_;                 // record
    std::vector<std::string> inputs_;  // convert, stats
    std::string deviceType_;           // devices
};

CommandLineParser::CommandLineParser() {
    // --help and --version are answered before the line is parsed (they win wherever they
    // stand); they are declared for the help only.
    app_.set_help_flag();
    app_.allow_extras();
    // Arguments such as /dev/ttyUSB0 are names, not options (CLI11 takes /x for an option on
    // Windows unless told otherwise); the commands inherit this.
    app_.allow_windows_style_options(false);
    // One command; a later command's name is an argument of the first (a file named "stats").
    app_.require_subcommand(0, 1);
    Flag(app_, "-h,--help", kOtherGroup, "this text", [] {});
    Flag(app_, "--version", kOtherGroup, "the version", [] {});

    entries_.reserve(5);
    Entry& monitor = AddCommand(Command::Monitor, "monitor", "one line per frame");
    monitor.app->add_option("INPUT", input_);
    Entry& record = AddCommand(Command::Record, "record", "rotating files");
    record.app->add_option("INPUT", input_);
    record.app->add_option("BASE", base_);
    Entry& convert = AddCommand(Command::Convert, "convert", "frame logs and raw captures");
    convert.app->add_option("INPUT", inputs_);
    Entry& stats = AddCommand(Command::Stats, "stats", "per-address figures");
    stats.app->add_option("INPUT", inputs_);
    Entry& devices = AddCommand(Command::Devices, "devices", "the device types of --device");
    devices.app->add_option("TYPE", deviceType_);

    for (Entry* entry : {&monitor, &record, &convert}) {
        AddFrameFormat(*entry->app);
        AddTime(*entry->app);
    }
    AddStatsFormat(*stats.app);
    AddOutputFile(*monitor.app);
    AddOutputFile(*convert.app);
    AddRaw(*monitor.app);
    AddRaw(*record.app);
    for (Entry* entry : {&monitor, &record, &convert, &stats}) AddFilters(*entry->app);
    AddRotation(*record.app);
    AddReadBack(*convert.app);
    AddReadBack(*stats.app);
    for (Entry* entry : {&monitor, &record, &convert}) AddStats(*entry->app);
    for (Entry* entry : {&monitor, &record, &stats}) AddQuietMs(*entry->app);
    for (Entry* entry : {&monitor, &record, &convert, &stats}) AddQuiet(*entry->app);
    for (Entry* entry : {&monitor, &record, &convert, &stats}) AddDecode(*entry->app);

    for (Entry* entry : {&monitor, &convert, &stats}) {
        Refuse(*entry, {"--rows", "--size", "--files", "--duration"}, kRotationRefused);
    }
    for (Entry* entry : {&monitor, &record})
        Refuse(*entry, {"--date", "--skip-bad"}, kReadBackOnly);
    Refuse(record, {"-o", "--output"},
           "-o is for monitor; record writes the numbered files of BASE");
    for (Entry* entry : {&convert, &stats})
        Refuse(*entry, {"--raw"}, "--raw is for monitor and record");
    Refuse(convert, {"--quiet-ms"},
           "--quiet-ms is for live inputs (monitor, record and stats of a port)");
    Refuse(stats, {"-o", "--output"},
           "stats prints to standard output; -o is for monitor and convert");
    Refuse(stats, {"--time"},
           "--time is for the frames of xls and csv; stats shows times as HH:MM:SS.mmm, and as ISO "
           "8601 in csv and jsonl");
    Refuse(stats, {"--stats"}, "--stats is for monitor, record and convert; stats is that table");
}

CommandLineParser::Entry& CommandLineParser::AddCommand(Command command, const char* name,
                                                        const char* description) {
    CLI::App* app = app_.add_subcommand(name, description);
    // What the command cannot place is told in our words (LeftOver), not refused by CLI11.
    app->allow_extras();
    entries_.push_back({command, app, {}});
    return entries_.back();
}

CLI::Option* CommandLineParser::Valued(CLI::App& app, const std::string& names,
                                       const char* valueName, const char* group,
                                       const std::string& help, const Take& take) {
    CLI::Option* option = app.add_option_function<std::string>(
        names,
        [take](const std::string& value) {
            if (std::string error = take(value); !error.empty()) throw CLI::ValidationError(error);
        },
        help);
    // Checked as it stands, so that the first mistake of the line is the one told; a repeated
    // option takes its values one after the other.
    option->type_name(valueName)->group(group)->trigger_on_parse();
    return option;
}

CLI::Option* CommandLineParser::Flag(CLI::App& app, const std::string& names, const char* group,
                                     const std::string& help, std::function<void()> set) {
    return app.add_flag_callback(names, std::move(set), help)
        ->group(group)
        ->disable_flag_override();
}

void CommandLineParser::Refuse(Entry& entry, std::initializer_list<const char*> names,
                               const char* why) {
    for (const char* name : names) entry.refused.emplace(name, why);
}

void CommandLineParser::AddFrameFormat(CLI::App& app) {
    Valued(app, "--format", "F", kOutputGroup,
           R"(xls (default): tab-separated lines, Seq, Time, Len, Data, exactly the
  bytes of a veskar.exe frame log
csv: RFC 4180, header Seq,Time,Len,Data, CRLF line ends
jsonl: one JSON object per frame:
  {"seq":1,"time":"2026-12-12T14:03:07.123456+01:00","len":3,
   "addr":80,"rw":"w","data":"0010"}
  ("damaged":true marks a frame received while bytes were lost);
  losses as {"event":"lost",...}
pcap: Wireshark's link type 209 (Linux I2C); a frame that may be
  damaged has flag 0x80000000, a loss is an event record
pcapng: the same packets in Wireshark's own format, the interface
  named after INPUT, a comment on each loss saying what was lost)",
           [this](const std::string& v) -> std::string {
               if (v == "table") return "--format table is for stats";
               const auto format = FormatNamed(v);
               if (!format) return "unknown format \"" + v + "\" (xls, csv, jsonl, pcap or pcapng)";
               options_.format = *format;
               given_.format = true;
               return {};
           });
}

void CommandLineParser::AddStatsFormat(CLI::App& app) {
    Valued(app, "--format", "F", kReadBackGroup,
           R"(stats: table (default), csv or jsonl: one row or object per address,
then the totals ({"total":true,...}); times in ISO 8601)",
           [this](const std::string& v) -> std::string {
               const auto format = StatsFormatNamed(v);
               if (!format) {
                   if (FormatNamed(v)) return "stats --format is table (the default), csv or jsonl";
                   return "unknown format \"" + v + "\" (table, csv or jsonl)";
               }
               options_.statsFormat = *format;
               options_.format = *format == StatsFormat::Csv     ? Format::Csv
                                 : *format == StatsFormat::Jsonl ? Format::Jsonl
                                                                 : Format::Xls;
               return {};
           });
}

void CommandLineParser::AddTime(CLI::App& app) {
    Valued(app, "--time", "T", kOutputGroup,
           R"(Time in xls and csv: hms (default, HH:MM:SS local time, as veskar.exe),
ms (HH:MM:SS.mmm), us (HH:MM:SS.uuuuuu), iso (2026-12-12T14:03:07.
123456+01:00) or epoch (seconds since 1970 with microseconds).
A frame's time is when the read that brought its first byte
returned (within a few ms of the byte, as the port hands it on).)",
           [this](const std::string& v) -> std::string {
               const auto style = TimeStyleNamed(v);
               if (!style) return "unknown --time \"" + v + "\" (hms, ms, us, iso or epoch)";
               options_.time = *style;
               given_.time = true;
               return {};
           });
}

void CommandLineParser::AddOutputFile(CLI::App& app) {
    Valued(app, "-o,--output", "FILE", kOutputGroup,
           R"(monitor, convert: write to FILE instead of standard output; convert
writes one file of any length (xls past 65535 lines too: a spreadsheet
before 2007 shows only the first 65536 of them))",
           FileName("-o", options_.outputPath));
}

void CommandLineParser::AddRaw(CLI::App& app) {
    Valued(app, "--raw", "FILE", kOutputGroup,
           R"(also keep the byte stream exactly as received, to decode it again
later in any format: veskar-cli monitor FILE --format pcap)",
           FileName("--raw", options_.rawPath));
}

void CommandLineParser::AddFilters(CLI::App& app) {
    Valued(app, "--addr", "LIST", kFilterGroup,
           "7-bit addresses in hex, comma-separated, with ranges: 50 or 48,50-57",
           [this](const std::string& v) { return TakeAddressList(v, options_.filter); });
    Flag(app, "--read", kFilterGroup, "reads only", [this] { given_.read = true; });
    Flag(app, "--write", kFilterGroup, "writes only", [this] { given_.write = true; });
    Valued(app, "--min-len", "N", kFilterGroup,
           "frames with a Len of at least N (address byte and data bytes)",
           [this](const std::string& v) { return TakeMinLength(v, options_.filter); });
}

void CommandLineParser::AddRotation(CLI::App& app) {
    Valued(
        app, "--rows", "N", kRecordingGroup,
        "rows per file (default: 65534 in file 0, 65535 after, as veskar.exe)",
        WholeNumber("--rows", INT64_MAX, [this](std::int64_t n) { options_.rotation.rows = n; }));
    Valued(app, "--size", "MB", kRecordingGroup,
           "a new file before one would grow past MB megabytes (10^6 bytes)",
           [this](const std::string& v) -> std::string {
               const auto megabytes = PositiveNumber(v);
               if (!megabytes || *megabytes > 1e9)
                   return "--size needs a number of megabytes, not \"" + v + "\"";
               options_.rotation.bytes = static_cast<std::uint64_t>(*megabytes * 1e6);
               return {};
           });
    Valued(app, "--files", "N", kRecordingGroup,
           "keep only the newest N files, deleting older ones (a ring buffer)",
           WholeNumber("--files", 1000000, [this](std::int64_t n) {
               options_.rotation.keepFiles = static_cast<int>(n);
           }));
    Valued(app, "--duration", "S", kRecordingGroup, "a new file every S seconds",
           [this](const std::string& v) -> std::string {
               const auto seconds = PositiveNumber(v);
               if (!seconds) return "--duration needs a number of seconds, not \"" + v + "\"";
               options_.rotation.seconds = *seconds;
               return {};
           });
}

void CommandLineParser::AddReadBack(CLI::App& app) {
    Flag(app, "--skip-bad", kReadBackGroup,
         "report bad lines (the first 20, then a count) and go on without them",
         [this] { options_.skipBad = true; });
    Valued(app, "--date", "YYYY-MM-DD", kReadBackGroup,
           R"(the date of the first row. veskar.exe's rows hold only the time of day,
and jsonl, pcap and --time iso or epoch need the date: without --date it
is the date the first file was last modified (local time), or the day
before when its first row's time is later in the day than that (a
capture that ran past midnight). The date moves on a day whenever the
time runs backwards by more than an hour (a smaller step back is the
clock being set back). Times are read as local time of this computer.)",
           [this](const std::string& v) -> std::string {
               const auto date = ParseCivilDate(v);
               if (!date) return "--date needs a date such as 2026-12-11, not \"" + v + "\"";
               options_.date = *date;
               return {};
           });
}

void CommandLineParser::AddStats(CLI::App& app) {
    Flag(app, "--stats", kOtherGroup,
         R"(monitor, record, convert: at the end (also on Ctrl-C) a table per
address on standard error:
frames, reads, writes, data bytes, first and last time, frames per
second; totals; bytes received, outside any frame, lost)",
         [this] { options_.stats = true; });
}

void CommandLineParser::AddQuietMs(CLI::App& app) {
    Valued(app, "--quiet-ms", "N", kOtherGroup,
           R"(the quiet time that closes a frame (default 10 ms, veskar.exe's tick);
more for an adapter that hands on bytes in bursts (an FTDI bridge
waits up to its 16 ms latency timer))",
           [this](const std::string& v) { return TakeQuietMs(v, options_.quietMs); });
}

void CommandLineParser::AddDecode(CLI::App& app) {
    Flag(app, "--decode", kDecodeGroup,
         R"(what each frame means: jsonl gains "decoded", xls and csv a column
Decoded; stats a table per device. Addresses without an entry decode
by their standard role (0B smart battery, 09 its charger, 08 the SMBus
host, 0C alert response, 61 ARP), every other one as plain I2C)",
         [this] { options_.decode.on = true; });
    Valued(app, "--device", "ADDR=TYPE[,KEY=VALUE...]", kDecodeGroup,
           R"(the device at ADDR (hex, or a range such as 50-57) is of TYPE,
with the type's options: --device 24=pmbus,vout_mode=14,name=vcore
(veskar-cli devices lists the types); repeatable; turns --decode on)",
           [this](const std::string& v) { return TakeDeviceEntry(v, options_.decode); });
    Valued(app, "--devices", "FILE", kDecodeGroup,
           R"(a device map in TOML: the devices, their types, names and options,
and registers of your own (see examples/*.toml); turns --decode on)",
           [this](const std::string& v) { return TakeDeviceMap(v, options_.decode); });
    Valued(app, "--pair-ms", "N", kDecodeGroup,
           R"(a write and the read of the same address right after it are one
transaction when the read comes at most N ms later (default 50))",
           [this](const std::string& v) { return TakePairMs(v, options_.decode.pairMs); });
}

void CommandLineParser::AddQuiet(CLI::App& app) {
    Flag(app, "-q,--quiet", kOtherGroup,
         "no summary, no status line, no notices; errors and losses still show",
         [this] { options_.quiet = true; });
}

// What was left over, in the order it stood: an option no command takes, one that another
// command takes, or an argument too many. Empty when nothing was.
std::string CommandLineParser::LeftOver(const Entry& entry) const {
    for (const std::string& item : entry.app->remaining()) {
        // CLI11 keeps the "--" that ends the options among what it did not place.
        if (item == "--") continue;
        if (item.size() < 2 || item[0] != '-') return "unexpected argument \"" + item + "\"";
        const std::string name = item.substr(0, item.find('='));
        if (const auto refused = entry.refused.find(name); refused != entry.refused.end()) {
            return refused->second;
        }
        return "unknown option " + name;
    }
    return {};
}

// The INPUTs of convert and stats: one or more, none of them empty.
std::string CommandLineParser::TakeInputs(Command command) {
    if (inputs_.empty()) {
        return command == Command::Convert
                   ? "no INPUT given (a frame log such as bus_0.xls, or a raw capture)"
                   : "no INPUT given (a frame log such as bus_0.xls, a raw capture, or a port)";
    }
    for (const std::string& input : inputs_) {
        if (input.empty()) return "INPUT is empty";
    }
    options_.inputs = inputs_;
    options_.input = inputs_.front();
    return {};
}

// devices: the TYPE, if one is given, is one the decoder knows.
std::string CommandLineParser::TakeDeviceType() {
    if (!deviceType_.empty() && decode::FindDeviceType(deviceType_) == nullptr) {
        return "unknown device type \"" + deviceType_ + "\" (veskar-cli devices lists them)";
    }
    options_.deviceType = deviceType_;
    return {};
}

// The checks made once the command and all of its line are known; the first problem, or nothing.
std::string CommandLineParser::Finish(const Entry& entry) {
    options_.command = entry.command;
    if (std::string extra = LeftOver(entry); !extra.empty()) return extra;
    if (entry.command == Command::Devices) return TakeDeviceType();
    const bool readsBack = entry.command == Command::Convert || entry.command == Command::Stats;
    if (readsBack) {
        if (std::string error = TakeInputs(entry.command); !error.empty()) return error;
    } else {
        if (entry.app->get_option("INPUT")->count() == 0) {
            return std::string("no INPUT given (a port such as ") + kPortExample +
                   ", a file, or -)";
        }
        if (entry.command == Command::Record && entry.app->get_option("BASE")->count() == 0) {
            return "record needs a BASE file name after INPUT, such as bus.xls";
        }
        options_.input = input_;
        if (options_.input.empty()) return "INPUT is empty";
        if (entry.command == Command::Record) {
            options_.recordPath = base_;
            if (base_.empty()) return "BASE is empty";
        }
    }
    // Without --format, the output file's extension chooses it: record bus.pcap writes pcap.
    const std::string& named =
        entry.command == Command::Record ? options_.recordPath : options_.outputPath;
    if (entry.command != Command::Stats && !given_.format && !named.empty()) {
        if (const auto format = FormatOfName(named)) options_.format = *format;
    }
    // --read or --write alone shows that direction only; both, or neither, show both.
    if (given_.read != given_.write) {
        options_.filter.reads = given_.read;
        options_.filter.writes = given_.write;
    }
    if (given_.time && CarriesFullTime(options_.format)) {
        return "--time is for xls and csv; jsonl, pcap and pcapng always carry the full time";
    }
    return {};
}

CommandLine UsageError(std::string error) {
    CommandLine line;
    line.action = CommandLine::Action::UsageError;
    line.error = std::move(error);
    return line;
}

// The option a CLI11 message begins with ("--format: 1 required F missing"; a flag's name comes
// without its dashes).
std::string OptionOf(const std::string& message) {
    std::string name = message.substr(0, message.find_first_of(": "));
    if (name.empty() || name[0] == '-') return name;
    return (name.size() == 1 ? "-" : "--") + name;
}

// "--raw=" gives an option an empty value (a script's unset variable); CLI11 would take the next
// argument for its value instead, so it is given as two arguments.
const CLI::Option* CommandLineParser::Find(const std::string& name) const {
    const CLI::Option* option = app_.get_option_no_throw(name);
    for (const Entry& entry : entries_) {
        if (option == nullptr) option = entry.app->get_option_no_throw(name);
    }
    return option;
}

bool CommandLineParser::Declared(const std::string& name) const {
    return Find(name) != nullptr;
}

bool CommandLineParser::TakesValue(const std::string& name) const {
    const CLI::Option* option = Find(name);
    return option != nullptr && option->get_items_expected_max() > 0;
}

// The command may stand anywhere among the options, as it may in the line of many tools
// ("veskar-cli -q monitor x"); CLI11 takes the options of a command after its name, so the first
// word that is no option and no option's value is put first.
void CommandFirst(std::vector<std::string>& args,
                  const std::function<bool(const std::string&)>& takesValue) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--") return;
        if (arg.size() > 1 && arg[0] == '-') {
            if (arg.find('=') == std::string::npos && takesValue(arg)) ++i;
            continue;
        }
        std::rotate(args.begin(), args.begin() + static_cast<std::ptrdiff_t>(i),
                    args.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        return;
    }
}

CommandLine CommandLineParser::Parse(std::vector<std::string> given) {
    std::vector<std::string> args;
    for (std::size_t i = 0; i < given.size(); ++i) {
        const std::string& arg = given[i];
        if (arg == "--") {
            args.insert(args.end(), given.begin() + static_cast<std::ptrdiff_t>(i), given.end());
            break;
        }
        const std::string name = arg.substr(0, arg.size() - 1);
        if (arg.size() > 3 && arg.rfind("--", 0) == 0 && arg.find('=') == arg.size() - 1 &&
            Declared(name)) {
            if (!TakesValue(name)) return UsageError(name + " takes no value");
            args.push_back(name);
            args.emplace_back();
        } else {
            args.push_back(arg);
        }
    }
    CommandFirst(args, [this](const std::string& name) { return TakesValue(name); });
    try {
        // CLI11 takes the arguments last first.
        std::reverse(args.begin(), args.end());
        app_.parse(args);
    } catch (const CLI::ValidationError& error) {
        return UsageError(error.what());
    } catch (const CLI::ArgumentMismatch& error) {
        const std::string message = error.what();
        if (message.find("flag override") != std::string::npos) {
            return UsageError(OptionOf(message) + " takes no value");
        }
        return UsageError(OptionOf(message) + " needs a value");
    } catch (const CLI::ParseError& error) {
        return UsageError(error.what());
    }
    for (const Entry& entry : entries_) {
        if (entry.app->parsed() == 0) continue;
        // An option before the command is unknown to the program as a whole.
        for (const std::string& item : app_.remaining()) {
            if (item.size() >= 2 && item[0] == '-') {
                return UsageError("unknown option " + item.substr(0, item.find('=')));
            }
        }
        if (std::string error = Finish(entry); !error.empty()) return UsageError(error);
        CommandLine line;
        line.action = CommandLine::Action::Run;
        line.options = options_;
        return line;
    }
    for (const std::string& word : app_.remaining()) {
        if (word.empty() || word[0] != '-') {
            return UsageError("unknown command \"" + word + "\" " + kCommands);
        }
    }
    return UsageError(std::string("no command given ") + kCommands);
}

// The names of an option as the help shows them: "-o, --output FILE".
std::string NamesOf(const CLI::Option& option) {
    std::string names;
    for (const std::string& name : option.get_snames())
        names += (names.empty() ? "-" : ", -") + name;
    for (const std::string& name : option.get_lnames()) {
        names += (names.empty() ? "--" : ", --") + name;
    }
    if (option.get_items_expected_max() > 0) names += " " + option.get_type_name();
    return names;
}

std::string CommandLineParser::OptionsHelp(const char* group) const {
    // The commands' options, then the program's own (--help, --version).
    std::vector<const CLI::App*> apps;
    for (const Entry& entry : entries_) apps.push_back(entry.app);
    apps.push_back(&app_);
    std::string text;
    std::vector<std::string> shown;
    for (const CLI::App* app : apps) {
        for (const CLI::Option* option : app->get_options()) {
            if (option->get_group() != group) continue;
            const std::string names = NamesOf(*option);
            if (std::find(shown.begin(), shown.end(), names) != shown.end()) continue;
            shown.push_back(names);
            std::string line = "  " + names;
            line += line.size() < kHelpColumn ? std::string(kHelpColumn - line.size(), ' ')
                                              : "\n" + std::string(kHelpColumn, ' ');
            std::istringstream description(option->get_description());
            bool first = true;
            for (std::string part; std::getline(description, part); first = false) {
                if (!first) line += std::string(kHelpColumn, ' ');
                line += part + "\n";
            }
            text += line;
        }
    }
    return text;
}

}  // namespace

std::string TakeAddressList(const std::string& value, FrameFilter& filter) {
    std::string error;
    const auto addresses = ParseAddressList(value, error);
    if (!addresses) return "--addr: " + error;
    // Repeated --addr options add up.
    if (filter.addresses.all()) filter.addresses.reset();
    filter.addresses |= *addresses;
    return {};
}

std::string TakeMinLength(const std::string& value, FrameFilter& filter) {
    return WholeNumber("--min-len", FrameScanner::kMaxFrameBytes, [&filter](std::int64_t n) {
        filter.minLength = static_cast<std::int32_t>(n);
    })(value);
}

std::string TakeQuietMs(const std::string& value, int& quietMs) {
    return WholeNumber("--quiet-ms", kLongestQuietMs,
                       [&quietMs](std::int64_t n) { quietMs = static_cast<int>(n); })(value);
}

std::string TakePairMs(const std::string& value, int& pairMs) {
    return WholeNumber("--pair-ms", kLongestPairMs,
                       [&pairMs](std::int64_t n) { pairMs = static_cast<int>(n); })(value);
}

std::string TakeDeviceEntry(const std::string& value, DecodeOptions& decode) {
    std::string error;
    auto entry = decode::ParseDeviceEntry(value, error);
    if (!entry) return error;
    decode.on = true;
    decode.sources.push_back({{}, std::move(*entry)});
    return {};
}

std::string TakeDeviceMap(const std::string& value, DecodeOptions& decode) {
    if (value.empty()) return "--devices needs a file name";
    decode.on = true;
    decode.sources.push_back({value, std::nullopt});
    return {};
}

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
    // Help and version win wherever they stand, even after a mistake.
    for (const std::string& arg : args) {
        if (arg == "--") break;
        if (arg == "--help" || arg == "-h") {
            CommandLine line;
            line.action = CommandLine::Action::Help;
            return line;
        }
        if (arg == "--version") {
            CommandLine line;
            line.action = CommandLine::Action::Version;
            return line;
        }
    }
    return CommandLineParser().Parse(args);
}

std::string UsageText() {
    return "usage: veskar-cli monitor INPUT [options]\n"
           "       veskar-cli record INPUT BASE.xls [options]\n"
           "       veskar-cli convert INPUT... [-o OUT] [options]\n"
           "       veskar-cli stats INPUT... [options]\n"
           "       veskar-cli devices [TYPE]\n"
           "       veskar-cli --help | --version\n";
}

std::string VersionText() {
    return "veskar-cli " VESKAR_CLI_VERSION "\n";
}

const char* ProgramVersion() {
    return VESKAR_CLI_VERSION;
}

std::string HelpText() {
    const CommandLineParser parser;
    std::string text = UsageText();
    text += R"(
Reads the byte stream of the Veskar I2C monitoring device and cuts it into frames at each "HDR"
marker, exactly as veskar.exe does: a frame closes at the next marker, or when the line stays
quiet for a whole tick (10 ms). It only listens; it never sends anything to the device.

Commands:
  monitor INPUT          one line per frame on standard output (or -o FILE), written out every
                         tick, so that a pipe into grep or Wireshark is live
  record INPUT BASE.xls  rotating files as veskar.exe's Realtime-Save writes them: BASE_0.xls,
                         BASE_1.xls, ...; the header line at the top of file 0 only; 65534 rows
                         in file 0 and 65535 in every later one; Seq runs on across the files.
                         Every row reaches the system within a tick, in whole lines.
  Both run until the input ends (a file, the end of a pipe) or until Ctrl-C or SIGTERM; then
  the pending frame is flushed, the files are closed and a summary goes to standard error.

  convert INPUT...       frame logs and raw captures read back and written in any format to
                         standard output (or -o OUT); see "Reading files back" below
  stats INPUT...         the per-address table of --stats on standard output, for frame logs,
                         raw captures, or a port or stream until it ends or Ctrl-C
  devices [TYPE]         the device types --decode knows, a line each; with TYPE, its
                         commands or registers and its options

INPUT:
)";
    text += kPortHelp;
    text += R"(
  a file                 a raw byte stream as the device sends it (see --raw), decoded to its
                         end as fast as it reads
  a named pipe, or -     a live stream from another program ("-" is standard input; a file
                         redirected into standard input is decoded like a file)

Output:
)";
    text += parser.OptionsHelp(kOutputGroup);
    text += R"(
Filters (every frame still takes its Seq, so a filtered output shows the gaps):
)";
    text += parser.OptionsHelp(kFilterGroup);
    text += R"(
Recording (record only):
)";
    text += parser.OptionsHelp(kRecordingGroup);
    text +=
        R"(  With --format csv, jsonl, pcap or pcapng the files are BASE_0.csv and so on; csv, pcap and
  pcapng files each start with their header. A BASE without an extension is used as it is:
  bus -> bus_0.xls. Without --format, a BASE (or -o FILE) ending in .csv, .jsonl, .pcap or
  .pcapng chooses that format.

Reading files back (convert and stats):
  INPUT                  a frame log: veskar.exe's Save and Realtime-Save files, veskar-cli's xls
                           output (a name ending in .xls, or a file that starts with the header
                           line Seq Time Len Data or with a row)
                         a raw capture: the byte stream --raw keeps, decoded exactly as
                           monitor FILE decodes it (its frames take the time they are decoded)
                         BASE_0.xls alone stands for its whole set: BASE_0.xls, BASE_1.xls, ...
                           up to the first number missing (a file found after such a gap is
                           named on standard error, and left out); files of one set named one by
                           one (bus_*.xls) are read in number order
  Every row is checked: four fields separated by TABs, Seq a number, Time, Len, and Data
  (S<AA:r> or S<AA:w>, then "XX " for each data byte, upper-case hex) holding Len bytes; no CR.
  A line that is not such a row stops the conversion with the file, the line number and what
  is wrong (exit status 1); the header line is taken at the top of any file. A last line without
  its line end is reported, and kept when its row is whole. Seq is kept as the log has it.
)";
    text += parser.OptionsHelp(kReadBackGroup);
    text +=
        R"(  Filters apply as for monitor. Without --format, convert's -o extension chooses the format.

Decoding (monitor, record, convert and stats):
)";
    text += parser.OptionsHelp(kDecodeGroup);
    text +=
        R"(  A bad map or --device entry is one sentence naming the file, line and column (exit status 2).
  The decoder sees every frame, shown or not, in the order it came: filters choose the lines
  shown, not what the devices were told.

Other options:
)";
    text += parser.OptionsHelp(kOtherGroup);
    text += R"(
Losses are never silent. The port is read by a thread of its own into a queue of 64 MiB, so a
slow disk or pipe does not make the driver drop bytes; what the queue cannot take is counted.
Where the driver counts line errors (overrun, buffer overrun, framing, parity), each increase is
reported on standard error, as an event in jsonl, pcap and pcapng, and in the summary. A port
without such counters (a pseudo-terminal, many USB adapters) is named once.

Exit status: 0 when the input ended or on Ctrl-C/SIGTERM; 1 when the port or an output failed
(a port that went away, a full disk), an input cannot be read or a line of a log is bad
(without --skip-bad); 2 for a bad command line, device map or --device entry.

Examples:
)";
    text += kExamplesHelp;
    return text;
}

}  // namespace veskar::cli
