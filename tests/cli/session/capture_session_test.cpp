#include "cli/session/capture_session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <sstream>
#include <thread>
#include <utility>

#include "cli/cli_test_support.h"

#ifdef _WIN32
#include <windows.h>

#include "cli/win32_text.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace veskar::cli {
namespace {

using testing::Bytes;
using testing::Framed;
using testing::PinnedZone;
using testing::ReadFile;
using testing::TempFolder;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// An input that plays a script: bytes at given times after the first read, driver counters that
// go up, and then the end or a failure.
class ScriptedInput final : public InputSource {
  public:
    struct Step {
        int atMs;
        Bytes bytes;
        std::optional<LineErrorCounts> counts;  // the driver's counters from this step on
    };

    ScriptedInput(Kind kind, std::vector<Step> steps, std::optional<std::string> failure = {})
        : kind_(kind), steps_(std::move(steps)), failure_(std::move(failure)) {
        if (!steps_.empty() && steps_.front().counts) counts_ = LineErrorCounts{};
    }

    Kind GetKind() const override { return kind_; }
    const std::string& Name() const override { return name_; }

    ReadResult Read(std::uint8_t* buffer, std::size_t room, int timeoutMs) override {
        if (!started_) {
            started_ = true;
            start_ = Clock::now();
        }
        ReadResult result;
        if (next_ == steps_.size()) {
            result.status = failure_ ? ReadResult::Status::Failed : ReadResult::Status::End;
            if (failure_) result.error = *failure_;
            return result;
        }
        const Step& step = steps_[next_];
        const auto due = start_ + milliseconds(step.atMs);
        if (kind_ != Kind::File && Clock::now() < due) {
            std::this_thread::sleep_until(std::min(due, Clock::now() + milliseconds(timeoutMs)));
            std::this_thread::sleep_for(milliseconds(std::exchange(holdUpMs_, 0)));
            return result;
        }
        ++next_;
        if (step.counts) counts_ = step.counts;
        EXPECT_LE(step.bytes.size(), room);
        std::memcpy(buffer, step.bytes.data(), step.bytes.size());
        result.status = ReadResult::Status::Bytes;
        result.count = step.bytes.size();
        return result;
    }

    std::optional<LineErrorCounts> ErrorCounts() const override { return counts_; }
    std::optional<LatencyTimer> BridgeLatencyTimer() const override { return latencyTimer; }

    std::optional<LatencyTimer> latencyTimer;  // what the port's driver tells of its bridge

    // The first read that finds nothing returns `ms` late, as when a busy machine holds the
    // reader up between the port's answer and its next step.
    void HoldUpFirstEmptyRead(int ms) { holdUpMs_ = ms; }

  private:
    Kind kind_;
    std::string name_ = "scripted";
    std::vector<Step> steps_;
    std::optional<std::string> failure_;
    std::optional<LineErrorCounts> counts_;
    std::size_t next_ = 0;
    int holdUpMs_ = 0;
    bool started_ = false;
    Clock::time_point start_;
};

Bytes Joined(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Seq, Len and Data of each row of an xls output.
std::vector<std::string> RowsWithoutTime(const std::string& xls) {
    std::vector<std::string> rows;
    std::istringstream in(xls);
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
        const std::size_t firstTab = line.find('\t');
        const std::size_t secondTab = line.find('\t', firstTab + 1);
        rows.push_back(line.substr(0, firstTab) + line.substr(secondTab));
    }
    return rows;
}

class CaptureSessionTest : public ::testing::Test {
  protected:
    SessionEnd Run(InputSource& input, Format format = Format::Xls, SessionSettings settings = {},
                   const std::atomic<bool>* stop = nullptr) {
        std::string error;
        auto file = OutputFile::Create(outputPath_, error);
        EXPECT_TRUE(file) << error;
        output_ =
            std::make_unique<FrameOutput>(std::move(file), MakeFormat(format, TimeStyle::Hms));
        session_ = std::make_unique<CaptureSession>(input, *output_, nullptr, settings, console_);
        const std::atomic<bool> never{false};
        return session_->Run(stop != nullptr ? *stop : never);
    }
    std::string Output() const { return ReadFile(outputPath_); }
    std::string Messages() const { return messages_.str(); }

