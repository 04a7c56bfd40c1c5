#include "cli/output/stats_report.h"

#include <gtest/gtest.h>

#include "cli/cli_test_support.h"

namespace veskar::cli {
namespace {

using testing::Bytes;
using testing::FrameOf;
using testing::kMorning;
using testing::PinnedZone;

class StatsReportTest : public ::testing::Test {
  protected:
    void Add(std::int64_t seq, int secondsLater, Bytes bytes) {
        stats_.AddShown(
            {seq, {kMorning.seconds + secondsLater, kMorning.micros}, FrameOf(bytes), false});
    }

    PinnedZone zone_{"UTC0"};
    CaptureStats stats_;
};

TEST_F(StatsReportTest, OneRowPerAddressInOrderThenTheTotals) {
    Add(1, 0, {0xA1, 0x01, 0x02});  // 0x50 read
    Add(2, 1, {0x20});              // 0x10 write, alone
    Add(3, 4, {0xA0, 0x03});        // 0x50 write
    EXPECT_EQ(StatsCsv(stats_, 4.0),
              "addr,frames,reads,writes,data_bytes,first,last,frames_per_s\r\n"
              "0x10,1,0,1,0,2026-12-11T09:05:04.250000+00:00,2026-12-11T09:05:04.250000+00:00,\r\n"
              "0x50,2,1,1,3,2026-12-11T09:05:03.250000+00:00,2026-12-11T09:05:07.250000+00:00,"
              "0.500\r\n"
              "total,3,1,2,3,2026-12-11T09:05:03.250000+00:00,2026-12-11T09:05:07.250000+00:00,"
              "0.750\r\n");
    EXPECT_EQ(StatsJsonLines(stats_, 4.0),
              "{\"addr\":16,\"frames\":1,\"reads\":0,\"writes\":1,\"data_bytes\":0,"
              "\"first\":\"2026-12-11T09:05:04.250000+00:00\","
              "\"last\":\"2026-12-11T09:05:04.250000+00:00\",\"frames_per_s\":null}\n"
              "{\"addr\":80,\"frames\":2,\"reads\":1,\"writes\":1,\"data_bytes\":3,"
              "\"first\":\"2026-12-11T09:05:03.250000+00:00\","
              "\"last\":\"2026-12-11T09:05:07.250000+00:00\",\"frames_per_s\":0.500}\n"
              "{\"total\":true,\"frames\":3,\"reads\":1,\"writes\":2,\"data_bytes\":3,"
              "\"first\":\"2026-12-11T09:05:03.250000+00:00\","
              "\"last\":\"2026-12-11T09:05:07.250000+00:00\",\"frames_per_s\":0.750}\n");
    EXPECT_EQ(FramesSpan(stats_), 4.0);
    EXPECT_EQ(StatsReport(StatsFormat::Table, stats_, 4.0), stats_.Table(4.0));
}

TEST_F(StatsReportTest, NoFramesGiveTheTotalsAlone) {
    EXPECT_EQ(
        StatsCsv(stats_, 0),
        "addr,frames,reads,writes,data_bytes,first,last,frames_per_s\r\ntotal,0,0,0,0,,,\r\n");
    EXPECT_EQ(StatsJsonLines(stats_, 0),
              "{\"total\":true,\"frames\":0,\"reads\":0,\"writes\":0,\"data_bytes\":0,"
              "\"first\":null,\"last\":null,\"frames_per_s\":null}\n");
    EXPECT_EQ(FramesSpan(stats_), 0.0);
}

}  // namespace
}  // namespace veskar::cli
