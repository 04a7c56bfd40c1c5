#pragma once

// Where the frames go: one stream (monitor: standard output or -o FILE) or a numbered set of
// files that rotates (record), as veskar.exe's Realtime-Save names and fills them.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "cli/output/formats.h"
#include "cli/output/output_file.h"

namespace veskar::cli {

// When a recording moves on to its next file.
struct RotationPolicy {
    // Rows per file. Without it: 65534 in the first file (below its header line) and 65535 in
    // every later one, the 65535 lines of a full frame log.
    std::optional<std::int64_t> rows;
    std::optional<std::uint64_t> bytes;  // a file never grows past this (one row at least)
    std::optional<double> seconds;       // a file takes rows for this long
    std::optional<int> keepFiles;        // only the newest N files are kept (a ring buffer)

    std::int64_t RowsInFile(int fileNumber) const;
};

// The files of a recording: the chosen path up to its extension, then "_<n>.<format>". For xls
// these are exactly veskar.exe's names. A path whose file name has no extension is taken whole.
std::string RecordingBase(const std::string& chosenPath);
std::string RecordingFileName(const std::string& base, int fileNumber, Format format);

class FrameOutput {
  public:
    using Clock = std::chrono::steady_clock;
    // Tells the user of a problem that does not stop the output (one sentence).
    using Warn = std::function<void(const std::string&)>;

    // Everything into one file or standard output; writes the format's header at once.
    FrameOutput(std::unique_ptr<OutputFile> file, std::unique_ptr<FrameFormat> format);
    // A recording; Start opens its first file. A ring's oldest file that cannot be deleted is
    // told through `warn`, and the recording goes on.
    FrameOutput(std::string base, Format format, std::unique_ptr<FrameFormat> formatter,
                RotationPolicy policy, Warn warn);

    // Opens the first file of a recording (a stream is open already). False with Error().
    bool Start();

    // Each is false, with Error(), when the output failed; nothing more is written then.
    // `decoded`: what the frame means, with decoding on.
    bool AddFrame(const CapturedFrame& frame, const decode::DecodedFrame* decoded = nullptr);
    bool AddLoss(const LossEvent& loss);
    // Hands what was formed to the system (every tick).
    bool Flush();
    bool Close();

    std::size_t PendingBytes() const { return file_ ? file_->PendingBytes() : 0; }
    const std::string& Error() const { return error_; }
    bool ReaderGone() const { return readerGone_; }
    // Frames whose records are in the files whole, over all files.
    std::int64_t FramesSaved() const;
    std::int64_t LastSeqSaved() const;
    std::string CurrentName() const { return file_ ? file_->Name() : lastName_; }
    const std::string& FirstName() const { return firstName_; }
    int FilesOpened() const { return fileNumber_ + 1; }
    // "bus_0.xls", or "bus_0.xls to bus_3.xls (4 files)", naming the files still kept.
    std::string FilesText() const;

  private:
    bool OpenFile(int fileNumber);
    void RemoveFile(int fileNumber);
    bool NeedsNextFile(std::size_t recordBytes) const;
    bool CloseFile();
    bool Fail(const std::string& error);

    std::unique_ptr<OutputFile> file_;
    std::unique_ptr<FrameFormat> format_;
    bool recording_ = false;
    std::string base_;
    Format formatKind_ = Format::Xls;
    RotationPolicy policy_;
    Warn warn_;
    int fileNumber_ = 0;
    std::int64_t rowsInFile_ = 0;
    Clock::time_point fileOpened_;
    std::string record_;  // one record, formed before it is known which file takes it
    std::string error_;
    bool failed_ = false;
    bool readerGone_ = false;
    std::int64_t framesInClosedFiles_ = 0;
    std::int64_t lastSeqInClosedFiles_ = 0;
    std::string firstName_;
    std::string lastName_;
};

}  // namespace veskar::cli
