#include "cli/extcap/capture_filter.h"

#include <algorithm>

namespace veskar::cli {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The next word of `text` (taken off it), or an empty view at its end.
std::string_view NextWord(std::string_view& text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    std::size_t end = 0;
    while (end < text.size() && !IsBlank(text[end])) ++end;
    const std::string_view word = text.substr(0, end);
    text.remove_prefix(end);
    return word;
}

}  // namespace

std::optional<FrameFilter> ParseCaptureFilter(std::string_view text, std::string& error) {
    FrameFilter filter;
    bool reads = false, writes = false, addressesGiven = false;
    for (std::string_view word = NextWord(text); !word.empty(); word = NextWord(text)) {
        if (word == "read" || word == "reads") {
            reads = true;
        } else if (word == "write" || word == "writes") {
            writes = true;
        } else {
            std::string reason;
            const auto addresses = ParseAddressList(word, reason);
            if (!addresses) {
                error = "capture filter: " + reason +
                        " (the filter is addresses such as 50-57, and read or write)";
                return std::nullopt;
            }
            // Lists add up, as repeated --addr options do.
            if (!addressesGiven) filter.addresses.reset();
            filter.addresses |= *addresses;
            addressesGiven = true;
        }
    }
    // read or write alone shows that direction only; both, or neither, show both.
    if (reads != writes) {
        filter.reads = reads;
        filter.writes = writes;
    }
    return filter;
}

FrameFilter BothOf(const FrameFilter& first, const FrameFilter& second) {
    FrameFilter both;
    both.addresses = first.addresses & second.addresses;
    both.reads = first.reads && second.reads;
    both.writes = first.writes && second.writes;
    both.minLength = std::max(first.minLength, second.minLength);
    return both;
}

}  // namespace veskar::cli
