#include "tools/simdevice/traffic_generator.h"

#include <algorithm>
#include <initializer_list>

#include "tools/simdevice/line_schedule.h"

namespace veskar::simdevice {
namespace {

constexpr std::array<std::string_view, kAllScenarios.size()> kNames = {
    "realistic",      "smallest", "bursts", "stray",        "hdr-in-data",     "back-to-back",
    "worked-example", "garbage",  "mixed",  "long-garbage", "long-then-quiet", "board",
};

// The board of the realistic scenario.
constexpr std::uint8_t kEepromWrite = 0x50 << 1;
constexpr std::uint8_t kEepromRead = kEepromWrite | 1;
constexpr std::uint8_t kSensorWrite = 0x48 << 1;
constexpr std::uint8_t kSensorRead = kSensorWrite | 1;
constexpr std::array<std::uint8_t, 3> kAbsentAddresses = {0x3C, 0x68, 0x27};
constexpr double kPollPeriodMs = 100;
constexpr double kEepromWriteCycleMs = 5;

// The longest garbage stretch: about 0.9 s of line time, and ten times that. The huge frames
// carry up to kLongestFrameData data bytes, below 64 KiB, the most a receiver needs to hold.
constexpr int kGarbageLongest = 20000;
constexpr int kLongGarbageLongest = 200000;

// Long enough that a receiver sees a quiet tick even when its ticks run late.
constexpr double kGarbageQuietMs = 200;
// Shorter than a receiver tick, so that the worked example's second read is not a quiet tick.
constexpr double kWorkedExamplePauseMs = 5;

bool MarkerAt(const std::uint8_t* bytes, std::size_t size, std::size_t at) {
    return at + kMarker.size() <= size && bytes[at] == kMarker[0] && bytes[at + 1] == kMarker[1] &&
           bytes[at + 2] == kMarker[2];
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes joined;
    for (const Bytes& part : parts) joined.insert(joined.end(), part.begin(), part.end());
    return joined;
}

const Bytes kMarkerBytes(kMarker.begin(), kMarker.end());

}  // namespace

std::string_view NameOf(Scenario scenario) {
    return kNames[static_cast<std::size_t>(scenario)];
}

std::optional<Scenario> ScenarioNamed(std::string_view name) {
    for (Scenario scenario : kAllScenarios) {
        if (NameOf(scenario) == name) return scenario;
    }
    return std::nullopt;
}

std::vector<Bytes> FramesShownFor(const std::uint8_t* content, std::size_t size) {
    std::vector<Bytes> frames;
    FramesShownInto(content, size, frames);
    return frames;
}

void FramesShownInto(const std::uint8_t* content, std::size_t size, std::vector<Bytes>& frames) {
    std::size_t count = 0;
    std::size_t start = 0;
    std::size_t at = 0;
    auto closeFrame = [&](std::size_t end) {
        if (end <= start) return;
        if (count == frames.size()) frames.emplace_back();
        frames[count++].assign(content + start, content + end);
    };
    while (at < size) {
        if (MarkerAt(content, size, at)) {
            closeFrame(at);
            at += kMarker.size();
            start = at;
        } else {
            ++at;
        }
    }
    closeFrame(size);
    frames.resize(count);
}

TrafficGenerator::TrafficGenerator(Scenario scenario, std::uint64_t seed,
                                   const std::vector<int>& longFrameData)
    : scenario_(scenario),
      state_(seed),
      longFrameData_(longFrameData.empty() ? kDefaultLongFrameData : longFrameData) {}

std::optional<Piece> TrafficGenerator::Next() {
    Piece piece;
    if (!Next(piece)) return std::nullopt;
    return piece;
}

bool TrafficGenerator::Next(Piece& piece) {
    if (next_ == size_) {
        next_ = size_ = 0;
        switch (scenario_) {
            case Scenario::Realistic:
                AddRealisticPeriod();
                break;
            case Scenario::Smallest:
                AddSmallestFrames();
                break;
            case Scenario::Bursts:
                AddBurst();
                break;
            case Scenario::Stray:
                round_ == 0 ? AddStrayStart() : AddMixedFrames();
                break;
            case Scenario::HdrInData:
                AddHdrInDataPatterns();
                break;
            case Scenario::BackToBack:
                AddBackToBackRun();
                break;
            case Scenario::WorkedExample:
                if (round_ == 0) AddWorkedExample();
                break;
            case Scenario::Garbage:
                AddGarbageStretch(kGarbageLongest);
                break;
            case Scenario::LongGarbage:
                AddGarbageStretch(kLongGarbageLongest);
                break;
            case Scenario::Mixed:
                AddMixedFrames();
                break;
            case Scenario::LongThenQuiet:
                AddLongFrameThenQuiet();
                break;
            case Scenario::Board:
                AddBoardPeriod();
                break;
        }
        ++round_;
    }
    if (next_ == size_) return false;
    std::swap(piece, stretch_[next_++]);
    return true;
}

std::uint64_t TrafficGenerator::Random() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

int TrafficGenerator::RandomIn(int lowest, int highest) {
    // In 64 bits, so that a range as wide as int itself does not overflow.
    const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(highest) - lowest + 1);
    return lowest + static_cast<int>(Random() % span);
}

