// The frame decoder alone: frames per second and nanoseconds per frame over a long synthetic
// recording of the simulated board (examples/board.toml's devices: a PMBus regulator and a
// smart battery with PEC, an LM75, a 24C32 written, polled and read back, a DS3231, an INA219,
// a probe nobody answers), its values changing from cycle to cycle. Also the heap allocations
// per frame once the decoder has warmed up (the goal is none), and the rate as a multiple of
// the line maximum for these frames (230400 baud, 10 bits a byte, "HDR" before each frame).
//
//     decode_bench [FRAMES] [PASSES]        (default 2000000 frames, 5 passes)

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "decode/frame_decoder.h"
#include "decode/pec.h"

namespace {

std::atomic<std::uint64_t> gAllocations{0};

}  // namespace

void* operator new(std::size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    throw std::bad_alloc();
}
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}

namespace {

using veskar::CapturedFrame;
using Bytes = std::vector<std::uint8_t>;

// The board's map, as examples/board.toml gives it.
constexpr std::string_view kBoardMap = R"(
[[device]]
address = 0x24
type = "pmbus"
name = "vcore"
pec = "on"
[[device]]
address = 0x0B
type = "sbs-battery"
name = "battery"
pec = "on"
[[device]]
address = 0x40
type = "ina219"
name = "rail-12v"
shunt = 0.1
[[device]]
address = 0x48
type = "lm75"
name = "board-temp"
[[device]]
address = 0x50
type = "24c32"
name = "eeprom"
[[device]]
address = 0x68
type = "ds3231"
name = "rtc"
)";

class Recording {
  public:
    void Write(std::uint8_t address, const Bytes& data, bool pec = false) {
        Add(static_cast<std::uint8_t>(address << 1), data, pec, 0);
    }
    // A write of `command`, then a read of `data` (with the PEC over both frames).
    void Read(std::uint8_t address, const Bytes& command, const Bytes& data, bool pec = false) {
        const auto writeByte = static_cast<std::uint8_t>(address << 1);
        Add(writeByte, command, false, 0);
        const std::uint8_t crc = veskar::decode::Crc8(veskar::decode::Crc8(0, writeByte), command);
        Add(static_cast<std::uint8_t>(writeByte | 1), data, pec, crc);
    }
    void ReadAlone(std::uint8_t address, const Bytes& data) {
        Add(static_cast<std::uint8_t>(address << 1 | 1), data, false, 0);
    }

    std::size_t Frames() const { return starts_.size(); }
    std::size_t ByteCount() const { return bytes_.size(); }
    CapturedFrame Frame(std::size_t index, std::int64_t seq) const {
        const std::size_t start = starts_[index];
        const std::size_t end = index + 1 < starts_.size() ? starts_[index + 1] : bytes_.size();
        return {seq,
                {1796979903 + seq / 1000, static_cast<std::int32_t>(seq % 1000 * 1000)},
                {bytes_.data() + start, static_cast<std::int32_t>(end - start)},
                false};
    }

  private:
    // `crcBefore`: the CRC of the frame before, where the PEC covers it too.
    void Add(std::uint8_t addressByte, const Bytes& data, bool pec, std::uint8_t crcBefore) {
        starts_.push_back(bytes_.size());
        bytes_.push_back(addressByte);
        for (const std::uint8_t byte : data) bytes_.push_back(byte);
        if (pec) {
            const std::uint8_t crc = veskar::decode::Crc8(crcBefore, addressByte);
            bytes_.push_back(veskar::decode::Crc8(crc, data));
        }
    }

    std::vector<std::uint8_t> bytes_;
    std::vector<std::size_t> starts_;
};

