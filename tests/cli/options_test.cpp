#include "cli/options.h"

#include <gtest/gtest.h>

#include <sstream>

namespace veskar::cli {
namespace {

std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

CommandLine Parse(const std::string& line) {
    return ParseCommandLine(Words(line));
}

TEST(OptionsTest, MonitorAndRecordWithTheirDefaults) {
    const CommandLine monitor = Parse("monitor /dev/ttyUSB0");
    ASSERT_EQ(monitor.action, CommandLine::Action::Run) << monitor.error;
    EXPECT_EQ(monitor.options.command, Command::Monitor);
    EXPECT_EQ(monitor.options.input, "/dev/ttyUSB0");
    EXPECT_EQ(monitor.options.format, Format::Xls);
    EXPECT_EQ(monitor.options.time, TimeStyle::Hms);
    EXPECT_EQ(monitor.options.quietMs, 10);
    EXPECT_TRUE(monitor.options.filter.ShowsEverything());

    const CommandLine record = Parse(
        "record - bus.xls --format=pcap --rows 100 --files 3 "
        "--size 1.5 --duration 60 --raw bus.raw --stats -q");
    ASSERT_EQ(record.action, CommandLine::Action::Run) << record.error;
    const Options& o = record.options;
    EXPECT_EQ(o.command, Command::Record);
    EXPECT_EQ(o.input, "-");
    EXPECT_EQ(o.recordPath, "bus.xls");
    EXPECT_EQ(o.format, Format::Pcap);
    EXPECT_EQ(o.rotation.rows, 100);
    EXPECT_EQ(o.rotation.keepFiles, 3);
    EXPECT_EQ(o.rotation.bytes, 1500000u);
    EXPECT_EQ(o.rotation.seconds, 60.0);
    EXPECT_EQ(o.rawPath, "bus.raw");
    EXPECT_TRUE(o.stats);
    EXPECT_TRUE(o.quiet);
}

TEST(OptionsTest, TheOutputNameChoosesTheFormatUnlessOneIsGiven) {
    const struct {
        const char* line;
        Format format;
    } cases[] = {
        {"record x bus.pcap", Format::Pcap},
        {"record x bus.JSONL", Format::Jsonl},
        {"record x bus.xls", Format::Xls},
        {"record x bus.txt", Format::Xls},
        {"record x logs.csv/bus", Format::Xls},
        {"record x bus.pcap --format csv", Format::Csv},
        {"monitor x -o out.pcap", Format::Pcap},
        {"monitor x.pcap", Format::Xls},  // the input's name says nothing of the output
    };
    for (const auto& c : cases) {
        const CommandLine line = Parse(c.line);
        ASSERT_EQ(line.action, CommandLine::Action::Run) << c.line << ": " << line.error;
        EXPECT_EQ(line.options.format, c.format) << c.line;
    }
    EXPECT_EQ(Parse("record x bus.pcap --time ms").action, CommandLine::Action::UsageError);
}

TEST(OptionsTest, FiltersNarrowWhatIsShown) {
    const std::uint8_t read50[] = {0xA1, 0x01};
    const std::uint8_t write50[] = {0xA0, 0x01, 0x02};
    const std::uint8_t write58[] = {0xB0};
    const std::uint8_t read7f[] = {0xFF, 0x01, 0x02};
    const Frame frames[] = {{read50, 2}, {write50, 3}, {write58, 1}, {read7f, 3}};
    const struct {
        const char* options;
        std::array<bool, 4> shown;
    } cases[] = {
        {"", {true, true, true, true}},
        {"--addr 50", {true, true, false, false}},
        {"--addr 0x58,7F", {false, false, true, true}},
        {"--addr 50-58", {true, true, true, false}},
        {"--addr 50 --addr 58", {true, true, true, false}},
        {"--read", {true, false, false, true}},
        {"--write", {false, true, true, false}},
        {"--read --write", {true, true, true, true}},
        {"--min-len 3", {false, true, false, true}},
        {"--addr 50 --write --min-len 2", {false, true, false, false}},
    };
    for (const auto& c : cases) {
        const CommandLine line = Parse(std::string("monitor x ") + c.options);
        ASSERT_EQ(line.action, CommandLine::Action::Run) << c.options << ": " << line.error;
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(line.options.filter.Accepts(frames[i]), c.shown[i])
                << c.options << " frame " << i;
        }
    }
}

TEST(OptionsTest, MistakesAreUsageErrorsThatSayWhatIsWrong) {
    const struct {
        const char* line;
        const char* error;  // a part of the message
    } cases[] = {
        {"", "no command"},
        {"watch /dev/ttyUSB0", "unknown command \"watch\""},
        {"monitor", "no INPUT"},
        {"record /dev/ttyUSB0", "BASE"},
        {"monitor a b", "unexpected argument \"b\""},
        {"monitor x --format xlsx", "unknown format \"xlsx\""},
        {"monitor x --format", "--format needs a value"},
        {"monitor x --time local", "unknown --time \"local\""},
        {"monitor x --format pcap --time ms", "--time is for xls and csv"},
        {"monitor x --bogus", "unknown option --bogus"},
        {"monitor x --stats=yes", "--stats takes no value"},
        {"monitor x --addr 80", "not a 7-bit address"},
        {"monitor x --addr A0", "the address byte A0 is address 50"},
        {"monitor x --addr 57-50", "runs backwards"},
        {"monitor x --addr 5g", "not a hexadecimal address"},
        {"monitor x --addr 50,", "not a hexadecimal address"},
        {"monitor x --min-len 0", "--min-len needs a whole number of 1 or more"},
        {"monitor x --quiet-ms 2.5", "--quiet-ms needs a whole number"},
        {"monitor x --rows 10", "are for record"},
        {"record x b.xls -o out.xls", "-o is for monitor"},
        {"record x b.xls --rows -1", "--rows needs a whole number"},
        {"record x b.xls --size 0", "--size needs a number of megabytes"},
        {"record x b.xls --duration soon", "--duration needs a number of seconds"},
    };
    for (const auto& c : cases) {
        const CommandLine line = Parse(c.line);
        EXPECT_EQ(line.action, CommandLine::Action::UsageError) << c.line;
        EXPECT_NE(line.error.find(c.error), std::string::npos)
            << c.line << " gave \"" << line.error << "\"";
    }
    // Empty arguments, which a script's unset variable gives.
    const struct {
        std::vector<std::string> args;
        const char* error;
    } empty[] = {
        {{"monitor", ""}, "INPUT is empty"},
        {{"record", "/dev/ttyUSB0", ""}, "BASE is empty"},
        {{"monitor", "x", "-o", ""}, "-o needs a file name"},
        {{"monitor", "x", "--raw="}, "--raw needs a file name"},
    };
    for (const auto& c : empty) {
        const CommandLine line = ParseCommandLine(c.args);
        EXPECT_EQ(line.action, CommandLine::Action::UsageError) << c.error;
        EXPECT_NE(line.error.find(c.error), std::string::npos)
            << c.error << " gave \"" << line.error << "\"";
    }
}

TEST(OptionsTest, ConvertAndStatsTakeEveryInputNamed) {
    const CommandLine convert = Parse(
        "convert bus_0.xls old.raw -o out.pcap --date 2026-12-11 --skip-bad --addr 50 --read "
        "--stats -q");
    ASSERT_EQ(convert.action, CommandLine::Action::Run) << convert.error;
    const Options& c = convert.options;
    EXPECT_EQ(c.command, Command::Convert);
    EXPECT_EQ(c.inputs, (std::vector<std::string>{"bus_0.xls", "old.raw"}));
    EXPECT_EQ(c.input, "bus_0.xls");
    EXPECT_EQ(c.outputPath, "out.pcap");
    EXPECT_EQ(c.format, Format::Pcap);  // from -o, as for monitor
    EXPECT_EQ(c.date, (CivilDate{2026, 12, 11}));
    EXPECT_TRUE(c.skipBad);
    EXPECT_TRUE(c.stats);
    EXPECT_TRUE(c.quiet);
    EXPECT_FALSE(c.filter.writes);
    EXPECT_FALSE(c.filter.ShowsEverything());

    const struct {
        const char* line;
        StatsFormat format;
        Format convertFormat;
    } formats[] = {
        {"stats bus_0.xls", StatsFormat::Table, Format::Xls},
        {"stats bus_0.xls --format table", StatsFormat::Table, Format::Xls},
        {"stats bus_0.xls --format csv", StatsFormat::Csv, Format::Csv},
        {"stats /dev/ttyUSB0 --format=jsonl --quiet-ms 20", StatsFormat::Jsonl, Format::Jsonl},
        {"convert a_0.xls --format jsonl", StatsFormat::Table, Format::Jsonl},
        {"convert a_0.xls --time epoch", StatsFormat::Table, Format::Xls},
        {"convert a_0.xls -o x.csv --format xls", StatsFormat::Table, Format::Xls},
    };
    for (const auto& f : formats) {
        const CommandLine line = Parse(f.line);
        ASSERT_EQ(line.action, CommandLine::Action::Run) << f.line << ": " << line.error;
        EXPECT_EQ(line.options.statsFormat, f.format) << f.line;
        EXPECT_EQ(line.options.format, f.convertFormat) << f.line;
    }
}

TEST(OptionsTest, ConvertAndStatsMistakesAreUsageErrors) {
    const struct {
        const char* line;
        const char* error;  // a part of the message
    } cases[] = {
        {"convert", "no INPUT given (a frame log such as bus_0.xls, or a raw capture)"},
        {"stats", "no INPUT given (a frame log such as bus_0.xls, a raw capture, or a port)"},
        {"convert a_0.xls --date 2026-02-29", "--date needs a date such as 2026-12-11"},
        {"convert a_0.xls --date today", "--date needs a date"},
        {"convert a_0.xls --raw r.raw", "--raw is for monitor and record"},
        {"convert a_0.xls --rows 10", "are for record"},
        {"convert a_0.xls --quiet-ms 20", "--quiet-ms is for live inputs"},
        {"convert a_0.xls --format table", "--format table is for stats"},
        {"convert a_0.xls --format jsonl --time ms", "--time is for xls and csv"},
        {"convert a_0.xls --skip-bad=yes", "--skip-bad takes no value"},
        {"stats a_0.xls -o out.csv", "stats prints to standard output"},
        {"stats a_0.xls --format pcap", "stats --format is table (the default), csv or jsonl"},
        {"stats a_0.xls --format xls", "stats --format is table (the default), csv or jsonl"},
        {"stats a_0.xls --format html", "unknown format \"html\" (table, csv or jsonl)"},
        {"stats a_0.xls --time ms", "--time is for the frames of xls and csv"},
        {"stats a_0.xls --stats", "--stats is for monitor, record and convert"},
        {"stats a_0.xls --files 3", "are for record"},
        {"monitor x --date 2026-12-11", "--date and --skip-bad are for convert and stats"},
        {"record x b.xls --skip-bad", "--date and --skip-bad are for convert and stats"},
        {"monitor x --format table", "--format table is for stats"},
        {"show a_0.xls", "(monitor, record, convert or stats)"},
    };
    for (const auto& c : cases) {
        const CommandLine line = Parse(c.line);
        EXPECT_EQ(line.action, CommandLine::Action::UsageError) << c.line;
        EXPECT_NE(line.error.find(c.error), std::string::npos)
            << c.line << " gave \"" << line.error << "\"";
    }
    const CommandLine empty = ParseCommandLine({"convert", "a_0.xls", ""});
    EXPECT_EQ(empty.action, CommandLine::Action::UsageError);
    EXPECT_EQ(empty.error, "INPUT is empty");
}

TEST(OptionsTest, DecodingOptionsKeepTheirOrderAndTurnDecodingOn) {
    EXPECT_FALSE(Parse("monitor x").options.decode.on);
    EXPECT_EQ(Parse("monitor x").options.decode.pairMs, 50);
    for (const char* line : {"monitor x --decode", "record x b.xls --device 48=lm75",
                             "convert a_0.xls --devices board.toml", "stats a_0.xls --decode"}) {
        const CommandLine parsed = Parse(line);
        ASSERT_EQ(parsed.action, CommandLine::Action::Run) << line << ": " << parsed.error;
        EXPECT_TRUE(parsed.options.decode.on) << line;
    }
    // A later source takes an address from an earlier one, so their order is kept.
    const CommandLine line = Parse(
        "monitor x --device 24=pmbus,vout_mode=14 --devices board.toml --device 50=24c32 "
        "--pair-ms 20");
    ASSERT_EQ(line.action, CommandLine::Action::Run) << line.error;
    const auto& sources = line.options.decode.sources;
    ASSERT_EQ(sources.size(), 3u);
    ASSERT_TRUE(sources[0].entry);
    EXPECT_EQ(sources[0].entry->firstAddress, 0x24);
    EXPECT_EQ(sources[0].entry->voutMode, 0x14);
    EXPECT_EQ(sources[1].file, "board.toml");
    EXPECT_FALSE(sources[1].entry);
    ASSERT_TRUE(sources[2].entry);
    EXPECT_EQ(sources[2].entry->type->name, "24c32");
    EXPECT_EQ(line.options.decode.pairMs, 20);

    const CommandLine devices = Parse("devices pmbus");
    ASSERT_EQ(devices.action, CommandLine::Action::Run) << devices.error;
    EXPECT_EQ(devices.options.command, Command::Devices);
    EXPECT_EQ(devices.options.deviceType, "pmbus");
    EXPECT_EQ(Parse("devices").options.deviceType, "");

    const struct {
        const char* line;
        const char* error;  // a part of the message
    } mistakes[] = {
        {"monitor x --device 24=pmbux", "no device type \"pmbux\""},
        {"monitor x --device 24", "--device"},
        {"monitor x --devices=", "--devices needs a file name"},
        {"monitor x --pair-ms 0", "--pair-ms needs a whole number of 1 or more"},
        {"monitor x --decode=yes", "--decode takes no value"},
        {"devices pmbux", "unknown device type \"pmbux\""},
        {"devices pmbus lm75", "unexpected argument \"lm75\""},
    };
    for (const auto& c : mistakes) {
        const CommandLine parsed = Parse(c.line);
        EXPECT_EQ(parsed.action, CommandLine::Action::UsageError) << c.line;
        EXPECT_NE(parsed.error.find(c.error), std::string::npos)
            << c.line << " gave \"" << parsed.error << "\"";
    }
}

TEST(OptionsTest, HelpAndVersionWinWhereverTheyStand) {
    EXPECT_EQ(Parse("--help").action, CommandLine::Action::Help);
    EXPECT_EQ(Parse("monitor --bogus -h").action, CommandLine::Action::Help);
    EXPECT_EQ(Parse("record x y.xls --help").action, CommandLine::Action::Help);
    EXPECT_EQ(Parse("--version").action, CommandLine::Action::Version);
    // After "--" everything is an argument, even a name that starts with a dash.
    const CommandLine line = Parse("monitor -- --weird-name");
    ASSERT_EQ(line.action, CommandLine::Action::Run);
    EXPECT_EQ(line.options.input, "--weird-name");
}

TEST(OptionsTest, HelpNamesEveryOptionTheParserTakes) {
    const std::string help = HelpText();
    // The help on ports is the platform's own.
#ifdef _WIN32
    const char* ports = "COM1 to COM256";
#else
    const char* ports = "dialout";
#endif
    for (const char* option : {"--format",
                               "--time",
                               "--addr",
                               "--read",
                               "--write",
                               "--min-len",
                               "--raw",
                               "--output",
                               "--rows",
                               "--size",
                               "--files",
                               "--duration",
                               "--stats",
                               "--quiet-ms",
                               "--quiet",
                               "--help",
                               "--version",
                               "monitor INPUT",
                               "record INPUT BASE.xls",
                               "convert INPUT...",
                               "stats INPUT...",
                               "--date",
                               "--skip-bad",
                               ports}) {
        EXPECT_NE(help.find(option), std::string::npos) << option;
    }
}

}  // namespace
}  // namespace veskar::cli
