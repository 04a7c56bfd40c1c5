#pragma once

// The device's line on a POSIX terminal device (termios).

#include <string>

namespace veskar {

// Sets the terminal `fd` to the device's line: raw, 8N1 at kDeviceBaudRate, receiver on, modem
// lines ignored, no flow control of either kind, so that every byte arrives unchanged and nothing
// is ever sent back on its own. A blocking read waits for a byte, as on any raw terminal (a
// pseudo-terminal's master passes this on to its far end, which any program may read). False,
// with the system's reason in `reason`, when the terminal refuses the settings or the speed does
// not take.
bool SetDeviceLine(int fd, std::string& reason);

}  // namespace veskar
