// The inputs on Windows: a COM port through the Win32 serial port, a pipe (standard input from
// another program, a named pipe) or a regular file (also as standard input).

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "cli/input/input_source.h"
#include "cli/input/port_input.h"
#include "cli/input/win32_serial_port.h"
#include "cli/win32_text.h"

namespace veskar::cli {
namespace {

using ReadResult = InputSource::ReadResult;

// One ReadFile takes at most this much, whatever room the caller has.
constexpr std::size_t kLargestRead = std::size_t{1} << 20;
// A pipe's thread reads this much at a time, and reads no further ahead than a few of them.
constexpr std::size_t kPipeReadBytes = std::size_t{64} << 10;
constexpr std::size_t kPipeAheadBytes = std::size_t{1} << 20;

// A regular file, read to its end.
class FileInput final : public InputSource {
  public:
    FileInput(HANDLE handle, bool owned, std::string name)
        : handle_(handle), owned_(owned), name_(std::move(name)) {}
    ~FileInput() override {
        if (owned_) CloseHandle(handle_);
    }
    FileInput(const FileInput&) = delete;
    FileInput& operator=(const FileInput&) = delete;

    Kind GetKind() const override { return Kind::File; }
    const std::string& Name() const override { return name_; }

    ReadResult Read(std::uint8_t* buffer, std::size_t room, int) override {
        ReadResult result;
        DWORD count = 0;
        if (!ReadFile(handle_, buffer, static_cast<DWORD>(std::min(room, kLargestRead)), &count,
                      nullptr)) {
            result.status = ReadResult::Status::Failed;
            result.error = SystemErrorText(GetLastError());
        } else if (count > 0) {
            result.status = ReadResult::Status::Bytes;
            result.count = count;
        } else {
            result.status = ReadResult::Status::End;
        }
        return result;
    }

  private:
    HANDLE handle_;
    bool owned_;
    std::string name_;
};

// A pipe, read by a thread of its own that hands the bytes over. A pipe has no read with a
// time-out that works everywhere: PeekNamedPipe fails with ERROR_NOT_SUPPORTED on the Unix pipe
// that Wine gives a program as its standard input. So the thread makes the blocking reads and
// Read waits for its bytes with a time-out.
class PipeInput final : public InputSource {
  public:
    PipeInput(HANDLE handle, bool owned, std::string name)
        : shared_(std::make_shared<Shared>()), name_(std::move(name)) {
        std::thread(ReadPipe, shared_, handle, owned).detach();
    }
    // The thread ends after the read it is in, which may wait until the writer sends or closes
    // the pipe; it holds what it needs itself, and the process may end before it does.
    ~PipeInput() override {
        const std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->abandoned = true;
        shared_->changed.notify_all();
    }
    PipeInput(const PipeInput&) = delete;
    PipeInput& operator=(const PipeInput&) = delete;

    Kind GetKind() const override { return Kind::Stream; }
    const std::string& Name() const override { return name_; }

    ReadResult Read(std::uint8_t* buffer, std::size_t room, int timeoutMs) override {
        ReadResult result;
        Shared& shared = *shared_;
        std::unique_lock<std::mutex> lock(shared.mutex);
        shared.changed.wait_for(lock, std::chrono::milliseconds(std::max(timeoutMs, 0)),
                                [&] { return !shared.bytes.empty() || shared.ended; });
        if (!shared.bytes.empty()) {
            result.count = std::min(room, shared.bytes.size());
            const auto taken = shared.bytes.begin() + static_cast<std::ptrdiff_t>(result.count);
            std::copy(shared.bytes.begin(), taken, buffer);
            shared.bytes.erase(shared.bytes.begin(), taken);
            result.status = ReadResult::Status::Bytes;
            shared.changed.notify_all();
        } else if (shared.ended) {
            result.status =
                shared.error.empty() ? ReadResult::Status::End : ReadResult::Status::Failed;
            result.error = shared.error;
        }
        return result;
    }

