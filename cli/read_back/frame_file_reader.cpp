#include "cli/read_back/frame_file_reader.h"

#include <cctype>
#include <cstring>

#include "cli/session/raw_file.h"
#include "cli/session/stream_decoder.h"
#include "logs/log_file_format.h"

namespace veskar::cli {
namespace {

constexpr std::size_t kSniffLineBytes = 1024;

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

bool HasXlsExtension(const std::string& path) {
    if (path.size() < 4) return false;
    std::string extension = path.substr(path.size() - 4);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".xls";
}

// The names of formats that are not read back, by their first bytes.
const char* OtherFormatOf(std::string_view first) {
    static constexpr char kPcapMicros[] = "\xD4\xC3\xB2\xA1";
    static constexpr char kPcapNanos[] = "\x4D\x3C\xB2\xA1";
    static constexpr char kWorkbook[] = "\xD0\xCF\x11\xE0";
    if (StartsWith(first, "Seq,Time,Len,Data")) return "a csv file";
    if (StartsWith(first, "{\"")) return "a jsonl file";
    if (StartsWith(first, kPcapMicros) || StartsWith(first, kPcapNanos)) return "a pcap file";
    if (StartsWith(first, kWorkbook)) return "a spreadsheet workbook (saved by a spreadsheet)";
    return nullptr;
}

// A log written with --decode has a fifth field, Decoded (its header too): what the frame meant
// then, which a reader does not need; the frame is in the first four.
std::string_view WithoutDecodedField(std::string_view line) {
    std::size_t tab = std::string_view::npos;
    for (int field = 0; field < 4; ++field) {
        tab = line.find('\t', tab + 1);
        if (tab == std::string_view::npos) return line;
    }
    return line.substr(0, tab);
}

bool FirstLineIsRow(std::string_view first) {
    const std::size_t end = first.substr(0, kSniffLineBytes).find('\n');
    if (end == std::string_view::npos) return false;
    LogRow row;
    return ParseLogLine(WithoutDecodedField(first.substr(0, end)), row).empty();
}

}  // namespace

FileKind KindOfFile(const std::string& path, std::string_view firstBytes, std::string& what) {
    if (StartsWith(firstBytes, kLogHeaderText)) return FileKind::Log;
    if (const char* other = OtherFormatOf(firstBytes)) {
        what = other;
        return FileKind::OtherFormat;
    }
    if (HasXlsExtension(path) || FirstLineIsRow(firstBytes)) return FileKind::Log;
    return FileKind::Raw;
}

FrameFileReader::FrameFileReader(Settings settings, Console& console, FrameSink sink)
    : settings_(settings), console_(console), sink_(std::move(sink)) {}

bool FrameFileReader::ReadChunk(InputSource& input, const InputFile& file, std::string_view& chunk,
                                bool& end) {
    room_.resize(kFileReadBytes);
    const InputSource::ReadResult result =
        input.Read(reinterpret_cast<std::uint8_t*>(room_.data()), room_.size(), 0);
    chunk = {};
    end = result.status == InputSource::ReadResult::Status::End;
    if (result.status == InputSource::ReadResult::Status::Failed) {
        error_ = "cannot read " + file.path + ": " + result.error;
        return false;
    }
    if (result.status == InputSource::ReadResult::Status::Bytes) {
        chunk = std::string_view(room_.data(), result.count);
    }
    return true;
}

FrameFileReader::Outcome FrameFileReader::Read(InputSource& input, const InputFile& file,
                                               const std::atomic<bool>& stop) {
    std::string_view first;
    bool end = false;
    // A file hands out its first bytes at once; the loop only guards against an empty read.
    while (first.empty() && !end) {
        if (!ReadChunk(input, file, first, end)) return Outcome::InputFailed;
    }
    const std::string head(first.substr(0, kSniffLineBytes));
    std::string what;
    switch (KindOfFile(file.path, head, what)) {
        case FileKind::Log:
            return ReadLog(input, file, first, stop);
        case FileKind::Raw:
            return ReadRaw(input, file, first, stop);
        case FileKind::OtherFormat:
            break;
    }
    error_ = file.path + " is " + what +
             ": convert and stats read frame logs (.xls) and raw captures (--raw)";
    return Outcome::InputFailed;
}

FrameFileReader::Outcome FrameFileReader::ReadLog(InputSource& input, const InputFile& file,
                                                  std::string_view first,
                                                  const std::atomic<bool>& stop) {
    ++logFiles_;
    lineNumber_ = 0;
    carry_.clear();
    skipping_ = false;
    stopped_.reset();
    std::string_view chunk = first;
    for (bool end = first.empty(); !end;) {
        if (!TakeBytes(chunk, file)) return *stopped_;
        if (stop) return Outcome::Stopped;
        if (!ReadChunk(input, file, chunk, end)) return Outcome::InputFailed;
    }
    if (!skipping_ && !carry_.empty()) {
        if (!TakeLine(carry_, file, true)) return *stopped_;
    }
    return Outcome::Done;
}

bool FrameFileReader::TakeBytes(std::string_view bytes, const InputFile& file) {
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        if (end == std::string_view::npos) {
            if (!skipping_) carry_.append(bytes);
            if (carry_.size() > kMaxLineBytes) {
                // A line longer than any row: told once, and passed over up to its end.
                ++lineNumber_;
                skipping_ = true;
                carry_.clear();
                if (!Bad(file, "is longer than any frame log line (" +
                                   std::to_string(kMaxLineBytes) + " bytes without a line end)")) {
                    return false;
                }
            }
            return true;
        }
        if (skipping_) {
            skipping_ = false;
        } else if (carry_.empty()) {
            if (!TakeLine(bytes.substr(0, end), file, false)) return false;
        } else {
            carry_.append(bytes.substr(0, end));
            if (!TakeLine(carry_, file, false)) return false;
            carry_.clear();
        }
        bytes.remove_prefix(end + 1);
    }
    return true;
}

