#include "cli/output/frame_output.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "cli/cli_test_support.h"

#ifdef _WIN32
#include <windows.h>

#include "cli/win32_text.h"
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace veskar::cli {
namespace {

using testing::Bytes;
using testing::FileExists;
using testing::FrameOf;
using testing::kMorning;
using testing::PinnedZone;
using testing::ReadFile;
using testing::TempFolder;

const Bytes kAddressOnly = {0xA0};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class FrameOutputTest : public ::testing::Test {
  protected:
    // A recording into `base` of frames Seq 1 to `count`, all the address byte A0.
    std::unique_ptr<FrameOutput> Record(const std::string& chosen, Format format,
                                        RotationPolicy policy, std::int64_t count) {
        auto output = std::make_unique<FrameOutput>(
            RecordingBase(chosen), format, MakeFormat(format, TimeStyle::Hms), policy,
            [this](const std::string& warning) { warnings_.push_back(warning); });
        EXPECT_TRUE(output->Start()) << output->Error();
        for (std::int64_t seq = 1; seq <= count; ++seq) Add(*output, seq);
        return output;
    }
    static bool Add(FrameOutput& output, std::int64_t seq) {
        return output.AddFrame({seq, kMorning, FrameOf(kAddressOnly), false});
    }
    static std::string Row(std::int64_t seq) {
        return std::to_string(seq) + "\t09:05:03\t1\tS<50:w>";
    }

    PinnedZone zone_{"UTC0"};
    TempFolder folder_;
    std::vector<std::string> warnings_;
};

TEST(RecordingNamesTest, BaseAndNumberedNames) {
    const struct {
        const char* chosen;
        Format format;
        int number;
        const char* name;
    } cases[] = {
        {"bus.xls", Format::Xls, 0, "bus_0.xls"},
        {"/logs/bus.xls", Format::Xls, 10, "/logs/bus_10.xls"},
        {"/logs/bus.txt", Format::Xls, 1, "/logs/bus_1.xls"},
        {"/data.old/bus.xls", Format::Xls, 0, "/data.old/bus_0.xls"},
        // Without an extension the name is kept whole (veskar.exe's dialog always adds one).
        {"/data.old/bus", Format::Xls, 0, "/data.old/bus_0.xls"},
        {"bus", Format::Xls, 2, "bus_2.xls"},
        {"ring.pcap", Format::Pcap, 3, "ring_3.pcap"},
        {"bus.xls", Format::Csv, 0, "bus_0.csv"},
        {"bus.xls", Format::Jsonl, 1, "bus_1.jsonl"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RecordingFileName(RecordingBase(c.chosen), c.number, c.format), c.name)
            << c.chosen;
    }
}

TEST_F(FrameOutputTest, DefaultRotationIsVeskarExeRealtimeSave) {
    const std::int64_t frames = 65534 + 65535 + 1;
    auto output = Record(folder_ / "bus.xls", Format::Xls, {}, frames);
    ASSERT_TRUE(output->Close()) << output->Error();
    EXPECT_FALSE(FileExists(folder_ / "bus.xls"));

    const auto file0 = Lines(ReadFile(folder_ / "bus_0.xls"));
    const auto file1 = Lines(ReadFile(folder_ / "bus_1.xls"));
    const auto file2 = Lines(ReadFile(folder_ / "bus_2.xls"));
    ASSERT_EQ(file0.size(), 65535u);
    ASSERT_EQ(file1.size(), 65535u);
    ASSERT_EQ(file2.size(), 1u);
    EXPECT_EQ(file0.front(), "Seq\tTime\tLen\tData");
    EXPECT_EQ(file0[1], Row(1));
    EXPECT_EQ(file0.back(), Row(65534));
    EXPECT_EQ(file1.front(), Row(65535));
    EXPECT_EQ(file1.back(), Row(131069));
    EXPECT_EQ(file2.front(), Row(131070));
    EXPECT_EQ(output->FramesSaved(), frames);
    EXPECT_EQ(output->FilesText(),
              (folder_ / "bus_0.xls") + " to " + (folder_ / "bus_2.xls") + " (3 files)");
}

TEST_F(FrameOutputTest, RowsAndRingKeepOnlyTheNewestFiles) {
    RotationPolicy policy;
    policy.rows = 2;
    policy.keepFiles = 2;
    auto output = Record(folder_ / "ring.xls", Format::Xls, policy, 7);
    ASSERT_TRUE(output->Close());
    EXPECT_FALSE(FileExists(folder_ / "ring_0.xls"));
    EXPECT_FALSE(FileExists(folder_ / "ring_1.xls"));
    EXPECT_EQ(ReadFile(folder_ / "ring_2.xls"), Row(5) + "\n" + Row(6) + "\n");
    EXPECT_EQ(ReadFile(folder_ / "ring_3.xls"), Row(7) + "\n");
    EXPECT_EQ(output->FilesText(), (folder_ / "ring_2.xls") + " to " + (folder_ / "ring_3.xls") +
                                       " (the newest 2 of 4 files)");
}

// The ring's files in a folder whose name is not ASCII: on Windows only the wide calls reach them.
TEST_F(FrameOutputTest, TheRingDeletesItsOldFilesInAFolderOfAnyName) {
    const std::string folder = folder_ / "环形记录";
    std::error_code failure;
    std::filesystem::create_directory(PathOf(folder), failure);
    ASSERT_FALSE(failure) << failure.message();
    RotationPolicy policy;
    policy.rows = 2;
    policy.keepFiles = 2;
    auto output = Record(folder + "/ring.xls", Format::Xls, policy, 7);
    ASSERT_TRUE(output->Close());
    EXPECT_FALSE(FileExists(folder + "/ring_0.xls"));
    EXPECT_FALSE(FileExists(folder + "/ring_1.xls"));
    EXPECT_EQ(ReadFile(folder + "/ring_2.xls"), Row(5) + "\n" + Row(6) + "\n");
    EXPECT_EQ(ReadFile(folder + "/ring_3.xls"), Row(7) + "\n");
    EXPECT_TRUE(warnings_.empty()) << warnings_.front();
}

// An old file that will not go (here a folder has taken its name) is named once, and the
// recording goes on into its next files.
TEST_F(FrameOutputTest, AnOldFileThatCannotBeDeletedIsNamedAndTheRecordingGoesOn) {
#ifdef _WIN32
    const std::string reason = SystemErrorText(ERROR_ACCESS_DENIED);
#else
    const std::string reason = "Is a directory";
#endif
    RotationPolicy policy;
    policy.rows = 2;
    policy.keepFiles = 2;
    auto output = Record(folder_ / "ring.xls", Format::Xls, policy, 3);
    const std::string oldest = folder_ / "ring_0.xls";
    ASSERT_TRUE(std::filesystem::remove(PathOf(oldest)));
    std::filesystem::create_directory(PathOf(oldest));
    testing::WriteFile(oldest + "/kept", "kept");
    for (std::int64_t seq = 4; seq <= 7; ++seq) EXPECT_TRUE(Add(*output, seq)) << seq;
    ASSERT_TRUE(output->Close());
    EXPECT_EQ(warnings_, (std::vector<std::string>{"cannot delete " + oldest +
                                                   ", the oldest file of the ring (--files 2): " +
                                                   reason + "; the recording goes on"}));
    EXPECT_FALSE(FileExists(folder_ / "ring_1.xls"));
    EXPECT_EQ(ReadFile(folder_ / "ring_3.xls"), Row(7) + "\n");
    EXPECT_EQ(output->FramesSaved(), 7);
}

TEST_F(FrameOutputTest, SizeLimitHoldsForEveryFileAndEveryFormatStartsItsFilesRight) {
    const struct {
        Format format;
        std::string header;  // what opens a file of the format
        bool inEveryFile;    // or only in the first
    } cases[] = {
        {Format::Xls, "Seq\tTime\tLen\tData\n", false},
        {Format::Csv, "Seq,Time,Len,Data\r\n", true},
        {Format::Jsonl, "", true},
        {Format::Pcap, std::string("\xD4\xC3\xB2\xA1\x02\x00\x04\x00", 8), true},
    };
    for (const auto& c : cases) {
        RotationPolicy policy;
        policy.bytes = 100;
        const std::string chosen = folder_ / ("size_" + std::string(NameOf(c.format)) + ".x");
        auto output = Record(chosen, c.format, policy, 20);
        ASSERT_TRUE(output->Close());
        ASSERT_GE(output->FilesOpened(), 3) << NameOf(c.format);
        for (int n = 0; n < output->FilesOpened(); ++n) {
            const std::string text =
                ReadFile(RecordingFileName(RecordingBase(chosen), n, c.format));
            EXPECT_LE(text.size(), 100u) << NameOf(c.format) << " file " << n;
            const bool headed = text.compare(0, c.header.size(), c.header) == 0 &&
                                (c.format != Format::Xls || text.rfind("Seq", 0) == 0);
            EXPECT_EQ(headed, n == 0 || c.inEveryFile) << NameOf(c.format) << " file " << n;
        }
        EXPECT_EQ(output->FramesSaved(), 20);
    }
}

TEST_F(FrameOutputTest, DurationStartsANewFileWhenItsTimeIsUp) {
    RotationPolicy policy;
    policy.seconds = 0.2;
    auto output = Record(folder_ / "timed.xls", Format::Xls, policy, 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Add(*output, 3);
    ASSERT_TRUE(output->Close());
    EXPECT_EQ(ReadFile(folder_ / "timed_0.xls"),
              "Seq\tTime\tLen\tData\n" + Row(1) + "\n" + Row(2) + "\n");
    EXPECT_EQ(ReadFile(folder_ / "timed_1.xls"), Row(3) + "\n");
}

TEST_F(FrameOutputTest, AFileThatCannotBeCreatedIsNamed) {
#ifdef _WIN32
    const std::string reason = SystemErrorText(ERROR_PATH_NOT_FOUND);
#else
    const std::string reason = "No such file or directory";
#endif
    FrameOutput output(RecordingBase(folder_ / "missing/bus.xls"), Format::Xls,
                       MakeFormat(Format::Xls, TimeStyle::Hms), {}, {});
    EXPECT_FALSE(output.Start());
    EXPECT_EQ(output.Error(), "cannot create " + (folder_ / "missing/bus_0.xls") + ": " + reason);
}

// A limit on the size of files a process writes is POSIX's own.
#ifndef _WIN32
// The system takes only part of a tick's bytes (a full disk; here the file size limit, which
// fails writes the same way without needing a small disk).
TEST_F(FrameOutputTest, AWriteCutShortLeavesWholeLinesAndNamesTheFile) {
    const std::string name = folder_ / "full_0.xls";
    auto output = Record(folder_ / "full.xls", Format::Xls, {}, 0);
    ASSERT_TRUE(output->Flush());

    const auto previousSignal = signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limited = saved;
    limited.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    bool flushed = true;
    std::int64_t seq = 0;
    while (flushed && seq < 1000) {
        for (int i = 0; i < 7; ++i) Add(*output, ++seq);  // a tick's worth of rows
        flushed = output->Flush();
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previousSignal);

    ASSERT_FALSE(flushed);
    EXPECT_EQ(output->Error(), "cannot write " + name + ": File too large");
    const std::string text = ReadFile(name);
    ASSERT_LE(text.size(), 1000u);
    ASSERT_EQ(text.back(), '\n');
    const auto lines = Lines(text);
    for (std::size_t i = 1; i < lines.size(); ++i)
        EXPECT_EQ(lines[i], Row(static_cast<std::int64_t>(i)));
    EXPECT_EQ(output->FramesSaved(), static_cast<std::int64_t>(lines.size() - 1));
    EXPECT_EQ(output->LastSeqSaved(), static_cast<std::int64_t>(lines.size() - 1));
    // A failed output takes nothing more.
    EXPECT_FALSE(Add(*output, ++seq));
    EXPECT_FALSE(output->Close());
    EXPECT_EQ(ReadFile(name), text);
}

// A capture into a pipe (Wireshark's, or an ssh session's) that has nothing to write learns of
// its reader going away without a write, so that it ends with the reader.
TEST(OutputFileTest, AnIdlePipeLearnsThatItsReaderWentAway) {
    TempFolder folder;
    const std::string fifo = folder / "pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    std::string error;
    const auto file = OutputFile::Create(fifo, error);
    ASSERT_TRUE(file) << error;
    file->Pending() += "a record";
    file->EndRecord(0);
    EXPECT_TRUE(file->Flush(error)) << error;
    EXPECT_TRUE(file->Flush(error)) << error;  // nothing to write, and the reader is there
    close(reader);
    EXPECT_FALSE(file->Flush(error));
    EXPECT_TRUE(file->ReaderGone());
    EXPECT_EQ(error, "the reader of " + fifo + " went away");
}
#endif  // _WIN32

}  // namespace
}  // namespace veskar::cli
