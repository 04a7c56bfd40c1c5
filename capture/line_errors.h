#pragma once

// The receive errors a serial driver counts, and how much they rose between two readings.

#include <cstdint>

namespace veskar {

// The receive errors a serial driver counts: bytes it had to drop or could not read cleanly.
// Cumulative since the port was opened, as the driver reports them.
struct LineErrorCounts {
    std::uint64_t overrun = 0;        // the UART received a byte before the last was taken
    std::uint64_t bufferOverrun = 0;  // the driver's receive buffer was full
    std::uint64_t framing = 0;        // a byte without its stop bit (wrong baud rate, noise)
    std::uint64_t parity = 0;         // a byte with a bad parity bit

    std::uint64_t Total() const { return overrun + bufferOverrun + framing + parity; }
    friend bool operator==(const LineErrorCounts&, const LineErrorCounts&) = default;
};

// What was added to `before` to give `after`; a counter that went down (a driver that reset it)
// counts from zero again.
inline LineErrorCounts IncreaseOf(const LineErrorCounts& before, const LineErrorCounts& after) {
    const auto rise = [](std::uint64_t was, std::uint64_t is) { return is >= was ? is - was : is; };
    return {rise(before.overrun, after.overrun), rise(before.bufferOverrun, after.bufferOverrun),
            rise(before.framing, after.framing), rise(before.parity, after.parity)};
}

}  // namespace veskar