bool FrameFileReader::TakeLine(std::string_view line, const InputFile& file, bool noLineEnd) {
    ++lineNumber_;
    line = WithoutDecodedField(line);
    if (line == kLogHeaderText && !noLineEnd) {
        if (lineNumber_ == 1) {
            ++filesWithHeader_;
            return true;
        }
        return Bad(file, "is a header line, but not the first line of the file");
    }
    std::string error = ParseLogLine(line, row_);
    if (noLineEnd) {
        if (!error.empty()) return Bad(file, "ends the file in part of a line: " + error);
        console_.Error(file.path + " line " + std::to_string(lineNumber_) +
                       " has no line end: the file ends there; its row is whole and kept");
    }
    if (!error.empty()) return Bad(file, error);
    const std::optional<Timestamp> time = TimeOf(row_.time, file);
    if (!time) return false;
    ++rows_;
    wholeSecondTime_ = row_.time.kind == LogTime::Kind::Unknown ||
                       (row_.time.kind == LogTime::Kind::TimeOfDay && row_.time.micros == 0);
    const CapturedFrame frame{
        row_.seq, *time, Frame{row_.bytes.data(), static_cast<std::int32_t>(row_.bytes.size())},
        false};
    if (sink_(frame)) return true;
    stopped_ = Outcome::SinkFailed;
    return false;
}

bool FrameFileReader::Bad(const InputFile& file, const std::string& what) {
    const std::string text = file.path + " line " + std::to_string(lineNumber_) + ": " + what;
    if (!settings_.skipBad) {
        error_ = text;
        stopped_ = Outcome::BadLine;
        return false;
    }
    ++badLines_;
    if (badLines_ <= kBadLinesShown) console_.Error(text + " (skipped)");
    return true;
}

std::optional<Timestamp> FrameFileReader::TimeOf(const LogTime& time, const InputFile& file) {
    switch (time.kind) {
        case LogTime::Kind::Unknown:
            // An empty Time: the row came after the one before.
            return lastTime_;
        case LogTime::Kind::Absolute:
            lastTime_ = time.absolute;
            return lastTime_;
        case LogTime::Kind::TimeOfDay:
            break;
    }
    if (!clock_) {
        if (settings_.date) {
            clock_.emplace(*settings_.date);
            dateSource_ = DateText(*settings_.date) + " (--date)";
        } else {
            const auto modified = FileModificationTime(file.path, error_);
            if (!modified) {
                error_ += "; give the date of the first row with --date";
                stopped_ = Outcome::InputFailed;
                return std::nullopt;
            }
            clock_.emplace(FirstRowDate(*modified, time.secondOfDay));
            dateSource_ =
                DateText(clock_->Date()) + " (from the modification time of " + file.path + ")";
        }
    }
    lastTime_ = clock_->Stamp(time.secondOfDay, time.micros);
    return lastTime_;
}

FrameFileReader::Outcome FrameFileReader::ReadRaw(InputSource& input, const InputFile& file,
                                                  std::string_view first,
                                                  const std::atomic<bool>& stop) {
    ++rawFiles_;
    wholeSecondTime_ = false;  // the frames take the time they are decoded
    bool sinkFailed = false;
    std::int64_t frames = 0;
    StreamDecoder decoder([&](const CapturedFrame& frame) {
        ++frames;
        if (!sinkFailed && !sink_(frame)) sinkFailed = true;
    });
    const RawFileEnd end = DecodeRawFile(
        input, first, decoder, stop, [&](const std::uint8_t*, std::size_t) { return !sinkFailed; },
        error_);
    rawFrames_ += frames;
    switch (end) {
        case RawFileEnd::ReadFailed:
            return Outcome::InputFailed;
        case RawFileEnd::Abandoned:
            return Outcome::SinkFailed;
        case RawFileEnd::Stopped:
        case RawFileEnd::Ended:
            break;
    }
    // The end of the file closed the pending frame, whose output may have failed.
    if (sinkFailed) return Outcome::SinkFailed;
    if (end == RawFileEnd::Stopped) return Outcome::Stopped;
    if (frames == 0) {
        console_.Notice(file.path + " holds no frame: no \"HDR\" marker in its " +
                        std::to_string(decoder.BytesReceived()) +
                        " bytes (is it a raw capture of the device?)");
    }
    return Outcome::Done;
}

}  // namespace veskar::cli
