#include "logs/log_line_parser.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>

#include "capture/calendar.h"
#include "capture/frame_scanner.h"

namespace veskar {
namespace {

constexpr std::size_t kQuotedChars = 40;

// A text of decimal digits only, read as a number; nothing for anything else.
std::optional<std::int64_t> Digits(std::string_view text) {
    if (text.empty() || text.size() > 18) return std::nullopt;
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// A number as "%d" writes it: no sign but a minus, no leading zero.
std::optional<std::int64_t> PrintedNumber(std::string_view text) {
    const bool negative = !text.empty() && text[0] == '-';
    const std::string_view digits = negative ? text.substr(1) : text;
    if (digits.size() > 1 && digits[0] == '0') return std::nullopt;
    if (negative && digits == "0") return std::nullopt;
    std::int64_t value = 0;
    const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (digits.empty() || status != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// "HH:MM:SS" at the start of `text`: the second of the day.
std::optional<std::int32_t> ClockTime(std::string_view text) {
    if (text.size() < 8 || text[2] != ':' || text[5] != ':') return std::nullopt;
    const auto hours = Digits(text.substr(0, 2));
    const auto minutes = Digits(text.substr(3, 2));
    const auto seconds = Digits(text.substr(6, 2));
    if (!hours || !minutes || !seconds || *hours > 23 || *minutes > 59 || *seconds > 59) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(*hours * 3600 + *minutes * 60 + *seconds);
}

// ".mmm" or ".uuuuuu": microseconds.
std::optional<std::int32_t> Fraction(std::string_view text) {
    if (text.size() != 4 && text.size() != 7) return std::nullopt;
    if (text[0] != '.') return std::nullopt;
    const auto value = Digits(text.substr(1));
    if (!value) return std::nullopt;
    return static_cast<std::int32_t>(text.size() == 4 ? *value * 1000 : *value);
}

// 2026-12-12T14:03:07.123456+01:00, as TimeStyle::Iso writes it.
std::optional<Timestamp> IsoTime(std::string_view text) {
    if (text.size() != 32 || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
        text[29] != ':' || (text[26] != '+' && text[26] != '-')) {
        return std::nullopt;
    }
    const auto year = Digits(text.substr(0, 4));
    const auto month = Digits(text.substr(5, 2));
    const auto day = Digits(text.substr(8, 2));
    const auto second = ClockTime(text.substr(11, 8));
    const auto micros = Fraction(text.substr(19, 7));
    const auto offsetHours = Digits(text.substr(27, 2));
    const auto offsetMinutes = Digits(text.substr(30, 2));
    if (!year || !month || !day || !second || !micros || !offsetHours || !offsetMinutes ||
        *month < 1 || *month > 12 || *day < 1 || *offsetHours > 23 || *offsetMinutes > 59) {
        return std::nullopt;
    }
    if (*day > DaysInMonth(*year, static_cast<int>(*month))) return std::nullopt;
    const std::int64_t offset =
        (*offsetHours * 3600 + *offsetMinutes * 60) * (text[26] == '-' ? -1 : 1);
    const std::int64_t days =
        DaysFromCivil(*year, static_cast<unsigned>(*month), static_cast<unsigned>(*day));
    return Timestamp{days * 86400 + *second - offset, *micros};
}

// 1796994187.123456, as TimeStyle::Epoch writes it.
std::optional<Timestamp> EpochTime(std::string_view text) {
    const std::size_t dot = text.find('.');
    if (dot == std::string_view::npos || text.size() - dot != 7) return std::nullopt;
    const auto seconds = Digits(text.substr(0, dot));
    const auto micros = Digits(text.substr(dot + 1));
    if (!seconds || !micros) return std::nullopt;
    return Timestamp{*seconds, static_cast<std::int32_t>(*micros)};
}

// The value of each character as an upper-case hex digit, kLowerHex for a lower-case one,
// kNotHex for anything else. A table, because every data byte of every row goes through it.
constexpr std::uint8_t kLowerHex = 0x40;
constexpr std::uint8_t kNotHex = 0x80;
constexpr std::array<std::uint8_t, 256> kHexDigits = [] {
    std::array<std::uint8_t, 256> digits{};
    digits.fill(kNotHex);
    for (int c = '0'; c <= '9'; ++c) digits[c] = static_cast<std::uint8_t>(c - '0');
    for (int c = 'A'; c <= 'F'; ++c) digits[c] = static_cast<std::uint8_t>(c - 'A' + 10);
    for (int c = 'a'; c <= 'f'; ++c) digits[c] = kLowerHex;
    return digits;
}();

// Two hex digits; -1 when either is lower case, -2 when they are no hex at all.
int HexByte(char high, char low) {
    const unsigned a = kHexDigits[static_cast<unsigned char>(high)];
    const unsigned b = kHexDigits[static_cast<unsigned char>(low)];
    if ((a | b) < 16) return static_cast<int>(a * 16 + b);
    return ((a | b) & kNotHex) != 0 ? -2 : -1;
}

std::string LowerCaseHex(std::string_view data, std::string_view digits) {
    return "Data " + Quoted(data) + ": " + Quoted(digits) +
           " is lower-case hex; the log writes upper case";
}

// "S<50:w>" and then "XX " for every data byte, into `bytes`.
std::string ParseData(std::string_view data, std::vector<std::uint8_t>& bytes) {
    const bool framed = data.size() >= 7 && data[0] == 'S' && data[1] == '<' && data[4] == ':' &&
                        (data[5] == 'r' || data[5] == 'w') && data[6] == '>';
    const int address = framed ? HexByte(data[2], data[3]) : -2;
    if (address == -2) return "Data " + Quoted(data) + " does not start with S<AA:r> or S<AA:w>";
    if (address == -1) return LowerCaseHex(data, data.substr(2, 2));
    if (address > 0x7F) {
        return "Data " + Quoted(data) + ": " + std::string(data.substr(2, 2)) +
               " is not a 7-bit address (00 to 7F)";
    }
    bytes.push_back(static_cast<std::uint8_t>(address << 1 | (data[5] == 'r' ? 1 : 0)));
    for (std::size_t at = 7; at < data.size(); at += 3) {
        const std::string_view item = data.substr(at, 3);
        const int value = item.size() >= 2 ? HexByte(item[0], item[1]) : -2;
        if (value == -1) return LowerCaseHex(data, item.substr(0, 2));
        if (item.size() == 2 && value >= 0) {
            return "Data " + Quoted(data) + ": the last data byte " + Quoted(item) +
                   " has no space after it";
        }
        if (value < 0 || item[2] != ' ') {
            return "Data " + Quoted(data) + ": data byte " + std::to_string(bytes.size()) +
                   " is not two hex digits and a space (" + Quoted(item) + ")";
        }
        bytes.push_back(static_cast<std::uint8_t>(value));
    }
    return {};
}

std::string CarriageReturn(std::string_view line) {
    if (line.back() == '\r' && std::count(line.begin(), line.end(), '\r') == 1) {
        return "ends in CR LF; frame log lines end in LF alone (were the line ends converted?)";
    }
    return "holds a carriage return (CR), which no field of a frame log holds";
}

}  // namespace

std::string Quoted(std::string_view text) {
    std::string out = "\"";
    for (const char c : text.substr(0, kQuotedChars)) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (byte < 0x20 || byte >= 0x7F || c == '"' || c == '\\') {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    if (text.size() > kQuotedChars) out += "...";
    return out + "\"";
}

std::optional<LogTime> ParseLogTime(std::string_view text) {
    LogTime time;
    if (text.empty()) return time;
    if (const auto second = ClockTime(text); second && (text.size() == 8 || text[8] == '.')) {
        const auto micros =
            text.size() == 8 ? std::optional<std::int32_t>(0) : Fraction(text.substr(8));
        if (!micros) return std::nullopt;
        time.kind = LogTime::Kind::TimeOfDay;
        time.secondOfDay = *second;
        time.micros = *micros;
        return time;
    }
    auto absolute = IsoTime(text);
    if (!absolute) absolute = EpochTime(text);
    if (!absolute) return std::nullopt;
    time.kind = LogTime::Kind::Absolute;
    time.absolute = *absolute;
    return time;
}

std::string ParseLogLine(std::string_view line, LogRow& row) {
    if (line.empty()) return "is empty";
    if (line.find('\r') != std::string_view::npos) return CarriageReturn(line);
    const auto tabs = std::count(line.begin(), line.end(), '\t');
    if (tabs != 3) {
        return "has " + std::to_string(tabs + 1) +
               " fields, not 4 (Seq, Time, Len and Data separated by TABs)";
    }
    const std::size_t timeAt = line.find('\t') + 1;
    const std::size_t lenAt = line.find('\t', timeAt) + 1;
    const std::size_t dataAt = line.find('\t', lenAt) + 1;
    const std::string_view seqText = line.substr(0, timeAt - 1);
    const std::string_view timeText = line.substr(timeAt, lenAt - 1 - timeAt);
    const std::string_view lenText = line.substr(lenAt, dataAt - 1 - lenAt);
    const std::string_view data = line.substr(dataAt);

    const auto seq = PrintedNumber(seqText);
    if (!seq) return "Seq " + Quoted(seqText) + " is not a number";
    const auto time = ParseLogTime(timeText);
    if (!time) {
        return "Time " + Quoted(timeText) + " is not a time (HH:MM:SS, or a --time style)";
    }
    const auto length = PrintedNumber(lenText);
    if (!length || *length < 1) return "Len " + Quoted(lenText) + " is not a number of 1 or more";
    if (*length > FrameScanner::kMaxFrameBytes) {
        return "Len " + std::string(lenText) + " is more than a frame holds (" +
               std::to_string(FrameScanner::kMaxFrameBytes) + ")";
    }
    row.bytes.clear();
    if (std::string error = ParseData(data, row.bytes); !error.empty()) return error;
    if (static_cast<std::int64_t>(row.bytes.size()) != *length) {
        return "Len is " + std::to_string(*length) + " but Data holds " +
               std::to_string(row.bytes.size()) + (row.bytes.size() == 1 ? " byte" : " bytes");
    }
    row.seq = *seq;
    row.time = *time;
    return {};
}

}  // namespace veskar
