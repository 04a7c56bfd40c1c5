#include "cli/session/decode_stats.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/cli_test_support.h"
#include "decode/frame_decoder.h"

namespace veskar::cli {
namespace {

using testing::Bytes;
using testing::FrameOf;
using testing::kMorning;

// The figures of frames decoded by the real decoder: an LM75 read twice (its pointer write,
// then the read, one transaction each time), a PMBus READ_VOUT with a wrong PEC, a probe.
DecodeStats FiguresOf(const std::vector<Bytes>& frames) {
    std::string error;
    auto pmbus = decode::ParseDeviceEntry("24=pmbus,pec=on,vout_mode=14,name=vcore", error);
    auto lm75 = decode::ParseDeviceEntry("48=lm75", error);
    decode::FrameDecoder decoder(decode::DeviceMap{{*pmbus, *lm75}});
    DecodeStats stats;
    std::int64_t seq = 0;
    for (const Bytes& bytes : frames) {
        const CapturedFrame frame{++seq, kMorning, FrameOf(bytes), false};
        stats.Add(frame, decoder.Decode(frame));
    }
    return stats;
}

const std::vector<Bytes> kFrames = {
    {0x90, 0x00}, {0x91, 0x17, 0x80},       {0x90, 0x00}, {0x91, 0x19, 0x00},
    {0x48, 0x8B}, {0x49, 0x33, 0x13, 0x00}, {0x78},
};

TEST(DecodeStatsTest, ATransactionCountsOnceWithItsLastValueAndPecErrors) {
    const DecodeStats stats = FiguresOf(kFrames);
    EXPECT_EQ(stats.Report(StatsFormat::Table),
              "addr  device          type          command                        count  pec "
              "errors  last\n"
              "0x24  vcore           pmbus         0x8B READ_VOUT                     1           "
              "1  1.199951 V\n"
              "0x3C  i2c             i2c           - address_only                     1           "
              "0  \n"
              "0x48  lm75            lm75          0x00 Temperature                   2           "
              "0  25 °C\n");
    EXPECT_EQ(stats.Report(StatsFormat::Csv),
              "Addr,Device,Type,Command,Name,Count,PEC errors,Last\r\n"
              "0x24,vcore,pmbus,0x8B,READ_VOUT,1,1,1.199951 V\r\n"
              "0x3C,i2c,i2c,-,address_only,1,0,\r\n"
              "0x48,lm75,lm75,0x00,Temperature,2,0,25 °C\r\n");
    const std::string jsonl = stats.Report(StatsFormat::Jsonl);
    EXPECT_NE(jsonl.find("{\"decoded\":true,\"addr\":36,\"device\":\"vcore\",\"type\":\"pmbus\","
                         "\"command\":139,\"name\":\"READ_VOUT\",\"count\":1,\"pec_errors\":1,"
                         "\"last\":\"1.199951 V\"}\n"),
              std::string::npos)
        << jsonl;
}

}  // namespace
}  // namespace veskar::cli
