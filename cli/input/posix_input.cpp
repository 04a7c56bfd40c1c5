// The inputs on POSIX systems: a terminal device through the termios port, a pipe or FIFO, or a
// regular file (also as standard input).

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cli/input/input_source.h"
#include "cli/input/port_input.h"
#include "cli/input/termios_port.h"

namespace veskar::cli {
namespace {

using ReadResult = InputSource::ReadResult;

// A pipe, a FIFO or a regular file, read through its descriptor.
class DescriptorInput final : public InputSource {
  public:
    DescriptorInput(int fd, bool owned, std::string name, Kind kind)
        : fd_(fd), owned_(owned), name_(std::move(name)), kind_(kind) {}
    ~DescriptorInput() override {
        if (owned_) close(fd_);
    }

    Kind GetKind() const override { return kind_; }
    const std::string& Name() const override { return name_; }

    ReadResult Read(std::uint8_t* buffer, std::size_t room, int timeoutMs) override {
        ReadResult result;
        if (kind_ != Kind::File) {
            pollfd ready{fd_, POLLIN, 0};
            const int polled = poll(&ready, 1, timeoutMs);
            if (polled == 0 || (polled < 0 && errno == EINTR)) return result;
        }
        const ssize_t count = read(fd_, buffer, room);
        if (count > 0) {
            result.status = ReadResult::Status::Bytes;
            result.count = static_cast<std::size_t>(count);
        } else if (count == 0) {
            result.status = ReadResult::Status::End;
        } else if (errno != EINTR && errno != EAGAIN) {
            result.status = ReadResult::Status::Failed;
            result.error = std::strerror(errno);
        }
        return result;
    }

  private:
    int fd_;
    bool owned_;
    std::string name_;
    Kind kind_;
};

std::unique_ptr<InputSource> FromDescriptor(int fd, bool owned, const std::string& name,
                                            std::string& error) {
    struct stat status {};
    if (fstat(fd, &status) != 0) {
        error = "cannot read " + name + ": " + std::strerror(errno);
        if (owned) close(fd);
        return nullptr;
    }
    if (S_ISREG(status.st_mode)) {
        return std::make_unique<DescriptorInput>(fd, owned, name, InputSource::Kind::File);
    }
    if (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)) {
        return std::make_unique<DescriptorInput>(fd, owned, name, InputSource::Kind::Stream);
    }
    error = "cannot read " + name + ": it is neither a serial port (tty), a pipe nor a file";
    if (owned) close(fd);
    return nullptr;
}

}  // namespace

std::unique_ptr<InputSource> OpenInput(const std::string& name, std::string& error) {
    if (name == "-") {
        if (isatty(STDIN_FILENO)) {
            error =
                "standard input is a terminal: name the port (such as /dev/ttyUSB0) or "
                "redirect a capture file into it";
            return nullptr;
        }
        return FromDescriptor(STDIN_FILENO, false, "standard input", error);
    }
    struct stat status {};
    if (stat(name.c_str(), &status) != 0) {
        if (errno != ENOENT) {
            error = "cannot open " + name + ": " + std::strerror(errno);
        } else if (name.rfind("/dev/", 0) == 0) {
            error = "cannot open " + name +
                    ": no such port (is the device plugged in? ls /dev/ttyUSB* /dev/ttyACM*)";
        } else {
            error = "cannot open " + name + ": no such port or file";
        }
        return nullptr;
    }
    if (S_ISCHR(status.st_mode)) {
        auto port = TermiosPort::Open(name, error);
        if (!port) return nullptr;
        return std::make_unique<PortInput<TermiosPort>>(std::move(port));
    }
    if (S_ISDIR(status.st_mode)) {
        error = "cannot read " + name + ": it is a directory";
        return nullptr;
    }
    // A FIFO opens once a writer has opened it too.
    const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open " + name + ": " + std::strerror(errno);
        return nullptr;
    }
    return FromDescriptor(fd, true, name, error);
}

}  // namespace veskar::cli
