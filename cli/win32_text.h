#pragma once

// Texts between the program's UTF-8 strings and the wide strings of the Win32 API (the
// framework's conversions), and the system's text of an error code in veskar-cli's words, for
// the command-line program's Windows parts.

#include <cstdint>
#include <string>

#include "framework/text.h"

namespace veskar::cli {

using framework::Utf8FromWide;
using framework::WideFromUtf8;

// The system's description of a GetLastError code as UTF-8, without the line end and the full
// stop, so that it ends a sentence of ours as strerror's text does ("Access is denied"). A code
// the system has no text for reads "error 0x00000123".
std::string SystemErrorText(std::uint32_t code);

}  // namespace veskar::cli
