#pragma once

// monitor and record once their input is open: the --raw file and the frame output opened, the
// capture run until it ends, then the --stats table and the summary. veskar-extcap captures
// through it too, into Wireshark's pipe.

#include <atomic>

#include "cli/console.h"
#include "cli/input/input_source.h"
#include "cli/options.h"
#include "decode/frame_decoder.h"

namespace veskar::cli {

// The program's exit status: 0 when the input ended, on the stop flag or when the reader of
// the output went away; 1 when a file could not be created or the port or an output failed.
// `decoder`, when given, decodes every frame as it arrives.
int RunCapture(InputSource& input, const Options& options, decode::FrameDecoder* decoder,
               Console& console, const std::atomic<bool>& stop);

}  // namespace veskar::cli