    PinnedZone zone_{"UTC0"};
    TempFolder folder_;
    std::string outputPath_ = folder_ / "out";
    std::ostringstream messages_;
    Console console_{messages_, false, false};
    std::unique_ptr<FrameOutput> output_;
    std::unique_ptr<CaptureSession> session_;
};

TEST_F(CaptureSessionTest, AQuietTickClosesAFrameOnLiveInputsOnly) {
    // The same bytes, with a pause of four ticks after the first read.
    const Bytes first = Joined({Framed({0xA0, 0x01})});
    const Bytes second = Joined({{0x02}, Framed({0xA1})});
    const std::vector<ScriptedInput::Step> steps = {{0, first, {}}, {40, second, {}}};
    const struct {
        InputSource::Kind kind;
        int quietMs;
        std::vector<std::string> rows;
    } cases[] = {
        // Live: the pause flushes A0 01; the 02 that follows belongs to no frame.
        {InputSource::Kind::Stream, 10, {"1\t2\tS<50:w>01 ", "2\t1\tS<50:r>"}},
        // A pause shorter than --quiet-ms does not cut.
        {InputSource::Kind::Stream, 1000, {"1\t3\tS<50:w>01 02 ", "2\t1\tS<50:r>"}},
        // A file is one stream, flushed only at its end.
        {InputSource::Kind::File, 10, {"1\t3\tS<50:w>01 02 ", "2\t1\tS<50:r>"}},
    };
    for (const auto& c : cases) {
        ScriptedInput input(c.kind, steps);
        SessionSettings settings;
        settings.quietMs = c.quietMs;
        EXPECT_EQ(Run(input, Format::Xls, settings), SessionEnd::InputEnded);
        EXPECT_EQ(RowsWithoutTime(Output()), c.rows) << "quiet " << c.quietMs;
    }
}

// Two short reads in a row make the reader gather a moment and then look without waiting; the
// port is empty then, and the machine holds the reader up for longer than the quiet time before
// it notes that, while the rest of the frame arrives. The port was empty for a few milliseconds
// only: no quiet time, no cut.
TEST_F(CaptureSessionTest, AReaderHeldUpAfterAnEmptyReadCutsNoFrame) {
    ScriptedInput input(InputSource::Kind::Port, {{0, Framed({0xA0, 0x01}), {}},
                                                  {0, {0x02}, {}},
                                                  {50, Joined({{0x03}, Framed({0xA1})}), {}}});
    input.HoldUpFirstEmptyRead(300);
    SessionSettings settings;
    settings.quietMs = 200;
    EXPECT_EQ(Run(input, Format::Xls, settings), SessionEnd::InputEnded);
    EXPECT_EQ(RowsWithoutTime(Output()),
              (std::vector<std::string>{"1\t4\tS<50:w>01 02 03 ", "2\t1\tS<50:r>"}));
}

TEST_F(CaptureSessionTest, DriverErrorsBecomeLossEventsBeforeTheDamagedFrame) {
    ScriptedInput input(InputSource::Kind::Port,
                        {{0, Joined({Framed({0xA0, 0x01}), Framed({0xA1})}), LineErrorCounts{}},
                         {0, {0x02, 0x03}, LineErrorCounts{2, 0, 1, 0}},
                         {0, Framed({0xB0}), LineErrorCounts{2, 0, 1, 0}}});
    EXPECT_EQ(Run(input, Format::Jsonl), SessionEnd::InputEnded);
    std::vector<std::string> lines;
    std::istringstream in(Output());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 4u) << Output();
    EXPECT_NE(lines[0].find(R"("seq":1,)"), std::string::npos);
    EXPECT_NE(lines[1].find(R"("event":"lost",)"), std::string::npos);
    EXPECT_NE(lines[1].find(R"("overrun":2,"buffer_overrun":0,"framing":1,"parity":0,)"),
              std::string::npos);
    EXPECT_NE(lines[2].find(R"("seq":2,)"), std::string::npos);
    EXPECT_NE(lines[2].find(R"("data":"0203","damaged":true})"), std::string::npos);
    EXPECT_NE(lines[3].find(R"("seq":3,)"), std::string::npos);
    EXPECT_EQ(lines[3].find("damaged"), std::string::npos);

