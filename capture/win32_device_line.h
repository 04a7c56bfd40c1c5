#pragma once

// The device's line on a Windows serial port (DCB); the header needs no <windows.h>.

namespace veskar {

enum class DeviceLineResult {
    Set,
    Failed,       // the port refused the settings; GetLastError() says why
    RateRefused,  // the port took the settings but not kDeviceBaudRate
};

// Sets the port `handle` (a HANDLE) to the device's line: 8N1 at kDeviceBaudRate, binary, no
// flow control of either kind, no byte replaced or dropped. DTR and RTS are raised and left
// alone, as Linux does on open: some USB bridges send nothing until the host raises DTR, and
// neither end must pace the other with them.
DeviceLineResult SetDeviceLine(void* handle);

}  // namespace veskar
