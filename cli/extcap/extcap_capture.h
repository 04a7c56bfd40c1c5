#pragma once

// veskar-extcap's capture: the port of the interface opened, and its frames captured as pcapng
// into Wireshark's pipe, through veskar-cli's own capture, written out every tick so that a
// program ended without warning (Wireshark on Windows ends it so) has lost nothing written.
// What stops the capture before it starts (no port set, a port missing, busy or not permitted,
// a bad option or filter) is one sentence on standard error; the pipe is then opened and closed
// at once, which makes Wireshark show that sentence instead of waiting for packets.

#include <atomic>

#include "cli/console.h"
#include "cli/extcap/extcap_protocol.h"

namespace veskar::cli {

// The program's exit status: 0 when the capture was stopped (SIGTERM, Ctrl-C) or Wireshark
// stopped reading; 1 when it could not start or the port failed; 2 without --fifo.
int RunExtcapCapture(const ExtcapRequest& request, Console& console, const std::atomic<bool>& stop);

}  // namespace veskar::cli