    EXPECT_NE(Messages().find("bytes lost on scripted at "), std::string::npos) << Messages();
    EXPECT_NE(Messages().find(": 2 overruns, 1 framing error\n"), std::string::npos) << Messages();
    EXPECT_NE(session_->Summary().find("LOST: 2 overruns, 1 framing error"), std::string::npos)
        << session_->Summary();
}

TEST_F(CaptureSessionTest, APortWithoutCountersIsNamedOnce) {
    ScriptedInput input(InputSource::Kind::Port, {{0, Framed({0xA0}), {}}});
    Run(input);
    EXPECT_EQ(Messages(),
              "veskar-cli: scripted keeps no line-error counters: loss detection is "
              "unavailable on it\n");
    EXPECT_NE(session_->Summary().find("nothing dropped (the port keeps no line-error counters)"),
              std::string::npos);
}

TEST_F(CaptureSessionTest, APortThatGoesAwayKeepsWhatCameAndSaysWhen) {
    ScriptedInput input(
        InputSource::Kind::Port,
        {{0, Joined({Framed({0xA0, 0x01}), Framed({0xA1, 0x02})}), {}}, {0, Framed({0xB0}), {}}},
        "Input/output error");
    EXPECT_EQ(Run(input), SessionEnd::InputFailed);
    // The frame pending when the port went away is kept too.
    EXPECT_EQ(RowsWithoutTime(Output()),
              (std::vector<std::string>{"1\t2\tS<50:w>01 ", "2\t2\tS<50:r>02 ", "3\t1\tS<58:w>"}));
    const std::string messages = Messages();
    EXPECT_NE(messages.find("veskar-cli: scripted went away at "), std::string::npos) << messages;
    EXPECT_NE(messages.find(" (Input/output error); 3 frames saved, the last with Seq 3\n"),
              std::string::npos)
        << messages;
}

TEST_F(CaptureSessionTest, StoppingFlushesThePendingFrameAndEndsInWholeLines) {
    std::vector<ScriptedInput::Step> steps;
    for (int i = 0; i < 200; ++i)
        steps.push_back({i * 5, Framed({0xA0, static_cast<std::uint8_t>(i)}), {}});
    ScriptedInput input(InputSource::Kind::Stream, steps);
    std::atomic<bool> stop{false};
    std::thread stopper([&] {
        std::this_thread::sleep_for(milliseconds(100));
        stop = true;
    });
    EXPECT_EQ(Run(input, Format::Xls, {}, &stop), SessionEnd::Stopped);
    stopper.join();
    const auto rows = RowsWithoutTime(Output());
    ASSERT_GE(rows.size(), 2u);
    ASSERT_LT(rows.size(), 200u);
    char expected[64];
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::snprintf(expected, sizeof expected, "%zu\t2\tS<50:w>%02zX ", i + 1, i);
        EXPECT_EQ(rows[i], expected);
    }
    EXPECT_EQ(Output().back(), '\n');
}

