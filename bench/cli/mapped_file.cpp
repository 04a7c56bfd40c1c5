#include "bench/cli/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace veskar::clibench {

MappedFile::MappedFile(const std::string& path, std::string& error) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return;
    }
    struct stat status {};
    if (fstat(fd, &status) != 0) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        close(fd);
        return;
    }
    size_ = static_cast<std::size_t>(status.st_size);
    if (size_ > 0) {
        void* mapped = mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
        if (mapped == MAP_FAILED) {
            error = "cannot map " + path + ": " + std::strerror(errno);
            size_ = 0;
            close(fd);
            return;
        }
        // The checker reads front to back once.
        madvise(mapped, size_, MADV_SEQUENTIAL);
        data_ = static_cast<const char*>(mapped);
    }
    close(fd);
    opened_ = true;
}

MappedFile::~MappedFile() {
    if (data_ != nullptr) munmap(const_cast<char*>(data_), size_);
}

}  // namespace veskar::clibench
