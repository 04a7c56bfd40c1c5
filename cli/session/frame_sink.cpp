#include "cli/session/frame_sink.h"

namespace veskar::cli {

bool FrameSink::Take(const CapturedFrame& frame, bool wholeSeconds) {
    const decode::DecodedFrame* decoded = decoder_ ? &Decode(frame, wholeSeconds) : nullptr;
    if (!filter_.Accepts(frame.frame)) return true;
    stats_.AddShown(frame);
    if (countDecoded_ && decoded != nullptr) decodeStats_.Add(frame, *decoded);
    if (output_ == nullptr) return true;
    if (!output_->AddFrame(frame, decoded)) return false;
    return output_->PendingBytes() < kFlushAtBytes || output_->Flush();
}

const decode::DecodedFrame& FrameSink::Decode(const CapturedFrame& frame, bool wholeSeconds) {
    CapturedFrame timed = frame;
    // Frames a second or less after the one before keep the time it was given: their stamps
    // cannot tell their distance.
    if (wholeSeconds && lastTime_ <= frame.time && frame.time.seconds - lastTime_.seconds <= 1) {
        timed.time = decodedTime_;
    }
    lastTime_ = frame.time;
    decodedTime_ = timed.time;
    return decoder_->Decode(timed);
}

bool FrameSink::TakeLoss(const LossEvent& loss) {
    stats_.AddLoss(loss);
    return output_ == nullptr || output_->AddLoss(loss);
}

}  // namespace veskar::cli