Bytes Word(int value) {  // SMBus: low byte first
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
}
Bytes BigWord(int value) {
    return {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}
std::uint8_t Bcd(int value) {
    return static_cast<std::uint8_t>(value / 10 << 4 | value % 10);
}

// One cycle of the board, its values moved on by `cycle`.
void AddCycle(Recording& bus, int cycle) {
    const int wobble = cycle % 16;
    // The regulator, every transaction with PEC.
    bus.Write(0x24, {0x00, static_cast<std::uint8_t>(cycle % 2)}, true);
    bus.Read(0x24, {0x20}, {0x14}, true);
    bus.Read(0x24, {0x88}, Word(0xD280 + wobble), true);
    bus.Read(0x24, {0x8B}, Word(0x1333 + wobble), true);
    bus.Read(0x24, {0x8C}, Word(0xD0F0 - wobble), true);
    bus.Read(0x24, {0x8D}, Word(0xE25A + wobble), true);
    bus.Read(0x24, {0x79}, Word(cycle % 7 == 0 ? 0x0842 : 0x0000), true);
    if (cycle % 8 == 0) bus.Read(0x24, {0x99}, {0x04, 'A', 'C', 'M', 'E'}, true);
    // The battery.
    bus.Read(0x0B, {0x08}, Word(2982 + wobble), true);
    bus.Read(0x0B, {0x09}, Word(12348 - wobble), true);
    bus.Read(0x0B, {0x0A}, Word(-1000 - wobble), true);
    bus.Read(0x0B, {0x0D}, Word(85), true);
    bus.Read(0x0B, {0x0F}, Word(4000 - cycle % 100), true);
    bus.Read(0x0B, {0x16}, Word(0x00C0), true);
    // The thermometer, the current monitor, the clock.
    bus.Read(0x48, {0x00}, BigWord(0x1780 + wobble * 32));
    if (cycle % 16 == 0) bus.Write(0x40, {0x05, 0x10, 0x00});
    bus.Read(0x40, {0x01}, BigWord(100 + wobble));
    bus.Read(0x40, {0x02}, BigWord(0x5DC2));
    bus.Read(0x40, {0x04}, BigWord(1234 + wobble));
    bus.Read(0x40, {0x03}, BigWord(256 + wobble));
    bus.Read(0x68, {0x00},
             {Bcd(cycle % 60), Bcd(cycle / 60 % 60), Bcd(14), 5, Bcd(11), Bcd(12), Bcd(26)});
    // The EEPROM: a page written, polled until done, read back.
    const auto at = static_cast<std::uint8_t>(cycle % 8 * 32);
    bus.Write(0x50, {0x00, at, 1, 2, 3, 4, 5, 6, 7, 8});
    bus.Write(0x50, {});
    bus.Write(0x50, {});
    bus.Read(0x50, {0x00, at}, {1, 2, 3, 4, 5, 6, 7, 8});
    bus.ReadAlone(0x50, {9});
    // A probe nobody answers.
    bus.Write(0x3C, {});
}

}  // namespace

int main(int argc, char** argv) {
    const long frames = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 2'000'000;
    const long passes = std::max(1L, argc > 2 ? std::strtol(argv[2], nullptr, 10) : 5);
    Recording recording;
    for (int cycle = 0; static_cast<long>(recording.Frames()) < frames; ++cycle) {
        AddCycle(recording, cycle);
    }
    std::string error;
    auto map = veskar::decode::ParseDeviceMap(kBoardMap, "board", error);
    if (!map) {
        std::fprintf(stderr, "decode_bench: %s\n", error.c_str());
        return 1;
    }
    veskar::decode::FrameDecoder decoder(std::move(*map));
    std::uint64_t checksum = 0;
    std::int64_t seq = 0;
    // A first pass warms the decoder's strings and vectors up to their working sizes.
    for (std::size_t i = 0; i < recording.Frames(); ++i) {
        checksum += decoder.Decode(recording.Frame(i, ++seq)).text.size();
    }

    // Wall time, and the processor time the program itself used (the machine may be shared).
    double best = 1e30;
    double bestCpu = 1e30;
    const std::uint64_t allocationsBefore = gAllocations.load();
    for (long pass = 0; pass < passes; ++pass) {
        const auto start = std::chrono::steady_clock::now();
        const std::clock_t cpuStart = std::clock();
        for (std::size_t i = 0; i < recording.Frames(); ++i) {
            checksum += decoder.Decode(recording.Frame(i, ++seq)).text.size();
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
        bestCpu = std::min(bestCpu, static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC);
    }
    const double allocationsPerFrame =
        static_cast<double>(gAllocations.load() - allocationsBefore) /
        (static_cast<double>(recording.Frames()) * static_cast<double>(passes));

    const double perFrame = best / static_cast<double>(recording.Frames());
    // The line: 230400 baud at 10 bits a byte, each frame behind its 3-byte marker.
    const double wireBytesPerFrame =
        3.0 + static_cast<double>(recording.ByteCount()) / static_cast<double>(recording.Frames());
    const double lineMaximum = 23040.0 / wireBytesPerFrame;
    std::printf("frames: %zu (%.2f bytes a frame with its marker), best of %ld passes\n",
                recording.Frames(), wireBytesPerFrame, passes);
    const double cpuPerFrame = bestCpu / static_cast<double>(recording.Frames());
    std::printf("decode: %.1f ns a frame, %.2f M frames/s (processor time: %.1f ns a frame)\n",
                perFrame * 1e9, 1e-6 / perFrame, cpuPerFrame * 1e9);
    std::printf("line maximum for these frames: %.0f frames/s; decoding runs at %.0fx it\n",
                lineMaximum, 1.0 / perFrame / lineMaximum);
    std::printf("heap allocations a frame after warm-up: %.6f\n", allocationsPerFrame);
    std::printf("(checksum %llu)\n", static_cast<unsigned long long>(checksum));
    return 0;
}
