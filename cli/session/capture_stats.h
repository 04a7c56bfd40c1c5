#pragma once

// The figures of a capture: per 7-bit address and in total, for --stats, the status line and
// the closing summary.

#include <array>
#include <cstdint>
#include <string>

#include "capture/captured_frame.h"
#include "capture/line_errors.h"

namespace veskar::cli {

struct AddressFigures {
    std::int64_t frames = 0;
    std::int64_t reads = 0;
    std::int64_t writes = 0;
    std::uint64_t dataBytes = 0;  // without the address byte
    Timestamp first;
    Timestamp last;
};

class CaptureStats {
  public:
    // A frame that the output shows.
    void AddShown(const CapturedFrame& frame);
    void AddLoss(const LossEvent& loss);

    const AddressFigures& Of(int address) const { return addresses_[address]; }
    // The figures of all addresses together: the earliest first and the latest last time.
    AddressFigures Totals() const;
    std::int64_t FramesShown() const { return shown_; }
    const LineErrorCounts& LineErrors() const { return lineErrors_; }
    std::uint64_t DroppedBytes() const { return dropped_; }
    std::int64_t LossEvents() const { return lossEvents_; }

    // The per-address table, sorted by address, and its totals line. `seconds` is how long the
    // capture ran, for the totals' rate.
    std::string Table(double seconds) const;

  private:
    std::array<AddressFigures, 128> addresses_{};
    std::int64_t shown_ = 0;
    LineErrorCounts lineErrors_;
    std::uint64_t dropped_ = 0;
    std::int64_t lossEvents_ = 0;
};

// "14:03:07.123" in local time.
std::string ClockText(Timestamp time);

}  // namespace veskar::cli
