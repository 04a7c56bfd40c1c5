#include "cli/read_back/frame_file_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "cli/cli_test_support.h"

namespace veskar::cli {
namespace {

using testing::Bytes;
using testing::PinnedZone;
using testing::TempFolder;
using testing::WriteFile;
using Outcome = FrameFileReader::Outcome;

constexpr char kHeader[] = "Seq\tTime\tLen\tData\n";

struct ReadFrame {
    std::int64_t seq;
    Timestamp time;
    Bytes bytes;
    friend bool operator==(const ReadFrame&, const ReadFrame&) = default;
};

std::ostream& operator<<(std::ostream& out, const ReadFrame& frame) {
    out << frame.seq << " @" << frame.time.seconds << "." << frame.time.micros << ":";
    for (const auto byte : frame.bytes) out << " " << static_cast<int>(byte);
    return out;
}

// A row of the log and the frame it stands for, on 2026-12-11 in UTC.
struct Row {
    std::string line;
    ReadFrame frame;
};

Row RowOf(std::int64_t seq, int second, Bytes bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    const std::int64_t day = DaysFromCivil(2026, 12, 11) * 86400;
    char time[16];
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", second / 3600, second / 60 % 60,
                  second % 60);
    std::string data = "S<";
    data += kDigits[bytes[0] >> 5];
    data += kDigits[(bytes[0] >> 1) & 0x0F];
    data += (bytes[0] & 1) != 0 ? ":r>" : ":w>";
    for (std::size_t i = 1; i < bytes.size(); ++i) {
        data += kDigits[bytes[i] >> 4];
        data += kDigits[bytes[i] & 0x0F];
        data += ' ';
    }
    return {std::to_string(seq) + "\t" + time + "\t" + std::to_string(bytes.size()) + "\t" + data +
                "\n",
            {seq, {day + second, 0}, std::move(bytes)}};
}

class FrameFileReaderTest : public ::testing::Test {
  protected:
    struct Result {
        Outcome outcome = Outcome::Done;
        std::vector<ReadFrame> frames;
        std::string error;
        std::string console;
        std::int64_t badLines = 0;
        int filesWithHeader = 0;
    };

    Result Read(const std::vector<std::string>& paths, bool skipBad = false,
                std::optional<CivilDate> date = CivilDate{2026, 12, 11}) {
        Result result;
        std::ostringstream text;
        Console console(text, false, false);
        FrameFileReader reader({date, skipBad}, console, [&](const CapturedFrame& frame) {
            result.frames.push_back(
                {frame.seq, frame.time,
                 Bytes(frame.frame.bytes, frame.frame.bytes + frame.frame.length)});
            return true;
        });
        const std::atomic<bool> stop{false};
        for (const std::string& path : paths) {
            std::string error;
            const auto input = OpenInput(path, error);
            EXPECT_TRUE(input) << error;
            if (!input) break;
            InputFile file{path, false, 0};
            result.outcome = reader.Read(*input, file, stop);
            if (result.outcome != Outcome::Done) break;
        }
        result.error = reader.Error();
        result.console = text.str();
        result.badLines = reader.BadLines();
        result.filesWithHeader = reader.FilesWithHeader();
        return result;
    }

