#include "capture/frame_row.h"

#include <cstdio>

#include "capture/calendar.h"

namespace veskar {
namespace {

WallClock currentClock = &SystemWallClock;

void AppendHex(std::string& out, std::uint8_t byte) {
    static const char kDigits[] = "0123456789ABCDEF";
    out.push_back(kDigits[byte >> 4]);
    out.push_back(kDigits[byte & 0x0F]);
}

}  // namespace

// Frames of one burst share their second; converting the time once per second keeps the
// per-frame cost down.
const std::string& RowTimeText(std::time_t now) {
    static std::time_t cachedSecond = static_cast<std::time_t>(-1);
    static std::string cachedText;
    if (now != cachedSecond) {
        std::tm local{};
        char text[16] = "";
        if (now == static_cast<std::time_t>(-1) || !ToLocalTime(now, local) ||
            std::strftime(text, sizeof text, "%H:%M:%S", &local) == 0) {
            text[0] = '\0';
        }
        cachedText = text;
        cachedSecond = now;
    }
    return cachedText;
}

std::time_t SystemWallClock() {
    return std::time(nullptr);
}

void SetWallClock(WallClock clock) {
    currentClock = clock != nullptr ? clock : &SystemWallClock;
}

void AppendFrameData(std::string& out, const Frame& frame) {
    const std::uint8_t address = frame.bytes[0];
    out.reserve(out.size() + 8 + 3 * static_cast<std::size_t>(frame.length));
    out += "S<";
    AppendHex(out, static_cast<std::uint8_t>(address >> 1));
    out += (address & 1) != 0 ? ":r>" : ":w>";
    for (std::int32_t i = 1; i < frame.length; ++i) {
        AppendHex(out, frame.bytes[i]);
        out.push_back(' ');
    }
}

std::string FormatFrameData(const Frame& frame) {
    std::string data;
    AppendFrameData(data, frame);
    return data;
}

FrameRow FormatFrameRow(const Frame& frame, std::int64_t number, std::time_t when) {
    FrameRow row;
    row.seq = std::to_string(number);
    row.time = RowTimeText(when);
    row.len = std::to_string(frame.length);
    row.data = FormatFrameData(frame);
    return row;
}

FrameRow FormatFrameRow(const Frame& frame, std::int64_t number) {
    return FormatFrameRow(frame, number, currentClock());
}

}  // namespace veskar
