#pragma once

// A frame as it leaves the capture: numbered, stamped with the time it arrived, marked where
// bytes were lost around it. Everything after the frame scanner (outputs, statistics, decoding)
// takes frames in this shape.

#include <compare>
#include <cstdint>

#include "capture/frame.h"
#include "capture/line_errors.h"

namespace veskar {

// A wall-clock time with microseconds, counted from the Unix epoch (UTC).
struct Timestamp {
    std::int64_t seconds = 0;
    std::int32_t micros = 0;

    double InSeconds() const { return static_cast<double>(seconds) + micros / 1e6; }
    friend auto operator<=>(const Timestamp&, const Timestamp&) = default;
};

// One non-empty frame.
struct CapturedFrame {
    std::int64_t seq = 0;  // every non-empty frame received, from 1, shown or not
    Timestamp time;        // when its first byte arrived
    Frame frame;           // the address byte and the data bytes (a view, valid during the call)
    bool damaged = false;  // bytes were lost while it was being received
};

// Bytes lost on the way in: the driver's error counters went up, or the reader's queue was full.
struct LossEvent {
    Timestamp time;
    LineErrorCounts lineErrors;      // what the driver's counters added
    std::uint64_t droppedBytes = 0;  // what the full queue could not take
};

}  // namespace veskar
