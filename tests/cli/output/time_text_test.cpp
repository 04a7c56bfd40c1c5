#include "cli/output/time_text.h"

#include <gtest/gtest.h>

#include "capture/frame_row.h"
#include "cli/cli_test_support.h"

namespace veskar::cli {
namespace {

using testing::kMorning;
using testing::PinnedZone;

std::string TextOf(Timestamp when, TimeStyle style) {
    TimeFormatter formatter;
    std::string text;
    formatter.Append(text, when, style);
    return text;
}

TEST(TimeTextTest, EveryStyleInZonesEastAndWestOfUtc) {
    // Each zone gets its own second: the row time text of a second is kept once formed.
    const struct {
        const char* zone;
        Timestamp when;
        TimeStyle style;
        const char* text;
    } cases[] = {
        {"UTC0", kMorning, TimeStyle::Hms, "09:05:03"},
        {"UTC0", kMorning, TimeStyle::Ms, "09:05:03.250"},
        {"UTC0", kMorning, TimeStyle::Us, "09:05:03.250000"},
        {"UTC0", kMorning, TimeStyle::Iso, "2026-12-11T09:05:03.250000+00:00"},
        {"UTC0", kMorning, TimeStyle::Epoch, "1796979903.250000"},
        {"CST-8", {kMorning.seconds + 1, 7}, TimeStyle::Iso, "2026-12-11T17:05:04.000007+08:00"},
        {"CST-8", {kMorning.seconds + 1, 999999}, TimeStyle::Ms, "17:05:04.999"},
        // West of UTC, with half hours, across midnight into the day before.
        {"NST+3:30",
         {kMorning.seconds - 9 * 3600 - 5 * 60, 1},
         TimeStyle::Iso,
         "2026-12-10T20:30:03.000001-03:30"},
        {"NST+3:30", {kMorning.seconds - 9 * 3600 - 5 * 60, 1}, TimeStyle::Hms, "20:30:03"},
    };
    for (const auto& c : cases) {
        const PinnedZone zone(c.zone);
        EXPECT_EQ(TextOf(c.when, c.style), c.text) << c.zone;
    }
}

TEST(TimeTextTest, HmsIsTheRowTimeOfVeskarExe) {
    const PinnedZone zone("CET-1");
    const Timestamp when{kMorning.seconds + 100, 0};
    EXPECT_EQ(TextOf(when, TimeStyle::Hms), RowTimeText(static_cast<std::time_t>(when.seconds)));
    EXPECT_EQ(TextOf(when, TimeStyle::Hms), "10:06:43");
}

}  // namespace
}  // namespace veskar::cli
