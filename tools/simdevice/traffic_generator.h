#pragma once

// The traffic of the simulated monitoring device: the byte stream it puts on the serial line
// ("HDR", address byte, data bytes, repeated) and the frames a receiver that cuts the stream at
// every "HDR" will show for it. Platform-neutral, so that unit tests, benchmarks and end-to-end
// tests can use the very traffic the tool sends.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veskar::simdevice {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::array<std::uint8_t, 3> kMarker = {0x48, 0x44, 0x52};  // "HDR"

enum class Scenario {
    Realistic,      // EEPROM written and read back, a polled temperature sensor, a NACKed probe
    Smallest,       // marker and address byte only, 4 bytes a frame
    Bursts,         // bursts of frames with quiet gaps longer than a receiver tick
    Stray,          // stray bytes before the first marker, then ordinary frames
    HdrInData,      // data bytes that contain "HDR", which splits the frame
    BackToBack,     // markers back to back: empty frames
    WorkedExample,  // exactly 78 48 44 52 A0 01 02 48 44, a short pause, 52 A1 05
    Garbage,        // long stretches of bytes without a marker, and huge frames
    Mixed,          // frames with 1 to 32 data bytes
    LongGarbage,    // garbage ten times as long: seconds without a marker, frames near 64 KiB
    LongThenQuiet,  // long reads, each followed by silence: what a USB bridge's timer cuts
    Board,          // SMBus, PMBus, a smart battery and common chips, each frame's meaning known
};

inline constexpr std::array<Scenario, 12> kAllScenarios = {
    Scenario::Realistic, Scenario::Smallest,    Scenario::Bursts,        Scenario::Stray,
    Scenario::HdrInData, Scenario::BackToBack,  Scenario::WorkedExample, Scenario::Garbage,
    Scenario::Mixed,     Scenario::LongGarbage, Scenario::LongThenQuiet, Scenario::Board,
};

// The most data bytes one frame carries, so that a frame stays below 64 KiB.
inline constexpr int kLongestFrameData = 65000;
// The data bytes of long-then-quiet's frames, taken in turn: an EEPROM page read of 64 bytes
// (one full-speed USB packet and a few bytes more) and a longer one of 200.
inline const std::vector<int> kDefaultLongFrameData = {64, 200};
// The silence after each of long-then-quiet's frames: longer than a USB bridge's usual hold
// (16 ms) and a receiver's tick together.
inline constexpr double kLongThenQuietGapMs = 100;

std::string_view NameOf(Scenario scenario);
std::optional<Scenario> ScenarioNamed(std::string_view name);

// One stretch of the line: a quiet time, then bytes sent back to back.
struct Piece {
    double quietBeforeMs = 0;  // the line stays silent this long before the bytes
    Bytes bytes;               // one marker with its frame, or stray bytes without a marker
    int framesSent = 0;        // the markers among the bytes
    std::vector<Bytes> shown;  // the non-empty frames a receiver shows for these bytes, in order
    // board: what the one frame shown means, as veskar-cli --decode with examples/board.toml
    // tells it (the text, then "; ERROR: " and the error where there is one); else empty.
    std::string decoded;
};

// The frames a receiver shows for the bytes that follow one marker: "HDR" inside them splits
// them, and empty parts (markers back to back) are not shown.
std::vector<Bytes> FramesShownFor(const std::uint8_t* content, std::size_t size);
// The same into `frames`, whose storage is reused.
void FramesShownInto(const std::uint8_t* content, std::size_t size, std::vector<Bytes>& frames);

// Produces a scenario's pieces one at a time, the same for the same seed on every platform.
// Every scenario but the worked example goes on for ever.
class TrafficGenerator {
  public:
    // `longFrameData`: the data bytes of long-then-quiet's frames, in turn (each 0 to
    // kLongestFrameData; none: kDefaultLongFrameData); the other scenarios ignore it.
    TrafficGenerator(Scenario scenario, std::uint64_t seed,
                     const std::vector<int>& longFrameData = kDefaultLongFrameData);

