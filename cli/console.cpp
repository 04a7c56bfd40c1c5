#include "cli/console.h"

namespace veskar::cli {

void Console::Notice(const std::string& text) {
    if (!quiet_) Line(text);
}

void Console::Error(const std::string& text) {
    Line(text);
}

void Console::Line(const std::string& text) {
    ClearStatus();
    out_ << program_ << ": " << text << '\n';
    out_.flush();
}

void Console::Status(const std::string& text) {
    if (!statusLine_) return;
    // Carriage return, the text, then clear to the end of the line.
    out_ << '\r' << text << "\x1b[K";
    out_.flush();
    statusShown_ = true;
}

void Console::ClearStatus() {
    if (!statusShown_) return;
    out_ << "\r\x1b[K";
    out_.flush();
    statusShown_ = false;
}

}  // namespace veskar::cli
