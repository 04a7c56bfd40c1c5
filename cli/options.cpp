#include "cli/options.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>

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
  veskar-cli monitor bus.raw --format jsonl -o bus.jsonl
  timeout 3600 veskar-cli record /dev/ttyACM0 hour.xls     (one hour, then a clean end)
  veskar-cli convert bus_0.xls -o bus.pcap                 (the whole set bus_0.xls, bus_1.xls, ...)
  veskar-cli convert bus_0.xls --date 2026-12-11 --format jsonl --addr 50 > eeprom.jsonl
  veskar-cli convert bus.raw -o bus.xls
  veskar-cli convert old_0.xls --skip-bad -o old.pcap
  veskar-cli stats bus_0.xls
  veskar-cli stats bus.raw --format csv > per-address.csv
  veskar-cli stats /dev/ttyUSB0                            (until Ctrl-C)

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

// What the parser knows of the line so far, for the checks made once it has all of it.
struct Given {
    bool format = false;
    bool table = false;  // --format table, which only stats takes
    bool time = false;
    bool rotation = false;
    bool read = false;
    bool write = false;
    bool quietMs = false;
};

bool IsStats(const std::vector<std::string>& positional) {
    return !positional.empty() && positional[0] == "stats";
}

using Setter = std::function<std::string(const std::string&)>;

// `positional`: the arguments that are not options, so far (the command first).
std::map<std::string, Setter> ValuedOptions(Options& options, Given& given,
                                            const std::vector<std::string>& positional) {
    const auto whole = [](const char* name, const std::string& v, auto assign) -> std::string {
        const auto value = PositiveWhole(v);
        if (!value)
            return std::string(name) + " needs a whole number of 1 or more, not \"" + v + "\"";
        return assign(*value);
    };
    return {
        {"--format",
         [&](const std::string& v) -> std::string {
             const auto format = FormatNamed(v);
             given.table = v == "table";
             if (!format && !given.table) {
                 if (IsStats(positional))
                     return "unknown format \"" + v + "\" (table, csv or jsonl)";
                 return "unknown format \"" + v + "\" (xls, csv, jsonl or pcap)";
             }
             if (format) options.format = *format;
             given.format = true;
             return {};
         }},
        {"--time",
         [&](const std::string& v) -> std::string {
             const auto style = TimeStyleNamed(v);
             if (!style) return "unknown --time \"" + v + "\" (hms, ms, us, iso or epoch)";
             options.time = *style;
             given.time = true;
             return {};
         }},
        {"--addr",
         [&](const std::string& v) -> std::string {
             std::string error;
             const auto addresses = ParseAddressList(v, error);
             if (!addresses) return "--addr: " + error;
             // Repeated --addr options add up.
             if (options.filter.addresses.all()) options.filter.addresses.reset();
             options.filter.addresses |= *addresses;
             return {};
         }},
        {"--min-len",
         [&](const std::string& v) {
             return whole("--min-len", v, [&](std::int64_t n) -> std::string {
                 if (n > 65536) return "--min-len is at most 65536";
                 options.filter.minLength = static_cast<std::int32_t>(n);
                 return {};
             });
         }},
        {"--raw",
         [&](const std::string& v) -> std::string {
             if (v.empty()) return "--raw needs a file name";
             options.rawPath = v;
             return {};
         }},
        {"--output",
         [&](const std::string& v) -> std::string {
             if (v.empty()) return "-o needs a file name";
             options.outputPath = v;
             return {};
         }},
        {"--rows",
         [&](const std::string& v) {
             given.rotation = true;
             return whole("--rows", v, [&](std::int64_t n) -> std::string {
                 options.rotation.rows = n;
                 return {};
             });
         }},
        {"--files",
         [&](const std::string& v) {
             given.rotation = true;
             return whole("--files", v, [&](std::int64_t n) -> std::string {
                 if (n > 1000000) return "--files is at most 1000000";
                 options.rotation.keepFiles = static_cast<int>(n);
                 return {};
             });
         }},
        {"--size",
         [&](const std::string& v) -> std::string {
             given.rotation = true;
             const auto megabytes = PositiveNumber(v);
             if (!megabytes || *megabytes > 1e9)
                 return "--size needs a number of megabytes, not \"" + v + "\"";
             options.rotation.bytes = static_cast<std::uint64_t>(*megabytes * 1e6);
             return {};
         }},
        {"--duration",
         [&](const std::string& v) -> std::string {
             given.rotation = true;
             const auto seconds = PositiveNumber(v);
             if (!seconds) return "--duration needs a number of seconds, not \"" + v + "\"";
             options.rotation.seconds = *seconds;
             return {};
         }},
        {"--date",
         [&](const std::string& v) -> std::string {
             const auto date = ParseCivilDate(v);
             if (!date) return "--date needs a date such as 2026-12-11, not \"" + v + "\"";
             options.date = *date;
             return {};
         }},
        {"--quiet-ms",
         [&](const std::string& v) {
             given.quietMs = true;
             return whole("--quiet-ms", v, [&](std::int64_t n) -> std::string {
                 if (n > 60000) return "--quiet-ms is at most 60000";
                 options.quietMs = static_cast<int>(n);
                 return {};
             });
         }},
    };
}

