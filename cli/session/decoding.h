#pragma once

// The frame decoder a command asks for: the device map from its --devices files and --device
// entries, in the order given, and its pairing window.

#include <memory>
#include <string>

#include "cli/options.h"
#include "decode/frame_decoder.h"

namespace veskar::cli {

// Null without decoding; also null, with `error` (one sentence naming the file, and its line and
// column where the map is bad), when a map file cannot be read or is not a map.
std::unique_ptr<decode::FrameDecoder> MakeFrameDecoder(const DecodeOptions& options,
                                                       std::string& error);

}  // namespace veskar::cli
