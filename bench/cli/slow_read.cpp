// A slow consumer: standard input (a pipe) read at a fixed byte rate for a while, then drained at
// full speed to its end; everything read goes to a file for the checker.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "bench/cli/commands.h"

namespace veskar::clibench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kPace = std::chrono::milliseconds(10);

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// One read of at most `room` bytes into `out`; 0 at the end of the input.
std::size_t ReadInto(std::FILE* out, char* buffer, std::size_t room) {
    for (;;) {
        const ssize_t count = read(STDIN_FILENO, buffer, room);
        if (count > 0) {
            std::fwrite(buffer, 1, static_cast<std::size_t>(count), out);
            return static_cast<std::size_t>(count);
        }
        if (count == 0) return 0;
    }
}

}  // namespace

int RunSlowRead(const Args& args) {
    const double rate = NumberOption(args, "--rate", 0);
    const double seconds = NumberOption(args, "--seconds", 0);
    if (args.empty() || rate <= 0 || seconds <= 0) {
        return UsageFailure("usage: slow-read OUT --rate BYTES_PER_S --seconds S");
    }
    std::FILE* out = std::fopen(args[0].c_str(), "wb");
    if (out == nullptr) return UsageFailure("cannot create " + args[0]);
    static char buffer[1 << 16];

    const Clock::time_point start = Clock::now();
    std::uint64_t slowBytes = 0;
    bool ended = false;
    while (!ended && SecondsSince(start) < seconds) {
        const double allowed = rate * SecondsSince(start) - static_cast<double>(slowBytes);
        if (allowed < 1) {
            std::this_thread::sleep_for(kPace);
            continue;
        }
        const std::size_t room = std::min(sizeof buffer, static_cast<std::size_t>(allowed));
        const std::size_t count = ReadInto(out, buffer, room);
        slowBytes += count;
        ended = count == 0;
    }
    const double slowSeconds = SecondsSince(start);

    const Clock::time_point drainStart = Clock::now();
    std::uint64_t drainBytes = 0;
    while (!ended) {
        const std::size_t count = ReadInto(out, buffer, sizeof buffer);
        drainBytes += count;
        ended = count == 0;
    }
    std::fclose(out);
    std::printf(
        "slow-read: %llu bytes in %.1f s (%.0f bytes/s), then drained %llu bytes in %.2f s\n",
        static_cast<unsigned long long>(slowBytes), slowSeconds,
        static_cast<double>(slowBytes) / slowSeconds, static_cast<unsigned long long>(drainBytes),
        SecondsSince(drainStart));
    return 0;
}

}  // namespace veskar::clibench
