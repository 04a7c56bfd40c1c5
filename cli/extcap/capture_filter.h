#pragma once

// The capture filter of veskar-extcap's interfaces, as Wireshark's capture filter field takes
// it: the address list of --addr and the words read and write, in any order and separated by
// blanks: "50-57 write", "48,50 read", "write". An empty filter shows every frame.

#include <optional>
#include <string>
#include <string_view>

#include "cli/session/frame_filter.h"

namespace veskar::cli {

// Nothing, with what is wrong in `error` (one sentence), for a filter that is not such a list.
std::optional<FrameFilter> ParseCaptureFilter(std::string_view text, std::string& error);

// The frames that both filters show.
FrameFilter BothOf(const FrameFilter& first, const FrameFilter& second);

}  // namespace veskar::cli
