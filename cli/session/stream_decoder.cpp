#include "cli/session/stream_decoder.h"

#include "capture/frame_scanner.h"

namespace veskar::cli {

void StreamDecoder::AddBytes(const std::uint8_t* bytes, std::size_t count, Timestamp arrived) {
    if (count == 0) return;
    buffer_.Append(bytes, count);
    received_ += count;
    arrivals_.push_back({received_, arrived});
    FrameScanner::ScanClosedFrames(buffer_, [this](const Frame& f) { Deliver(f); });
}

void StreamDecoder::QuietTick() {
    FrameScanner::FlushPendingFrame(buffer_, [this](const Frame& f) { Deliver(f); });
    arrivals_.clear();
}

Timestamp StreamDecoder::ArrivalTimeOf(std::uint64_t offset) {
    // Frames come in stream order, so arrivals before this frame's first byte are done with.
    while (arrivals_.size() > 1 && arrivals_.front().end <= offset) arrivals_.pop_front();
    return arrivals_.empty() ? Timestamp{} : arrivals_.front().time;
}

void StreamDecoder::Deliver(const Frame& frame) {
    inFrames_ += static_cast<std::uint64_t>(kFrameMarkerSize + frame.length);
    if (frame.length == 0) return;  // markers back to back: no frame to show, no number
    // Inside a scan the buffer's first byte is stream offset received_ - Size().
    const std::uint64_t offset =
        received_ - buffer_.Size() + static_cast<std::uint64_t>(frame.bytes - buffer_.Data());
    CapturedFrame captured;
    captured.seq = ++seq_;
    captured.time = ArrivalTimeOf(offset);
    captured.frame = frame;
    captured.damaged = lossPending_;
    lossPending_ = false;
    sink_(captured);
}

}  // namespace veskar::cli
