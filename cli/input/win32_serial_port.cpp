#include "cli/input/win32_serial_port.h"

#include <windows.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "capture/device_line.h"
#include "capture/win32_device_line.h"
#include "cli/win32_text.h"

namespace veskar::cli {
namespace {

constexpr int kHighestPortNumber = 256;
// The driver's receive queue asked for: a few seconds of the line, for a reader held up.
constexpr DWORD kReceiveQueueBytes = 64 * 1024;
constexpr DWORD kTransmitQueueBytes = 4 * 1024;
// A read that has bytes returns once the line pauses this long.
constexpr DWORD kReadPauseMs = 1;
// One ReadFile takes at most this much, whatever room the caller has.
constexpr std::size_t kLargestRead = std::size_t{1} << 20;
constexpr std::string_view kDevicePrefix = "\\\\.\\";

HANDLE ToHandle(void* handle) {
    return static_cast<HANDLE>(handle);
}

// "\\.\COMn" reaches every port; the bare "COMn" only reaches COM1 to COM9 (CreateFile,
// "Communications Resources").
std::string DevicePath(const std::string& name) {
    return name.rfind(kDevicePrefix, 0) == 0 ? name : std::string(kDevicePrefix) + name;
}

std::string OpenFailure(const std::string& name, DWORD code) {
    const std::string prefix = "cannot open " + name + ": ";
    const std::string reason = " (" + SystemErrorText(code) + ")";
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return prefix + "no such port" + reason + "; is the device plugged in?";
        // Windows' serial driver refuses a second open with ERROR_ACCESS_DENIED; a port that
        // is a file-system object (a virtual port's device) answers ERROR_SHARING_VIOLATION.
        // Wine enforces neither on the serial devices it maps.
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
            return prefix + "the port is in use by another program" + reason;
        default:
            return prefix + SystemErrorText(code);
    }
}

// A registry key opened for reading.
class RegistryKey {
  public:
    RegistryKey(HKEY parent, const wchar_t* path) {
        if (RegOpenKeyExW(parent, path, 0, KEY_READ, &key_) != ERROR_SUCCESS) key_ = nullptr;
    }
    ~RegistryKey() {
        if (key_ != nullptr) RegCloseKey(key_);
    }
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    HKEY Handle() const { return key_; }

    std::vector<std::wstring> SubkeyNames() const {
        std::vector<std::wstring> names;
        wchar_t name[256];  // the longest name a key may have, and its end
        for (DWORD i = 0; key_ != nullptr; ++i) {
            DWORD length = ARRAYSIZE(name);
            if (RegEnumKeyExW(key_, i, name, &length, nullptr, nullptr, nullptr, nullptr) !=
                ERROR_SUCCESS) {
                break;
            }
            names.emplace_back(name, length);
        }
        return names;
    }

