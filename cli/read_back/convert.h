#pragma once

// convert: frame logs and raw captures read back and written in any format, to standard output or
// -o FILE, through monitor's filters.

#include <atomic>

#include "cli/console.h"
#include "cli/options.h"
#include "decode/frame_decoder.h"

namespace veskar::cli {

// `decoder` (may be null) decodes every frame read.
// The program's exit status: 0 when everything was read (or on the stop flag), 1 when an input
// or the output failed or a log line was bad (without --skip-bad).
int RunConvert(const Options& options, decode::FrameDecoder* decoder, Console& console,
               const std::atomic<bool>& stop);

}  // namespace veskar::cli
