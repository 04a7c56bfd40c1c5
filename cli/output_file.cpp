#include "cli/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace veskar::cli {

std::unique_ptr<OutputFile> OutputFile::Create(const std::string& path, std::string& error) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = "cannot create " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    return std::unique_ptr<OutputFile>(new OutputFile(fd, path, true));
}

std::unique_ptr<OutputFile> OutputFile::StandardOutput() {
    return std::unique_ptr<OutputFile>(new OutputFile(STDOUT_FILENO, "standard output", false));
}

OutputFile::~OutputFile() {
    if (owned_ && fd_ >= 0) close(fd_);
}

bool OutputFile::IsTerminal() const {
    return isatty(fd_) != 0;
}

std::size_t OutputFile::CountWholeRecords(std::size_t bytes) {
    std::size_t wholeEnd = 0;
    for (const RecordEnd& record : ends_) {
        if (record.end > bytes) break;
        wholeEnd = record.end;
        if (record.frameSeq != 0) {
            ++framesWritten_;
            lastSeqWritten_ = record.frameSeq;
        }
    }
    return wholeEnd;
}

bool OutputFile::Flush(std::string& error) {
    std::size_t done = 0;
    while (done < pending_.size()) {
        const ssize_t count = write(fd_, pending_.data() + done, pending_.size() - done);
        if (count > 0) {
            done += static_cast<std::size_t>(count);
            continue;
        }
        if (count < 0 && errno == EINTR) continue;
        // A write that takes nothing without an error is a full disk too.
        const int reason = count < 0 ? errno : ENOSPC;
        const std::size_t whole = CountWholeRecords(done);
        if (whole < done) {
            // Cut the part of a record off again; a pipe or terminal cannot be cut, but then
            // the system took no part of a record anyway.
            if (ftruncate(fd_, static_cast<off_t>(written_ + whole)) == 0) {
                lseek(fd_, 0, SEEK_END);
            }
        }
        written_ += whole;
        pending_.clear();
        ends_.clear();
        if (reason == EPIPE) {
            readerGone_ = true;
            error = "the reader of " + name_ + " went away";
        } else {
            error = "cannot write " + name_ + ": " + std::strerror(reason);
        }
        return false;
    }
    CountWholeRecords(done);
    written_ += done;
    pending_.clear();
    ends_.clear();
    return true;
}

bool OutputFile::Close(std::string& error) {
    if (!Flush(error)) return false;
    if (!owned_ || fd_ < 0) return true;
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) {
        error = "cannot close " + name_ + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace veskar::cli
