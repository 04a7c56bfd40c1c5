#include "cli/input/termios_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#ifdef __linux__
#include <linux/serial.h>
#endif

#include "capture/device_line.h"
#include "capture/posix_device_line.h"
#include "cli/input/low_latency.h"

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

#ifdef __linux__
// The low-latency flag among the driver's serial settings.
class SerialSettingsFlag final : public LowLatencySetting {
  public:
    explicit SerialSettingsFlag(int fd) : fd_(fd) {}

    std::optional<bool> Get() override {
        serial_struct settings{};
        if (ioctl(fd_, TIOCGSERIAL, &settings) != 0) return std::nullopt;
        return (settings.flags & ASYNC_LOW_LATENCY) != 0;
    }

    bool Set(bool on) override {
        serial_struct settings{};
        if (ioctl(fd_, TIOCGSERIAL, &settings) != 0) return false;
        settings.flags =
            on ? settings.flags | ASYNC_LOW_LATENCY : settings.flags & ~ASYNC_LOW_LATENCY;
        return ioctl(fd_, TIOCSSERIAL, &settings) == 0;
    }

  private:
    int fd_;
};

// What PutBackAtOnce writes: the settings of the open port whose flag was turned on, with the
// flag off, made ready beforehand so that a signal handler has only to hand them to the driver.
serial_struct putBackSettings{};
std::atomic<int> putBackFd{-1};

void ReadyPutBackAtOnce(int fd) {
    if (ioctl(fd, TIOCGSERIAL, &putBackSettings) != 0) return;
    putBackSettings.flags &= ~ASYNC_LOW_LATENCY;
    putBackFd.store(fd);
}
#endif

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
    port->TurnOnLowLatency();
    port->latencyTimer_ = UsbSerialLatencyTimer(path, SysfsRoot());
    return port;
}

void TermiosPort::TurnOnLowLatency() {
#ifdef __linux__
    SerialSettingsFlag flag(fd_);
    lowLatencyTurnedOn_ = veskar::cli::TurnOnLowLatency(flag);
    if (lowLatencyTurnedOn_) ReadyPutBackAtOnce(fd_);
#endif
}

TermiosPort::~TermiosPort() {
#ifdef __linux__
    if (lowLatencyTurnedOn_) {
        putBackFd.store(-1);
        SerialSettingsFlag flag(fd_);
        PutBackLowLatency(flag);
    }
#endif
    close(fd_);
}

void TermiosPort::PutBackAtOnce() {
#ifdef __linux__
    const int fd = putBackFd.exchange(-1);
    if (fd >= 0) ioctl(fd, TIOCSSERIAL, &putBackSettings);
#endif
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
