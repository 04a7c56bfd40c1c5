#pragma once

// Frames read back from files: frame logs (veskar.exe's Save and Realtime-Save sets, veskar-cli's
// xls output) parsed line by line, and raw captures (the byte stream --raw keeps) decoded exactly
// as `monitor FILE` decodes them. Both give CapturedFrames, so convert and stats treat them
// alike.

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "cli/console.h"
#include "cli/input/input_source.h"
#include "cli/output/formats.h"
#include "cli/read_back/input_files.h"
#include "cli/read_back/log_clock.h"
#include "logs/log_line_parser.h"

namespace veskar::cli {

enum class FileKind {
    Log,          // a frame log: tab-separated rows
    Raw,          // a raw capture: the device's byte stream
    OtherFormat,  // something convert does not read (csv, jsonl, pcap, a workbook)
};

// What the first bytes of a file (and its name) say it is; `what` names an OtherFormat.
FileKind KindOfFile(const std::string& path, std::string_view firstBytes, std::string& what);

class FrameFileReader {
  public:
    // Takes each frame read; false when it can take no more (its output failed).
    using FrameSink = std::function<bool(const CapturedFrame&)>;

    struct Settings {
        std::optional<CivilDate> date;  // the date of the first row; else the file's
        bool skipBad = false;           // count and report bad lines, and go on
    };

    enum class Outcome {
        Done,         // the file was read to its end
        BadLine,      // a line that does not parse, without skipBad; Error() names it
        InputFailed,  // the file could not be read; Error() says why
        SinkFailed,   // the sink took no more
        Stopped,      // the stop flag
    };

    // Bad lines reported one by one with skipBad; after these only the count.
    static constexpr std::int64_t kBadLinesShown = 20;
    // No line of a frame log comes near this; a file without line ends stops here.
    static constexpr std::size_t kMaxLineBytes = std::size_t{1} << 20;

    FrameFileReader(Settings settings, Console& console, FrameSink sink);

    // Reads `input` (a file opened for `file`) to its end.
    Outcome Read(InputSource& input, const InputFile& file, const std::atomic<bool>& stop);

    const std::string& Error() const { return error_; }
    std::int64_t Rows() const { return rows_; }
    std::int64_t BadLines() const { return badLines_; }
    std::int64_t RawFrames() const { return rawFrames_; }
    int LogFiles() const { return logFiles_; }
    int RawFiles() const { return rawFiles_; }
    // How many of the log files began with the header line.
    int FilesWithHeader() const { return filesWithHeader_; }
    // The date given to the first row without one, and where it came from; empty if none was.
    const std::string& DateSource() const { return dateSource_; }
    // Whether the row just handed on has a time only to the second (HH:MM:SS, or none).
    bool WholeSecondTime() const { return wholeSecondTime_; }
    int DaysPassed() const { return clock_ ? clock_->DaysPassed() : 0; }

  private:
    Outcome ReadLog(InputSource& input, const InputFile& file, std::string_view first,
                    const std::atomic<bool>& stop);
    Outcome ReadRaw(InputSource& input, const InputFile& file, std::string_view first,
                    const std::atomic<bool>& stop);
    // Splits bytes into lines; false when a line has ended the reading.
    bool TakeBytes(std::string_view bytes, const InputFile& file);
    bool TakeLine(std::string_view line, const InputFile& file, bool noLineEnd);
    bool Bad(const InputFile& file, const std::string& what);
    std::optional<Timestamp> TimeOf(const LogTime& time, const InputFile& file);
    bool ReadChunk(InputSource& input, const InputFile& file, std::string_view& chunk, bool& end);

    Settings settings_;
    Console& console_;
    FrameSink sink_;
    std::optional<LogClock> clock_;
    std::string dateSource_;
    Timestamp lastTime_;
    LogRow row_;
    std::string carry_;      // the start of a line that the next read goes on with
    bool skipping_ = false;  // within an overlong line, up to its end
    std::int64_t lineNumber_ = 0;
    std::optional<Outcome> stopped_;
    bool wholeSecondTime_ = false;
    std::string error_;
    std::string room_;
    std::int64_t rows_ = 0;
    std::int64_t badLines_ = 0;
    std::int64_t rawFrames_ = 0;
    int logFiles_ = 0;
    int rawFiles_ = 0;
    int filesWithHeader_ = 0;
};

}  // namespace veskar::cli
