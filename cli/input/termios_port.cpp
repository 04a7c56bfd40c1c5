#include "cli/input/termios_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#ifdef __linux__
#include <linux/serial.h>
#endif

#include "capture/device_line.h"
#include "capture/posix_device_line.h"

namespace veskar::cli {
namespace {

std::string Reason(int error) {
    return std::strerror(error);
}

std::string OpenFailure(const std::string& path, int error) {
    const std::string prefix = "cannot open " + path + ": ";
    switch (error) {
        case ENOENT:
        case ENXIO:
        case ENODEV:
            return prefix + "no such port (is the device plugged in? ls /dev/ttyUSB* /dev/ttyACM*)";
        case EACCES:
        case EPERM:
            return prefix + "permission denied; add your user to the dialout group " +
                   "(sudo usermod -aG dialout $USER) and log in again";
        case EBUSY:
            return prefix + "the port is in use by another program";
        default:
            return prefix + Reason(error);
    }
}

}  // namespace

std::unique_ptr<TermiosPort> TermiosPort::Open(const std::string& path, std::string& error) {
    // Read only: the program never sends anything to the device. No controlling terminal, and
    // no wait for a carrier on open.
    const int fd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = OpenFailure(path, errno);
        return nullptr;
    }
    std::unique_ptr<TermiosPort> port(new TermiosPort(fd, path));
    if (!isatty(fd)) {
        error = "cannot use " + path + ": it is not a serial port (not a terminal device)";
        return nullptr;
    }
    // TIOCEXCL keeps other programs from opening the port after us, but root may still; the
    // advisory lock is what serial tools check for each other, and it holds for root too.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        error = errno == EWOULDBLOCK
                    ? "cannot open " + path + ": the port is in use by another program"
                    : "cannot lock " + path + ": " + Reason(errno);
        return nullptr;
    }
    ioctl(fd, TIOCEXCL);
    std::string reason;
    if (!SetDeviceLine(fd, DeviceReads::ReturnAtOnce, reason)) {
        error = "cannot set " + path + " to " + DeviceLineText() + ": " + reason;
        return nullptr;
    }
    return port;
}

TermiosPort::~TermiosPort() {
    close(fd_);
}

long TermiosPort::Read(std::uint8_t* buffer, std::size_t room, int timeoutMs, std::string& error) {
    pollfd ready{fd_, POLLIN, 0};
    const int polled = poll(&ready, 1, timeoutMs);
    if (polled < 0) return errno == EINTR ? 0 : (error = Reason(errno), -1);
    if (polled == 0) return 0;
    const ssize_t count = read(fd_, buffer, room);
    if (count > 0) return static_cast<long>(count);
    const int readError = count < 0 ? errno : 0;
    if (readError == EAGAIN || readError == EINTR) return 0;
    // A terminal reads 0 or fails with EIO once its device is gone or its far end hung up.
    const bool hungUp = (ready.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    if (readError == 0 && !hungUp) return 0;
    error = readError != 0 ? Reason(readError) : "the port hung up";
    return -1;
}

std::optional<LineErrorCounts> TermiosPort::ErrorCounts() const {
#if defined(__linux__) && defined(TIOCGICOUNT)
    serial_icounter_struct counters{};
    if (ioctl(fd_, TIOCGICOUNT, &counters) != 0) return std::nullopt;
    LineErrorCounts counts;
    counts.overrun = static_cast<std::uint64_t>(counters.overrun);
    counts.bufferOverrun = static_cast<std::uint64_t>(counters.buf_overrun);
    counts.framing = static_cast<std::uint64_t>(counters.frame);
    counts.parity = static_cast<std::uint64_t>(counters.parity);
    return counts;
#else
    return std::nullopt;
#endif
}

}  // namespace veskar::cli
