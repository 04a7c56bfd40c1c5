#pragma once

// The pieces of the decoded texts: numbers, hex and device text, appended to a string without
// locale, iostreams or a heap allocation once the string has grown. The same digits on every
// platform: integers are formed digit by digit, and a fraction is rounded half away from zero
// from the value scaled to the decimals shown.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace veskar::decode {

void AppendInteger(std::string& out, std::int64_t value);
// `value` rounded to `maxDecimals` (at most 6), then trailing zeros dropped down to
// `minDecimals`: (23.5, 1, 4) -> "23.5", (-25, 1, 4) -> "-25.0", (1.19995, 3, 3) -> "1.200".
// Never "-0". Values of 1e12 and beyond, and any not finite, take the shortest round-trip form
// of std::to_chars.
void AppendDecimal(std::string& out, double value, int minDecimals, int maxDecimals);
// `digits` upper-case hex digits of `value` ("0x" is the caller's).
void AppendHex(std::string& out, std::uint32_t value, int digits);
// "0x" and `digits` hex digits.
void AppendHexNumber(std::string& out, std::uint32_t value, int digits);
// Upper-case hex, two digits a byte, with a space between bytes or not.
void AppendHexBytes(std::string& out, std::span<const std::uint8_t> bytes, bool spaced);
// Bytes from a device shown as text: printable ASCII as it is, any other byte as \xNN, a
// backslash as \\. Trailing NUL, 0xFF and spaces (padding) are left out.
void AppendDeviceText(std::string& out, std::span<const std::uint8_t> bytes);

// The parts one after the other. (Messages are joined this way rather than with a literal
// before a std::string, where GCC 12 at -O3 warns of overlapping copies that are not there:
// GCC bug 105651.)
std::string Joined(std::initializer_list<std::string_view> parts);

// Text from the user in double quotes for a message: well-formed UTF-8 as it is, '"' and '\\'
// escaped with a backslash, control characters and bytes that are not UTF-8 as \xNN.
std::string Quoted(std::string_view text);
// The same without the quotes.
std::string Escaped(std::string_view text);
// Text for a one-line message: control characters and bytes that are not UTF-8 as \xNN, and
// with `escapeQuotes` '"' and '\\' after a backslash.
std::string Printable(std::string_view text, bool escapeQuotes = false);

// Whether `text` is well-formed UTF-8 (no overlong forms, surrogates or code points past
// U+10FFFF).
bool IsValidUtf8(std::string_view text);

}  // namespace veskar::decode
