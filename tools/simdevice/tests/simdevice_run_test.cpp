// Runs the real simdevice program and reads what it sends, through its own pseudo-terminal or
// a path it is given.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tools/simdevice/frame_log.h"
#include "tools/simdevice/line_schedule.h"
#include "tools/simdevice/tests/scanner_cut.h"
#include "tools/simdevice/tests/temp_path.h"
#include "tools/simdevice/traffic_generator.h"

extern char** environ;

namespace veskar::simdevice {
namespace {

using Clock = std::chrono::steady_clock;
using testing::ScannerCut;

constexpr auto kPatience = std::chrono::seconds(30);

// The program, started with `args`, its standard output on a pipe.
class Device {
  public:
    explicit Device(const std::vector<std::string>& args) {
        int out[2];
        if (pipe(out) != 0) return;
        std::vector<std::string> all = {SIMDEVICE_PROGRAM};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& arg : all) argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        output_ = out[0];
    }
    ~Device() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (output_ >= 0) close(output_);
    }

    void Signal(int number) const {
        if (pid_ > 0) kill(pid_, number);
    }

    // The first line of its standard output, without the line end.
    std::string FirstLine() {
        std::string line;
        char c = 0;
        while (read(output_, &c, 1) == 1 && c != '\n') line += c;
        return line;
    }
    // Everything it wrote to standard output (until it exits).
    std::string Output() {
        std::string text;
        char chunk[4096];
        for (ssize_t n; (n = read(output_, chunk, sizeof chunk)) > 0;) text.append(chunk, n);
        return text;
    }
    // Its exit status, or -1 (also when it has not ended within our patience).
    int Wait() {
        const auto deadline = Clock::now() + kPatience;
        int status = 0;
        pid_t waited = 0;
        while ((waited = waitpid(pid_, &status, WNOHANG)) == 0 && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (waited != pid_) return -1;  // the destructor stops it
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

  private:
    pid_t pid_ = -1;
    int output_ = -1;
};

struct Received {
    Bytes bytes;
    std::vector<double> arrivals;  // of each byte: seconds from opening the far end to its read
    std::vector<Bytes> shown;      // cut by the project's scanner as the reads came
    double openToLastSeconds = 0;  // from opening the far end to the last byte
};

// Reads the far end at `path` until the device closes it. Each read is a scanner tick, and a
// line quiet for `quietMs` gives a quiet tick.
Received ReadUntilClosed(const std::string& path, int quietMs = 100) {
    Received received;
    ScannerCut cut;
    const auto opened = Clock::now();
    const int fd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    EXPECT_GE(fd, 0) << path;
    if (fd < 0) return received;
    const auto deadline = Clock::now() + kPatience;
    Clock::time_point last = opened;
    std::uint8_t chunk[10000];
    while (Clock::now() < deadline) {
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, quietMs) == 0) {
            cut.QuietTick();
            continue;
        }
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n > 0) {
            last = Clock::now();
            received.bytes.insert(received.bytes.end(), chunk, chunk + n);
            received.arrivals.insert(received.arrivals.end(), static_cast<std::size_t>(n),
                                     std::chrono::duration<double>(last - opened).count());
            cut.Tick(chunk, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EAGAIN) {
            break;  // the device closed its end
        }
    }
    close(fd);
    cut.QuietTick();
    received.shown = cut.Shown();
    received.openToLastSeconds = std::chrono::duration<double>(last - opened).count();
    return received;
}

struct PauseNote {
    double ms = 0;
    std::size_t bytesBefore = 0;  // of the send below the note; 0: before it
};

// The pauses a frame log notes, in order.
std::vector<PauseNote> PauseNotesIn(const std::string& log) {
    std::vector<PauseNote> notes;
    std::ifstream file(log);
    for (std::string line; std::getline(file, line);) {
        PauseNote note;
        // The form "... before the send below" stops matching after the time.
        if (std::sscanf(line.c_str(), "# pause: up to %lf ms without a byte after %zu bytes",
                        &note.ms, &note.bytesBefore) >= 1) {
            notes.push_back(note);
        }
    }
    return notes;
}

