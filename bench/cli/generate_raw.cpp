// A raw device stream for the offline benchmark, far faster than the simulated device writes
// one: "HDR", the address byte, the data bytes, back to back.
#include <cstdint>
#include <cstdio>
#include <string>

#include "bench/cli/commands.h"
#include "tools/simdevice/traffic_generator.h"

namespace veskar::clibench {
namespace {

constexpr std::size_t kWriteBytes = 4u << 20;

class Random {
  public:
    explicit Random(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
    std::uint64_t Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return state_;
    }
    std::uint8_t Byte() { return static_cast<std::uint8_t>(Next() >> 24); }

  private:
    std::uint64_t state_;
};

// smallest: the address byte alone. mixed: 1 to 32 data bytes after it, with no "HDR" inside
// the frame, so that the stream cuts back into exactly the frames generated.
void AppendFrame(std::string& out, Random& random, bool mixed) {
    out += "HDR";
    const std::size_t frameStart = out.size();
    out += static_cast<char>(random.Byte());
    if (!mixed) return;
    const int dataBytes = 1 + static_cast<int>(random.Next() % 32);
    for (int i = 0; i < dataBytes; ++i) {
        char byte = static_cast<char>(random.Byte());
        if (byte == 'R' && out.size() - frameStart >= 2 &&
            out.compare(out.size() - 2, 2, "HD") == 0)
            byte = 'S';
        out += byte;
    }
}

// board: simdevice's board scenario (examples/board.toml's devices), its pieces back to back
// without the quiet times; `frames` frames or a few more, to the end of a piece.
void AppendBoardFrames(std::string& out, simdevice::TrafficGenerator& board,
                       simdevice::Piece& piece, std::int64_t& frames) {
    if (!board.Next(piece)) return;
    out.append(piece.bytes.begin(), piece.bytes.end());
    frames += static_cast<std::int64_t>(piece.shown.size());
}

}  // namespace

int RunGenerateRaw(const Args& args) {
    std::string scenario = "smallest";
    OptionValue(args, "--scenario", scenario);
    const auto frames = static_cast<std::int64_t>(NumberOption(args, "--frames", 0));
    const auto seed = static_cast<std::uint64_t>(NumberOption(args, "--seed", 1));
    if (args.empty() || frames < 1 ||
        (scenario != "smallest" && scenario != "mixed" && scenario != "board")) {
        return UsageFailure(
            "usage: gen-raw OUT --frames N [--scenario smallest|mixed|board] [--seed S]");
    }
    std::FILE* file = std::fopen(args[0].c_str(), "wb");
    if (file == nullptr) return UsageFailure("cannot create " + args[0]);
    Random random(seed);
    std::string chunk;
    std::uint64_t bytes = 0;
    bool written = true;
    simdevice::TrafficGenerator board(simdevice::Scenario::Board, seed);
    simdevice::Piece piece;
    std::int64_t boardFrames = 0;
    for (std::int64_t i = 0; i < frames && written; ++i) {
        if (scenario == "board") {
            AppendBoardFrames(chunk, board, piece, boardFrames);
            i = boardFrames - 1;
        } else {
            AppendFrame(chunk, random, scenario == "mixed");
        }
        if (chunk.size() >= kWriteBytes || i + 1 >= frames) {
            written = std::fwrite(chunk.data(), 1, chunk.size(), file) == chunk.size();
            bytes += chunk.size();
            chunk.clear();
        }
    }
    if (std::fclose(file) != 0 || !written) return UsageFailure("cannot write " + args[0]);
    const std::int64_t made = scenario == "board" ? boardFrames : frames;
    std::printf("gen-raw: %lld %s frames, %llu bytes in %s\n", static_cast<long long>(made),
                scenario.c_str(), static_cast<unsigned long long>(bytes), args[0].c_str());
    return 0;
}

}  // namespace veskar::clibench
