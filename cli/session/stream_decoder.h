#pragma once

// The received byte stream cut into frames exactly as veskar.exe cuts it (the same capture
// buffer and frame scanner: a frame closes at the next "HDR", or when the line stays quiet for a
// whole tick), each non-empty frame numbered and stamped with the time its first byte arrived.

#include <cstdint>
#include <deque>
#include <functional>

#include "capture/capture_buffer.h"
#include "capture/captured_frame.h"
#include "cli/output/time_text.h"

namespace veskar::cli {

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

    void Deliver(const Frame& frame);
    Timestamp ArrivalTimeOf(std::uint64_t offset);

    FrameSink sink_;
    CaptureBuffer buffer_;
    std::deque<Arrival> arrivals_;  // of the bytes still in the buffer
    std::uint64_t received_ = 0;
    std::uint64_t inFrames_ = 0;  // markers and frame bytes of the frames delivered
    std::int64_t seq_ = 0;
    bool lossPending_ = false;
};

}  // namespace veskar::cli
