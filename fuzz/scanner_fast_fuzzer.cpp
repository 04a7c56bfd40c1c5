// Fast fuzz target over the capture core's framing: CaptureBuffer and FrameScanner, driven tick by
// tick, each tick checked at once against the plain reference loop (PlainScanner,
// tests/native/support/plain_scanner.h). The model runs alongside the scanner, so no tick costs
// more than a scan of the model's own buffer.
//
// Inputs are small (at most kMaxInputBytes), so no frame comes near kMaxFrameBytes and the scanner
// must match the plain loop exactly: the same frames in every tick, and the same buffer, except
// for the stray bytes before a marker that only the plain loop keeps. Handler faults, rows and
// over-long frames are left to scanner_fuzzer.cpp.
//
// Input layout: ticks, each opened by a control byte c:
//   c & 0x7F == 0   a quiet tick (nothing read: the idle flush)
//   otherwise       a tick that read the next c & 0x7F bytes of the input (fewer at its end),
//                   appended to the CaptureBuffer in one block, or byte by byte if c & 0x80
// a final quiet tick always follows, so every input ends with an idle flush.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "capture/capture_buffer.h"
#include "capture/frame_scanner.h"
#include "fuzz/invariant.h"
#include "tests/native/support/plain_scanner.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using veskar::CaptureBuffer;
using veskar::Frame;
using veskar::FrameScanner;
using veskar::fuzz::Check;
using veskar::testing::PlainScanner;

// Far below kMaxFrameBytes: every frame ends at a marker or at an idle flush, as in the model.
constexpr std::size_t kMaxInputBytes = 4096;
static_assert(kMaxInputBytes < static_cast<std::size_t>(FrameScanner::kMaxFrameBytes));

struct TickInput {
    Bytes read;  // empty for a quiet tick
    bool byteByByte = false;
};

class Harness {
  public:
    Harness() = default;
    Harness(const Harness&) = delete;  // handler_ refers to this object
    Harness& operator=(const Harness&) = delete;

    void RunTick(const TickInput& tick) {
        if (tick.byteByByte) {
            for (std::uint8_t byte : tick.read) buffer_.Append(byte);
        } else {
            buffer_.Append(tick.read.data(), tick.read.size());
        }
        frames_.clear();
        FrameScanner::ProcessTick(buffer_, static_cast<std::int32_t>(tick.read.size()), handler_);

        const std::vector<Bytes> expected = plain_.Tick(tick.read);
        Check(frames_ == expected, "tick's frames differ from the plain scan", frames_.size(),
              expected.size());
        const Bytes kept = plain_.KeptByFrameScanner();
        Check(buffer_.Size() == kept.size() && std::equal(kept.begin(), kept.end(), buffer_.Data()),
              "buffer differs from the plain scan", buffer_.Size(), kept.size());
    }

  private:
    void OnFrame(const Frame& frame) {
        const std::uint8_t* data = buffer_.Data();
        Check(frame.length >= 0 && frame.bytes >= data &&
                  frame.bytes + frame.length <= data + buffer_.Size(),
              "frame outside the buffer", static_cast<std::size_t>(frame.bytes - data));
        frames_.emplace_back(frame.bytes, frame.bytes + frame.length);
    }

    CaptureBuffer buffer_;
    PlainScanner plain_;
    std::vector<Bytes> frames_;
    veskar::FrameHandler handler_ = [this](const Frame& frame) { OnFrame(frame); };
};

// Reads the next tick from the input; false at its end.
bool NextTick(const std::uint8_t*& in, const std::uint8_t* end, TickInput& tick) {
    if (in == end) return false;
    const std::uint8_t control = *in++;
    const std::size_t n = std::min<std::size_t>(control & 0x7F, static_cast<std::size_t>(end - in));
    tick.read.assign(in, in + n);
    tick.byteByByte = (control & 0x80) != 0;
    in += n;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > kMaxInputBytes) return 0;
    Harness harness;
    const std::uint8_t* in = data;
    const std::uint8_t* end = data + size;
    TickInput tick;
    while (NextTick(in, end, tick)) harness.RunTick(tick);
    harness.RunTick(TickInput{});
    return 0;
}
