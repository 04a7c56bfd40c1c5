// The program's entry on POSIX systems.

#include <signal.h>
#include <unistd.h>

#include "cli/input/termios_port.h"
#include "cli/platform.h"

namespace veskar::cli::platform {
namespace {

std::atomic<bool>* stopFlag = nullptr;

// A second one ends the program at once, as the signal's default action does, once the port's
// driver has its low-latency flag back.
extern "C" void OnSecondStopSignal(int signalNumber) {
    TermiosPort::PutBackAtOnce();
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

extern "C" void OnStopSignal(int signalNumber) {
    if (stopFlag != nullptr) *stopFlag = true;
    signal(signalNumber, OnSecondStopSignal);
}

}  // namespace

std::vector<std::string> Arguments(int argc, char** argv) {
    return std::vector<std::string>(argv + 1, argv + argc);
}

void CatchStopSignals(std::atomic<bool>& stop) {
    stopFlag = &stop;
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    // The first signal asks the capture to end; a second one ends the program.
    action.sa_flags = 0;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // The terminal or the ssh connection that ran the program is gone: the capture ends as on
    // Ctrl-C, with its files whole.
    sigaction(SIGHUP, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);
}

bool StandardOutputIsTerminal() {
    return isatty(STDOUT_FILENO) != 0;
}

bool StandardErrorIsTerminal() {
    return isatty(STDERR_FILENO) != 0;
}

}  // namespace veskar::cli::platform
