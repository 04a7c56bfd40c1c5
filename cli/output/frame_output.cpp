#include "cli/output/frame_output.h"

#include "cli/output/system_file.h"
#include "logs/log_file_format.h"

namespace veskar::cli {

std::int64_t RotationPolicy::RowsInFile(int fileNumber) const {
    if (rows) return *rows;
    return fileNumber == 0 ? RowsPerLogFile : RowsPerLogFile + 1;
}

std::string RecordingBase(const std::string& chosenPath) {
    const std::size_t slash = chosenPath.find_last_of('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    if (chosenPath.find('.', nameStart) == std::string::npos) return chosenPath;
    return LogBasePathOf(chosenPath);
}

std::string RecordingFileName(const std::string& base, int fileNumber, Format format) {
    if (format == Format::Xls) return LogFileName(base, fileNumber);
    return base + "_" + std::to_string(fileNumber) + "." + std::string(NameOf(format));
}

FrameOutput::FrameOutput(std::unique_ptr<OutputFile> file, std::unique_ptr<FrameFormat> format)
    : file_(std::move(file)), format_(std::move(format)) {
    firstName_ = file_->Name();
    format_->AppendFileHeader(file_->Pending(), 0);
}

FrameOutput::FrameOutput(std::string base, Format format, std::unique_ptr<FrameFormat> formatter,
                         RotationPolicy policy, Warn warn)
    : format_(std::move(formatter)),
      recording_(true),
      base_(std::move(base)),
      formatKind_(format),
      policy_(policy),
      warn_(std::move(warn)) {}

bool FrameOutput::Start() {
    if (!recording_ || file_) return true;
    if (!OpenFile(0)) return false;
    firstName_ = file_->Name();
    // The header goes out at once, so that a file that cannot be written shows before capture.
    return Flush();
}

bool FrameOutput::OpenFile(int fileNumber) {
    const std::string name = RecordingFileName(base_, fileNumber, formatKind_);
    std::string error;
    file_ = OutputFile::Create(name, error);
    if (!file_) return Fail(error);
    fileNumber_ = fileNumber;
    rowsInFile_ = 0;
    fileOpened_ = Clock::now();
    format_->AppendFileHeader(file_->Pending(), fileNumber);
    if (policy_.keepFiles && fileNumber >= *policy_.keepFiles) {
        RemoveFile(fileNumber - *policy_.keepFiles);
    }
    return true;
}

void FrameOutput::RemoveFile(int fileNumber) {
    const std::string name = RecordingFileName(base_, fileNumber, formatKind_);
    std::string reason;
    if (SystemFile::Remove(name, reason)) return;
    warn_("cannot delete " + name + ", the oldest file of the ring (--files " +
          std::to_string(*policy_.keepFiles) + "): " + reason + "; the recording goes on");
}

bool FrameOutput::CloseFile() {
    std::string error;
    const bool closed = file_->Close(error);
    framesInClosedFiles_ += file_->FramesWritten();
    if (file_->LastSeqWritten() != 0) lastSeqInClosedFiles_ = file_->LastSeqWritten();
    lastName_ = file_->Name();
    file_.reset();
    return closed || Fail(error);
}

bool FrameOutput::NeedsNextFile(std::size_t recordBytes) const {
    if (!recording_ || rowsInFile_ == 0) return false;
    if (rowsInFile_ >= policy_.RowsInFile(fileNumber_)) return true;
    if (policy_.bytes && file_->Size() + recordBytes > *policy_.bytes) return true;
    if (policy_.seconds) {
        const std::chrono::duration<double> open = Clock::now() - fileOpened_;
        if (open.count() >= *policy_.seconds) return true;
    }
    return false;
}

bool FrameOutput::AddFrame(const CapturedFrame& frame, const decode::DecodedFrame* decoded) {
    if (failed_) return false;
    record_.clear();
    if (decoded != nullptr) {
        format_->AppendDecodedFrame(record_, frame, *decoded);
    } else {
        format_->AppendFrame(record_, frame);
    }
    if (NeedsNextFile(record_.size())) {
        if (!CloseFile() || !OpenFile(fileNumber_ + 1)) return false;
    }
    file_->Pending() += record_;
    file_->EndRecord(frame.seq);
    ++rowsInFile_;
    return true;
}

bool FrameOutput::AddLoss(const LossEvent& loss) {
    if (failed_) return false;
    const std::size_t before = file_->PendingBytes();
    format_->AppendLoss(file_->Pending(), loss);
    if (file_->PendingBytes() != before) file_->EndRecord(0);
    return true;
}

bool FrameOutput::Flush() {
    if (failed_) return false;
    std::string error;
    if (file_->Flush(error)) return true;
    readerGone_ = file_->ReaderGone();
    return Fail(error);
}

bool FrameOutput::Close() {
    if (!file_) return !failed_;
    if (failed_) {
        CloseFile();
        return false;
    }
    return CloseFile();
}

std::int64_t FrameOutput::FramesSaved() const {
    return framesInClosedFiles_ + (file_ ? file_->FramesWritten() : 0);
}

std::int64_t FrameOutput::LastSeqSaved() const {
    if (file_ && file_->LastSeqWritten() != 0) return file_->LastSeqWritten();
    return lastSeqInClosedFiles_;
}

std::string FrameOutput::FilesText() const {
    if (!recording_ || fileNumber_ == 0) return firstName_;
    const int opened = fileNumber_ + 1;
    const bool ring = policy_.keepFiles && opened > *policy_.keepFiles;
    const int first = ring ? opened - *policy_.keepFiles : 0;
    std::string text = RecordingFileName(base_, first, formatKind_) + " to " +
                       RecordingFileName(base_, fileNumber_, formatKind_) + " (";
    if (ring) text += "the newest " + std::to_string(opened - first) + " of ";
    return text + std::to_string(opened) + " files)";
}

bool FrameOutput::Fail(const std::string& error) {
    if (!failed_) error_ = error;
    failed_ = true;
    return false;
}

}  // namespace veskar::cli
