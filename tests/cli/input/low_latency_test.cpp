// The low-latency flag asked for and put back, over a fake of the driver's flag (a pseudo-terminal
// has none, and no USB-serial port can be had here); the latency timer read from a sysfs tree
// the test writes; and a pseudo-terminal, which has neither, opened and read as before.
#include "cli/input/low_latency.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "cli/cli_test_support.h"
#include "cli/input/termios_port.h"

namespace veskar::cli {
namespace {

using testing::TempFolder;
using testing::WriteFile;

// The flag as a driver keeps it: absent, refused, or gone with the port.
class FakeSetting final : public LowLatencySetting {
  public:
    std::optional<bool> flag;  // nothing: the driver has no such flag, or the port is gone
    bool refuses = false;
    std::vector<bool> sets;  // every Set asked for

    std::optional<bool> Get() override { return flag; }
    bool Set(bool on) override {
        sets.push_back(on);
        if (!flag || refuses) return false;
        flag = on;
        return true;
    }
};

TEST(LowLatencyTest, TurnedOnWhereTheDriverHasItAndPutBackAsItWas) {
    enum class Meanwhile { Nothing, PortGone, TurnedOff };
    const struct {
        const char* what;
        std::optional<bool> flag;
        bool refuses;
        Meanwhile meanwhile;
        bool turnedOn;
        std::vector<bool> sets;
        std::optional<bool> flagAtEnd;
    } cases[] = {
        {"a pseudo-terminal", std::nullopt, false, Meanwhile::Nothing, false, {}, std::nullopt},
        {"off", false, false, Meanwhile::Nothing, true, {true, false}, false},
        {"on already: left on", true, false, Meanwhile::Nothing, false, {}, true},
        {"refused", false, true, Meanwhile::Nothing, false, {true}, false},
        // An adapter unplugged: nothing to put back, its settings went with it.
        {"the port gone", false, false, Meanwhile::PortGone, true, {true}, std::nullopt},
        {"turned off by another program", false, false, Meanwhile::TurnedOff, true, {true}, false},
    };
    for (const auto& c : cases) {
        FakeSetting setting;
        setting.flag = c.flag;
        setting.refuses = c.refuses;
        const bool turnedOn = TurnOnLowLatency(setting);
        EXPECT_EQ(turnedOn, c.turnedOn) << c.what;
        if (c.meanwhile == Meanwhile::PortGone) setting.flag.reset();
        if (c.meanwhile == Meanwhile::TurnedOff) setting.flag = false;
        if (turnedOn) PutBackLowLatency(setting);
        EXPECT_EQ(setting.sets, c.sets) << c.what;
        EXPECT_EQ(setting.flag, c.flagAtEnd) << c.what;
    }
}

TEST(LatencyTimerTest, ReadFromSysfsBehindTheDevicesLinks) {
    TempFolder folder;
    namespace fs = std::filesystem;
    const std::string sysfs = folder / "sys";
    const std::string devices = sysfs + "/bus/usb-serial/devices/";
    fs::create_directories(devices + "ttyUSB0");
    fs::create_directories(devices + "ttyUSB1");
    fs::create_directories(devices + "ttyUSB2");
    WriteFile(devices + "ttyUSB0/latency_timer", "16\n");
    WriteFile(devices + "ttyUSB1/latency_timer", "1\n");
    WriteFile(devices + "ttyUSB2/latency_timer", "sixteen\n");
    // The devices: stand-ins named as the kernel names them, and a link as udev makes in
    // /dev/serial/by-id.
    for (const char* name : {"ttyUSB0", "ttyUSB1", "ttyUSB2", "ttyACM0", "ttyS0"}) {
        WriteFile(folder / name, "");
    }
    const std::string byId = folder / "usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0";
    fs::create_symlink(folder / "ttyUSB0", byId);

    const std::string lower = "with: echo 1 | sudo tee " + devices + "ttyUSB0/latency_timer";
    const struct {
        std::string device;
        std::optional<int> ms;
    } cases[] = {
        {byId, 16},
        {folder / "ttyUSB0", 16},
        {folder / "ttyUSB1", 1},
        {folder / "ttyUSB2", std::nullopt},  // not a number
        {folder / "ttyACM0", std::nullopt},  // no latency_timer: another driver
        {folder / "ttyS0", std::nullopt},    // a native UART
        {folder / "missing", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<LatencyTimer> timer = UsbSerialLatencyTimer(c.device, sysfs);
        ASSERT_EQ(timer.has_value(), c.ms.has_value()) << c.device;
        if (timer) {
            EXPECT_EQ(timer->ms, *c.ms) << c.device;
        }
    }
    EXPECT_EQ(UsbSerialLatencyTimer(byId, sysfs)->lowerWith, lower);
}

TEST(LatencyTimerTest, APseudoTerminalHasNeitherAndReadsAsBefore) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    std::string error;
    const auto port = TermiosPort::Open(ptsname(master), error);
    ASSERT_NE(port, nullptr) << error;
    EXPECT_FALSE(port->BridgeLatencyTimer());
    ASSERT_EQ(write(master, "HDR\xA0", 4), 4);
    std::uint8_t buffer[16];
    EXPECT_EQ(port->Read(buffer, sizeof buffer, 5000, error), 4) << error;
    close(master);
}

}  // namespace
}  // namespace veskar::cli
