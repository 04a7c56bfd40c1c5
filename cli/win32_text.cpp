#include "cli/win32_text.h"

#include <windows.h>

#include <cstdio>

#include "framework/text.h"

namespace veskar::cli {

std::string SystemErrorText(std::uint32_t code) {
    std::string text = Utf8FromWide(framework::SystemMessage(code));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' ||
                             text.back() == '.')) {
        text.pop_back();
    }
    if (text.empty()) {
        char unknown[32];
        std::snprintf(unknown, sizeof unknown, "error 0x%08lX", static_cast<unsigned long>(code));
        text = unknown;
    }
    return text;
}

}  // namespace veskar::cli
