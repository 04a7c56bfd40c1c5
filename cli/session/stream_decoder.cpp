#include "cli/session/stream_decoder.h"

#include <algorithm>
#include <cstring>

#include "capture/frame_scanner.h"

namespace veskar::cli {
namespace {

std::int64_t MillisecondsBetween(Timestamp from, Timestamp to) {
    return (to.seconds - from.seconds) * 1000 + (to.micros - from.micros) / 1000;
}

}  // namespace

void StreamDecoder::AddBytes(const std::uint8_t* bytes, std::size_t count, Timestamp arrived) {
    if (count == 0) return;
    if (watch_) WatchAfterCut(bytes, count, arrived);
    buffer_.Append(bytes, count);
    received_ += count;
    arrivals_.push_back({received_, arrived});
    FrameScanner::ScanClosedFrames(buffer_, [this](const Frame& f) { Deliver(f); });
}

void StreamDecoder::QuietTick() {
    DecideCut();
    const bool closesFrame = cutWindow_ && FrameOpen();
    const Timestamp lastBytes = arrivals_.empty() ? Timestamp{} : arrivals_.back().time;
    const std::int64_t seqBefore = seq_;
    FrameScanner::FlushPendingFrame(buffer_, [this](const Frame& f) { Deliver(f); });
    arrivals_.clear();
    if (closesFrame) watch_ = CutWatch{{seq_ != seqBefore ? seq_ : 0, lastBytes, 0}};
}

bool StreamDecoder::FrameOpen() const {
    // After a scan the buffer either begins with the marker of the pending frame or holds at most
    // the two bytes that could begin one.
    return buffer_.Size() >= static_cast<std::size_t>(kFrameMarkerSize) &&
           std::memcmp(buffer_.Data(), kFrameMarker, kFrameMarkerSize) == 0;
}

void StreamDecoder::WatchAfterCut(const std::uint8_t* bytes, std::size_t count, Timestamp arrived) {
    CutWatch& watch = *watch_;
    if (watch.seen == 0) {
        watch.cut.gapMs = MillisecondsBetween(watch.cut.lastBytes, arrived);
        if (watch.cut.gapMs > cutWindow_->count()) {
            watch_.reset();
            return;
        }
    }
    const std::size_t taken = std::min(count, std::size(watch.head) - watch.seen);
    std::memcpy(watch.head + watch.seen, bytes, taken);
    watch.seen += taken;
    if (watch.seen == std::size(watch.head)) DecideCut();
}

void StreamDecoder::DecideCut() {
    // Fewer bytes than a marker before a quiet time are no marker either.
    if (watch_ && watch_->seen > 0 &&
        !(watch_->seen == std::size(watch_->head) &&
          std::memcmp(watch_->head, kFrameMarker, kFrameMarkerSize) == 0)) {
        if (++cuts_ == 1) firstCut_ = watch_->cut;
    }
    watch_.reset();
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
