#include "capture/posix_device_line.h"

#include <termios.h>

#include <cerrno>
#include <cstring>

#include "capture/device_line.h"

namespace veskar {
namespace {

// termios names its speeds; this is the one of kDeviceBaudRate.
constexpr speed_t kDeviceSpeed = B230400;
static_assert(kDeviceBaudRate == 230400, "kDeviceSpeed names another rate");

}  // namespace

bool SetDeviceLine(int fd, DeviceReads reads, std::string& reason) {
    termios line{};
    if (tcgetattr(fd, &line) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    cfmakeraw(&line);
    line.c_cflag &= ~static_cast<tcflag_t>(PARENB | CSTOPB | CSIZE | CRTSCTS);
    line.c_cflag |= CS8 | CLOCAL | CREAD;
    line.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK);
    if (reads == DeviceReads::ReturnAtOnce) {
        line.c_cc[VMIN] = 0;
        line.c_cc[VTIME] = 0;
    }
    if (cfsetispeed(&line, kDeviceSpeed) != 0 || cfsetospeed(&line, kDeviceSpeed) != 0 ||
        tcsetattr(fd, TCSANOW, &line) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    // tcsetattr succeeds if it applied any of the settings; check that the speed took.
    termios applied{};
    if (tcgetattr(fd, &applied) != 0 || cfgetispeed(&applied) != kDeviceSpeed) {
        reason = "the port does not take " + std::to_string(kDeviceBaudRate) + " baud";
        return false;
    }
    return true;
}

}  // namespace veskar
