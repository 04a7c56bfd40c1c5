#include "cli/output/output_file.h"

namespace veskar::cli {

std::unique_ptr<OutputFile> OutputFile::Create(const std::string& path, std::string& error) {
    std::string reason;
    auto file = SystemFile::Create(path, reason);
    if (!file) {
        error = "cannot create " + path + ": " + reason;
        return nullptr;
    }
    return std::unique_ptr<OutputFile>(new OutputFile(std::move(file), path));
}

std::unique_ptr<OutputFile> OutputFile::StandardOutput() {
    return std::unique_ptr<OutputFile>(
        new OutputFile(SystemFile::StandardOutput(), "standard output"));
}

bool OutputFile::IsTerminal() const {
    return file_->IsTerminal();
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
    if (pending_.empty()) {
        // Nothing to write: a pipe whose reader went away is asked instead, so that an idle
        // capture ends with its reader too.
        if (!file_->ReaderGone()) return true;
        readerGone_ = true;
        error = "the reader of " + name_ + " went away";
        return false;
    }
    const SystemFile::WriteResult result = file_->Write(pending_.data(), pending_.size());
    const std::size_t whole = CountWholeRecords(result.written);
    // Cut the part of a record off again; a pipe or terminal cannot be cut, but then the system
    // took no part of a record anyway.
    if (result.failed && whole < result.written) file_->CutTo(written_ + whole);
    written_ += result.failed ? whole : result.written;
    pending_.clear();
    ends_.clear();
    if (!result.failed) return true;
    readerGone_ = result.readerGone;
    error = result.readerGone ? "the reader of " + name_ + " went away"
                              : "cannot write " + name_ + ": " + result.reason;
    return false;
}

bool OutputFile::Close(std::string& error) {
    if (!Flush(error)) return false;
    std::string reason;
    if (file_->Close(reason)) return true;
    error = "cannot close " + name_ + ": " + reason;
    return false;
}

}  // namespace veskar::cli