std::string TextOf(const std::string& path) {
    std::ifstream file(path);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

class SimdeviceRunTest : public ::testing::Test {
  protected:
    void TearDown() override {
        for (const std::string& path : cleanup_) std::remove(path.c_str());
    }
    std::string TempPath(const std::string& name) {
        cleanup_.push_back(testing::TempPathFor(name));
        return cleanup_.back();
    }

  private:
    std::vector<std::string> cleanup_;
};

// The device waits for a reader, so nothing is lost to a reader that comes late.
TEST_F(SimdeviceRunTest, SendsTheWorkedExampleOnceItsFarEndIsOpened) {
    Device device({"--scenario", "worked-example", "--quiet-end", "20"});
    const std::string farEnd = device.FirstLine();
    ASSERT_EQ(farEnd.rfind("/dev/pts/", 0), 0u) << farEnd;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const Received received = ReadUntilClosed(farEnd);
    EXPECT_EQ(received.bytes,
              (Bytes{0x78, 0x48, 0x44, 0x52, 0xA0, 0x01, 0x02, 0x48, 0x44, 0x52, 0xA1, 0x05}));
    EXPECT_EQ(received.shown, (std::vector<Bytes>{{0xA0, 0x01, 0x02}, {0xA1, 0x05}}));
    EXPECT_EQ(device.Wait(), 0);
}

struct RunCase {
    const char* scenario;
    const char* rate;
    int count;
};

void PrintTo(const RunCase& c, std::ostream* out) {
    *out << c.scenario << " at rate " << c.rate << ", " << c.count << " frames";
}

class SimdeviceLogTest : public SimdeviceRunTest, public ::testing::WithParamInterface<RunCase> {};

// What the log says a receiver shows is what the project's scanner cut from the bytes that
// arrived, and those bytes are the generator's stream for the same scenario and seed.
TEST_P(SimdeviceLogTest, LogIsWhatTheScannerCutFromTheBytesReceived) {
    const RunCase& c = GetParam();
    const std::string log = TempPath(std::string(c.scenario) + ".log");
    Device device({"--scenario", c.scenario, "--rate", c.rate, "--count", std::to_string(c.count),
                   "--seed", "7", "--quiet-end", "20", "--log", log});
    const Received received = ReadUntilClosed(device.FirstLine());
    ASSERT_EQ(device.Wait(), 0);

    const Traffic traffic = GenerateTraffic(*ScenarioNamed(c.scenario), 7, c.count);
    EXPECT_EQ(received.bytes, traffic.stream);
    const auto logged = ReadFrameLog(log);
    ASSERT_TRUE(logged.has_value());
    EXPECT_EQ(received.shown, *logged);
    EXPECT_EQ(*logged, traffic.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Scenarios, SimdeviceLogTest,
    ::testing::Values(RunCase{"mixed", "max", 3000}, RunCase{"hdr-in-data", "max", 300},
                      RunCase{"back-to-back", "line", 300}, RunCase{"stray", "line", 100},
                      RunCase{"bursts", "max", 300}, RunCase{"garbage", "max", 20},
                      RunCase{"realistic", "line", 14}),
    [](const auto& info) {
        std::string name = std::string(info.param.scenario) + "_" + info.param.rate;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

// At the line rate the bytes cannot arrive faster than 230400 baud carries them. (The device
// starts when the far end is opened; the reader may get the first bytes late, but never the
// last one early.)
TEST_F(SimdeviceRunTest, LineRateTakesTheLinesTime) {
    Device device({"--scenario", "smallest", "--count", "1152", "--quiet-end", "0"});
    const Received received = ReadUntilClosed(device.FirstLine());
    ASSERT_EQ(received.bytes.size(), 1152u * 4);
    // The first chunk leaves at once; the rest follows at the line rate.
    EXPECT_GE(received.openToLastSeconds, LineSeconds(1152 * 4 - 64));
    EXPECT_EQ(device.Wait(), 0);
}

TEST_F(SimdeviceRunTest, LinkPointsAtTheFarEndUntilTheEnd) {
    const std::string link = TempPath("com2");
    Device device({"--scenario", "smallest", "--count", "10", "--link", link});
    const std::string farEnd = device.FirstLine();
    char target[256] = {};
    ASSERT_GT(readlink(link.c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(std::string(target), farEnd);
    EXPECT_EQ(ReadUntilClosed(link).bytes, GenerateTraffic(Scenario::Smallest, 1, 10).stream);
    EXPECT_EQ(device.Wait(), 0);
    struct stat gone {};
    EXPECT_NE(lstat(link.c_str(), &gone), 0);
}

// A USB bridge's hold, through a real pseudo-terminal: each 68-byte frame (marker, address byte,
// 64 data bytes) comes as a packet of 62 bytes and then, about the hold time later and before the
// next frame, its last 6 bytes. The hold is long, and the bound on it loose, beside the delays of
// a busy machine (a reader held up 20 ms as it takes the packet sees a shorter gap).
TEST_F(SimdeviceRunTest, BridgeHandsOnTheTailOfALongFrameAfterItsHold) {
    constexpr double kHoldMs = 60;
    constexpr std::size_t kFrameBytes = 68, kPacketBytes = 62;
    const std::string log = TempPath("bridge.log");
    Device device({"--scenario", "long-then-quiet", "--data-bytes", "64", "--count", "3",
                   "--bridge", "--bridge-hold", "60", "--quiet-end", "20", "--log", log});
    const Received received = ReadUntilClosed(device.FirstLine());
    ASSERT_EQ(device.Wait(), 0);

    const Traffic traffic = GenerateTraffic(Scenario::LongThenQuiet, 1, 3, {64});
    ASSERT_EQ(received.bytes, traffic.stream);
    EXPECT_EQ(ReadFrameLog(log), traffic.shown);
    const auto msBetween = [&](std::size_t first, std::size_t second) {
        return (received.arrivals[second] - received.arrivals[first]) * 1000.0;
    };
    // The log notes each hold where it fell: after the packet, inside the frame's send.
    for (const PauseNote& note : PauseNotesIn(log)) {
        EXPECT_EQ(note.bytesBefore, kPacketBytes) << TextOf(log);
        EXPECT_GE(note.ms, kHoldMs);
    }
    EXPECT_EQ(PauseNotesIn(log).size(), 3u) << TextOf(log);
    for (std::size_t start = 0; start < received.bytes.size(); start += kFrameBytes) {
        SCOPED_TRACE("frame at byte " + std::to_string(start));
        const std::size_t packetEnd = start + kPacketBytes - 1, tail = start + kPacketBytes;
        EXPECT_LT(msBetween(start, packetEnd), kHoldMs / 2);
        EXPECT_GE(msBetween(packetEnd, tail), kHoldMs / 2);
        EXPECT_EQ(msBetween(tail, start + kFrameBytes - 1), 0) << "the tail in one read";
        if (start + kFrameBytes < received.bytes.size()) {
            EXPECT_GT(msBetween(tail, start + kFrameBytes), 0) << "the tail before the next frame";
        }
    }
}

// A device that the machine holds up inside a frame leaves the line quiet there, as no real
// device would: its log notes the pause and where in the send it fell, so that a receiver that
// rightly ended the frame there can be told from one that cut it wrongly.
TEST_F(SimdeviceRunTest, ADeviceHeldUpInsideAFrameNotesThePause) {
    constexpr int kData = 20000;  // 868 ms of line time
    constexpr std::size_t kStopAfterBytes = 2000;
    constexpr int kStopMs = 50;
    const std::string log = TempPath("held-up.log");
    Device device({"--scenario", "long-then-quiet", "--data-bytes", std::to_string(kData),
                   "--count", "1", "--log", log});
    const std::string farEnd = device.FirstLine();
    const int fd = open(farEnd.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0) << farEnd;
    Bytes received;
    bool heldUp = false;
    const auto deadline = Clock::now() + kPatience;
    std::uint8_t chunk[4096];
    while (Clock::now() < deadline) {
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, 100) == 0) continue;
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n <= 0 && (n == 0 || errno != EAGAIN)) break;  // the device closed its end
        if (n > 0) received.insert(received.end(), chunk, chunk + n);
        if (!heldUp && received.size() >= kStopAfterBytes) {
            heldUp = true;
            device.Signal(SIGSTOP);
            std::this_thread::sleep_for(std::chrono::milliseconds(kStopMs));
            device.Signal(SIGCONT);
        }
    }
    close(fd);
    ASSERT_EQ(device.Wait(), 0);

    const Traffic traffic = GenerateTraffic(Scenario::LongThenQuiet, 1, 1, {kData});
    ASSERT_EQ(received.size(), traffic.stream.size());
    ASSERT_TRUE(received == traffic.stream);
    EXPECT_EQ(ReadFrameLog(log), traffic.shown);
    const std::vector<PauseNote> notes = PauseNotesIn(log);
    EXPECT_TRUE(std::any_of(notes.begin(), notes.end(), [&](const PauseNote& note) {
        return note.ms >= kStopMs && note.bytesBefore >= kStopAfterBytes &&
               note.bytesBefore < traffic.stream.size();
    })) << TextOf(log);
}

// Whatever the bridge holds leaves by the end, and a frame is logged once all of it has left.
TEST_F(SimdeviceRunTest, BridgeDeliversEveryByteAndLogsEveryFrame) {
    const std::string path = TempPath("bridged.bin");
    const std::string log = TempPath("bridged.log");
    std::ofstream(path).close();
    Device device({"--port", path, "--scenario", "garbage", "--seed", "5", "--count", "12",
                   "--rate", "max", "--bridge-packet", "7", "--bridge-hold", "1", "--quiet-end",
                   "0", "--log", log});
    ASSERT_EQ(device.Wait(), 0);
    std::ifstream file(path, std::ios::binary);
    const Bytes written{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    const Traffic traffic = GenerateTraffic(Scenario::Garbage, 5, 12);
    EXPECT_EQ(written, traffic.stream);
    EXPECT_EQ(ReadFrameLog(log), traffic.shown);
}

// --port writes to whatever exists at the path; a plain file keeps the whole stream.
TEST_F(SimdeviceRunTest, WritesTheStreamToAnExistingPath) {
    const std::string path = TempPath("port.bin");
    std::ofstream(path).close();
    Device device({"--port", path, "--scenario", "garbage", "--seed", "3", "--count", "12",
                   "--rate", "max", "--quiet-end", "0"});
    EXPECT_EQ(device.Output(), "");
    ASSERT_EQ(device.Wait(), 0);
    std::ifstream file(path, std::ios::binary);
    const Bytes written{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    EXPECT_EQ(written, GenerateTraffic(Scenario::Garbage, 3, 12).stream);
}

// A reader that goes away in the middle of a run is a port error.
TEST_F(SimdeviceRunTest, APortThatGoesAwayEndsTheRunWithStatus1) {
    const std::string fifo = TempPath("fifo");
    unlink(fifo.c_str());  // a run whose process id was the same may have left one behind
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Not inherited by the device, which would then keep the pipe alive itself.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    Device device({"--port", fifo, "--scenario", "smallest"});  // until stopped
    pollfd ready{reader, POLLIN, 0};
    ASSERT_EQ(poll(&ready, 1, 10000), 1);
    std::uint8_t chunk[64];
    EXPECT_GT(read(reader, chunk, sizeof chunk), 0);
    close(reader);
    EXPECT_EQ(device.Wait(), 1);
    unlink(fifo.c_str());
}

TEST_F(SimdeviceRunTest, ExitStatusTellsUsageAndPortErrorsApart) {
    EXPECT_EQ(Device({"--scenario", "loud"}).Wait(), 2);
    EXPECT_EQ(Device({"--count"}).Wait(), 2);
    EXPECT_EQ(Device({"--port", "/nonexistent/ttyX"}).Wait(), 1);
    Device help({"--help"});
    EXPECT_NE(help.Output().find("usage: simdevice"), std::string::npos);
    EXPECT_EQ(help.Wait(), 0);
}

}  // namespace
}  // namespace veskar::simdevice
