#pragma once

// stats: the per-address figures of frame logs and raw captures, or of a port or a stream until it
// ends or Ctrl-C, as a table, csv or jsonl on standard output.

#include <atomic>

#include "cli/console.h"
#include "cli/options.h"
#include "decode/frame_decoder.h"

namespace veskar::cli {

// The program's exit status: 0 when everything was read (or on the stop flag), 1 when an input
// failed or a log line was bad (without --skip-bad), 2 for a port among other inputs (a use that
// only shows once the inputs are open).
int RunStats(const Options& options, decode::FrameDecoder* decoder, Console& console,
             const std::atomic<bool>& stop);

}  // namespace veskar::cli
