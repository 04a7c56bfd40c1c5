// The program's entry on POSIX systems.

#include <signal.h>
#include <unistd.h>

#include "cli/platform.h"

namespace veskar::cli::platform {
namespace {

std::atomic<bool>* stopFlag = nullptr;

extern "C" void OnStopSignal(int) {
    if (stopFlag != nullptr) *stopFlag = true;
}

}  // namespace

std::vector<std::string> Arguments(int argc, char** argv) {
    return std::vector<std::string>(argv + 1, argv + argc);
}

void CatchStopSignals(std::atomic<bool>& stop) {
    stopFlag = &stop;
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    // The handler is reset after the first signal, so that a second one ends the program.
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);
}

bool StandardOutputIsTerminal() {
    return isatty(STDOUT_FILENO) != 0;
}

bool StandardErrorIsTerminal() {
    return isatty(STDERR_FILENO) != 0;
}

}  // namespace veskar::cli::platform
