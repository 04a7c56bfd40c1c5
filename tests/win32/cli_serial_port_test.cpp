// veskar-cli's serial port on Windows against real ports under Wine: the test session maps a
// pseudo-terminal pair as COM4, with its far end as COM14, where this test plays the device. The
// latency timer of FTDI's driver is looked up in a registry tree laid out as the driver's.
#include "cli/input/win32_serial_port.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "win32/support/far_end.h"

namespace veskar::cli {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(Win32SerialPortNameTest, AcceptsComOneToTwoHundredFiftySixInAnyCaseAndDeviceForm) {
    struct Case {
        const char* name;
        bool isPort;
    };
    const Case cases[] = {
        {"COM1", true},        {"com3", true},         {"Com256", true},  {"\\\\.\\COM12", true},
        {"\\\\.\\com9", true}, {"COM0", false},        {"COM257", false}, {"COM01", false},
        {"COM", false},        {"COM1000", false},     {"COMX", false},   {"COM1a", false},
        {"LPT1", false},       {"\\\\.\\", false},     {"", false},       {"capture.raw", false},
        {"-", false},          {"\\\\?\\COM1", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Win32SerialPort::IsPortName(c.name), c.isPort) << c.name;
    }
}

TEST(Win32SerialPortErrorsTest, EachReportedKindCountsOnce) {
    struct Case {
        std::uint32_t flags;
        LineErrorCounts expected;
    };
    const Case cases[] = {
        {0, {0, 0, 0, 0}},
        {CE_OVERRUN, {1, 0, 0, 0}},
        {CE_RXOVER, {0, 1, 0, 0}},
        {CE_FRAME, {0, 0, 1, 0}},
        {CE_RXPARITY, {0, 0, 0, 1}},
        {CE_OVERRUN | CE_RXOVER | CE_FRAME | CE_RXPARITY, {1, 1, 1, 1}},
        // A break is no loss of received bytes.
        {CE_BREAK, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        LineErrorCounts counts{};
        AddCommErrors(counts, c.flags);
        EXPECT_EQ(counts, c.expected) << c.flags;
    }
}

class Win32SerialPortTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::getenv("VESKAR_PTY_DIR") == nullptr) GTEST_SKIP() << "not in a Wine test session";
        ASSERT_TRUE(device.IsOpen());
        port = Win32SerialPort::Open("COM4", error);
        ASSERT_NE(port, nullptr) << error;
        Drain();
    }

    // Reads until nothing more comes within a quiet time.
    Bytes Drain() {
        Bytes received;
        std::uint8_t buffer[4096];
        for (;;) {
            const long count = port->Read(buffer, sizeof buffer, 50, error);
            EXPECT_GE(count, 0) << error;
            if (count <= 0) return received;
            received.insert(received.end(), buffer, buffer + count);
        }
    }

    testing::FarEnd device{"COM14"};
    std::unique_ptr<Win32SerialPort> port;
    std::string error;
};