std::map<std::string, std::function<void()>> Switches(Options& options, Given& given) {
    return {
        {"--read", [&] { given.read = true; }},          {"--write", [&] { given.write = true; }},
        {"--stats", [&] { options.stats = true; }},      {"--quiet", [&] { options.quiet = true; }},
        {"--skip-bad", [&] { options.skipBad = true; }},
    };
}

bool ReadsFiles(Command command) {
    return command == Command::Convert || command == Command::Stats;
}

// The checks of convert and stats, which read frames back.
std::string ReadBackConflicts(const Options& options, const Given& given) {
    if (!options.rawPath.empty()) return "--raw is for monitor and record";
    if (options.command == Command::Convert && given.quietMs) {
        return "--quiet-ms is for live inputs (monitor, record and stats of a port)";
    }
    if (options.command == Command::Convert) return {};
    if (!options.outputPath.empty()) {
        return "stats prints to standard output; -o is for monitor and convert";
    }
    if (given.time) {
        return "--time is for the frames of xls and csv; stats shows times as HH:MM:SS.mmm, "
               "and as ISO 8601 in csv and jsonl";
    }
    if (options.stats) return "--stats is for monitor, record and convert; stats is that table";
    return {};
}

// Checks made once the whole line is known; the first problem, or nothing.
std::string Conflicts(const Options& options, const Given& given) {
    if (options.command != Command::Record && given.rotation) {
        return "--rows, --size, --files and --duration are for record";
    }
    if (given.table && options.command != Command::Stats) return "--format table is for stats";
    if (!ReadsFiles(options.command) && (options.date || options.skipBad)) {
        return "--date and --skip-bad are for convert and stats";
    }
    if (ReadsFiles(options.command)) {
        if (std::string conflict = ReadBackConflicts(options, given); !conflict.empty()) {
            return conflict;
        }
        if (options.command == Command::Stats) return {};
    }
    if (options.command == Command::Record && !options.outputPath.empty()) {
        return "-o is for monitor; record writes the numbered files of BASE";
    }
    if (given.time && (options.format == Format::Jsonl || options.format == Format::Pcap)) {
        return "--time is for xls and csv; jsonl and pcap always carry the full time";
    }
    return {};
}

// The format a file name asks for by its extension (bus.pcap, out.jsonl), if it names one.
std::optional<Format> FormatOfName(const std::string& path) {
    const std::size_t dot = path.find_last_of("./");
    if (dot == std::string::npos || path[dot] != '.') return std::nullopt;
    std::string extension = path.substr(dot + 1);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return FormatNamed(extension);
}

std::optional<Command> CommandNamed(const std::string& name) {
    if (name == "monitor") return Command::Monitor;
    if (name == "record") return Command::Record;
    if (name == "convert") return Command::Convert;
    if (name == "stats") return Command::Stats;
    return std::nullopt;
}

// The INPUTs of convert and stats: one or more, none of them empty.
std::string TakeInputs(Options& options, const std::vector<std::string>& positional) {
    if (positional.size() < 2) {
        return options.command == Command::Convert
                   ? "no INPUT given (a frame log such as bus_0.xls, or a raw capture)"
                   : "no INPUT given (a frame log such as bus_0.xls, a raw capture, or a port)";
    }
    options.inputs.assign(positional.begin() + 1, positional.end());
    for (const std::string& input : options.inputs) {
        if (input.empty()) return "INPUT is empty";
    }
    options.input = options.inputs.front();
    return {};
}

CommandLine UsageError(std::string error) {
    CommandLine line;
    line.action = CommandLine::Action::UsageError;
    line.error = std::move(error);
    return line;
}

// --read or --write alone shows that direction only; both, or neither, show both.
void SetDirections(FrameFilter& filter, const Given& given) {
    if (given.read != given.write) {
        filter.reads = given.read;
        filter.writes = given.write;
    }
}

