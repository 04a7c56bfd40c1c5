// The serial ports of a Windows system, as the system lists them for programs that offer a
// choice of ports: each value under HKLM\HARDWARE\DEVICEMAP\SERIALCOMM names a port's device
// (\Device\Serial0, \Device\VCP0) and holds its name (COM3). The serial drivers keep the key
// up to date as ports come and go; reading it opens no port.

#include <windows.h>

#include <algorithm>
#include <cstdlib>

#include "cli/extcap/serial_ports.h"
#include "cli/win32_text.h"

namespace veskar::cli {
namespace {

// COM3 before COM12: by number where both are COM ports (0 for any other name).
bool PortOrder(const SerialPort& a, const SerialPort& b) {
    const auto number = [](const std::string& path) {
        return path.size() > 3 && _strnicmp(path.c_str(), "COM", 3) == 0
                   ? std::strtol(path.c_str() + 3, nullptr, 10)
                   : 0L;
    };
    const long first = number(a.path), second = number(b.path);
    return first != second ? first < second : a.path < b.path;
}

}  // namespace

std::vector<SerialPort> FindSerialPorts() {
    std::vector<SerialPort> ports;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_QUERY_VALUE,
                      &key) != ERROR_SUCCESS) {
        return ports;  // no serial port at all: the key is made with the first
    }
    for (DWORD index = 0;; ++index) {
        wchar_t name[256];
        wchar_t data[256];
        DWORD nameLength = static_cast<DWORD>(std::size(name));
        DWORD dataBytes = sizeof data - sizeof(wchar_t);
        DWORD type = 0;
        const LONG status = RegEnumValueW(key, index, name, &nameLength, nullptr, &type,
                                          reinterpret_cast<BYTE*>(data), &dataBytes);
        if (status == ERROR_NO_MORE_ITEMS) break;
        if (status != ERROR_SUCCESS || type != REG_SZ) continue;
        // The data need not end in a terminating zero (RegEnumValue, Remarks).
        data[dataBytes / sizeof(wchar_t)] = L'\0';
        const std::string port = Utf8FromWide(data);
        if (!port.empty()) ports.push_back({port, port, Utf8FromWide(name)});
    }
    RegCloseKey(key);
    std::sort(ports.begin(), ports.end(), PortOrder);
    return ports;
}

}  // namespace veskar::cli
