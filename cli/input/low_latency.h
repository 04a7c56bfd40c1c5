#pragma once

// A USB bridge's hold on received bytes, on POSIX systems. An FTDI bridge hands on a USB packet
// once it is full or once its latency timer runs out (16 ms by default), longer than the quiet
// time that closes a frame. Linux's ftdi_sio runs that timer at 1 ms while the port's low-latency
// flag (ASYNC_LOW_LATENCY, which any user of the port may set) is on, and shows the timer in
// sysfs. A port is opened with the flag on where the driver has it, and closed with the flag as
// it was.

#include <optional>
#include <string>

#include "cli/input/input_source.h"

namespace veskar::cli {

// The low-latency flag of one port's driver (TIOCGSERIAL and TIOCSSERIAL on Linux).
class LowLatencySetting {
  public:
    virtual ~LowLatencySetting() = default;
    // Whether it is on; nothing when the driver has no such flag (a pseudo-terminal) or the
    // port is gone.
    virtual std::optional<bool> Get() = 0;
    // False when the driver refuses.
    virtual bool Set(bool on) = 0;
};

// Turns the flag on where the driver has it and it is off. True when it did so, so that
// PutBackLowLatency turns it off again; false when there was nothing to change or the driver
// refused (the port then works as it did).
bool TurnOnLowLatency(LowLatencySetting& setting);

// Turns off the flag that TurnOnLowLatency turned on, unless it is off already. A port that is
// gone (a USB adapter unplugged) has nothing left to put back: its driver's settings went with
// it, and the next plug-in starts from the driver's defaults.
void PutBackLowLatency(LowLatencySetting& setting);

// The latency timer of the USB-serial port behind `devicePath` (a link such as
// /dev/serial/by-id/... is followed to the device), as the driver shows it in
// SYSFS/bus/usb-serial/devices/<name>/latency_timer (ftdi_sio has it; a pseudo-terminal, a
// native UART and most other bridges have none): nothing when there is no such file or it holds
// no number of milliseconds.
std::optional<LatencyTimer> UsbSerialLatencyTimer(const std::string& devicePath,
                                                  const std::string& sysfsRoot);

// Where sysfs is: /sys, or the folder VESKAR_SYSFS_ROOT names (for tests, which cannot have a
// real USB-serial port and give a tree of their own).
std::string SysfsRoot();

}  // namespace veskar::cli
