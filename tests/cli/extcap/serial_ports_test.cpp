#include "cli/extcap/serial_ports.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "cli/cli_test_support.h"

namespace veskar::cli {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

// A /dev and a /sys made of folders, links and FIFOs. The device files are FIFOs: opening one
// for reading would wait for a writer for ever, so a listing that opened a port would hang
// here instead of passing.
class FakeSystem {
  public:
    explicit FakeSystem(const TempFolder& folder) : dev_(folder / "dev"), sys_(folder / "sys") {
        fs::create_directories(fs::path(dev_) / "serial" / "by-id");
        fs::create_directories(fs::path(sys_) / "class" / "tty");
        fs::create_directories(fs::path(sys_) / "devices");
    }

    // A USB serial terminal: its device file, its entry in the kernel's list of terminals, and
    // the USB device above it with its product string (none if empty).
    void AddTerminal(const std::string& name, const std::string& product) {
        EXPECT_EQ(mkfifo((fs::path(dev_) / name).c_str(), 0600), 0) << name;
        const fs::path usb = fs::path(sys_) / "devices" / ("usb-" + name);
        const fs::path port = usb / "1-1:1.0" / name;
        fs::create_directories(port);
        if (!product.empty()) std::ofstream(usb / "product") << product << "\n";
        const fs::path entry = fs::path(sys_) / "class" / "tty" / name;
        fs::create_directories(entry);
        fs::create_directory_symlink(port, entry / "device");
    }
    void AddById(const std::string& link, const std::string& target) {
        fs::create_symlink(target, fs::path(dev_) / "serial" / "by-id" / link);
    }
    // A terminal that is no USB serial port (a console, a built-in UART).
    void AddOtherTerminal(const std::string& name) {
        fs::create_directories(fs::path(sys_) / "class" / "tty" / name);
        EXPECT_EQ(mkfifo((fs::path(dev_) / name).c_str(), 0600), 0) << name;
    }

    std::vector<SerialPort> Ports() const { return FindSerialPortsUnder(dev_, sys_); }
    std::string Dev(const std::string& name) const { return (fs::path(dev_) / name).string(); }

  private:
    std::string dev_;
    std::string sys_;
};

// "path | name | label" for each port, which a failure shows whole.
std::vector<std::string> Texts(const std::vector<SerialPort>& ports) {
    std::vector<std::string> texts;
    for (const SerialPort& port : ports) {
        texts.push_back(port.path + " | " + port.name + " | " + port.label);
    }
    return texts;
}

TEST(SerialPortsTest, ByIdLinksNameTheirPortsAndTheOthersAreListedByDevice) {
    TempFolder folder;
    FakeSystem system(folder);
    system.AddTerminal("ttyUSB0", "FT232R USB UART");
    system.AddTerminal("ttyUSB1", "");
    system.AddTerminal("ttyACM0", "Pico");
    system.AddOtherTerminal("ttyS0");
    system.AddOtherTerminal("tty1");
    system.AddById("usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "../../ttyUSB0");
    // A link whose device was unplugged, and one a program made to an absolute path.
    system.AddById("usb-gone-if00", "../../ttyUSB7");
    system.AddById("usb-Raspberry_Pi_Pico_E6614-if00", system.Dev("ttyACM0"));

    const std::vector<SerialPort> expected = {
        {system.Dev("ttyACM0"), "usb-Raspberry_Pi_Pico_E6614-if00", "Pico"},
        {system.Dev("ttyUSB0"), "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "FT232R USB UART"},
        {system.Dev("ttyUSB1"), "ttyUSB1", ""},
    };
    EXPECT_EQ(Texts(system.Ports()), Texts(expected));
}

TEST(SerialPortsTest, ASystemWithoutTheFoldersHasNoPorts) {
    TempFolder folder;
    EXPECT_TRUE(FindSerialPortsUnder(folder / "no-dev", folder / "no-sys").empty());
}

}  // namespace
}  // namespace veskar::cli
