#include "capture/win32_device_line.h"

#include <windows.h>

#include "capture/device_line.h"

namespace veskar {

DeviceLineResult SetDeviceLine(void* handle) {
    const HANDLE port = static_cast<HANDLE>(handle);
    DCB line{};
    line.DCBlength = sizeof line;
    if (!GetCommState(port, &line)) return DeviceLineResult::Failed;
    line.BaudRate = kDeviceBaudRate;
    line.ByteSize = kDeviceDataBits;
    line.Parity = NOPARITY;
    line.StopBits = ONESTOPBIT;
    line.fBinary = TRUE;
    line.fParity = FALSE;
    line.fOutxCtsFlow = FALSE;
    line.fOutxDsrFlow = FALSE;
    line.fDtrControl = DTR_CONTROL_ENABLE;
    // Sensitive to DSR, the driver would drop every byte received while DSR is low.
    line.fDsrSensitivity = FALSE;
    line.fTXContinueOnXoff = TRUE;
    line.fOutX = FALSE;
    line.fInX = FALSE;
    line.fErrorChar = FALSE;
    line.fNull = FALSE;
    line.fRtsControl = RTS_CONTROL_ENABLE;
    // Otherwise a line error stops every read until ClearCommError is called.
    line.fAbortOnError = FALSE;
    if (!SetCommState(port, &line)) return DeviceLineResult::Failed;
    DCB applied{};
    applied.DCBlength = sizeof applied;
    if (!GetCommState(port, &applied) || applied.BaudRate != kDeviceBaudRate) {
        return DeviceLineResult::RateRefused;
    }
    return DeviceLineResult::Set;
}

}  // namespace veskar