    PinnedZone zone_{"UTC0"};
    TempFolder folder_;
};

TEST_F(FrameFileReaderTest, WhatAFileIsByItsNameAndFirstBytes) {
    const struct {
        const char* name;
        std::string first;
        FileKind kind;
        const char* what;
    } cases[] = {
        {"bus_0.xls", kHeader, FileKind::Log, ""},
        {"out.txt", kHeader, FileKind::Log, ""},
        {"bus_1.xls", "65535\t09:05:03\t1\tS<50:w>\n", FileKind::Log, ""},
        {"renamed", "65535\t09:05:03\t1\tS<50:w>\n", FileKind::Log, ""},
        {"bus_2.XLS", "", FileKind::Log, ""},
        {"bus.raw", "xxHDR\xA0\x01", FileKind::Raw, ""},
        {"bus.raw", "", FileKind::Raw, ""},
        {"bus.raw", "12\tgarbage\n", FileKind::Raw, ""},
        {"bus.csv", "Seq,Time,Len,Data\r\n", FileKind::OtherFormat, "a csv file"},
        {"bus.xls", "{\"seq\":1}\n", FileKind::OtherFormat, "a jsonl file"},
        {"bus.pcap", std::string("\xD4\xC3\xB2\xA1\x02\x00", 6), FileKind::OtherFormat,
         "a pcap file"},
        {"bus.xls", "\xD0\xCF\x11\xE0\xA1\xB1", FileKind::OtherFormat, "a spreadsheet workbook"},
    };
    for (const auto& c : cases) {
        std::string what;
        EXPECT_EQ(KindOfFile(c.name, c.first, what), c.kind) << c.name << " " << Quoted(c.first);
        EXPECT_EQ(what.rfind(c.what, 0), 0u) << what;
    }
}

TEST_F(FrameFileReaderTest, SaveAndRealtimeSaveSetsReadBackWhole) {
    std::vector<ReadFrame> expected;
    std::string files[2][3];  // [save][file]
    for (int save = 0; save < 2; ++save) {
        std::int64_t seq = 1;
        for (int file = 0; file < 3; ++file) {
            std::string text = save == 1 || file == 0 ? kHeader : "";
            for (int row = 0; row < 4; ++row, ++seq) {
                const Row r = RowOf(seq, 3600 + static_cast<int>(seq),
                                    Bytes(1 + row, static_cast<std::uint8_t>(0xA0 + seq)));
                text += r.line;
                if (save == 0) expected.push_back(r.frame);
            }
            files[save][file] =
                folder_ / ((save == 1 ? "save_" : "rt_") + std::to_string(file) + ".xls");
            WriteFile(files[save][file], text);
        }
    }
    for (int save = 0; save < 2; ++save) {
        const Result result = Read({files[save][0], files[save][1], files[save][2]});
        EXPECT_EQ(result.outcome, Outcome::Done) << result.error;
        EXPECT_EQ(result.frames, expected);
        EXPECT_EQ(result.filesWithHeader, save == 1 ? 3 : 1);
        EXPECT_EQ(result.console, "");
    }
}

TEST_F(FrameFileReaderTest, ABadLineStopsTheReadingWithItsFileAndNumber) {
    const Row good1 = RowOf(1, 100, {0xA0, 0x01});
    const Row good2 = RowOf(2, 101, {0xA1});
    const std::string path = folder_ / "bus_1.xls";
    WriteFile(path, std::string(kHeader) + good1.line + good2.line +
                        "3\t00:01:42\t3\tS<50:w>01 \n" + RowOf(4, 102, {0xA0}).line);
    const Result result = Read({path});
    EXPECT_EQ(result.outcome, Outcome::BadLine);
    EXPECT_EQ(result.error, path + " line 4: Len is 3 but Data holds 2 bytes");
    EXPECT_EQ(result.frames, (std::vector<ReadFrame>{good1.frame, good2.frame}));
}

TEST_F(FrameFileReaderTest, SkipBadCountsReportsAndGoesOn) {
    std::string text = kHeader;
    std::vector<ReadFrame> good;
    std::string reported;
    const std::string path = folder_ / "old.xls";
    for (int line = 2; line <= 60; ++line) {
        if (line % 2 == 0) {
            const Row row = RowOf(line, line, {0xA0, static_cast<std::uint8_t>(line)});
            text += row.line;
            good.push_back(row.frame);
        } else {
            text += std::to_string(line) + "\t00:00:0x\t1\tS<50:w>\n";
            if (line <= 41) {
                reported += "veskar-cli: " + path + " line " + std::to_string(line) +
                            ": Time \"00:00:0x\" is not a time (HH:MM:SS, or a --time style) "
                            "(skipped)\n";
            }
        }
    }
    WriteFile(path, text);
    const Result result = Read({path}, true);
    EXPECT_EQ(result.outcome, Outcome::Done) << result.error;
    EXPECT_EQ(result.frames, good);
    EXPECT_EQ(result.badLines, 29);
    // The first 20 one by one; the count says the rest.
    EXPECT_EQ(result.console, reported);
}

TEST_F(FrameFileReaderTest, TheEndOfAFileIsNeverDroppedUnseen) {
    const Row whole = RowOf(1, 100, {0xA0, 0x01});
    const std::string last = RowOf(2, 101, {0xA1, 0x02, 0x03}).line;
    const std::string noLineEnd = last.substr(0, last.size() - 1);
    const struct {
        const char* what;
        std::string ending;
        bool kept;         // the last row is read
        const char* said;  // a part of what is reported
    } cases[] = {
        {"a whole row without its LF", noLineEnd, true,
         "line 3 has no line end: the file ends there; its row is whole and kept"},
        {"part of a row", last.substr(0, last.size() - 3), false,
         "line 3: ends the file in part of a line: Data \"S<50:r>02 0\": data byte 2 is not"},
        {"part of the Time", "2\t00:0", false,
         "line 3: ends the file in part of a line: has 2 fields"},
        {"an empty line", "\n", false, "line 3: is empty"},
        {"a header line below the top", kHeader, false,
         "line 3: is a header line, but not the first line of the file"},
        {"a CR LF line end", noLineEnd + "\r\n", false, "line 3: ends in CR LF"},
    };
    for (const auto& c : cases) {
        for (const bool skipBad : {false, true}) {
            const std::string path = folder_ / "end.xls";
            WriteFile(path, std::string(kHeader) + whole.line + c.ending);
            const Result result = Read({path}, skipBad);
            const std::string said = result.error + result.console;
            EXPECT_NE(said.find(path + " " + c.said), std::string::npos) << c.what << ": " << said;
            EXPECT_EQ(result.frames.size(), c.kept ? 2u : 1u) << c.what;
            const bool bad = !c.kept && !skipBad;
            EXPECT_EQ(result.outcome, bad ? Outcome::BadLine : Outcome::Done) << c.what;
            EXPECT_EQ(result.badLines, !c.kept && skipBad ? 1 : 0) << c.what;
        }
    }
}

TEST_F(FrameFileReaderTest, RowsAcrossTheReadsOfALargeFile) {
    // Well over the 1 MiB read, with rows of every length, so that reads end inside rows.
    std::string text = kHeader;
    std::vector<ReadFrame> expected;
    for (std::int64_t seq = 1; text.size() < (std::size_t{5} << 20); ++seq) {
        const Row row = RowOf(seq, static_cast<int>(seq / 50),
                              Bytes(1 + seq % 97, static_cast<std::uint8_t>(seq)));
        text += row.line;
        expected.push_back(row.frame);
    }
    const std::string path = folder_ / "large_0.xls";
    WriteFile(path, text);
    const Result result = Read({path});
    EXPECT_EQ(result.outcome, Outcome::Done) << result.error;
    ASSERT_EQ(result.frames.size(), expected.size());
    EXPECT_TRUE(result.frames == expected);
}

TEST_F(FrameFileReaderTest, ALineWithoutEndIsPassedOverOnce) {
    const Row after = RowOf(2, 100, {0xA0});
    const std::string path = folder_ / "noise.xls";
    WriteFile(path, std::string(3u << 20, 'x') + "\n" + after.line);
    const Result result = Read({path}, true);
    EXPECT_EQ(result.outcome, Outcome::Done) << result.error;
    EXPECT_EQ(result.badLines, 1);
    EXPECT_NE(result.console.find("line 1: is longer than any frame log line"), std::string::npos)
        << result.console;
    EXPECT_EQ(result.frames, std::vector<ReadFrame>{after.frame});
}

TEST_F(FrameFileReaderTest, RawCapturesDecodeAsMonitorDoes) {
    const std::string path = folder_ / "bus.raw";
    // Noise, two frames, markers back to back (no frame, no number), the address byte alone.
    WriteFile(path, "\x78HDR\xA0\x01\x02HDR\xA1\x05HDRHDR\xB0");
    const Timestamp before = Now();
    const Result result = Read({path, path});
    EXPECT_EQ(result.outcome, Outcome::Done);
    ASSERT_EQ(result.frames.size(), 6u);
    const std::vector<Bytes> messages = {{0xA0, 0x01, 0x02}, {0xA1, 0x05}, {0xB0}};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(result.frames[i].seq, static_cast<std::int64_t>(i % 3 + 1));  // each file from 1
        EXPECT_EQ(result.frames[i].bytes, messages[i % 3]);
        EXPECT_GE(result.frames[i].time, before);  // stamped as decoded
    }
}

