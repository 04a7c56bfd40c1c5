#pragma once

// The monitoring device's serial line: 230400 baud, 8 data bits, no parity, 1 stop bit (8N1), no
// flow control. Every port that reads or plays the device takes its line from here: veskar.exe's
// SerialLink, veskar-cli's ports and the simulated device, the last two through the set-up of
// their platform (posix_device_line.h, win32_device_line.h).

#include <cstdint>
#include <string>

namespace veskar {

inline constexpr std::uint32_t kDeviceBaudRate = 230400;
inline constexpr std::uint8_t kDeviceDataBits = 8;

// "230400 baud 8N1", for messages about the line.
inline std::string DeviceLineText() {
    return std::to_string(kDeviceBaudRate) + " baud 8N1";
}

}  // namespace veskar