Bytes TrafficGenerator::RandomBytes(int count) {
    Bytes bytes;
    AppendRandomBytes(bytes, count);
    return bytes;
}

void TrafficGenerator::AppendRandomBytes(Bytes& bytes, int count) {
    for (int i = 0; i < count; ++i) bytes.push_back(RandomByte());
}

Bytes TrafficGenerator::RandomBytesWithoutMarker(int count) {
    Bytes bytes = RandomBytes(count);
    for (std::size_t at = 2; at < bytes.size(); ++at) {
        if (MarkerAt(bytes.data(), bytes.size(), at - 2)) bytes[at] ^= 0x01;
    }
    return bytes;
}

Piece& TrafficGenerator::NewPiece(double quietBeforeMs) {
    if (size_ == stretch_.size()) stretch_.emplace_back();
    Piece& piece = stretch_[size_++];
    piece.quietBeforeMs = quietBeforeMs;
    piece.bytes.clear();
    piece.framesSent = 0;
    piece.decoded.clear();
    return piece;
}

Bytes& TrafficGenerator::StartFrame(double quietBeforeMs, std::uint8_t address) {
    Piece& piece = NewPiece(quietBeforeMs);
    piece.bytes.insert(piece.bytes.end(), kMarker.begin(), kMarker.end());
    piece.bytes.push_back(address);
    piece.framesSent = 1;
    return piece.bytes;
}

void TrafficGenerator::EndFrame() {
    Piece& piece = stretch_[size_ - 1];
    FramesShownInto(piece.bytes.data() + kMarker.size(), piece.bytes.size() - kMarker.size(),
                    piece.shown);
}

void TrafficGenerator::Queue(double quietBeforeMs, std::uint8_t address, const Bytes& data) {
    Bytes& bytes = StartFrame(quietBeforeMs, address);
    bytes.insert(bytes.end(), data.begin(), data.end());
    EndFrame();
}

// The address byte is drawn before the data's length and the data.
void TrafficGenerator::QueueRandomFrame(double quietBeforeMs, int fewestData, int mostData) {
    Bytes& bytes = StartFrame(quietBeforeMs, RandomByte());
    AppendRandomBytes(bytes, RandomIn(fewestData, mostData));
    EndFrame();
}

void TrafficGenerator::QueueEmptyFrame() {
    Piece& piece = NewPiece(0);
    piece.bytes.assign(kMarker.begin(), kMarker.end());
    piece.framesSent = 1;
    piece.shown.clear();
}

void TrafficGenerator::QueueStray(double quietBeforeMs, Bytes bytes) {
    Piece& piece = NewPiece(quietBeforeMs);
    piece.bytes = std::move(bytes);
    piece.shown.clear();
}

