#include "cli/output/formats.h"

#include <gtest/gtest.h>

#include "capture/frame_row.h"
#include "cli/cli_test_support.h"
#include "logs/log_file_format.h"

namespace veskar::cli {
namespace {

using testing::Bytes;
using testing::FrameOf;
using testing::kMorning;
using testing::PinnedZone;

std::string Formed(Format format, TimeStyle time, const CapturedFrame& frame, int fileNumber = 0) {
    auto formatter = MakeFormat(format, time);
    std::string out;
    formatter->AppendFileHeader(out, fileNumber);
    formatter->AppendFrame(out, frame);
    return out;
}

CapturedFrame Captured(std::int64_t seq, const Bytes& bytes, bool damaged = false) {
    return {seq, kMorning, FrameOf(bytes), damaged};
}

// The frame log's worked examples (A1 3C as Seq 7; A0 alone as Seq 1) and a frame with "HDR"
// bytes cut away already.
const Bytes kWorked = {0xA1, 0x3C};
const Bytes kAddressOnly = {0xA0};
const Bytes kWrite = {0xA0, 0x00, 0x10};

TEST(FormatsTest, XlsRowsAreTheBytesOfVeskarExeFrameLog) {
    const PinnedZone zone("UTC0");
    EXPECT_EQ(Formed(Format::Xls, TimeStyle::Hms, Captured(7, kWorked)),
              "Seq\tTime\tLen\tData\n7\t09:05:03\t2\tS<50:r>3C \n");
    EXPECT_EQ(Formed(Format::Xls, TimeStyle::Hms, Captured(1, kAddressOnly)),
              "Seq\tTime\tLen\tData\n1\t09:05:03\t1\tS<50:w>\n");
    // Later files of a recording have no header line.
    EXPECT_EQ(Formed(Format::Xls, TimeStyle::Hms, Captured(65535, kWrite), 1),
              "65535\t09:05:03\t3\tS<50:w>00 10 \n");

    // Byte for byte what veskar.exe's recorder writes for the same frame and second.
    for (const Bytes& bytes : {kWorked, kAddressOnly, kWrite, Bytes{0xFF, 0x48, 0x44, 0x52}}) {
        std::string ours;
        MakeFormat(Format::Xls, TimeStyle::Hms)->AppendFrame(ours, Captured(4294967296, bytes));
        EXPECT_EQ(ours, FormatLogLine(FormatFrameRow(FrameOf(bytes), 4294967296,
                                                     static_cast<std::time_t>(kMorning.seconds))));
    }
}

TEST(FormatsTest, XlsAndCsvTakeTheTimeStyle) {
    const PinnedZone zone("UTC0");
    EXPECT_EQ(Formed(Format::Xls, TimeStyle::Us, Captured(7, kWorked), 1),
              "7\t09:05:03.250000\t2\tS<50:r>3C \n");
    EXPECT_EQ(Formed(Format::Csv, TimeStyle::Epoch, Captured(7, kWorked)),
              "Seq,Time,Len,Data\r\n7,1796979903.250000,2,S<50:r>3C \r\n");
}

TEST(FormatsTest, CsvIsRfc4180WithAHeaderInEveryFile) {
    const PinnedZone zone("UTC0");
    const std::string header = "Seq,Time,Len,Data\r\n";
    EXPECT_EQ(Formed(Format::Csv, TimeStyle::Hms, Captured(1, kAddressOnly), 0),
              header + "1,09:05:03,1,S<50:w>\r\n");
    EXPECT_EQ(Formed(Format::Csv, TimeStyle::Ms, Captured(3, kWrite), 2),
              header + "3,09:05:03.250,3,S<50:w>00 10 \r\n");
}

TEST(FormatsTest, JsonLinesCarryTheDecodedFrameAndLosses) {
    const PinnedZone zone("UTC0");
    EXPECT_EQ(Formed(Format::Jsonl, TimeStyle::Hms, Captured(7, kWorked)),
              R"({"seq":7,"time":"2026-12-11T09:05:03.250000+00:00","len":2,"addr":80,)"
              R"("rw":"r","data":"3C"})"
              "\n");
    EXPECT_EQ(Formed(Format::Jsonl, TimeStyle::Hms, Captured(1, Bytes{0x00}, true)),
              R"({"seq":1,"time":"2026-12-11T09:05:03.250000+00:00","len":1,"addr":0,)"
              R"("rw":"w","data":"","damaged":true})"
              "\n");
    std::string loss;
    MakeFormat(Format::Jsonl, TimeStyle::Hms)->AppendLoss(loss, {kMorning, {2, 0, 1, 0}, 4096});
    EXPECT_EQ(loss, R"({"event":"lost","time":"2026-12-11T09:05:03.250000+00:00","overrun":2,)"
                    R"("buffer_overrun":0,"framing":1,"parity":0,"dropped_bytes":4096})"
                    "\n");
}

TEST(FormatsTest, PcapIsLinuxI2cWithEventRecords) {
    auto pcap = MakeFormat(Format::Pcap, TimeStyle::Hms);
    std::string out;
    pcap->AppendFileHeader(out, 3);  // every file of a set opens with the header
    pcap->AppendFrame(out, Captured(1, kWrite));
    pcap->AppendFrame(out, Captured(2, kWorked, true));
    pcap->AppendLoss(out, {kMorning, {1, 0, 0, 0}, 0});

    const Bytes fileHeader = {0xD4, 0xC3, 0xB2, 0xA1, 2,    0,    4,    0,    0,   0, 0, 0,
                              0,    0,    0,    0,    0x00, 0x00, 0x04, 0x00, 209, 0, 0, 0};
    const Bytes time = {0xBF, 0xBC, 0x1B, 0x6B, 0x90, 0xD0, 0x03, 0x00};
    Bytes expected = fileHeader;
    const auto record = [&](const Bytes& body) {
        expected.insert(expected.end(), time.begin(), time.end());
        for (int i = 0; i < 2; ++i) {
            expected.insert(expected.end(), {static_cast<std::uint8_t>(body.size()), 0, 0, 0});
        }
        expected.insert(expected.end(), body.begin(), body.end());
    };
    record({0, 0, 0, 0, 0, 0xA0, 0x00, 0x10});  // bus 0, a write
    record({0, 0x80, 0, 0, 1, 0xA1, 0x3C});     // a read that may be damaged
    record({0x80, 0, 0, 0x01, 0x00});           // event: buffer overflowed
    EXPECT_EQ(out, std::string(expected.begin(), expected.end()));
    EXPECT_TRUE(pcap->IsBinary());
}

}  // namespace
}  // namespace veskar::cli
