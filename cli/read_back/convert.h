#pragma once

// The commands that read frames back: convert (frame logs and raw captures into any format) and
// stats (the per-address figures of files, or of a port until it ends or Ctrl-C).

#include <atomic>

#include "cli/console.h"
#include "cli/options.h"

namespace veskar::cli {

// Each returns the program's exit status: 0 when everything was read (or on the stop flag),
// 1 when an input or the output failed or a log line was bad (without --skip-bad), 2 for a
// use that only shows once the inputs are open (a port among other inputs).
int RunConvert(const Options& options, Console& console, const std::atomic<bool>& stop);
int RunStats(const Options& options, Console& console, const std::atomic<bool>& stop);

}  // namespace veskar::cli
