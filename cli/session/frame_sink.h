#pragma once

// Where every frame of a command goes once it is cut or read back: through the filter, counted
// when shown, and added to the output, which is handed to the system whenever 4 MiB have piled
// up, so that a long stretch of input decoded at once never holds its whole output in memory.
// monitor, record, convert and stats all take their frames through it.

#include <cstddef>

#include "capture/captured_frame.h"
#include "cli/output/frame_output.h"
#include "cli/session/capture_stats.h"
#include "cli/session/decode_stats.h"
#include "cli/session/frame_filter.h"
#include "decode/frame_decoder.h"

namespace veskar::cli {

class FrameSink {
  public:
    static constexpr std::size_t kFlushAtBytes = std::size_t{4} << 20;

    // `output` may be null: the frames are only counted (stats). `decoder` (may be null) sees
    // every frame, shown or not, so that its pairs and devices follow the whole bus.
    FrameSink(const FrameFilter& filter, FrameOutput* output,
              decode::FrameDecoder* decoder = nullptr)
        : filter_(filter), output_(output), decoder_(decoder) {}

    // False when the output failed (its Error() says why); it takes nothing more then.
    // `wholeSeconds`: the frame's time is only to the second (a frame log's HH:MM:SS), so a
    // write and a read in the same or neighbouring seconds may have come right after another;
    // the decoder takes them as close enough to pair.
    bool Take(const CapturedFrame& frame, bool wholeSeconds = false);
    // Bytes lost on the way in: counted, and an event in the formats that have a place for one.
    bool TakeLoss(const LossEvent& loss);

    const CaptureStats& Stats() const { return stats_; }
    // Per device figures of the frames shown (with a decoder), from now on.
    void CountDecoded() { countDecoded_ = decoder_ != nullptr; }
    const DecodeStats& Decoded() const { return decodeStats_; }

  private:
    const decode::DecodedFrame& Decode(const CapturedFrame& frame, bool wholeSeconds);

    FrameFilter filter_;
    FrameOutput* output_;
    decode::FrameDecoder* decoder_;
    CaptureStats stats_;
    DecodeStats decodeStats_;
    bool countDecoded_ = false;
    Timestamp lastTime_;     // the time of the frame before
    Timestamp decodedTime_;  // the time the decoder was given with it
};

}  // namespace veskar::cli