  private:
    struct Shared {
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<std::uint8_t> bytes;  // read, not yet taken
        bool ended = false;               // the pipe ended or failed; no more bytes come
        std::string error;                // why it failed
        bool abandoned = false;           // no one takes bytes any more
    };

    static void ReadPipe(const std::shared_ptr<Shared>& shared, HANDLE handle, bool owned) {
        std::vector<std::uint8_t> chunk(kPipeReadBytes);
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(shared->mutex);
                shared->changed.wait(lock, [&] {
                    return shared->abandoned || shared->bytes.size() < kPipeAheadBytes;
                });
                if (shared->abandoned) break;
            }
            DWORD count = 0;
            const BOOL ok =
                ReadFile(handle, chunk.data(), static_cast<DWORD>(chunk.size()), &count, nullptr);
            const DWORD code = ok ? ERROR_SUCCESS : GetLastError();
            const std::lock_guard<std::mutex> lock(shared->mutex);
            shared->changed.notify_all();
            if (ok && count > 0) {
                shared->bytes.insert(shared->bytes.end(), chunk.begin(), chunk.begin() + count);
                continue;
            }
            // Its writer closed it: ERROR_BROKEN_PIPE on Windows, a read of nothing under Wine.
            if (!ok && code != ERROR_BROKEN_PIPE) shared->error = SystemErrorText(code);
            shared->ended = true;
            break;
        }
        if (owned) CloseHandle(handle);
    }

    std::shared_ptr<Shared> shared_;
    std::string name_;
};

bool IsConsole(HANDLE handle) {
    DWORD mode = 0;
    return GetConsoleMode(handle, &mode) != FALSE;
}

std::unique_ptr<InputSource> FromHandle(HANDLE handle, bool owned, const std::string& name,
                                        std::string& error) {
    SetLastError(ERROR_SUCCESS);
    const DWORD type = GetFileType(handle);
    if (type == FILE_TYPE_DISK) {
        return std::make_unique<FileInput>(handle, owned, name);
    }
    if (type == FILE_TYPE_PIPE) {
        return std::make_unique<PipeInput>(handle, owned, name);
    }
    const DWORD code = GetLastError();
    if (type == FILE_TYPE_UNKNOWN && code != ERROR_SUCCESS) {
        error = "cannot read " + name + ": " + SystemErrorText(code);
    } else {
        error = "cannot read " + name +
                ": it is neither a serial port (COM1, COM2, ...), a pipe nor a file";
    }
    if (owned) CloseHandle(handle);
    return nullptr;
}

std::unique_ptr<InputSource> OpenStandardInput(std::string& error) {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (IsConsole(input)) {
        error =
            "standard input is a console: name the port (such as COM3) or redirect a capture "
            "file into it";
        return nullptr;
    }
    return FromHandle(input, false, "standard input", error);
}

std::unique_ptr<InputSource> OpenNamedFile(const std::string& name, std::string& error) {
    const std::wstring path = WideFromUtf8(name);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        error = "cannot read " + name + ": it is a directory";
        return nullptr;
    }
    // Shared for writing too: a file another program is still writing can be decoded.
    const HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        const bool missing = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
        error = "cannot open " + name + ": " +
                (missing ? "no such port or file (" + SystemErrorText(code) + ")"
                         : SystemErrorText(code));
        return nullptr;
    }
    return FromHandle(handle, true, name, error);
}

}  // namespace

std::unique_ptr<InputSource> OpenInput(const std::string& name, std::string& error) {
    if (name == "-") return OpenStandardInput(error);
    if (Win32SerialPort::IsPortName(name)) {
        auto port = Win32SerialPort::Open(name, error);
        if (!port) return nullptr;
        return std::make_unique<PortInput<Win32SerialPort>>(std::move(port));
    }
    return OpenNamedFile(name, error);
}

}  // namespace veskar::cli