// One poll period of the board: the temperature sensor every period, the EEPROM written and read
// back every tenth, a probe of an absent address every thirtieth. The first period has all.
void TrafficGenerator::AddRealisticPeriod() {
    double quiet = round_ == 0 ? 0 : std::max(0.0, kPollPeriodMs - periodLineMs_);
    const std::size_t first = size_;
    auto frame = [&](std::uint8_t address, const Bytes& data) {
        Queue(quiet, address, data);
        quiet = 0;
    };

    temperatureHalfDegrees_ = std::clamp(temperatureHalfDegrees_ + RandomIn(-1, 1), 40, 60);
    frame(kSensorWrite, {0x00});  // register pointer: temperature
    frame(kSensorRead, {static_cast<std::uint8_t>(temperatureHalfDegrees_ / 2),
                        static_cast<std::uint8_t>(temperatureHalfDegrees_ % 2 ? 0x80 : 0x00)});

    if (round_ % 10 == 0) {
        const auto memoryAddress = static_cast<std::uint16_t>((round_ / 10 * 16) & 0x7FFF);
        const Bytes pointer = {static_cast<std::uint8_t>(memoryAddress >> 8),
                               static_cast<std::uint8_t>(memoryAddress & 0xFF)};
        const Bytes data = RandomBytes(RandomIn(1, 16));
        frame(kEepromWrite, Join({pointer, data}));
        quiet = kEepromWriteCycleMs;
        frame(kEepromWrite, pointer);
        frame(kEepromRead, data);
    }
    if (round_ % 30 == 0) {
        // Nobody acknowledges the address: the device reports the address byte alone.
        frame(static_cast<std::uint8_t>(kAbsentAddresses[round_ / 30 % 3] << 1), {});
    }

    periodLineMs_ = 0;
    for (std::size_t at = first; at < size_; ++at) {
        if (at != first) periodLineMs_ += stretch_[at].quietBeforeMs;
        periodLineMs_ += LineSeconds(stretch_[at].bytes.size()) * 1000.0;
    }
}

void TrafficGenerator::AddSmallestFrames() {
    for (int i = 0; i < 64; ++i) {
        StartFrame(0, RandomByte());
        EndFrame();
    }
}

void TrafficGenerator::AddBurst() {
    double quiet = round_ == 0 ? 0 : RandomIn(15, 50);
    const int frames = RandomIn(5, 50);
    for (int i = 0; i < frames; ++i) {
        QueueRandomFrame(quiet, 1, 8);
        quiet = 0;
    }
}

// Bytes before the first marker, sometimes ending in the first bytes of a marker.
void TrafficGenerator::AddStrayStart() {
    Bytes stray = RandomBytesWithoutMarker(RandomIn(1, 40));
    const int partialMarker = RandomIn(0, 2);
    stray.insert(stray.end(), kMarker.begin(), kMarker.begin() + partialMarker);
    QueueStray(0, std::move(stray));
    AddMixedFrames();
}

void TrafficGenerator::AddMixedFrames() {
    for (int i = 0; i < 32; ++i) QueueRandomFrame(0, 1, 32);
}

// "HDR" in every position that matters, between random bytes.
void TrafficGenerator::AddHdrInDataPatterns() {
    auto r = [this](int count) { return RandomBytes(count); };
    // The data are drawn before the address byte: the order of the draws is part of the seed's
    // traffic, so it must not be left to the order in which a compiler evaluates arguments.
    auto frame = [this](const Bytes& data) { Queue(0, RandomByte(), data); };
    const Bytes& hdr = kMarkerBytes;
    const Bytes restOfMarker(kMarker.begin() + 1, kMarker.end());
    frame(Join({r(2), hdr, r(3)}));                    // in the middle
    frame(Join({hdr, r(2)}));                          // right after the address byte
    frame(Join({r(2), hdr}));                          // at the end: nothing after it
    Queue(0, kMarker[0], Join({restOfMarker, r(2)}));  // from the address byte on
    frame(Join({r(1), hdr, r(1), hdr, r(1)}));         // twice
    frame(Join({r(1), hdr, hdr, r(1)}));               // twice in a row
    // Near misses that must not split, ending in the first two bytes of a marker.
    frame({0x48, 0x44, 0x53, 0x48, 0x52, 0x44, 0x52, 0x48, 0x48, 0x44});
}

void TrafficGenerator::AddBackToBackRun() {
    const int empties = RandomIn(1, 3);
    for (int i = 0; i < empties; ++i) QueueEmptyFrame();
    QueueRandomFrame(0, 0, 4);
}