TEST_F(FrameFileReaderTest, TheFirstRowsDateFromTheFileOrTheCommandLine) {
    const std::string path = folder_ / "night_0.xls";
    WriteFile(path,
              std::string(kHeader) + RowOf(1, 23 * 3600, {0xA0}).line + RowOf(2, 10, {0xA0}).line);
    // Written at 2026-12-12 00:30 UTC, after the capture had run past midnight.
    namespace fs = std::filesystem;
    const auto written = std::chrono::system_clock::time_point(
        std::chrono::seconds(DaysFromCivil(2026, 12, 12) * 86400 + 1800));
    fs::last_write_time(
        path, fs::file_time_type::clock::now() + (written - std::chrono::system_clock::now()));
    const std::int64_t dec11 = DaysFromCivil(2026, 12, 11) * 86400;
    const Result fromFile = Read({path}, false, std::nullopt);
    ASSERT_EQ(fromFile.frames.size(), 2u) << fromFile.error;
    EXPECT_EQ(fromFile.frames[0].time.seconds, dec11 + 23 * 3600);
    EXPECT_EQ(fromFile.frames[1].time.seconds, dec11 + 86400 + 10);

    const Result given = Read({path}, false, CivilDate{2025, 1, 31});
    ASSERT_EQ(given.frames.size(), 2u);
    const std::int64_t jan31 = DaysFromCivil(2025, 1, 31) * 86400;
    EXPECT_EQ(given.frames[0].time.seconds, jan31 + 23 * 3600);
    EXPECT_EQ(given.frames[1].time.seconds, jan31 + 86400 + 10);
}

}  // namespace
}  // namespace veskar::cli
