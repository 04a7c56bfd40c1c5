// The cost of writing frames as pcapng against pcap, in process: the same frames (the smallest,
// 4 bytes on the line, and mixed ones of 1 to 32 data bytes) appended by each format to an
// output buffer that is handed on at 4 MiB, as veskar-cli's frame sink does. Prints nanoseconds
// per frame, the best of several rounds, and the ratio pcapng / pcap.
//
//   format_cost_bench [FRAMES]   (default 5000000)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "cli/output/formats.h"

namespace {

using veskar::CapturedFrame;
using veskar::cli::Format;

constexpr std::size_t kHandOnBytes = 4u << 20;
constexpr int kRounds = 5;

// The frames' bytes, one after the other, and where each starts.
struct Frames {
    std::vector<std::uint8_t> bytes;
    std::vector<std::size_t> starts;  // one more than there are frames
};

Frames MakeFrames(std::size_t count, int maxDataBytes) {
    std::mt19937 random(1);
    Frames frames;
    for (std::size_t i = 0; i < count; ++i) {
        frames.starts.push_back(frames.bytes.size());
        const int data = maxDataBytes == 0 ? 0 : 1 + static_cast<int>(random() % maxDataBytes);
        for (int b = 0; b <= data; ++b) frames.bytes.push_back(static_cast<std::uint8_t>(random()));
    }
    frames.starts.push_back(frames.bytes.size());
    return frames;
}

// Nanoseconds per frame of the best round; `checksum` keeps the work from being optimised away.
double CostPerFrame(Format format, const Frames& frames, std::size_t& checksum) {
    const auto writer = veskar::cli::MakeFormat(format, veskar::cli::TimeStyle::Hms,
                                                {"veskar-cli bench", "/dev/ttyUSB0"});
    const std::size_t count = frames.starts.size() - 1;
    double best = 1e300;
    for (int round = 0; round < kRounds; ++round) {
        std::string out;
        out.reserve(kHandOnBytes + (1 << 16));
        writer->AppendFileHeader(out, 0);
        const auto start = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < count; ++i) {
            CapturedFrame frame;
            frame.seq = static_cast<std::int64_t>(i + 1);
            frame.time = {1797148295 + static_cast<std::int64_t>(i / 5760),
                          static_cast<std::int32_t>(i % 1000000)};
            frame.frame = {frames.bytes.data() + frames.starts[i],
                           static_cast<std::int32_t>(frames.starts[i + 1] - frames.starts[i])};
            writer->AppendFrame(out, frame);
            if (out.size() >= kHandOnBytes) {
                checksum += out.size() + static_cast<unsigned char>(out.back());
                out.clear();
            }
        }
        const std::chrono::duration<double, std::nano> took =
            std::chrono::steady_clock::now() - start;
        checksum += out.size();
        best = std::min(best, took.count() / static_cast<double>(count));
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t count = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 5000000;
    std::size_t checksum = 0;
    std::printf("== pcapng against pcap, in process: %zu frames, best of %d rounds\n", count,
                kRounds);
    std::printf("%-28s %12s %12s %8s\n", "frames", "pcap ns", "pcapng ns", "ratio");
    const struct {
        const char* name;
        int maxDataBytes;
    } kinds[] = {{"smallest (address byte only)", 0}, {"mixed (1 to 32 data bytes)", 32}};
    for (const auto& kind : kinds) {
        const Frames frames = MakeFrames(count, kind.maxDataBytes);
        const double pcap = CostPerFrame(Format::Pcap, frames, checksum);
        const double pcapng = CostPerFrame(Format::Pcapng, frames, checksum);
        std::printf("%-28s %12.1f %12.1f %8.2f\n", kind.name, pcap, pcapng, pcapng / pcap);
    }
    std::printf("(checksum %zu)\n", checksum);
    return 0;
}