// The rest of a convert or stats line, once its options are taken.
CommandLine FinishReadBack(CommandLine& line, const Given& given,
                           const std::vector<std::string>& positional) {
    Options& options = line.options;
    if (std::string error = TakeInputs(options, positional); !error.empty()) {
        return UsageError(error);
    }
    if (options.command == Command::Stats) {
        options.statsFormat = given.table                       ? StatsFormat::Table
                              : options.format == Format::Csv   ? StatsFormat::Csv
                              : options.format == Format::Jsonl ? StatsFormat::Jsonl
                                                                : StatsFormat::Table;
        if (given.format && !given.table && options.format != Format::Csv &&
            options.format != Format::Jsonl) {
            return UsageError("stats --format is table (the default), csv or jsonl");
        }
    } else if (!given.format && !options.outputPath.empty()) {
        // As for monitor: -o out.pcap writes pcap.
        if (const auto format = FormatOfName(options.outputPath)) options.format = *format;
    }
    SetDirections(options.filter, given);
    if (std::string conflict = Conflicts(options, given); !conflict.empty()) {
        return UsageError(conflict);
    }
    line.action = CommandLine::Action::Run;
    return line;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine line;
    Options& options = line.options;
    Given given;
    std::vector<std::string> positional;
    const auto valued = ValuedOptions(options, given, positional);
    const auto switches = Switches(options, given);
    bool optionsEnd = false;

    // Help and version win wherever they stand, even after a mistake.
    for (const std::string& arg : args) {
        if (arg == "--") break;
        if (arg == "--help" || arg == "-h") {
            line.action = CommandLine::Action::Help;
            return line;
        }
        if (arg == "--version") {
            line.action = CommandLine::Action::Version;
            return line;
        }
    }
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnd || arg == "-" || arg.empty() || arg[0] != '-') {
            positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnd = true;
            continue;
        }
        std::string name = arg;
        std::optional<std::string> value;
        if (const std::size_t equals = arg.find('=');
            arg.rfind("--", 0) == 0 && equals != std::string::npos) {
            name = arg.substr(0, equals);
            value = arg.substr(equals + 1);
        }
        if (name == "-o") name = "--output";
        if (name == "-q") name = "--quiet";
        if (const auto s = switches.find(name); s != switches.end()) {
            if (value) return UsageError(name + " takes no value");
            s->second();
            continue;
        }
        const auto v = valued.find(name);
        if (v == valued.end()) return UsageError("unknown option " + name);
        if (!value) {
            if (i + 1 >= args.size()) return UsageError(name + " needs a value");
            value = args[++i];
        }
        if (std::string error = v->second(*value); !error.empty()) return UsageError(error);
    }

    if (positional.empty()) {
        return UsageError("no command given (monitor, record, convert or stats)");
    }
    const auto command = CommandNamed(positional[0]);
    if (!command) {
        return UsageError("unknown command \"" + positional[0] +
                          "\" (monitor, record, convert or stats)");
    }
    options.command = *command;
    if (ReadsFiles(options.command)) return FinishReadBack(line, given, positional);
    const std::size_t wanted = options.command == Command::Record ? 3 : 2;
    if (positional.size() < 2)
        return UsageError(std::string("no INPUT given (a port such as ") + kPortExample +
                          ", a file, or -)");
    if (options.command == Command::Record && positional.size() < 3) {
        return UsageError("record needs a BASE file name after INPUT, such as bus.xls");
    }
    if (positional.size() > wanted)
        return UsageError("unexpected argument \"" + positional[wanted] + "\"");
    options.input = positional[1];
    if (options.input.empty()) return UsageError("INPUT is empty");
    if (options.command == Command::Record) {
        options.recordPath = positional[2];
        if (options.recordPath.empty()) return UsageError("BASE is empty");
    }
    // Without --format, the output file's extension chooses it: record bus.pcap writes pcap.
    const std::string& named =
        options.command == Command::Record ? options.recordPath : options.outputPath;
    if (!given.format && !named.empty()) {
        if (const auto format = FormatOfName(named)) options.format = *format;
    }
    SetDirections(options.filter, given);
    if (std::string conflict = Conflicts(options, given); !conflict.empty()) {
        return UsageError(conflict);
    }
    line.action = CommandLine::Action::Run;
    return line;
}

std::string UsageText() {
    return "usage: veskar-cli monitor INPUT [options]\n"
           "       veskar-cli record INPUT BASE.xls [options]\n"
           "       veskar-cli convert INPUT... [-o OUT] [options]\n"
           "       veskar-cli stats INPUT... [options]\n"
           "       veskar-cli --help | --version\n";
}

std::string VersionText() {
    return "veskar-cli " VESKAR_CLI_VERSION "\n";
}

