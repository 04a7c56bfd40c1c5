#pragma once

// The system side of an output file, one implementation per platform: a file created (or
// emptied), or standard output, taking bytes as the system takes them; and the removal of a file
// of ours. Paths are UTF-8, as the command line's arguments are on every platform.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace veskar::cli {

class SystemFile {
  public:
    struct WriteResult {
        std::size_t written = 0;  // how many of the bytes the system took
        bool failed = false;      // it stopped short of all of them
        bool readerGone = false;  // because the reader of a pipe went away
        std::string reason;       // the system's text of the failure
    };

    // Creates the file at `path`, or empties it if it exists. Nothing, with the system's reason
    // in `reason`, if that fails.
    static std::unique_ptr<SystemFile> Create(const std::string& path, std::string& reason);
    static std::unique_ptr<SystemFile> StandardOutput();
    // Deletes the file at `path`. True when it is gone, also when it was gone already; false,
    // with the system's reason in `reason`, when it stays.
    static bool Remove(const std::string& path, std::string& reason);

    virtual ~SystemFile() = default;

    // Writes all of the bytes, or as many as the system takes before it fails.
    virtual WriteResult Write(const char* bytes, std::size_t count) = 0;
    // Cuts the file back to `size` bytes; false where it cannot be cut (a pipe, a terminal).
    virtual bool CutTo(std::uint64_t size) = 0;
    // Closes a file of ours (standard output stays open); false, with `reason`, if that fails.
    virtual bool Close(std::string& reason) = 0;
    virtual bool IsTerminal() const = 0;
    // Whether the reader of a pipe or socket has gone away, asked without writing: an output
    // that has nothing to write learns of it only so. False for anything else.
    virtual bool ReaderGone() const { return false; }
};

}  // namespace veskar::cli
