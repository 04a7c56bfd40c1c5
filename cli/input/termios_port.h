#pragma once

// A serial port on POSIX systems, opened the way the monitoring device needs it: the device's line
// (capture/device_line.h: 230400 baud 8N1), raw, no flow control, receive only, and exclusively;
// with the driver's low-latency flag on while it is open, where the driver has one
// (cli/input/low_latency.h).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "capture/line_errors.h"
#include "cli/input/input_source.h"

namespace veskar::cli {

class TermiosPort {
  public:
    // Opens `path` and sets the line. Nothing, with a sentence naming the path and the reason in
    // `error`, when the port is missing, held by another program, not accessible to this user,
    // not a terminal, or refuses the line settings.
    static std::unique_ptr<TermiosPort> Open(const std::string& path, std::string& error);

    ~TermiosPort();
    TermiosPort(const TermiosPort&) = delete;
    TermiosPort& operator=(const TermiosPort&) = delete;

    // Waits up to `timeoutMs` for bytes and reads what has arrived, up to `room`. Returns the
    // count (0 when nothing came in time), or -1 with `error` set when the port went away
    // (a USB adapter unplugged, the far end of a pseudo-terminal closed) or failed.
    long Read(std::uint8_t* buffer, std::size_t room, int timeoutMs, std::string& error);

    // The driver's receive error counters, where it keeps them (TIOCGICOUNT); a pseudo-terminal
    // and many USB adapters keep none.
    std::optional<LineErrorCounts> ErrorCounts() const;

    // The USB bridge's latency timer as the driver shows it once the port is open (ftdi_sio
    // shows 1 ms while the low-latency flag is on).
    std::optional<LatencyTimer> BridgeLatencyTimer() const { return latencyTimer_; }

    const std::string& Path() const { return path_; }

    // Puts the low-latency flag back as it was, for an end of the program that runs no
    // destructors (a second stop signal); safe in a signal handler.
    static void PutBackAtOnce();

  private:
    TermiosPort(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    void TurnOnLowLatency();

    int fd_;
    std::string path_;
    bool lowLatencyTurnedOn_ = false;
    std::optional<LatencyTimer> latencyTimer_;
};

}  // namespace veskar::cli
