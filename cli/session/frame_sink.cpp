#include "cli/session/frame_sink.h"

namespace veskar::cli {

bool FrameSink::Take(const CapturedFrame& frame) {
    const decode::DecodedFrame* decoded = decoder_ ? &decoder_->Decode(frame) : nullptr;
    if (!filter_.Accepts(frame.frame)) return true;
    stats_.AddShown(frame);
    if (countDecoded_) decodeStats_.Add(frame, *decoded);
    if (output_ == nullptr) return true;
    if (!output_->AddFrame(frame, decoded)) return false;
    return output_->PendingBytes() < kFlushAtBytes || output_->Flush();
}

bool FrameSink::TakeLoss(const LossEvent& loss) {
    stats_.AddLoss(loss);
    return output_ == nullptr || output_->AddLoss(loss);
}

}  // namespace veskar::cli
