#pragma once

// What veskar-cli reads: a serial port, a live stream (a pipe, standard input from another
// program) or a file holding a raw byte stream as the device sends it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "capture/line_errors.h"

namespace veskar::cli {

// How long a port's USB bridge may hold received bytes before it hands them on (an FTDI bridge's
// latency timer), as its driver tells, and how the user lowers it.
struct LatencyTimer {
    int ms = 0;
    std::string lowerWith;  // how the user lowers it, to follow "lower the timer"
};

class InputSource {
  public:
    enum class Kind {
        Port,    // a serial port: live, and its going away is a failure
        Stream,  // a pipe: live, and its end is the end of the capture
        File,    // a file: decoded to its end as fast as it reads
    };
    struct ReadResult {
        enum class Status { Bytes, Nothing, End, Failed };
        Status status = Status::Nothing;
        std::size_t count = 0;
        std::string error;  // Failed: the system's reason
    };

    virtual ~InputSource() = default;

    virtual Kind GetKind() const = 0;
    // Live inputs are read by a thread of their own and cut into frames by the quiet rule.
    bool IsLive() const { return GetKind() != Kind::File; }
    // The path as the user gave it ("-" is named "standard input").
    virtual const std::string& Name() const = 0;
    // Waits up to `timeoutMs` for bytes and reads what has arrived, up to `room`.
    virtual ReadResult Read(std::uint8_t* buffer, std::size_t room, int timeoutMs) = 0;
    // The driver's receive error counters, where the input has them.
    virtual std::optional<LineErrorCounts> ErrorCounts() const { return std::nullopt; }
    // The latency timer of the port's USB bridge, where its driver tells it.
    virtual std::optional<LatencyTimer> BridgeLatencyTimer() const { return std::nullopt; }
};

// Opens what `name` names ("-": standard input). Nothing, with one sentence in `error`, when it
// cannot be opened or is neither a serial port, a pipe nor a file.
std::unique_ptr<InputSource> OpenInput(const std::string& name, std::string& error);

}  // namespace veskar::cli
