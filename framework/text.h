#pragma once

// Texts between the program's narrow strings and the wide strings of the W API, and the system's
// text of an error code.

#include <string>
#include <string_view>

namespace framework {

// Conversions between the program's narrow strings (the system's ANSI code page) and the wide
// strings of the W API.
std::wstring WidenAnsi(std::string_view text);
std::string NarrowAnsi(std::wstring_view text);
// The same for UTF-8, which spells every file name (veskar-cli's strings are UTF-8).
std::wstring WideFromUtf8(std::string_view text);
std::string Utf8FromWide(std::wstring_view text);

// The system's own text for a GetLastError() code (FormatMessage), without the line end it adds;
// empty for a code the system has no text for. Each caller words that case its own way.
std::wstring SystemMessage(unsigned long errorCode);

}  // namespace framework