// Two long frames whose tails come 30 ms after the rest, as a bridge holding bytes delivers
// them: cut by the default quiet time, told once and counted; whole with a longer quiet time.
TEST_F(CaptureSessionTest, FramesCutByABridgeAreToldOnceAndCounted) {
    const std::vector<ScriptedInput::Step> steps = {{0, Framed({0xA1, 0x01, 0x02}), {}},
                                                    {30, {0x03, 0x04}, {}},
                                                    {100, Framed({0xA1, 0x05}), {}},
                                                    {130, {0x06}, {}}};
    const struct {
        int quietMs;
        std::vector<std::string> rows;
        std::int64_t cuts;
        std::string summaryPart;
    } cases[] = {
        {10,
         {"1\t3\tS<50:r>01 02 ", "2\t2\tS<50:r>05 "},
         2,
         ", 3 outside any frame, 2 frames possibly cut by a USB bridge; "},
        {60, {"1\t5\tS<50:r>01 02 03 04 ", "2\t3\tS<50:r>05 06 "}, 0, ", 0 outside any frame; "},
    };
    for (const auto& c : cases) {
        // A busy machine may hold the reader or the session up past a tail's gap (no quiet time
        // passes and the frame comes whole) or past the watch for tails (the cut goes uncounted):
        // such a run proves nothing, and the script is played again.
        std::optional<ScriptedInput> input;  // outlives the session, which names it
        for (int attempt = 1; attempt <= 3; ++attempt) {
            messages_.str("");
            input.emplace(InputSource::Kind::Stream, steps);
            SessionSettings settings;
            settings.quietMs = c.quietMs;
            EXPECT_EQ(Run(*input, Format::Xls, settings), SessionEnd::InputEnded);
            if (RowsWithoutTime(Output()) == c.rows && session_->SuspectedBridgeCuts() == c.cuts)
                break;
        }
        EXPECT_EQ(RowsWithoutTime(Output()), c.rows) << "quiet " << c.quietMs;
        EXPECT_EQ(session_->SuspectedBridgeCuts(), c.cuts);
        EXPECT_NE(session_->Summary().find(c.summaryPart), std::string::npos)
            << session_->Summary();
        EXPECT_NE(session_->StatsText().find(
                      ", frames possibly cut by a USB bridge: " + std::to_string(c.cuts) + ", "),
                  std::string::npos)
            << session_->StatsText();
        const std::string warning =
            "may have been cut short by a USB bridge holding bytes: bytes without a marker came ";
        const std::string messages = Messages();
        if (c.cuts == 0) {
            EXPECT_EQ(messages, "");
            continue;
        }
        // Once, naming the first frame cut, the gap and the remedy.
        EXPECT_EQ(messages.find(warning), messages.rfind(warning)) << messages;
        EXPECT_EQ(messages.rfind("veskar-cli: a frame at ", 0), 0u) << messages;
        EXPECT_NE(messages.find(" (Seq 1) " + warning), std::string::npos) << messages;
        EXPECT_NE(messages.find(" ms after its last ones, past the quiet time of 10 ms; give "
                                "--quiet-ms "),
                  std::string::npos)
            << messages;
        EXPECT_NE(messages.find(", above the bridge's latency timer, or lower the timer (see "
                                "USB bridges in the manual page or the README)\n"),
                  std::string::npos)
            << messages;
    }
}

TEST_F(CaptureSessionTest, ABridgeLatencyTimerAboveTheQuietTimeIsNamedOnce) {
    const LatencyTimer ftdi{16, "with: echo 1 | sudo tee /sys/x/latency_timer"};
    const struct {
        std::optional<LatencyTimer> timer;
        int quietMs;
        std::string message;
    } cases[] = {
        {ftdi, 10,
         "veskar-cli: scripted: its USB bridge holds bytes up to 16 ms (its latency timer), "
         "longer than the quiet time of 10 ms, so a frame followed by silence may be cut; give "
         "--quiet-ms 30, or lower the timer with: echo 1 | sudo tee /sys/x/latency_timer\n"},
        {ftdi, 16, ""},
        {LatencyTimer{1, "with: ..."}, 10, ""},
        {std::nullopt, 10, ""},  // a pseudo-terminal, a native UART, most other bridges
    };
    for (const auto& c : cases) {
        messages_.str("");
        ScriptedInput input(InputSource::Kind::Port, {{0, Framed({0xA0}), LineErrorCounts{}}});
        input.latencyTimer = c.timer;
        SessionSettings settings;
        settings.quietMs = c.quietMs;
        Run(input, Format::Xls, settings);
        EXPECT_EQ(Messages(), c.message);
    }
}

// A pipe whose writing end is opened by name, as an output file is, and which nobody reads until
// Drain: a FIFO on POSIX, a named pipe on Windows.
class StalledPipe {
  public:
#ifdef _WIN32
    explicit StalledPipe(const TempFolder&) {
        path_ = "\\\\.\\pipe\\veskar_cli_" + std::to_string(GetCurrentProcessId());
        // A small buffer: a write that does not fit waits for the reader.
        pipe_ = CreateNamedPipeW(WideFromUtf8(path_).c_str(), PIPE_ACCESS_INBOUND,
                                 PIPE_TYPE_BYTE | PIPE_WAIT, 1, 0, 4096, 0, nullptr);
    }
    ~StalledPipe() {
        if (Ready()) CloseHandle(pipe_);
    }
    bool Ready() const {
        return pipe_ != INVALID_HANDLE_VALUE;
    }

