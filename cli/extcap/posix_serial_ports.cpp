// The serial ports of a Linux system, from the device folder and the kernel's list of terminals,
// read without opening a port: listing them may happen often (Wireshark asks whenever it lists
// its interfaces) and must never disturb a device.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "cli/extcap/serial_ports.h"

namespace veskar::cli {
namespace {

namespace fs = std::filesystem;

// The USB adapters a monitoring device comes with: FTDI and similar bridges, and CDC ACM.
bool IsUsbSerialName(const std::string& name) {
    return name.rfind("ttyUSB", 0) == 0 || name.rfind("ttyACM", 0) == 0;
}

// The USB device's product string, found by walking up from the terminal's device folder in
// sysfs to the USB device that holds it (a few levels, depending on the driver).
std::string ProductOf(const fs::path& sysRoot, const std::string& device) {
    std::error_code failure;
    fs::path folder = fs::canonical(sysRoot / "class" / "tty" / device / "device", failure);
    const fs::path top = fs::weakly_canonical(sysRoot, failure);
    for (int level = 0; level < 4 && !failure && folder != top && folder.has_parent_path();
         ++level) {
        std::ifstream product(folder / "product");
        std::string text;
        if (product && std::getline(product, text) && !text.empty()) return text;
        folder = folder.parent_path();
    }
    return {};
}

// /dev/serial/by-id/<name> -> ../../ttyUSB0: the links udev makes for each USB serial device,
// named after its maker, product and serial number. A link whose device is gone is left out.
void AddLinkedPorts(const fs::path& devRoot, const fs::path& sysRoot,
                    std::vector<SerialPort>& ports, std::set<std::string>& covered) {
    std::error_code failure;
    for (const fs::directory_entry& entry :
         fs::directory_iterator(devRoot / "serial" / "by-id", failure)) {
        std::error_code linkFailure;
        if (!entry.is_symlink(linkFailure)) continue;
        fs::path target = fs::read_symlink(entry.path(), linkFailure);
        if (linkFailure) continue;
        if (target.is_relative()) target = entry.path().parent_path() / target;
        target = target.lexically_normal();
        if (!fs::exists(target, linkFailure)) continue;
        const std::string device = target.filename().string();
        covered.insert(device);
        ports.push_back(
            {target.string(), entry.path().filename().string(), ProductOf(sysRoot, device)});
    }
}

// The kernel's USB serial terminals that have a device file and no by-id link (a system
// without udev, such as a container).
void AddUnlinkedPorts(const fs::path& devRoot, const fs::path& sysRoot,
                      std::vector<SerialPort>& ports, const std::set<std::string>& covered) {
    std::error_code failure;
    for (const fs::directory_entry& entry :
         fs::directory_iterator(sysRoot / "class" / "tty", failure)) {
        const std::string device = entry.path().filename().string();
        std::error_code missing;
        if (!IsUsbSerialName(device) || covered.count(device) != 0 ||
            !fs::exists(devRoot / device, missing)) {
            continue;
        }
        ports.push_back({(devRoot / device).string(), device, ProductOf(sysRoot, device)});
    }
}

}  // namespace

std::vector<SerialPort> FindSerialPortsUnder(const std::string& devRoot,
                                             const std::string& sysRoot) {
    std::vector<SerialPort> ports;
    std::set<std::string> covered;
    AddLinkedPorts(devRoot, sysRoot, ports, covered);
    AddUnlinkedPorts(devRoot, sysRoot, ports, covered);
    std::sort(ports.begin(), ports.end(), [](const SerialPort& a, const SerialPort& b) {
        return a.path != b.path ? a.path < b.path : a.name < b.name;
    });
    return ports;
}

std::vector<SerialPort> FindSerialPorts() {
    return FindSerialPortsUnder("/dev", "/sys");
}

}  // namespace veskar::cli
