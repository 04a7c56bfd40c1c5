#include "tools/simdevice/options.h"

#include <gtest/gtest.h>

namespace veskar::simdevice {
namespace {

TEST(OptionsTest, DefaultsAreRealisticTrafficAtLineRateOnOurOwnTerminal) {
    const ParsedOptions parsed = ParseOptions({});
    ASSERT_TRUE(parsed.options);
    const Options& options = *parsed.options;
    EXPECT_EQ(options.scenario, Scenario::Realistic);
    EXPECT_EQ(options.seed, 1u);
    EXPECT_EQ(options.rate, Rate::Line);
    EXPECT_FALSE(options.count);
    EXPECT_FALSE(options.durationSeconds);
    EXPECT_TRUE(options.portPath.empty());
    EXPECT_TRUE(options.waitForReader);
    EXPECT_GE(options.quietEndMs, 2 * kReceiverTickMs);
}

TEST(OptionsTest, ReadsEveryOption) {
    const ParsedOptions parsed =
        ParseOptions({"--scenario", "hdr-in-data", "--seed",      "18446744073709551615",
                      "--rate",     "max",         "--count",     "250000",
                      "--duration", "1.5",         "--quiet-end", "30",
                      "--delay",    "7",           "--log",       "f.log",
                      "--link",     "/tmp/com2",   "--no-wait",   "--wait-enter"});
    ASSERT_TRUE(parsed.options) << parsed.error;
    const Options& options = *parsed.options;
    EXPECT_EQ(options.scenario, Scenario::HdrInData);
    EXPECT_EQ(options.seed, 18446744073709551615u);
    EXPECT_EQ(options.rate, Rate::Max);
    EXPECT_EQ(options.count, 250000);
    EXPECT_EQ(options.durationSeconds, 1.5);
    EXPECT_EQ(options.quietEndMs, 30);
    EXPECT_EQ(options.delayMs, 7);
    EXPECT_EQ(options.logPath, "f.log");
    EXPECT_EQ(options.linkPath, "/tmp/com2");
    EXPECT_FALSE(options.waitForReader);
    EXPECT_TRUE(options.waitForEnter);
}

// --bridge alone is a full-speed FTDI bridge with its default latency timer; either setting
// alone implies the bridge.
TEST(OptionsTest, BridgeTakesFtdisDefaultsUnlessTold) {
    struct Case {
        std::vector<std::string> args;
        std::optional<std::size_t> packetBytes;  // nothing: no bridge
        double holdMs;
    };
    const Case cases[] = {
        {{}, std::nullopt, 0},
        {{"--bridge"}, 62, 16},
        {{"--bridge-hold", "30"}, 62, 30},
        {{"--bridge-packet", "8", "--bridge", "--bridge-hold", "0.5"}, 8, 0.5},
    };
    for (const Case& c : cases) {
        const ParsedOptions parsed = ParseOptions(c.args);
        ASSERT_TRUE(parsed.options) << parsed.error;
        const auto& bridge = parsed.options->bridge;
        ASSERT_EQ(bridge.has_value(), c.packetBytes.has_value());
        if (!bridge) continue;
        EXPECT_EQ(bridge->packetBytes, *c.packetBytes);
        EXPECT_EQ(bridge->holdMs, c.holdMs);
    }
}

TEST(OptionsTest, LongThenQuietTakesTheDataBytesOfItsFrames) {
    const ParsedOptions parsed =
        ParseOptions({"--data-bytes", "0,64,65000", "--scenario", "long-then-quiet"});
    ASSERT_TRUE(parsed.options) << parsed.error;
    EXPECT_EQ(parsed.options->longFrameData, (std::vector<int>{0, 64, 65000}));
    EXPECT_TRUE(ParseOptions({"--scenario", "long-then-quiet"}).options->longFrameData.empty());
}

TEST(OptionsTest, EveryScenarioHasItsName) {
    for (Scenario scenario : kAllScenarios) {
        const ParsedOptions parsed = ParseOptions({"--scenario", std::string(NameOf(scenario))});
        ASSERT_TRUE(parsed.options) << parsed.error;
        EXPECT_EQ(parsed.options->scenario, scenario);
    }
}

TEST(OptionsTest, UsageErrorsSayWhatIsWrong) {
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    const Case cases[] = {
        {{"--scenario", "noisy"}, "unknown scenario \"noisy\""},
        {{"--scenario"}, "--scenario needs a value"},
        {{"--rate", "fast"}, "--rate is line or max"},
        {{"--count", "-1"}, "bad --count"},
        {{"--count", "0"}, "--count must be at least 1"},
        {{"--count", "12x"}, "bad --count"},
        {{"--seed", "one"}, "bad --seed"},
        {{"--duration", "0"}, "--duration must be more than 0"},
        {{"--quiet-end", "soon"}, "bad --quiet-end"},
        {{"--port", "/dev/pts/3", "--link", "com2"}, "does not go with --port"},
        {{"--bridge-packet", "0"}, "bad --bridge-packet 0 (1 to 4096 bytes)"},
        {{"--bridge-packet", "4097"}, "bad --bridge-packet"},
        {{"--bridge-hold", "-1"}, "bad --bridge-hold"},
        {{"--scenario", "long-then-quiet", "--data-bytes", "64,x"}, "bad --data-bytes 64,x"},
        {{"--scenario", "long-then-quiet", "--data-bytes", "65001"}, "0 to 65000"},
        {{"--scenario", "long-then-quiet", "--data-bytes", "64,,200"}, "bad --data-bytes"},
        {{"--data-bytes", "64"}, "--data-bytes goes with --scenario long-then-quiet"},
        {{"--verbose"}, "unknown option --verbose"},
    };
    for (const Case& c : cases) {
        const ParsedOptions parsed = ParseOptions(c.args);
        EXPECT_FALSE(parsed.options) << c.error;
        EXPECT_NE(parsed.error.find(c.error), std::string::npos) << parsed.error;
    }
}

TEST(OptionsTest, UsageNamesEveryScenario) {
    const std::string usage = UsageText();
    for (Scenario scenario : kAllScenarios) {
        EXPECT_NE(usage.find(NameOf(scenario)), std::string::npos) << NameOf(scenario);
    }
}

}  // namespace
}  // namespace veskar::simdevice
