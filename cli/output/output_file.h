#pragma once

// One file that frames are written into (or standard output), in whole records: the bytes of a
// tick are handed to the system in one go, and if the system takes only part of them (a full
// disk) the file is cut back to the last whole record, so that it never ends in part of a line
// and nothing is written twice.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cli/output/system_file.h"

namespace veskar::cli {

class OutputFile {
  public:
    // Creates the file, or empties it if it exists. Nothing, with a sentence naming the file and
    // the reason in `error`, if that fails.
    static std::unique_ptr<OutputFile> Create(const std::string& path, std::string& error);
    // Standard output, named "standard output" in messages; never closed.
    static std::unique_ptr<OutputFile> StandardOutput();
    // Any other system file of ours, named `name` in messages.
    static std::unique_ptr<OutputFile> Over(std::unique_ptr<SystemFile> file, std::string name) {
        return std::unique_ptr<OutputFile>(new OutputFile(std::move(file), std::move(name)));
    }

    ~OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Records are formed at the end of this buffer, each followed by EndRecord with the Seq of
    // its frame, or 0 for a record that holds no frame (a header, an event).
    std::string& Pending() { return pending_; }
    void EndRecord(std::int64_t frameSeq) { ends_.push_back({pending_.size(), frameSeq}); }
    std::size_t PendingBytes() const { return pending_.size(); }

    // Hands the whole records formed so far to the system. False, with a sentence naming the
    // file in `error`, when that fails; the file then ends with the last record written whole.
    bool Flush(std::string& error);
    // Flushes and closes; false as for Flush, or when the close fails.
    bool Close(std::string& error);

    // The reader of a pipe went away (EPIPE): not a failure of ours.
    bool ReaderGone() const { return readerGone_; }
    bool IsTerminal() const;
    const std::string& Name() const { return name_; }
    // Bytes in the file, the pending ones included.
    std::uint64_t Size() const { return written_ + pending_.size(); }
    // Frames whose records are in the file whole, and the Seq of the last of them (0: none).
    std::int64_t FramesWritten() const { return framesWritten_; }
    std::int64_t LastSeqWritten() const { return lastSeqWritten_; }

  private:
    struct RecordEnd {
        std::size_t end;
        std::int64_t frameSeq;
    };

    OutputFile(std::unique_ptr<SystemFile> file, std::string name)
        : file_(std::move(file)), name_(std::move(name)) {}
    // Counts the records that the first `bytes` pending bytes complete; returns where the last of
    // them ends.
    std::size_t CountWholeRecords(std::size_t bytes);

    std::unique_ptr<SystemFile> file_;
    std::string name_;
    bool readerGone_ = false;
    std::string pending_;
    std::vector<RecordEnd> ends_;
    std::uint64_t written_ = 0;
    std::int64_t framesWritten_ = 0;
    std::int64_t lastSeqWritten_ = 0;
};

}  // namespace veskar::cli
