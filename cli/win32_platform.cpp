// The program's entry on Windows: a console program.

#include <windows.h>
// After <windows.h>, which it needs.
#include <shellapi.h>

#include <cstdlib>

#include "cli/platform.h"
#include "cli/win32_text.h"

namespace veskar::cli::platform {
namespace {

std::atomic<bool>* stopFlag = nullptr;
std::atomic<bool> stopAsked{false};

// Runs in a thread the system starts for each event (HandlerRoutine).
BOOL WINAPI OnConsoleEvent(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            // A second one is left to the system's default handler, which ends the process.
            if (stopAsked.exchange(true)) return FALSE;
            *stopFlag = true;
            return TRUE;
        case CTRL_CLOSE_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            // The system ends the process as soon as this handler returns, or after its
            // time-out (HandlerRoutine, Remarks): wait here while the capture closes its files;
            // the main thread then ends the process with its exit status.
            stopAsked = true;
            *stopFlag = true;
            Sleep(INFINITE);
            return TRUE;
        default:
            return FALSE;
    }
}

bool IsConsole(HANDLE handle, DWORD& mode) {
    return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
           GetFileType(handle) == FILE_TYPE_CHAR && GetConsoleMode(handle, &mode) != FALSE;
}

DWORD errorConsoleMode = 0;

void RestoreErrorConsoleMode() {
    SetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), errorConsoleMode);
}

// The status line ends in an escape sequence that clears the rest of the line; a console takes
// it with virtual terminal processing on (Windows 10 and later). The console's mode is put back
// at exit, since the console outlives the program.
bool EnableEscapes(HANDLE handle, DWORD mode) {
    if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0) return true;
    if (!SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) return false;
    errorConsoleMode = mode;
    std::atexit(RestoreErrorConsoleMode);
    return true;
}

}  // namespace

std::vector<std::string> Arguments(int argc, char** argv) {
    // argv holds the arguments in the ANSI code page, which cannot spell every file name; the
    // wide command line can.
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) return std::vector<std::string>(argv + 1, argv + argc);
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i) arguments.push_back(Utf8FromWide(wide[i]));
    LocalFree(static_cast<HLOCAL>(wide));
    return arguments;
}

void CatchStopSignals(std::atomic<bool>& stop) {
    stopFlag = &stop;
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

bool StandardOutputIsTerminal() {
    DWORD mode = 0;
    return IsConsole(GetStdHandle(STD_OUTPUT_HANDLE), mode);
}

// A console that cannot take the status line's escape sequences counts as none, so that it
// gets no status line.
bool StandardErrorIsTerminal() {
    const HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    return IsConsole(handle, mode) && EnableEscapes(handle, mode);
}

}  // namespace veskar::cli::platform
