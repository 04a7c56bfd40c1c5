#pragma once

// A serial port on Windows, opened the way the monitoring device needs it: the device's line
// (capture/device_line.h: 230400 baud 8N1), binary, no flow control, receive only, and exclusively.
// The same small API as TermiosPort, for the command-line program (veskar.exe goes through
// CommPort); the header needs no <windows.h>.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "capture/line_errors.h"
#include "cli/input/input_source.h"

namespace veskar::cli {

class Win32SerialPort {
  public:
    // True for the names of serial ports: COM1 to COM256 in any case, also as \\.\COMn.
    static bool IsPortName(const std::string& name);

    // Opens the port `name` (as IsPortName accepts it) and sets the line. Nothing, with a
    // sentence naming the port and the system's reason in `error`, when the port is missing,
    // held by another program or refuses the line settings.
    static std::unique_ptr<Win32SerialPort> Open(const std::string& name, std::string& error);

    ~Win32SerialPort();
    Win32SerialPort(const Win32SerialPort&) = delete;
    Win32SerialPort& operator=(const Win32SerialPort&) = delete;

    // Waits up to `timeoutMs` for bytes and reads what has arrived, up to `room`. Returns the
    // count (0 when nothing came in time), or -1 with `error` set when the port failed (a USB
    // adapter unplugged, the device of a mapped pseudo-terminal gone).
    long Read(std::uint8_t* buffer, std::size_t room, int timeoutMs, std::string& error);

    // The receive errors the driver reported since the port was opened. Windows tells which
    // kinds of error occurred since it was last asked (ClearCommError), not how many: each
    // question that finds a kind counts one. Nothing when the driver does not answer.
    std::optional<LineErrorCounts> ErrorCounts() const;

    // The latency timer FTDI's driver keeps for this port, where this user may read it
    // (FtdiLatencyTimer); nothing for any other port.
    std::optional<LatencyTimer> BridgeLatencyTimer() const { return latencyTimer_; }

    const std::string& Path() const { return name_; }

  private:
    Win32SerialPort(void* handle, std::string name) : handle_(handle), name_(std::move(name)) {}
    bool SetReadWait(int timeoutMs, std::string& error);
    // ClearCommError: adds the errors it reports to `errors_`; false, with the system's reason,
    // when the port does not answer.
    bool TakeCommErrors(std::string& error) const;

    void* handle_;  // HANDLE
    std::string name_;
    int readWaitMs_ = -1;  // the wait the port's read time-outs are set to
    mutable LineErrorCounts errors_;
    std::optional<LatencyTimer> latencyTimer_;
};

// Where FTDI's driver keeps its ports' settings: a key per device, a key per instance under it,
// and in its "Device Parameters" the port's name (PortName, such as COM3) beside its latency
// timer in milliseconds (LatencyTimer), which the user sets in Device Manager.
inline constexpr const wchar_t* kFtdiBusKey = L"SYSTEM\\CurrentControlSet\\Enum\\FTDIBUS";

// The latency timer of the port `name` (as IsPortName accepts it) under `busKey` of the registry
// key `root` (an HKEY; Open asks HKEY_LOCAL_MACHINE and kFtdiBusKey): nothing when no FTDI port
// has that name or this user may not read its settings.
std::optional<LatencyTimer> FtdiLatencyTimer(const std::string& name, void* root,
                                             const wchar_t* busKey);

// Adds the receive errors of ClearCommError's `errors` flags (CE_OVERRUN, CE_RXOVER, CE_FRAME,
// CE_RXPARITY) to `counts`, one each.
void AddCommErrors(LineErrorCounts& counts, std::uint32_t errors);

}  // namespace veskar::cli