std::string HelpText() {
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

INPUT:
)";
    text += kPortHelp;
    text += R"(
  a file                 a raw byte stream as the device sends it (see --raw), decoded to its
                         end as fast as it reads
  a named pipe, or -     a live stream from another program ("-" is standard input; a file
                         redirected into standard input is decoded like a file)

Output:
  --format F             xls (default): tab-separated lines, Seq, Time, Len, Data, exactly the
                           bytes of a veskar.exe frame log
                         csv: RFC 4180, header Seq,Time,Len,Data, CRLF line ends
                         jsonl: one JSON object per frame:
                           {"seq":1,"time":"2026-12-12T14:03:07.123456+01:00","len":3,
                            "addr":80,"rw":"w","data":"0010"}
                           ("damaged":true marks a frame received while bytes were lost);
                           losses as {"event":"lost",...}
                         pcap: Wireshark's link type 209 (Linux I2C); a frame that may be
                           damaged has flag 0x80000000, a loss is an event record
  --time T               Time in xls and csv: hms (default, HH:MM:SS local time, as veskar.exe),
                         ms (HH:MM:SS.mmm), us (HH:MM:SS.uuuuuu), iso (2026-12-12T14:03:07.
                         123456+01:00) or epoch (seconds since 1970 with microseconds).
                         A frame's time is when the read that brought its first byte
                         returned (within a few ms of the byte, as the port hands it on).
  -o, --output FILE      monitor, convert: write to FILE instead of standard output
  --raw FILE             also keep the byte stream exactly as received, to decode it again
                         later in any format: veskar-cli monitor FILE --format pcap

Filters (every frame still takes its Seq, so a filtered output shows the gaps):
  --addr LIST            7-bit addresses in hex, comma-separated, with ranges: 50 or 48,50-57
  --read, --write        reads only, writes only
  --min-len N            frames with a Len of at least N (address byte and data bytes)

Recording (record only):
  --rows N               rows per file (default: 65534 in file 0, 65535 after, as veskar.exe)
  --size MB              a new file before one would grow past MB megabytes (10^6 bytes)
  --files N              keep only the newest N files, deleting older ones (a ring buffer)
  --duration S           a new file every S seconds
  With --format csv, jsonl or pcap the files are BASE_0.csv and so on; csv and pcap files each
  start with their header. A BASE without an extension is used as it is: bus -> bus_0.xls.
  Without --format, a BASE (or -o FILE) ending in .csv, .jsonl or .pcap chooses that format.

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
  --skip-bad             report bad lines (the first 20, then a count) and go on without them
  --date YYYY-MM-DD      the date of the first row. veskar.exe's rows hold only the time of day,
                         and jsonl, pcap and --time iso or epoch need the date: without --date it
                         is the date the first file was last modified (local time), or the day
                         before when its first row's time is later in the day than that (a
                         capture that ran past midnight). The date moves on a day whenever the
                         time runs backwards by more than an hour (a smaller step back is the
                         clock being set back). Times are read as local time of this computer.
  -o, --output FILE      convert: one file, of any length (xls past 65535 lines too; a
                         spreadsheet before 2007 shows only the first 65536 of them)
  --format F             stats: table (default), csv or jsonl: one row or object per address,
                         then the totals ({"total":true,...}); times in ISO 8601
  Filters apply as for monitor. Without --format, convert's -o extension chooses the format.

Other options:
  --stats                monitor, record, convert: at the end (also on Ctrl-C) a table per
                         address on standard error:
                         frames, reads, writes, data bytes, first and last time, frames per
                         second; totals; bytes received, outside any frame, lost
  --quiet-ms N           the quiet time that closes a frame (default 10 ms, veskar.exe's tick);
                         more for an adapter that hands on bytes in bursts (an FTDI bridge
                         waits up to its 16 ms latency timer)
  -q, --quiet            no summary, no status line, no notices; errors and losses still show
  -h, --help             this text
  --version              the version

Losses are never silent. The port is read by a thread of its own into a queue of 64 MiB, so a
slow disk or pipe does not make the driver drop bytes; what the queue cannot take is counted.
Where the driver counts line errors (overrun, buffer overrun, framing, parity), each increase is
reported on standard error, as an event in jsonl and pcap, and in the summary. A port without
such counters (a pseudo-terminal, many USB adapters) is named once.

Exit status: 0 when the input ended or on Ctrl-C/SIGTERM; 1 when the port or an output failed
(a port that went away, a full disk), an input cannot be read or a line of a log is bad
(without --skip-bad); 2 for a bad command line.

Examples:
)";
    text += kExamplesHelp;
    return text;
}

}  // namespace veskar::cli
