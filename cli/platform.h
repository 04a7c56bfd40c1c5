#pragma once

// What the program's entry needs of the system, one implementation per platform.

#include <atomic>
#include <string>
#include <vector>

namespace veskar::cli::platform {

// The command line's arguments after the program name, as UTF-8.
std::vector<std::string> Arguments(int argc, char** argv);

// Ctrl-C and SIGTERM (SIGHUP too, and the console's other close events where there are such) set
// `stop`, so that the capture ends cleanly; a second one ends the program at once, for when an
// output will not take its last bytes. A reader of standard output that goes away shows as a
// write error.
void CatchStopSignals(std::atomic<bool>& stop);

bool StandardOutputIsTerminal();
bool StandardErrorIsTerminal();

}  // namespace veskar::cli::platform
