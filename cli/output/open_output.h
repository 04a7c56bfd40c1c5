#pragma once

// The frame output a command line asks for: record's rotating files, or one file (-o) or
// standard output for monitor and convert.

#include <memory>

#include "cli/console.h"
#include "cli/options.h"
#include "cli/output/frame_output.h"

namespace veskar::cli {

// Nothing, with the reason shown on `console`, when a file cannot be created.
std::unique_ptr<FrameOutput> OpenFrameOutput(const Options& options, Console& console);

}  // namespace veskar::cli
