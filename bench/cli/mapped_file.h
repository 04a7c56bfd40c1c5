#pragma once

// A whole file mapped read-only, so that the checker walks hundreds of megabytes without
// copying them.

#include <cstddef>
#include <string>
#include <string_view>

namespace veskar::clibench {

class MappedFile {
  public:
    // Empty (Data() null, Size() 0) with the reason in `error` when the file cannot be mapped.
    MappedFile(const std::string& path, std::string& error);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    bool IsOpen() const { return opened_; }
    const char* Data() const { return data_; }
    std::size_t Size() const { return size_; }
    std::string_view Text() const { return {data_, size_}; }

  private:
    const char* data_ = nullptr;
    std::size_t size_ = 0;
    bool opened_ = false;
};

}  // namespace veskar::clibench
