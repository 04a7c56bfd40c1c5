#pragma once

// The frame log of the simulated device: one line per frame that a receiver will show, so that
// end-to-end tests can compare what the receiver showed with what was sent.
//
//   # comment lines start with '#'
//   <seq> <len> <bytes>      e.g. "2 3 A0 01 02": Seq from 1, Len, the frame's bytes in hex
//
// Comment lines also note the bytes that show up differently from how they were sent: stray
// bytes ("# stray: ..."), and sends whose frame is split or empty ("# sent: ..."); and, before a
// send, where the line paused longer than planned inside it or before it ("# pause: ..."), so
// that a test can tell a receiver that rightly ended a frame at such a pause from one that cut
// it wrongly.
// The board scenario also notes what each frame means after it ("# decoded <seq>: <text>"), as
// veskar-cli --decode with examples/board.toml must show it.

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tools/simdevice/traffic_generator.h"

namespace veskar::simdevice {

class FrameLogWriter {
  public:
    bool Open(const std::string& path, const std::string& heading);
    bool IsOpen() const { return file_.is_open(); }
    // Adds the piece's lines; they reach the file at the next Flush or Close.
    void Write(const Piece& piece);
    // Notes, ahead of the next piece's lines, that the line may have been quiet for up to `ms`
    // after the first `bytesBefore` bytes of that piece (0: before it).
    void NotePause(double ms, std::size_t bytesBefore);
    // Hands what was written to the system, so that a device killed mid-run leaves a log of
    // everything it sent.
    void Flush();
    // Writes the closing comment and closes the file; false if any write failed.
    bool Close(const std::string& closing);
    std::int64_t FramesShown() const { return seq_; }

  private:
    // Counts a frame: seq_ and its decimal digits, which are counted up in place.
    void CountFrame();

    std::ofstream file_;
    std::string pending_;  // lines not yet handed to the file, formatted without allocating
    std::int64_t seq_ = 0;
    std::string seqDigits_ = "0";
};

// The frames of a log, in order; nothing if the file cannot be read or a line is malformed.
std::optional<std::vector<Bytes>> ReadFrameLog(const std::string& path);

}  // namespace veskar::simdevice