  private:
    HKEY key_ = nullptr;
};

// The latency timer of one instance of an FTDI device, if its port is `port`.
std::optional<LatencyTimer> InstanceLatencyTimer(HKEY instance, const std::wstring& port) {
    constexpr const wchar_t* kParameters = L"Device Parameters";
    wchar_t portName[64];
    DWORD size = sizeof portName;
    if (RegGetValueW(instance, kParameters, L"PortName", RRF_RT_REG_SZ, nullptr, portName, &size) !=
            ERROR_SUCCESS ||
        _wcsicmp(portName, port.c_str()) != 0) {
        return std::nullopt;
    }
    DWORD ms = 0;
    size = sizeof ms;
    if (RegGetValueW(instance, kParameters, L"LatencyTimer", RRF_RT_REG_DWORD, nullptr, &ms,
                     &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return LatencyTimer{static_cast<int>(std::min<DWORD>(ms, 0x7FFFFFFF)),
                        "in Device Manager: the port's Properties, Port Settings, Advanced, "
                        "Latency Timer (msec)"};
}

}  // namespace

std::optional<LatencyTimer> FtdiLatencyTimer(const std::string& name, void* root,
                                             const wchar_t* busKey) {
    std::string_view bare = name;
    if (bare.substr(0, kDevicePrefix.size()) == kDevicePrefix) bare.remove_prefix(4);
    const std::wstring port = WideFromUtf8(std::string(bare));
    const RegistryKey bus(static_cast<HKEY>(root), busKey);
    for (const std::wstring& device : bus.SubkeyNames()) {
        const RegistryKey deviceKey(bus.Handle(), device.c_str());
        for (const std::wstring& instance : deviceKey.SubkeyNames()) {
            const RegistryKey instanceKey(deviceKey.Handle(), instance.c_str());
            if (instanceKey.Handle() == nullptr) continue;
            if (auto timer = InstanceLatencyTimer(instanceKey.Handle(), port)) return timer;
        }
    }
    return std::nullopt;
}

bool Win32SerialPort::IsPortName(const std::string& name) {
    std::string_view rest = name;
    if (rest.substr(0, kDevicePrefix.size()) == kDevicePrefix) rest.remove_prefix(4);
    if (rest.size() < 4 || rest.size() > 6) return false;
    for (std::size_t i = 0; i < 3; ++i) {
        if ((rest[i] & ~0x20) != "COM"[i]) return false;
    }
    const std::string_view digits = rest.substr(3);
    if (digits[0] == '0') return false;
    int number = 0;
    for (const char digit : digits) {
        if (digit < '0' || digit > '9') return false;
        number = number * 10 + (digit - '0');
    }
    return number <= kHighestPortNumber;
}

std::unique_ptr<Win32SerialPort> Win32SerialPort::Open(const std::string& name,
                                                       std::string& error) {
    // Read only: the program never sends anything to the device. Share mode 0: no other
    // program can open the port while it is ours.
    const HANDLE handle = CreateFileW(WideFromUtf8(DevicePath(name)).c_str(), GENERIC_READ, 0,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = OpenFailure(name, GetLastError());
        return nullptr;
    }
    std::unique_ptr<Win32SerialPort> port(new Win32SerialPort(handle, name));
    // Only a recommendation, which a driver is free to ignore (SetupComm): its failure is no
    // reason to refuse a port that works.
    SetupComm(handle, kReceiveQueueBytes, kTransmitQueueBytes);
    std::string reason;
    switch (SetDeviceLine(handle)) {
        case DeviceLineResult::Set:
            break;
        case DeviceLineResult::Failed:
            reason = SystemErrorText(GetLastError());
            break;
        case DeviceLineResult::RateRefused:
            reason = "the port does not take " + std::to_string(kDeviceBaudRate) + " baud";
            break;
    }
    if (!reason.empty() || !port->SetReadWait(0, reason)) {
        error = "cannot set " + name + " to " + DeviceLineText() + ": " + reason;
        return nullptr;
    }
    port->latencyTimer_ = FtdiLatencyTimer(name, HKEY_LOCAL_MACHINE, kFtdiBusKey);
    return port;
}

Win32SerialPort::~Win32SerialPort() {
    CloseHandle(ToHandle(handle_));
}

bool Win32SerialPort::SetReadWait(int timeoutMs, std::string& error) {
    COMMTIMEOUTS timeouts{};
    if (timeoutMs > 0) {
        // ReadFile waits up to the constant for the first byte, then returns once the line
        // has paused for the interval (or the constant is up). The documented way to return
        // at once with the first byte (interval and multiplier at MAXDWORD) is not what Wine
        // does: it waits out the whole constant even when bytes have come (Wine 8,
        // ntdll/unix/file.c get_io_timeouts), which would join bytes across a quiet time.
        timeouts.ReadIntervalTimeout = kReadPauseMs;
        timeouts.ReadTotalTimeoutConstant = static_cast<DWORD>(timeoutMs);
    } else {
        // The interval alone at MAXDWORD: ReadFile returns at once with what has arrived, or
        // nothing (COMMTIMEOUTS, Remarks).
        timeouts.ReadIntervalTimeout = MAXDWORD;
    }
    if (!SetCommTimeouts(ToHandle(handle_), &timeouts)) {
        error = SystemErrorText(GetLastError());
        return false;
    }
    readWaitMs_ = std::max(timeoutMs, 0);
    return true;
}

long Win32SerialPort::Read(std::uint8_t* buffer, std::size_t room, int timeoutMs,
                           std::string& error) {
    if (std::max(timeoutMs, 0) != readWaitMs_ && !SetReadWait(timeoutMs, error)) return -1;
    DWORD count = 0;
    const auto wanted = static_cast<DWORD>(std::min(room, kLargestRead));
    if (!ReadFile(ToHandle(handle_), buffer, wanted, &count, nullptr)) {
        error = SystemErrorText(GetLastError());
        return -1;
    }
    // A port whose device has gone may read nothing instead of failing (under Wine, a
    // pseudo-terminal whose far end has closed); asking for its status fails then.
    if (count == 0 && !TakeCommErrors(error)) return -1;
    return static_cast<long>(count);
}

bool Win32SerialPort::TakeCommErrors(std::string& error) const {
    DWORD errors = 0;
    COMSTAT status{};
    if (!ClearCommError(ToHandle(handle_), &errors, &status)) {
        error = SystemErrorText(GetLastError());
        return false;
    }
    AddCommErrors(errors_, errors);
    return true;
}

std::optional<LineErrorCounts> Win32SerialPort::ErrorCounts() const {
    std::string error;
    if (!TakeCommErrors(error)) return std::nullopt;
    return errors_;
}

void AddCommErrors(LineErrorCounts& counts, std::uint32_t errors) {
    if ((errors & CE_OVERRUN) != 0) ++counts.overrun;
    if ((errors & CE_RXOVER) != 0) ++counts.bufferOverrun;
    if ((errors & CE_FRAME) != 0) ++counts.framing;
    if ((errors & CE_RXPARITY) != 0) ++counts.parity;
}

}  // namespace veskar::cli
