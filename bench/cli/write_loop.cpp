// The bare write loop: a file's bytes written to a destination in given sizes and nothing else,
// the least any writer of the same output must spend.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>

#include "bench/cli/commands.h"
#include "bench/cli/mapped_file.h"

namespace veskar::clibench {
namespace {

// The write sizes: from a file of one size per line (e.g. what strace saw veskar-cli write),
// else `chunk` bytes each; whatever the list leaves over goes in a last write.
std::vector<std::size_t> WriteSizes(const Args& args, std::size_t total) {
    std::vector<std::size_t> sizes;
    std::string path;
    if (OptionValue(args, "--sizes", path)) {
        std::ifstream list(path);
        std::size_t size = 0, sum = 0;
        while (list >> size && sum + size <= total) {
            sizes.push_back(size);
            sum += size;
        }
        if (sum < total) sizes.push_back(total - sum);
        return sizes;
    }
    const auto chunk = static_cast<std::size_t>(NumberOption(args, "--chunk", 4 << 20));
    for (std::size_t at = 0; at < total; at += chunk) sizes.push_back(std::min(chunk, total - at));
    return sizes;
}

void TouchPages(std::string_view bytes) {
    volatile char sink = 0;
    for (std::size_t at = 0; at < bytes.size(); at += 4096) sink = sink + bytes[at];
}

// Seconds for one round: create or empty the destination, the writes, the close.
double WriteRound(const std::string& destination, const char* data,
                  const std::vector<std::size_t>& sizes) {
    const auto started = std::chrono::steady_clock::now();
    const int fd = open(destination.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    std::size_t at = 0;
    for (const std::size_t size : sizes) {
        for (std::size_t done = 0; done < size;) {
            const ssize_t count = write(fd, data + at + done, size - done);
            if (count <= 0) {
                close(fd);
                return -1;
            }
            done += static_cast<std::size_t>(count);
        }
        at += size;
    }
    close(fd);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

}  // namespace

int RunWriteLoop(const Args& args) {
    if (args.size() < 2) {
        return UsageFailure(
            "usage: write-loop SOURCE DEST [--sizes FILE | --chunk N] [--rounds R]");
    }
    std::string error;
    const MappedFile source(args[0], error);
    if (!source.IsOpen()) return UsageFailure(error);
    // Every page touched once before the clock starts, so that the loop times the writes alone
    // (the output of a whole capture may be gigabytes: mapped, not copied).
    const std::string_view bytes = source.Text();
    TouchPages(bytes);
    const std::vector<std::size_t> sizes = WriteSizes(args, bytes.size());
    const int rounds = std::max(1, static_cast<int>(NumberOption(args, "--rounds", 3)));
    double best = 0;
    std::string all;
    for (int round = 0; round < rounds; ++round) {
        const double seconds = WriteRound(args[1], bytes.data(), sizes);
        if (seconds < 0) return UsageFailure("cannot write " + args[1]);
        if (round == 0 || seconds < best) best = seconds;
        char text[32];
        std::snprintf(text, sizeof text, "%s%.6f", round == 0 ? "" : " ", seconds);
        all += text;
    }
    std::printf("write-loop: %zu bytes in %zu writes to %s, best of %d rounds %.6f s (%s)\n",
                bytes.size(), sizes.size(), args[1].c_str(), rounds, best, all.c_str());
    return 0;
}

}  // namespace veskar::clibench
