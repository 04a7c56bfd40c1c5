#pragma once

// Texts between the program's UTF-8 strings and the wide strings of the Win32 API, and the
// system's text of an error code, for the command-line program's Windows parts.

#include <cstdint>
#include <string>
#include <string_view>

namespace veskar::cli {

std::wstring WideFromUtf8(std::string_view text);
std::string Utf8FromWide(std::wstring_view text);

// The system's description of a GetLastError code as UTF-8, without the line end and the full
// stop, so that it ends a sentence of ours as strerror's text does ("Access is denied"). A code
// the system has no text for reads "error 0x00000123".
std::string SystemErrorText(std::uint32_t code);

}  // namespace veskar::cli
