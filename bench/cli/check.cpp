// The checker: the frames veskar-cli wrote against the frames that were sent, one by one.
#include <chrono>
#include <cstdio>

#include "bench/cli/commands.h"
#include "bench/cli/frame_readers.h"
#include "bench/cli/mapped_file.h"

namespace veskar::clibench {
namespace {

std::string HexText(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    char room[4];
    for (std::size_t i = 0; i < bytes.size() && i < 16; ++i) {
        std::snprintf(room, sizeof room, "%02X ", bytes[i]);
        text += room;
    }
    return bytes.size() > 16 ? text + "..." : text;
}

// The first difference, or an empty text when every frame matched; `frames` counts the matches.
std::string Compare(FrameReader& expected, FrameReader& output, std::int64_t& frames) {
    ParsedFrame sent, written;
    for (frames = 0;; ++frames) {
        const bool haveSent = expected.Next(sent);
        const bool haveWritten = output.Next(written);
        if (!expected.Error().empty()) return expected.Error();
        if (!output.Error().empty()) return output.Error();
        const std::int64_t number = frames + 1;
        if (!haveSent && !haveWritten) return {};
        if (!haveSent)
            return "the output has a frame more than was sent: " + HexText(written.bytes);
        if (!haveWritten) {
            return "the output ends after " + std::to_string(frames) + " frames; frame " +
                   std::to_string(number) + " (" + HexText(sent.bytes) + ") is missing";
        }
        if (sent.seq != 0 && sent.seq != number) {
            return "the expected frames are not numbered from 1 without a gap at " +
                   std::to_string(number);
        }
        if (written.seq != 0 && written.seq != number) {
            return "frame " + std::to_string(number) + " has Seq " + std::to_string(written.seq);
        }
        if (sent.bytes != written.bytes) {
            return "frame " + std::to_string(number) + " differs: sent " + HexText(sent.bytes) +
                   "(Len " + std::to_string(sent.bytes.size()) + "), written " +
                   HexText(written.bytes) + "(Len " + std::to_string(written.bytes.size()) + ")";
        }
    }
}

}  // namespace

int RunCheck(const Args& args) {
    if (args.size() != 4) return UsageFailure("usage: check EXPECTED_KIND FILE OUTPUT_KIND FILE");
    const auto started = std::chrono::steady_clock::now();
    std::string error;
    const MappedFile expectedFile(args[1], error);
    const MappedFile outputFile(args[3], error);
    if (!expectedFile.IsOpen() || !outputFile.IsOpen()) {
        std::printf("FAIL: %s\n", error.c_str());
        return 1;
    }
    const auto expected = MakeFrameReader(args[0], expectedFile.Text(), error);
    const auto output = expected ? MakeFrameReader(args[2], outputFile.Text(), error) : nullptr;
    if (!output) {
        std::printf("FAIL: %s\n", error.c_str());
        return 1;
    }
    std::int64_t frames = 0;
    const std::string difference = Compare(*expected, *output, frames);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (!difference.empty()) {
        std::printf("FAIL: %s: %s\n", args[3].c_str(), difference.c_str());
        return 1;
    }
    std::printf(
        "ok: %lld frames in %s, each once and in order (Seq 1..%lld), Len and bytes as "
        "in %s (checked in %.2f s)\n",
        static_cast<long long>(frames), args[3].c_str(), static_cast<long long>(frames),
        args[1].c_str(), seconds);
    return 0;
}

}  // namespace veskar::clibench
