#pragma once

// The device side of one of the test session's serial ports: the session maps pseudo-terminal
// pairs as COM3 to COM6, with their far ends as COM13 to COM16, where a test plays the device.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace veskar::testing {

// Wine does not enforce the share mode of serial devices, so a second open of a port succeeds
// there; tests of exclusive opens run only on Windows.
inline bool RunningUnderWine() {
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

class FarEnd {
  public:
    // `port` is the far end's name, such as "COM15" for COM5.
    explicit FarEnd(const std::string& port) {
        handle_ = CreateFileA(("\\\\.\\" + port).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    }
    ~FarEnd() {
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    }
    FarEnd(const FarEnd&) = delete;
    FarEnd& operator=(const FarEnd&) = delete;

    bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
    void Send(const std::vector<std::uint8_t>& bytes) {
        DWORD written = 0;
        ASSERT_TRUE(
            WriteFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
        ASSERT_EQ(written, bytes.size());
    }

  private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

}  // namespace veskar::testing
