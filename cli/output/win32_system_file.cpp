// Output files on Windows.

#include <windows.h>

#include <algorithm>
#include <cctype>

#include "cli/output/system_file.h"
#include "cli/win32_text.h"

namespace veskar::cli {
namespace {

// One WriteFile takes at most this much; a console less, as older ones refuse large writes
// for want of memory.
constexpr std::size_t kLargestWrite = std::size_t{1} << 24;
constexpr std::size_t kLargestConsoleWrite = std::size_t{16} << 10;

// How a write to a pipe whose reader has gone fails: ERROR_NO_DATA ("The pipe is being
// closed") or ERROR_BROKEN_PIPE on Windows (WriteFile, Remarks on pipes); Wine, writing to a
// Unix pipe, reports EPIPE as ERROR_PIPE_NOT_CONNECTED.
bool IsReaderGone(DWORD code) {
    return code == ERROR_NO_DATA || code == ERROR_BROKEN_PIPE || code == ERROR_PIPE_NOT_CONNECTED;
}

bool IsConsole(HANDLE handle) {
    DWORD mode = 0;
    return GetFileType(handle) == FILE_TYPE_CHAR && GetConsoleMode(handle, &mode);
}

class HandleFile final : public SystemFile {
  public:
    HandleFile(HANDLE handle, bool owned)
        : handle_(handle), owned_(owned), console_(IsConsole(handle)) {}
    ~HandleFile() override {
        if (owned_ && handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    }

    WriteResult Write(const char* bytes, std::size_t count) override {
        WriteResult result;
        const std::size_t largest = console_ ? kLargestConsoleWrite : kLargestWrite;
        while (result.written < count) {
            const auto chunk = static_cast<DWORD>(std::min(count - result.written, largest));
            DWORD done = 0;
            const BOOL ok = WriteFile(handle_, bytes + result.written, chunk, &done, nullptr);
            result.written += done;
            if (ok && done > 0) continue;
            // A write that takes nothing without an error is a full disk too.
            const DWORD code = ok ? ERROR_DISK_FULL : GetLastError();
            result.failed = true;
            result.readerGone = IsReaderGone(code);
            result.reason = SystemErrorText(code);
            break;
        }
        return result;
    }

    bool CutTo(std::uint64_t size) override {
        LARGE_INTEGER position;
        position.QuadPart = static_cast<LONGLONG>(size);
        return SetFilePointerEx(handle_, position, nullptr, FILE_BEGIN) && SetEndOfFile(handle_);
    }

    bool Close(std::string& reason) override {
        if (!owned_ || handle_ == INVALID_HANDLE_VALUE) return true;
        const HANDLE handle = handle_;
        handle_ = INVALID_HANDLE_VALUE;
        if (CloseHandle(handle)) return true;
        reason = SystemErrorText(GetLastError());
        return false;
    }

    bool IsTerminal() const override { return console_; }

    // Asking a pipe what it holds fails once its other end is closed (PeekNamedPipe). Wine's
    // Unix pipes answer ERROR_NOT_SUPPORTED, which tells nothing: the next write does.
    bool ReaderGone() const override {
        if (GetFileType(handle_) != FILE_TYPE_PIPE) return false;
        if (PeekNamedPipe(handle_, nullptr, 0, nullptr, nullptr, nullptr)) return false;
        return IsReaderGone(GetLastError());
    }

  private:
    HANDLE handle_;
    bool owned_;
    bool console_;
};

// A named pipe (\\.\pipe\NAME, as Wireshark gives its capture programs) is opened as a client
// of the pipe that exists: a pipe is never created this way (CreateFile, Remarks on pipes).
bool IsPipeName(const std::string& path) {
    std::string prefix = path.substr(0, 9);
    for (char& c : prefix)
        c = static_cast<char>(c == '/' ? '\\' : std::tolower(static_cast<unsigned char>(c)));
    return prefix == "\\\\.\\pipe\\";
}

}  // namespace

std::unique_ptr<SystemFile> SystemFile::Create(const std::string& path, std::string& reason) {
    // Others may read the file while it is written (to follow a recording), not write it.
    const HANDLE handle = CreateFileW(WideFromUtf8(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                      nullptr, IsPipeName(path) ? OPEN_EXISTING : CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        reason = SystemErrorText(GetLastError());
        return nullptr;
    }
    return std::make_unique<HandleFile>(handle, true);
}

std::unique_ptr<SystemFile> SystemFile::StandardOutput() {
    return std::make_unique<HandleFile>(GetStdHandle(STD_OUTPUT_HANDLE), false);
}

bool SystemFile::Remove(const std::string& path, std::string& reason) {
    // The wide call: the ANSI one cannot spell every UTF-8 path.
    if (DeleteFileW(WideFromUtf8(path).c_str())) return true;
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return true;
    reason = SystemErrorText(code);
    return false;
}

}  // namespace veskar::cli