    // Reads until the writer closes its end.
    std::string Drain() {
        std::string drained;
        // The writer connected when it opened the pipe.
        if (!ConnectNamedPipe(pipe_, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED)
            return drained;
        char chunk[65536];
        for (DWORD n = 0; ::ReadFile(pipe_, chunk, sizeof chunk, &n, nullptr) && n > 0;)
            drained.append(chunk, n);
        return drained;
    }
#else
    explicit StalledPipe(const TempFolder& folder) : path_(folder / "fifo") {
        if (mkfifo(path_.c_str(), 0600) == 0) drain_ = open(path_.c_str(), O_RDONLY | O_NONBLOCK);
    }
    ~StalledPipe() {
        if (Ready()) close(drain_);
    }
    bool Ready() const {
        return drain_ >= 0;
    }

    // Reads until the writer closes its end.
    std::string Drain() {
        std::string drained;
        fcntl(drain_, F_SETFL, 0);
        char chunk[65536];
        for (ssize_t n; (n = read(drain_, chunk, sizeof chunk)) > 0;)
            drained.append(chunk, static_cast<std::size_t>(n));
        return drained;
    }
#endif
    StalledPipe(const StalledPipe&) = delete;
    StalledPipe& operator=(const StalledPipe&) = delete;

    const std::string& Path() const {
        return path_;
    }

  private:
    std::string path_;
#ifdef _WIN32
    HANDLE pipe_ = INVALID_HANDLE_VALUE;
#else
    int drain_ = -1;
#endif
};

// The output stalls (a pipe nobody reads) while the input keeps coming: the reader goes on
// reading, the queue fills, and what it cannot take is counted and shown, never lost in silence.
TEST_F(CaptureSessionTest, AFullQueueDropsCountsAndReportsWhileTheOutputStalls) {
    StalledPipe pipe(folder_);
    ASSERT_TRUE(pipe.Ready());
    outputPath_ = pipe.Path();

    // 4000 smallest frames give more rows than a pipe holds, so the loop blocks writing them.
    Bytes burst;
    for (int i = 0; i < 4000; ++i) burst.insert(burst.end(), {0x48, 0x44, 0x52, 0xA0});
    std::vector<ScriptedInput::Step> steps = {{0, burst, {}}};
    for (int i = 1; i <= 40; ++i)
        steps.push_back({100 + i * 5, Bytes(burst.begin(), burst.begin() + 4000), {}});
    ScriptedInput input(InputSource::Kind::Stream, steps);

    std::string drained;
    std::thread reader([&] {
        std::this_thread::sleep_for(milliseconds(800));
        drained = pipe.Drain();
    });
    SessionSettings settings;
    settings.queueBound = 16000;
    EXPECT_EQ(Run(input, Format::Jsonl, settings), SessionEnd::InputEnded);
    reader.join();

    const std::uint64_t dropped = session_->Stats().DroppedBytes();
    EXPECT_GT(dropped, 0u);
    EXPECT_EQ(dropped % 4000, 0u);
    EXPECT_NE(drained.find(R"("event":"lost")"), std::string::npos);
    EXPECT_NE(drained.find(R"("dropped_bytes":)"), std::string::npos);
    EXPECT_NE(Messages().find("bytes dropped by the full read queue"), std::string::npos)
        << Messages();
    // Every frame that was not dropped is there once, numbered without gaps.
    const std::int64_t expectedFrames = static_cast<std::int64_t>((4000 + 40 * 1000) - dropped / 4);
    EXPECT_EQ(session_->Decoder().LastSeq(), expectedFrames);
    EXPECT_NE(drained.find("{\"seq\":" + std::to_string(expectedFrames) + ","), std::string::npos);
}

}  // namespace
}  // namespace veskar::cli
