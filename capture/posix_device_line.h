#pragma once

// The device's line on a POSIX terminal device (termios).

#include <string>

namespace veskar {

// How reads of the terminal wait.
enum class DeviceReads {
    WaitForAByte,  // as on any raw terminal (the simulated device's far end, which any program
                   // may read: a pseudo-terminal's master passes its settings on to it)
    ReturnAtOnce,  // with what has come, or nothing (VMIN and VTIME 0), for a reader that polls
};

// Sets the terminal `fd` to the device's line: raw, 8N1 at kDeviceBaudRate, receiver on, modem
// lines ignored, no flow control of either kind, so that every byte arrives unchanged and nothing
// is ever sent back on its own. False, with the system's reason in `reason`, when the terminal
// refuses the settings or the speed does not take.
bool SetDeviceLine(int fd, DeviceReads reads, std::string& reason);

}  // namespace veskar
