#pragma once

// A raw capture decoded: the device's byte stream (as --raw keeps it) read from a file to its end
// in large reads and cut into frames as a live capture cuts them. A raw capture holds no times, so
// each frame takes the time its read was decoded. monitor FILE, and convert and stats of a raw
// capture, all decode it here, so that they give the same frames.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "cli/input/input_source.h"
#include "cli/session/stream_decoder.h"

namespace veskar::cli {

// Files are read in reads this large, to be decoded as fast as they read.
inline constexpr std::size_t kFileReadBytes = std::size_t{1} << 20;

enum class RawFileEnd {
    Ended,       // the file's end; the pending frame was closed, as the end of a capture closes it
    Stopped,     // the stop flag; the pending frame was closed too
    ReadFailed,  // a read failed; `error` says why
    Abandoned,   // the caller wanted no more (its output failed)
};

// After each read is decoded, sees its bytes (to keep a copy, flush, show progress) and says
// whether to go on.
using RawChunkDone = std::function<bool(const std::uint8_t* bytes, std::size_t count)>;

// Decodes `input` (a file) from where it stands into `decoder`; `first` holds bytes already read
// from its start (to tell what the file is).
RawFileEnd DecodeRawFile(InputSource& input, std::string_view first, StreamDecoder& decoder,
                         const std::atomic<bool>& stop, const RawChunkDone& done,
                         std::string& error);

}  // namespace veskar::cli
