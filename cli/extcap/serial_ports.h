#pragma once

// The serial ports of this computer, found without opening any: on Linux the links in
// /dev/serial/by-id/ and the USB serial devices (ttyUSB*, ttyACM*) that no such link names; on
// Windows the ports the system lists under HKLM\HARDWARE\DEVICEMAP\SERIALCOMM.

#include <string>
#include <vector>

namespace veskar::cli {

struct SerialPort {
    std::string path;   // what a capture opens: /dev/ttyUSB0, COM3
    std::string name;   // a name that stays with the device: its by-id link, or COM3
    std::string label;  // what else is known of it (a USB product, the device); may be empty
};

// Sorted by path.
std::vector<SerialPort> FindSerialPorts();

#ifndef _WIN32
// The same under other roots than /dev and /sys (a folder made to look like them, for tests).
std::vector<SerialPort> FindSerialPortsUnder(const std::string& devRoot,
                                             const std::string& sysRoot);
#endif

}  // namespace veskar::cli