// The frame scanner's worked example: the first read ends inside a marker, the second completes
// it, and the quiet end flushes the last frame.
void TrafficGenerator::AddWorkedExample() {
    Piece& first = NewPiece(0);
    first.bytes = {0x78, 0x48, 0x44, 0x52, 0xA0, 0x01, 0x02, 0x48, 0x44};
    first.framesSent = 1;
    first.shown = {{0xA0, 0x01, 0x02}};
    Piece& second = NewPiece(kWorkedExamplePauseMs);
    second.bytes = {0x52, 0xA1, 0x05};
    second.framesSent = 1;
    second.shown = {{0xA1, 0x05}};
}

// After a quiet time (which ends the frame before), a long run of bytes without any marker,
// which no frame owns, then a few frames, some of them huge.
void TrafficGenerator::AddGarbageStretch(int longest) {
    const int longestFrame = std::min(longest, kLongestFrameData);
    QueueStray(round_ == 0 ? 0 : kGarbageQuietMs,
               RandomBytesWithoutMarker(RandomIn(longest / 10, longest)));
    const int frames = RandomIn(1, 4);
    for (int i = 0; i < frames; ++i) {
        const bool huge = RandomIn(0, 1) == 1;
        const Bytes content = RandomBytesWithoutMarker(
            1 + (huge ? RandomIn(longestFrame / 20, longestFrame) : RandomIn(0, 8)));
        Queue(0, content[0], Bytes(content.begin() + 1, content.end()));
    }
}

// An EEPROM read of a page or more, then silence, in which a USB bridge's timer hands on the end
// of the frame on its own, after the rest.
void TrafficGenerator::AddLongFrameThenQuiet() {
    const int data = longFrameData_[round_ % longFrameData_.size()];
    Queue(round_ == 0 ? 0 : kLongThenQuietGapMs, kEepromRead, RandomBytesWithoutMarker(data));
}

namespace {

// The board's addresses, as examples/board.toml names them.
constexpr std::uint8_t kRegulator = 0x24;       // PMBus, every transaction with PEC
constexpr std::uint8_t kBattery = 0x0B;         // Smart Battery, with PEC
constexpr std::uint8_t kCurrentMonitor = 0x40;  // INA219 with a 0.1 ohm shunt
constexpr std::uint8_t kThermometer = 0x48;     // LM75
constexpr std::uint8_t kMemory = 0x50;          // 24C32
constexpr std::uint8_t kClock = 0x68;           // DS3231
constexpr std::uint8_t kNobody = 0x3C;          // a probe nobody answers
constexpr double kBoardGapMs = 1;               // between transactions
constexpr double kBoardPeriodMs = 100;

// SMBus PEC: CRC-8, polynomial x^8 + x^2 + x + 1, from 0.
std::uint8_t Crc8(std::uint8_t crc, const Bytes& bytes) {
    for (const std::uint8_t byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) {
            crc = static_cast<std::uint8_t>((crc & 0x80) != 0 ? crc << 1 ^ 0x07 : crc << 1);
        }
    }
    return crc;
}

std::string Hex(unsigned value, int digits) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text = "0x";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        text += kDigits[value >> shift & 0xF];
    return text;
}

std::string TwoDigits(int value) {
    return {static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)};
}

std::uint8_t Bcd(int value) {
    return static_cast<std::uint8_t>(value / 10 << 4 | value % 10);
}

Bytes Word(int value) {  // SMBus words: low byte first
    return {static_cast<std::uint8_t>(value & 0xFF), static_cast<std::uint8_t>(value >> 8 & 0xFF)};
}

Bytes BigWord(int value) {  // the chips' registers: high byte first
    return {static_cast<std::uint8_t>(value >> 8 & 0xFF), static_cast<std::uint8_t>(value & 0xFF)};
}

std::uint8_t WriteByteOf(std::uint8_t address) {
    return static_cast<std::uint8_t>(address << 1);
}

std::uint8_t ReadByteOf(std::uint8_t address) {
    return static_cast<std::uint8_t>(address << 1 | 1);
}

constexpr const char* kAddressOnly =
    "address only: a quick command, a probe nobody answered, or acknowledge polling";
constexpr const char* kPolling =
    "address only: acknowledge polling after the write, a quick command, or a probe nobody "
    "answered";

}  // namespace

void TrafficGenerator::QueueDecoded(double quietBeforeMs, std::uint8_t addressByte,
                                    const Bytes& data, std::string decoded) {
    Queue(quietBeforeMs, addressByte, data);
    stretch_[size_ - 1].decoded = std::move(decoded);
}

