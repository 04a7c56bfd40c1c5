#include "logs/log_line_parser.h"

#include <gtest/gtest.h>

#include <random>

#include "cli/cli_test_support.h"
#include "cli/output/formats.h"

namespace veskar::cli {
namespace {

using testing::Bytes;
using testing::FrameOf;
using testing::kMorning;
using testing::PinnedZone;

TEST(LogLineTest, RowsAsTheWritersWriteThem) {
    const struct {
        const char* line;
        std::int64_t seq;
        LogTime::Kind kind;
        std::int32_t secondOfDay;
        std::int32_t micros;
        Timestamp absolute;
        Bytes bytes;
    } cases[] = {
        {"1\t09:05:03\t3\tS<50:w>00 10 ",
         1,
         LogTime::Kind::TimeOfDay,
         32703,
         0,
         {},
         {0xA0, 0x00, 0x10}},
        // A probe of an absent address: the address byte alone, no trailing space.
        {"17\t23:59:59\t1\tS<58:w>", 17, LogTime::Kind::TimeOfDay, 86399, 0, {}, {0xB0}},
        {"2\t00:00:00\t2\tS<7F:r>FF ", 2, LogTime::Kind::TimeOfDay, 0, 0, {}, {0xFF, 0xFF}},
        {"3\t00:00:00\t2\tS<00:w>0A ", 3, LogTime::Kind::TimeOfDay, 0, 0, {}, {0x00, 0x0A}},
        // veskar.exe's Seq is "%d" of a 32-bit counter, which turns negative past 2^31.
        {"-2147483648\t12:00:00\t1\tS<50:r>",
         -2147483648LL,
         LogTime::Kind::TimeOfDay,
         43200,
         0,
         {},
         {0xA1}},
        {"4\t09:05:03.250\t1\tS<50:w>", 4, LogTime::Kind::TimeOfDay, 32703, 250000, {}, {0xA0}},
        {"5\t09:05:03.000007\t1\tS<50:w>", 5, LogTime::Kind::TimeOfDay, 32703, 7, {}, {0xA0}},
        {"6\t2026-12-11T17:05:04.000007+08:00\t1\tS<50:w>",
         6,
         LogTime::Kind::Absolute,
         0,
         0,
         {kMorning.seconds + 1, 7},
         {0xA0}},
        {"7\t2026-12-10T20:30:03.000001-03:30\t1\tS<50:w>",
         7,
         LogTime::Kind::Absolute,
         0,
         0,
         {kMorning.seconds - 9 * 3600 - 5 * 60, 1},
         {0xA0}},
        {"8\t1796979903.250000\t1\tS<50:w>", 8, LogTime::Kind::Absolute, 0, 0, kMorning, {0xA0}},
        // veskar.exe leaves Time empty when it cannot read its clock.
        {"9\t\t1\tS<50:w>", 9, LogTime::Kind::Unknown, 0, 0, {}, {0xA0}},
    };
    for (const auto& c : cases) {
        LogRow row;
        ASSERT_EQ(ParseLogLine(c.line, row), "") << c.line;
        EXPECT_EQ(row.seq, c.seq) << c.line;
        EXPECT_EQ(row.time.kind, c.kind) << c.line;
        if (c.kind == LogTime::Kind::TimeOfDay) {
            EXPECT_EQ(row.time.secondOfDay, c.secondOfDay) << c.line;
            EXPECT_EQ(row.time.micros, c.micros) << c.line;
        }
        if (c.kind == LogTime::Kind::Absolute) {
            EXPECT_EQ(row.time.absolute, c.absolute) << c.line;
        }
        EXPECT_EQ(row.bytes, c.bytes) << c.line;
    }
}

TEST(LogLineTest, BadLinesSayWhatIsWrong) {
    const struct {
        const char* line;
        const char* error;  // a part of the message
    } cases[] = {
        {"", "is empty"},
        // Fields
        {"1\t09:05:03\tS<50:w>", "has 3 fields, not 4"},
        {"1\t09:05:03\t1\tS<50:w>\textra", "has 5 fields, not 4"},
        {"1 09:05:03 1 S<50:w>", "has 1 fields, not 4"},
        // Seq
        {"1a\t09:05:03\t1\tS<50:w>", "Seq \"1a\" is not a number"},
        {"\t09:05:03\t1\tS<50:w>", "Seq \"\" is not a number"},
        {"+1\t09:05:03\t1\tS<50:w>", "Seq \"+1\" is not a number"},
        {"01\t09:05:03\t1\tS<50:w>", "Seq \"01\" is not a number"},
        {"99999999999999999999\t09:05:03\t1\tS<50:w>", "is not a number"},
        // Time
        {"1\t24:00:00\t1\tS<50:w>", "Time \"24:00:00\" is not a time"},
        {"1\t9:05:03\t1\tS<50:w>", "Time \"9:05:03\" is not a time"},
        {"1\t09:05:03.25\t1\tS<50:w>", "is not a time"},
        {"1\t2026-02-29T00:00:00.000000+00:00\t1\tS<50:w>", "is not a time"},
        // Len
        {"1\t09:05:03\t0\tS<50:w>", "Len \"0\" is not a number of 1 or more"},
        {"1\t09:05:03\t\tS<50:w>", "Len \"\" is not a number"},
        {"1\t09:05:03\t70000\tS<50:w>", "Len 70000 is more than a frame holds (65536)"},
        {"1\t09:05:03\t3\tS<50:w>00 ", "Len is 3 but Data holds 2 bytes"},
        {"1\t09:05:03\t1\tS<50:w>00 ", "Len is 1 but Data holds 2 bytes"},
        {"1\t09:05:03\t2\tS<50:w>", "Len is 2 but Data holds 1 byte"},
        // Data: its head
        {"1\t09:05:03\t1\t<50:w>", "does not start with S<AA:r> or S<AA:w>"},
        {"1\t09:05:03\t1\tS<50:x>", "does not start with S<AA:r> or S<AA:w>"},
        {"1\t09:05:03\t1\tS<5G:w>", "does not start with S<AA:r> or S<AA:w>"},
        {"1\t09:05:03\t1\tS<50w>", "does not start with S<AA:r> or S<AA:w>"},
        {"1\t09:05:03\t1\tS<80:w>", "80 is not a 7-bit address (00 to 7F)"},
        // Data: hex
        {"1\t09:05:03\t1\tS<5a:w>", "\"5a\" is lower-case hex"},
        {"1\t09:05:03\t2\tS<50:w>ab ", "\"ab\" is lower-case hex"},
        {"1\t09:05:03\t2\tS<50:w>0G ", "data byte 1 is not two hex digits and a space (\"0G \")"},
        // Data: spaces
        {"1\t09:05:03\t3\tS<50:w>00 10", "the last data byte \"10\" has no space after it"},
        {"1\t09:05:03\t3\tS<50:w>0010 ", "data byte 1 is not two hex digits and a space (\"001\")"},
        {"1\t09:05:03\t3\tS<50:w>00  10 ",
         "data byte 2 is not two hex digits and a space (\" 10\")"},
        {"1\t09:05:03\t2\tS<50:w> 00 ", "data byte 1 is not two hex digits and a space"},
        {"1\t09:05:03\t1\tS<50:w> ", "data byte 1 is not two hex digits and a space (\" \")"},
        {"1\t09:05:03\t2\tS<50:w>0", "data byte 1 is not two hex digits and a space (\"0\")"},
        // CR
        {"1\t09:05:03\t1\tS<50:w>\r", "ends in CR LF; frame log lines end in LF alone"},
        {"1\t09:05:03\r\t1\tS<50:w>", "holds a carriage return (CR)"},
        // Binary garbage: quoted with escapes, cut short.
        {"\x01\x02\t09:05:03\t1\tS<50:w>", "Seq \"\\x01\\x02\" is not a number"},
    };
    for (const auto& c : cases) {
        LogRow row;
        const std::string error = ParseLogLine(c.line, row);
        EXPECT_NE(error.find(c.error), std::string::npos)
            << Quoted(c.line) << " gave \"" << error << "\"";
    }
}

// Every row xls writes, in every --time style, reads back as the frame it was written from.
TEST(LogLineTest, EveryRowTheXlsFormatWritesReadsBack) {
    const PinnedZone zone("NST+3:30");
    std::mt19937 random(7);
    for (const TimeStyle style :
         {TimeStyle::Hms, TimeStyle::Ms, TimeStyle::Us, TimeStyle::Iso, TimeStyle::Epoch}) {
        const auto format = MakeFormat(Format::Xls, style);
        for (int i = 0; i < 500; ++i) {
            Bytes bytes(1 + random() % (i == 0 ? 1 : 300));
            for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
            const Timestamp time{kMorning.seconds + static_cast<std::int64_t>(random() % 200000),
                                 static_cast<std::int32_t>(random() % 1000000)};
            const CapturedFrame frame{1 + static_cast<std::int64_t>(random()), time, FrameOf(bytes),
                                      false};
            std::string line;
            format->AppendFrame(line, frame);
            ASSERT_EQ(line.back(), '\n');
            line.pop_back();
            LogRow row;
            ASSERT_EQ(ParseLogLine(line, row), "") << line;
            EXPECT_EQ(row.seq, frame.seq);
            EXPECT_EQ(row.bytes, bytes) << line;
            if (style == TimeStyle::Iso || style == TimeStyle::Epoch) {
                EXPECT_EQ(row.time.absolute, time) << line;
            } else {
                const auto local = (time.seconds - 3 * 3600 - 1800) % 86400;
                EXPECT_EQ(row.time.secondOfDay, (local + 86400) % 86400) << line;
                const std::int32_t micros = style == TimeStyle::Hms  ? 0
                                            : style == TimeStyle::Ms ? time.micros / 1000 * 1000
                                                                     : time.micros;
                EXPECT_EQ(row.time.micros, micros) << line;
            }
        }
    }
}

}  // namespace
}  // namespace veskar::cli
