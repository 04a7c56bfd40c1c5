#include "decode/text_format.h"

#include <array>
#include <charconv>
#include <cmath>

namespace veskar::decode {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr double kPowersOfTen[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6};
constexpr double kPlainLimit = 1e12;  // scaled by 1e6, still exact in a uint64

void AppendUnsigned(std::string& out, std::uint64_t value) {
    std::array<char, 20> digits;
    std::size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0) out.push_back(digits[--count]);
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
    const double scaled = std::round(std::fabs(value) * kPowersOfTen[maxDecimals]);
    auto units = static_cast<std::uint64_t>(scaled);
    int decimals = maxDecimals;
    while (decimals > minDecimals && units % 10 == 0) {
        units /= 10;
        --decimals;
    }
    if (value < 0 && units != 0) out.push_back('-');
    const auto divisor = static_cast<std::uint64_t>(kPowersOfTen[decimals]);
    AppendUnsigned(out, units / divisor);
    if (decimals == 0) return;
    out.push_back('.');
    std::uint64_t fraction = units % divisor;
    for (auto digit = divisor / 10; digit > 0; digit /= 10) {
        out.push_back(static_cast<char>('0' + fraction / digit));
        fraction %= digit;
    }
}

void AppendHex(std::string& out, std::uint32_t value, int digits) {
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
        out.push_back(kHexDigits[(value >> shift) & 0xF]);
    }
}

void AppendHexNumber(std::string& out, std::uint32_t value, int digits) {
    out += "0x";
    AppendHex(out, value, digits);
}

void AppendHexBytes(std::string& out, std::span<const std::uint8_t> bytes, bool spaced) {
    bool first = true;
    for (std::uint8_t byte : bytes) {
        if (spaced && !first) out.push_back(' ');
        out.push_back(kHexDigits[byte >> 4]);
        out.push_back(kHexDigits[byte & 0xF]);
        first = false;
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

bool IsValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t extra;
        std::uint32_t code;
        std::uint32_t least;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1, code = lead & 0x1F, least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2, code = lead & 0x0F, least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3, code = lead & 0x07, least = 0x10000;
        } else {
            return false;
        }
        if (text.size() - i <= extra) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

}  // namespace veskar::decode