void TrafficGenerator::QueueSmbusWrite(std::uint8_t address, const Bytes& data,
                                       std::string decoded) {
    Bytes frame = data;
    frame.push_back(Crc8(Crc8(0, {WriteByteOf(address)}), data));
    QueueDecoded(kBoardGapMs, WriteByteOf(address), frame, std::move(decoded));
}

void TrafficGenerator::QueueSmbusRead(std::uint8_t address, std::uint8_t command, const Bytes& data,
                                      std::string commandDecoded, std::string decoded,
                                      bool badPec) {
    QueueDecoded(kBoardGapMs, WriteByteOf(address), {command}, std::move(commandDecoded));
    const std::uint8_t pec =
        Crc8(Crc8(0, {WriteByteOf(address), command, ReadByteOf(address)}), data);
    Bytes frame = data;
    frame.push_back(badPec ? static_cast<std::uint8_t>(pec ^ 0x5A) : pec);
    if (badPec) {
        decoded += " bad; ERROR: PEC is " + Hex(frame.back(), 2) + ", expected " + Hex(pec, 2);
    } else {
        decoded += " ok";
    }
    QueueDecoded(0, ReadByteOf(address), frame, std::move(decoded));
}

void TrafficGenerator::QueueRegisterRead(std::uint8_t address, const Bytes& pointer,
                                         const Bytes& data, std::string pointerDecoded,
                                         std::string decoded) {
    QueueDecoded(kBoardGapMs, WriteByteOf(address), pointer, std::move(pointerDecoded));
    QueueDecoded(0, ReadByteOf(address), data, std::move(decoded));
}

