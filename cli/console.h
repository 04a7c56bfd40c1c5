#pragma once

// Messages on standard error: notices, errors, and the status line that a terminal shows.

#include <ostream>
#include <string>
#include <utility>

namespace veskar::cli {

// "1 frame", "2 frames": a count and its noun, for messages.
template <typename Count>
std::string Plural(Count count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

class Console {
  public:
    // `quiet`: no notices and no status line. `statusLine`: standard error is a terminal.
    // `program` begins every message.
    Console(std::ostream& out, bool quiet, bool statusLine, std::string program = "veskar-cli")
        : out_(out),
          quiet_(quiet),
          statusLine_(statusLine && !quiet),
          program_(std::move(program)) {}

    // Information the user may do without (--quiet leaves it out).
    void Notice(const std::string& text);
    // Failures and losses, always shown.
    void Error(const std::string& text);
    // Replaces the status line (terminals only).
    void Status(const std::string& text);
    void ClearStatus();

    bool ShowsStatus() const { return statusLine_; }
    const std::string& Program() const { return program_; }

  private:
    void Line(const std::string& text);

    std::ostream& out_;
    bool quiet_;
    bool statusLine_;
    bool statusShown_ = false;
    std::string program_;
};

}  // namespace veskar::cli
