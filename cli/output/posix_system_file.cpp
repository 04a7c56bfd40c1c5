// Output files on POSIX systems.

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cli/output/system_file.h"

namespace veskar::cli {
namespace {

bool IsPipeOrSocket(int fd) {
    struct stat status {};
    return fstat(fd, &status) == 0 && (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode));
}

class DescriptorFile final : public SystemFile {
  public:
    DescriptorFile(int fd, bool owned) : fd_(fd), owned_(owned), pipe_(IsPipeOrSocket(fd)) {}
    ~DescriptorFile() override {
        if (owned_ && fd_ >= 0) close(fd_);
    }

    WriteResult Write(const char* bytes, std::size_t count) override {
        WriteResult result;
        while (result.written < count) {
            const ssize_t done = write(fd_, bytes + result.written, count - result.written);
            if (done > 0) {
                result.written += static_cast<std::size_t>(done);
                continue;
            }
            if (done < 0 && errno == EINTR) continue;
            // A write that takes nothing without an error is a full disk too.
            const int reason = done < 0 ? errno : ENOSPC;
            result.failed = true;
            result.readerGone = reason == EPIPE;
            result.reason = std::strerror(reason);
            break;
        }
        return result;
    }

    bool CutTo(std::uint64_t size) override {
        if (ftruncate(fd_, static_cast<off_t>(size)) != 0) return false;
        lseek(fd_, 0, SEEK_END);
        return true;
    }

    bool Close(std::string& reason) override {
        if (!owned_ || fd_ < 0) return true;
        const int fd = fd_;
        fd_ = -1;
        if (close(fd) == 0) return true;
        reason = std::strerror(errno);
        return false;
    }

    bool IsTerminal() const override { return isatty(fd_) != 0; }

    // A pipe without a reader polls as an error (POLLERR), a socket whose peer closed it as
    // hung up (POLLHUP): what Wireshark's pipe and an ssh session's output show when their
    // reader went away.
    bool ReaderGone() const override {
        if (!pipe_ || fd_ < 0) return false;
        pollfd state{fd_, POLLOUT, 0};
        return poll(&state, 1, 0) == 1 && (state.revents & (POLLERR | POLLHUP)) != 0;
    }

  private:
    int fd_;
    bool owned_;
    bool pipe_;
};

}  // namespace

std::unique_ptr<SystemFile> SystemFile::Create(const std::string& path, std::string& reason) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        reason = std::strerror(errno);
        return nullptr;
    }
    return std::make_unique<DescriptorFile>(fd, true);
}

std::unique_ptr<SystemFile> SystemFile::StandardOutput() {
    return std::make_unique<DescriptorFile>(STDOUT_FILENO, false);
}

bool SystemFile::Remove(const std::string& path, std::string& reason) {
    if (unlink(path.c_str()) == 0 || errno == ENOENT) return true;
    reason = std::strerror(errno);
    return false;
}

}  // namespace veskar::cli
