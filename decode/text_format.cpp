#include "decode/text_format.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace veskar::decode {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr double kPowersOfTen[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6};
constexpr double kPlainLimit = 1e12;  // scaled by 1e6, still exact in a uint64

// The decimal digits of `value`, written backwards from `end`; returns where they start.
// With `point` > 0, a '.' goes before the last `point` digits (and a 0 before it if need be).
char* DigitsBefore(char* end, std::uint64_t value, int point = 0) {
    char* at = end;
    do {
        if (point > 0 && at == end - point) *--at = '.';
        *--at = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0 || (point > 0 && at > end - point - 1));
    return at;
}

void AppendUnsigned(std::string& out, std::uint64_t value) {
    std::array<char, 24> digits;
    char* end = digits.data() + digits.size();
    out.append(DigitsBefore(end, value), end);
}

void AppendShortest(std::string& out, double value) {
    std::array<char, 32> buffer;
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    out.append(buffer.data(), result.ptr);
}

}  // namespace

void AppendInteger(std::string& out, std::int64_t value) {
    if (value < 0) {
        out.push_back('-');
        AppendUnsigned(out, 0 - static_cast<std::uint64_t>(value));
    } else {
        AppendUnsigned(out, static_cast<std::uint64_t>(value));
    }
}

void AppendDecimal(std::string& out, double value, int minDecimals, int maxDecimals) {
    if (maxDecimals > 6) maxDecimals = 6;
    if (minDecimals > maxDecimals) minDecimals = maxDecimals;
    if (!std::isfinite(value) || std::fabs(value) >= kPlainLimit) {
        AppendShortest(out, value);
        return;
    }
    // Below 2^52 adding a half is exact, so the truncation rounds half away from zero.
    const double scaled = std::fabs(value) * kPowersOfTen[maxDecimals];
    auto units = static_cast<std::uint64_t>(scaled < 0x1p52 ? scaled + 0.5 : std::round(scaled));
    int decimals = maxDecimals;
    while (decimals > minDecimals && units % 10 == 0) {
        units /= 10;
        --decimals;
    }
    std::array<char, 32> digits;
    char* end = digits.data() + digits.size();
    char* start = DigitsBefore(end, units, decimals);
    if (value < 0 && units != 0) *--start = '-';
    out.append(start, end);
}

void AppendHex(std::string& out, std::uint32_t value, int digits) {
    std::array<char, 8> text;
    const auto count = static_cast<std::size_t>(std::clamp(digits, 0, 8));
    for (std::size_t i = count; i-- > 0; value >>= 4) text[i] = kHexDigits[value & 0xF];
    out.append(text.data(), count);
}

void AppendHexNumber(std::string& out, std::uint32_t value, int digits) {
    out += "0x";
    AppendHex(out, value, digits);
}

void AppendHexBytes(std::string& out, std::span<const std::uint8_t> bytes, bool spaced) {
    if (bytes.empty()) return;
    const std::size_t step = spaced ? 3 : 2;
    const std::size_t start = out.size();
    out.resize(start + bytes.size() * step - (spaced ? 1 : 0), ' ');
    char* at = out.data() + start;
    for (std::uint8_t byte : bytes) {
        at[0] = kHexDigits[byte >> 4];
        at[1] = kHexDigits[byte & 0xF];
        at += step;
    }
}

void AppendDeviceText(std::string& out, std::span<const std::uint8_t> bytes) {
    std::size_t end = bytes.size();
    while (end > 0 && (bytes[end - 1] == 0 || bytes[end - 1] == 0xFF || bytes[end - 1] == ' ')) {
        --end;
    }
    for (std::uint8_t byte : bytes.first(end)) {
        if (byte == '\\') {
            out += "\\\\";
        } else if (byte >= 0x20 && byte < 0x7F) {
            out.push_back(static_cast<char>(byte));
        } else {
            out += "\\x";
            AppendHex(out, byte, 2);
        }
    }
}

std::string Joined(std::initializer_list<std::string_view> parts) {
    std::size_t size = 0;
    for (const std::string_view part : parts) size += part.size();
    std::string joined;
    joined.reserve(size);
    for (const std::string_view part : parts) joined += part;
    return joined;
}

namespace {

// The length of the well-formed UTF-8 sequence at `at`, 0 if there is none.
std::size_t Utf8SequenceAt(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t extra;
    std::uint32_t code;
    std::uint32_t least;
    if (lead < 0x80) {
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1, code = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, code = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, code = lead & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    if (text.size() - at <= extra) return 0;
    for (std::size_t k = 1; k <= extra; ++k) {
        const auto next = static_cast<unsigned char>(text[at + k]);
        if ((next & 0xC0) != 0x80) return 0;
        code = (code << 6) | (next & 0x3F);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return extra + 1;
}

}  // namespace

bool IsValidUtf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = Utf8SequenceAt(text, at);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

std::string Quoted(std::string_view text) {
    return Joined({"\"", Escaped(text), "\""});
}

std::string Escaped(std::string_view text) {
    return Printable(text, true);
}

std::string Printable(std::string_view text, bool escapeQuotes) {
    std::string printable;
    for (std::size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        const std::size_t length = Utf8SequenceAt(text, at);
        if (escapeQuotes && (byte == '"' || byte == '\\')) {
            printable.push_back('\\');
            printable.push_back(static_cast<char>(byte));
        } else if (length == 0 || byte < 0x20 || byte == 0x7F) {
            printable += "\\x";
            AppendHex(printable, byte, 2);
        } else {
            printable.append(text.substr(at, length));
            at += length;
            continue;
        }
        ++at;
    }
    return printable;
}

}  // namespace veskar::decode