TEST_F(Win32SerialPortTest, ReadsEveryByteSentInOrderAndNothingWhenTheLineIsQuiet) {
    Bytes sent(20000);
    for (std::size_t i = 0; i < sent.size(); ++i)
        sent[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    device.Send(sent);
    EXPECT_EQ(Drain(), sent);

    std::uint8_t buffer[64];
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(port->Read(buffer, sizeof buffer, 10, error), 0) << error;
    // The read waited for its time-out, not forever: a quiet tick is seen.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    // With no wait it returns at once, with nothing.
    EXPECT_EQ(port->Read(buffer, sizeof buffer, 0, error), 0) << error;
}

TEST_F(Win32SerialPortTest, ReadsWithARoomSmallerThanWhatArrived) {
    device.Send({'H', 'D', 'R', 0xA0, 0x01, 0x02});
    std::uint8_t buffer[2];
    Bytes received;
    for (int reads = 0; reads < 100 && received.size() < 6; ++reads) {
        const long count = port->Read(buffer, sizeof buffer, 50, error);
        ASSERT_GE(count, 0) << error;
        ASSERT_LE(count, 2);
        received.insert(received.end(), buffer, buffer + count);
    }
    EXPECT_EQ(received, (Bytes{'H', 'D', 'R', 0xA0, 0x01, 0x02}));
}

TEST_F(Win32SerialPortTest, ReportsTheLineErrorCountsOfAPortWithoutErrors) {
    const auto counts = port->ErrorCounts();
    ASSERT_TRUE(counts.has_value());
    EXPECT_EQ(counts->Total(), 0u);
}

TEST_F(Win32SerialPortTest, ASecondOpenOfThePortIsRefusedAndSaysWhy) {
    if (testing::RunningUnderWine()) GTEST_SKIP() << "Wine does not enforce exclusive serial opens";
    std::string second;
    EXPECT_EQ(Win32SerialPort::Open("COM4", second), nullptr);
    EXPECT_EQ(second.rfind("cannot open COM4: the port is in use by another program (", 0), 0u)
        << second;
}

TEST(Win32SerialPortOpenTest, NamesThePortThatCannotBeOpened) {
    if (std::getenv("VESKAR_PTY_DIR") == nullptr) GTEST_SKIP() << "not in a Wine test session";
    struct Case {
        const char* name;
        const char* start;
    };
    // COM9 is not mapped in the session; COM7 is a folder, which no serial driver opens.
    const Case cases[] = {
        {"COM9", "cannot open COM9: no such port ("},
        {"\\\\.\\COM200", "cannot open \\\\.\\COM200: no such port ("},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(Win32SerialPort::Open(c.name, error), nullptr) << c.name;
        EXPECT_EQ(error.rfind(c.start, 0), 0u) << error;
    }
    std::string error;
    EXPECT_EQ(Win32SerialPort::Open("COM7", error), nullptr);
    EXPECT_EQ(error.rfind("cannot ", 0), 0u) << error;
    EXPECT_NE(error.find("COM7"), std::string::npos) << error;
}

// FTDI's driver keeps each port's settings under HKLM\SYSTEM\CurrentControlSet\Enum\FTDIBUS:
// <device>\<instance>\Device Parameters holds PortName and LatencyTimer. The same tree here lies
// under the user's own key, which needs no privileges.
class FtdiLatencyTimerTest : public ::testing::Test {
  protected:
    static constexpr const wchar_t* kTests = L"Software\\Veskar tests";
    static constexpr const wchar_t* kBus = L"Software\\Veskar tests\\FTDIBUS";

    void SetUp() override { RegDeleteTreeW(HKEY_CURRENT_USER, kTests); }
    void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, kTests); }

    void AddInstance(const std::wstring& device, const std::wstring& instance,
                     const std::wstring& port, std::optional<DWORD> latencyMs) {
        const std::wstring path =
            std::wstring(kBus) + L"\\" + device + L"\\" + instance + L"\\Device Parameters";
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_WRITE,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        const auto portBytes = static_cast<DWORD>((port.size() + 1) * sizeof(wchar_t));
        EXPECT_EQ(RegSetValueExW(key, L"PortName", 0, REG_SZ,
                                 reinterpret_cast<const BYTE*>(port.c_str()), portBytes),
                  ERROR_SUCCESS);
        if (latencyMs) {
            EXPECT_EQ(RegSetValueExW(key, L"LatencyTimer", 0, REG_DWORD,
                                     reinterpret_cast<const BYTE*>(&*latencyMs), sizeof(DWORD)),
                      ERROR_SUCCESS);
        }
        RegCloseKey(key);
    }

    static std::optional<int> LatencyOf(const std::string& port) {
        const auto timer = FtdiLatencyTimer(port, HKEY_CURRENT_USER, kBus);
        return timer ? std::optional<int>(timer->ms) : std::nullopt;
    }
};

TEST_F(FtdiLatencyTimerTest, FoundByThePortsNameInAnyDeviceAndInstance) {
    EXPECT_EQ(LatencyOf("COM3"), std::nullopt) << "no FTDI device at all";
    AddInstance(L"VID_0403+PID_6001+A1B2C3D4A", L"0000", L"COM3", 16);
    AddInstance(L"VID_0403+PID_6010+FT1234A", L"0000", L"COM8", 2);
    AddInstance(L"VID_0403+PID_6010+FT1234B", L"0001", L"COM9", 4);
    AddInstance(L"VID_0403+PID_6015+DN0ABCDEA", L"0000", L"COM5", std::nullopt);
    const struct {
        const char* port;
        std::optional<int> ms;
    } cases[] = {
        {"COM3", 16},
        {"com3", 16},
        {"\\\\.\\COM3", 16},
        {"COM8", 2},
        {"COM9", 4},
        {"COM5", std::nullopt},  // none kept
        {"COM4", std::nullopt},  // another driver's port
        {"COM30", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(LatencyOf(c.port), c.ms) << c.port;
    EXPECT_EQ(FtdiLatencyTimer("COM3", HKEY_CURRENT_USER, kBus)->lowerWith,
              "in Device Manager: the port's Properties, Port Settings, Advanced, Latency Timer "
              "(msec)");
}

}  // namespace
}  // namespace veskar::cli
