#pragma once

// Which frames the output shows. Every frame is numbered whether it is shown or not, so a
// frame's Seq is the same with or without a filter.

#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "capture/frame.h"

namespace veskar::cli {

struct FrameFilter {
    std::bitset<128> addresses = std::bitset<128>().set();  // 7-bit addresses shown
    bool reads = true;
    bool writes = true;
    std::int32_t minLength = 1;  // Len: the address byte and the data bytes

    // For a frame of length 1 or more.
    bool Accepts(const Frame& frame) const {
        const std::uint8_t address = frame.bytes[0];
        const bool read = (address & 1) != 0;
        return frame.length >= minLength && (read ? reads : writes) && addresses[address >> 1];
    }
    bool ShowsEverything() const { return addresses.all() && reads && writes && minLength <= 1; }
};

// "50", "0x50", "48,50-57": 7-bit addresses in hexadecimal, comma-separated, with ranges.
// Nothing, with the reason in `error`, for anything else.
std::optional<std::bitset<128>> ParseAddressList(std::string_view list, std::string& error);

}  // namespace veskar::cli
