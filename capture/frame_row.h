#pragma once

// The texts of a frame's row (Seq, Time, Len, Data) as the list shows them and the logs write
// them, and the clock they are stamped from.

#include <cstdint>
#include <ctime>
#include <string>

#include "capture/frame.h"

namespace veskar {

// The four texts a frame is shown and logged as.
struct FrameRow {
    std::string seq;   // "%d"
    std::string time;  // "%H:%M:%S" local time when the frame was handled; empty if unknown
    std::string len;   // "%d", address byte plus data bytes
    std::string data;  // "S<AA:r>" or "S<AA:w>", then "XX " for each data byte
};

// Where FormatFrameRow takes the current time from; tests pin it.
using WallClock = std::time_t (*)();
std::time_t SystemWallClock();
void SetWallClock(WallClock clock);  // nullptr restores the system clock

// The row of a frame of length 1 or more with its sequence number, stamped with the current time.
FrameRow FormatFrameRow(const Frame& frame, std::int64_t number);
// The same row stamped with a given time. (veskar-cli forms its rows from the same pieces,
// RowTimeText and AppendFrameData, into one buffer.)
FrameRow FormatFrameRow(const Frame& frame, std::int64_t number, std::time_t when);

// The Data text alone: the 7-bit address with its read/write mark, then the data bytes.
std::string FormatFrameData(const Frame& frame);
// Appends the Data text to `out`, for writers that build many rows into one buffer.
void AppendFrameData(std::string& out, const Frame& frame);

// The Time text of a row stamped `when`: "%H:%M:%S" in local time, empty if it cannot be
// converted. The text of the last second is kept, so callers on one thread pay the conversion
// once a second; not for use from several threads at once.
const std::string& RowTimeText(std::time_t when);

}  // namespace veskar