    // The next piece, or nothing when the scenario has ended.
    std::optional<Piece> Next();
    // The next piece into `piece`, false when the scenario has ended. The generator keeps the
    // storage `piece` had for a later piece, so that a caller handing the same pieces back
    // runs without allocating.
    bool Next(Piece& piece);

  private:
    // The deterministic pseudo-random numbers (splitmix64) behind every choice.
    std::uint64_t Random();
    int RandomIn(int lowest, int highest);
    std::uint8_t RandomByte() { return static_cast<std::uint8_t>(Random()); }
    Bytes RandomBytes(int count);
    Bytes RandomBytesWithoutMarker(int count);
    void AppendRandomBytes(Bytes& bytes, int count);

    // A piece at the end of the stretch without bytes or frames sent, keeping the storage it
    // had; the caller sets its `shown` (which keeps its storage too).
    Piece& NewPiece(double quietBeforeMs);
    // A piece holding a marker and `address`; the caller appends the data and then calls
    // EndFrame, which works out what a receiver shows for it.
    Bytes& StartFrame(double quietBeforeMs, std::uint8_t address);
    void EndFrame();
    void Queue(double quietBeforeMs, std::uint8_t address, const Bytes& data);
    // A frame to a random address byte with fewestData to mostData random data bytes.
    void QueueRandomFrame(double quietBeforeMs, int fewestData, int mostData);
    void QueueEmptyFrame();
    void QueueStray(double quietBeforeMs, Bytes bytes);

    // Each adds the scenario's next stretch of pieces to the queue.
    void AddRealisticPeriod();
    void AddSmallestFrames();
    void AddBurst();
    void AddStrayStart();
    void AddMixedFrames();
    void AddHdrInDataPatterns();
    void AddBackToBackRun();
    void AddWorkedExample();
    // `longest`: the longest stretch and the longest huge frame, in bytes.
    void AddGarbageStretch(int longest);
    void AddLongFrameThenQuiet();
    void AddBoardPeriod();
    // A board frame and what it means; `pec` appends the SMBus Packet Error Code over
    // `crcBefore` (the write frame of a read, or 0) and the frame.
    void QueueDecoded(double quietBeforeMs, std::uint8_t addressByte, const Bytes& data,
                      std::string decoded);
    // The board's SMBus transactions: a write with PEC, and a command write followed by a read
    // with PEC (`badPec` sends a wrong one).
    void QueueSmbusWrite(std::uint8_t address, const Bytes& data, std::string decoded);
    void QueueSmbusRead(std::uint8_t address, std::uint8_t command, const Bytes& data,
                        std::string commandDecoded, std::string decoded, bool badPec = false);
    void QueueRegisterRead(std::uint8_t address, const Bytes& pointer, const Bytes& data,
                           std::string pointerDecoded, std::string decoded);

    Scenario scenario_;
    std::uint64_t state_;
    std::vector<int> longFrameData_;
    // The pieces of the stretch being handed out: [next_, size_) are still to come. The
    // elements beyond keep their storage for the next stretch.
    std::vector<Piece> stretch_;
    std::size_t next_ = 0;
    std::size_t size_ = 0;
    std::uint64_t round_ = 0;  // stretches added so far
    double periodLineMs_ = 0;  // line time of the realistic period being built
    int temperatureHalfDegrees_ = 50;
};

// A whole run, for tests and benchmarks: the pieces until `frameCount` frames were sent (or the
// scenario ended), and their bytes and shown frames joined up.
struct Traffic {
    std::vector<Piece> pieces;
    Bytes stream;
    std::vector<Bytes> shown;
    std::int64_t framesSent = 0;
};
Traffic GenerateTraffic(Scenario scenario, std::uint64_t seed, std::int64_t frameCount,
                        const std::vector<int>& longFrameData = kDefaultLongFrameData);

}  // namespace veskar::simdevice
