#pragma once

// A line of a frame log read back: Seq, Time, Len and Data separated by TABs, as veskar.exe and
// veskar-cli write them (log_file_format.h writes them). The parser takes exactly what those write
// and nothing else, so that a damaged line is found and named rather than read as some other
// frame.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "capture/captured_frame.h"

namespace veskar {

// The Time of a row, in any style the writers use.
struct LogTime {
    enum class Kind {
        Unknown,    // an empty Time: veskar.exe could not read its clock
        TimeOfDay,  // HH:MM:SS (veskar.exe), HH:MM:SS.mmm or HH:MM:SS.uuuuuu: local time
        Absolute,   // iso and epoch texts, which carry the date
    };
    Kind kind = Kind::Unknown;
    std::int32_t secondOfDay = 0;  // TimeOfDay
    std::int32_t micros = 0;       // TimeOfDay
    Timestamp absolute;            // Absolute
};
std::optional<LogTime> ParseLogTime(std::string_view text);

struct LogRow {
    std::int64_t seq = 0;
    LogTime time;
    std::vector<std::uint8_t> bytes;  // the address byte, then the data bytes
};

// Parses one line, without its LF, into `row`. Empty when the line is a row as the log writes
// them; otherwise what is wrong with it, such as "Len is 3 but Data holds 2 bytes".
std::string ParseLogLine(std::string_view line, LogRow& row);

// A field for a message: quoted, control characters escaped, a long one cut short.
std::string Quoted(std::string_view text);

}  // namespace veskar