// One period of the board (about 100 ms of line time): the regulator's telemetry, the battery's
// figures, the thermometer, the current monitor (calibrated in the first period), the clock, an
// EEPROM page written, polled and read back, and a probe nobody answers. Each period moves the
// clock's seconds and the EEPROM page on; every fourth sends one wrong PEC.
void TrafficGenerator::AddBoardPeriod() {
    const std::size_t first = size_;
    const auto period = static_cast<int>(round_ % 3600);
    // The regulator: PAGE, VOUT_MODE, the readings, the status, the maker.
    QueueSmbusWrite(kRegulator, {0x00, 0x00}, "write PAGE = 0, PEC ok");
    QueueSmbusRead(kRegulator, 0x20, {0x14}, "VOUT_MODE",
                   "VOUT_MODE = 0x14: linear, exponent -12, PEC");
    QueueSmbusRead(kRegulator, 0x88, Word(0xD280), "READ_VIN", "READ_VIN = 10.0 V, PEC");
    QueueSmbusRead(kRegulator, 0x8B, Word(0x1333), "READ_VOUT",
                   "READ_VOUT = 1.200 V (0x1333), PEC");
    QueueSmbusRead(kRegulator, 0x8C, Word(0xD0F0), "READ_IOUT", "READ_IOUT = 3.75 A, PEC",
                   round_ % 4 == 1);
    QueueSmbusRead(kRegulator, 0x8D, Word(0xE25A), "READ_TEMPERATURE_1",
                   "READ_TEMPERATURE_1 = 37.625 °C, PEC");
    QueueSmbusRead(kRegulator, 0x79, Word(0x0842), "STATUS_WORD",
                   "STATUS_WORD = 0x0842: POWER_GOOD#, OFF, CML, PEC");
    QueueSmbusRead(kRegulator, 0x99, {0x04, 'A', 'C', 'M', 'E'}, "MFR_ID",
                   "MFR_ID = \"ACME\", PEC");
    // The battery.
    QueueSmbusRead(kBattery, 0x08, Word(2982), "Temperature", "Temperature = 25.05 °C, PEC");
    QueueSmbusRead(kBattery, 0x09, Word(12348), "Voltage", "Voltage = 12348 mV, PEC");
    QueueSmbusRead(kBattery, 0x0A, Word(-1000 & 0xFFFF), "Current", "Current = -1000 mA, PEC");
    QueueSmbusRead(kBattery, 0x0D, Word(85), "RelativeStateOfCharge",
                   "RelativeStateOfCharge = 85 %, PEC");
    QueueSmbusRead(kBattery, 0x0F, Word(4000), "RemainingCapacity",
                   "RemainingCapacity = 4000 mAh, PEC");
    QueueSmbusRead(kBattery, 0x16, Word(0x00C0), "BatteryStatus",
                   "BatteryStatus = 0x00C0: INITIALIZED, DISCHARGING; error OK, PEC");
    // The thermometer.
    QueueRegisterRead(kThermometer, {0x00}, BigWord(0x1780), "Temperature",
                      "Temperature = 23.5 °C");
    // The current monitor: calibrated once, then shunt, bus, current and power.
    if (round_ == 0) {
        QueueDecoded(kBoardGapMs, WriteByteOf(kCurrentMonitor), {0x05, 0x10, 0x00},
                     "write Calibration = 4096 (current 0.1 mA a step)");
    }
    QueueRegisterRead(kCurrentMonitor, {0x01}, BigWord(100), "ShuntVoltage",
                      "ShuntVoltage = 1.00 mV");
    QueueRegisterRead(kCurrentMonitor, {0x02}, BigWord(0x5DC2), "BusVoltage",
                      "BusVoltage = 12.000 V, CNVR");
    QueueRegisterRead(kCurrentMonitor, {0x04}, BigWord(1234), "Current",
                      "Current = 123.4 mA (0x04D2)");
    QueueRegisterRead(kCurrentMonitor, {0x03}, BigWord(256), "Power", "Power = 512.0 mW (0x0100)");
    // The clock: 2026-12-11 14:MM:SS, a Friday (day 5).
    const int seconds = period % 60;
    const int minutes = period / 60;
    QueueRegisterRead(
        kClock, {0x00}, {Bcd(seconds), Bcd(minutes), Bcd(14), 5, Bcd(11), Bcd(12), Bcd(26)},
        "pointer 0x00 (Seconds)",
        "read 2026-12-11 14:" + TwoDigits(minutes) + ":" + TwoDigits(seconds) + ", day 5");
    // The EEPROM: a page of 8 bytes written, polled twice during its write cycle, read back,
    // and the byte after it read from the address the chip holds.
    const int at = static_cast<int>(round_ % 128) * 32;
    const Bytes offset = BigWord(at);
    const Bytes page = RandomBytesWithoutMarker(8);  // the seed's, as in every scenario
    Bytes write = offset;
    write.insert(write.end(), page.begin(), page.end());
    QueueDecoded(kBoardGapMs, WriteByteOf(kMemory), write, "write 8 bytes at " + Hex(at, 4));
    QueueDecoded(1, WriteByteOf(kMemory), {}, kPolling);
    QueueDecoded(1, WriteByteOf(kMemory), {}, kPolling);
    QueueDecoded(kEepromWriteCycleMs, WriteByteOf(kMemory), offset, "set address " + Hex(at, 4));
    QueueDecoded(0, ReadByteOf(kMemory), page, "read 8 bytes at " + Hex(at, 4));
    QueueDecoded(kBoardGapMs, ReadByteOf(kMemory), {RandomByte()},
                 "read 1 byte at " + Hex(at + 8, 4) + " (current address)");
    // Nobody answers.
    QueueDecoded(kBoardGapMs, WriteByteOf(kNobody), {}, kAddressOnly);

    double lineMs = 0;
    for (std::size_t piece = first; piece < size_; ++piece) {
        lineMs += stretch_[piece].quietBeforeMs + LineSeconds(stretch_[piece].bytes.size()) * 1000;
    }
    stretch_[first].quietBeforeMs = round_ == 0 ? 0 : std::max(0.0, kBoardPeriodMs - lineMs);
}

Traffic GenerateTraffic(Scenario scenario, std::uint64_t seed, std::int64_t frameCount,
                        const std::vector<int>& longFrameData) {
    Traffic traffic;
    TrafficGenerator generator(scenario, seed, longFrameData);
    while (traffic.framesSent < frameCount) {
        std::optional<Piece> piece = generator.Next();
        if (!piece) break;
        traffic.framesSent += piece->framesSent;
        traffic.stream.insert(traffic.stream.end(), piece->bytes.begin(), piece->bytes.end());
        traffic.shown.insert(traffic.shown.end(), piece->shown.begin(), piece->shown.end());
        traffic.pieces.push_back(std::move(*piece));
    }
    return traffic;
}

}  // namespace veskar::simdevice
