#pragma once

// The received byte stream cut into frames exactly as veskar.exe cuts it (the same capture
// buffer and frame scanner: a frame closes at the next "HDR", or when the line stays quiet for a
// whole tick), each non-empty frame numbered and stamped with the time its first byte arrived.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

#include "capture/capture_buffer.h"
#include "capture/captured_frame.h"
#include "cli/output/time_text.h"

namespace veskar::cli {

// A frame that a USB bridge may have cut: the quiet time closed it, and what came next was its
// tail, which the bridge had held back past the quiet time (see StreamDecoder::WatchForCuts).
struct SuspectedCut {
    std::int64_t seq = 0;    // the frame closed; 0 when only its marker had come
    Timestamp lastBytes;     // when the read that brought its last bytes returned
    std::int64_t gapMs = 0;  // from then until the bytes without a marker came
};

class StreamDecoder {
  public:
    using FrameSink = std::function<void(const CapturedFrame&)>;

    explicit StreamDecoder(FrameSink sink) : sink_(std::move(sink)) {}
    StreamDecoder(const StreamDecoder&) = delete;
    StreamDecoder& operator=(const StreamDecoder&) = delete;

    // Bytes that arrived at `arrived`: appended, then every frame that a marker has closed is
    // delivered (the full scan of a tick that read bytes).
    void AddBytes(const std::uint8_t* bytes, std::size_t count, Timestamp arrived);
    // The line stayed quiet for a whole tick: the pending frame is delivered and the buffer
    // emptied (the idle flush). Also what ends a capture.
    void QuietTick();
    // Bytes were lost at this point of the stream: the frame being received now (or, between
    // frames, the next one) is marked as possibly damaged.
    void MarkLoss() { lossPending_ = true; }

    // Counts the frames that a USB bridge holding bytes may have cut, from now on. One such
    // event is a frame that a marker opened and the quiet time closed (its frame delivered, or
    // its lone marker dropped), followed by bytes that do not begin with a marker, the first of
    // them arriving at most `within` after the frame's last bytes. It counts once however many
    // bytes or reads that tail takes. The device begins every frame with a marker, so such bytes
    // belong to the frame before them, and the bridge held them past the quiet time. Nothing
    // counts when the next bytes begin with a marker (a new frame after a pause), when no frame
    // was closed before them (the line's first bytes; more bytes without a marker after bytes
    // without one), or when they come later than `within` (a device that sends garbage after
    // staying silent): a bridge holds bytes for its latency timer, a few ticks at most.
    void WatchForCuts(std::chrono::milliseconds within) { cutWindow_ = within; }
    std::int64_t SuspectedCuts() const { return cuts_; }
    // The first one counted, to tell the user.
    const std::optional<SuspectedCut>& FirstSuspectedCut() const { return firstCut_; }

    bool HasPendingBytes() const { return buffer_.Size() > 0; }
    std::int64_t LastSeq() const { return seq_; }
    std::uint64_t BytesReceived() const { return received_; }
    // Bytes that belong to no frame: before the first marker, after a quiet tick without a
    // marker, a lone marker flushed, and what a frame longer than the scanner keeps leaves over.
    // Exact once the buffer is empty (after QuietTick).
    std::uint64_t BytesOutsideFrames() const { return received_ - inFrames_ - buffer_.Size(); }

  private:
    struct Arrival {
        std::uint64_t end;  // stream offset just after the arrival's last byte
        Timestamp time;
    };

    // After a frame the quiet time closed: the first bytes that came, which tell whether it was
    // cut.
    struct CutWatch {
        SuspectedCut cut;
        std::uint8_t head[kFrameMarkerSize] = {};
        std::size_t seen = 0;
    };

    void Deliver(const Frame& frame);
    Timestamp ArrivalTimeOf(std::uint64_t offset);
    bool FrameOpen() const;
    void WatchAfterCut(const std::uint8_t* bytes, std::size_t count, Timestamp arrived);
    void DecideCut();

    FrameSink sink_;
    CaptureBuffer buffer_;
    std::deque<Arrival> arrivals_;  // of the bytes still in the buffer
    std::uint64_t received_ = 0;
    std::uint64_t inFrames_ = 0;  // markers and frame bytes of the frames delivered
    std::int64_t seq_ = 0;
    bool lossPending_ = false;
    std::optional<std::chrono::milliseconds> cutWindow_;
    std::optional<CutWatch> watch_;
    std::int64_t cuts_ = 0;
    std::optional<SuspectedCut> firstCut_;
};

}  // namespace veskar::cli
