#include "cli/input/low_latency.h"

#include <climits>
#include <cstdlib>
#include <fstream>
#include <memory>

namespace veskar::cli {
namespace {

// The device's own name (ttyUSB0) behind a path that may be a link to it.
std::string DeviceName(const std::string& devicePath) {
    const std::unique_ptr<char, decltype(&std::free)> real(realpath(devicePath.c_str(), nullptr),
                                                           &std::free);
    const std::string path = real ? std::string(real.get()) : devicePath;
    return path.substr(path.find_last_of('/') + 1);
}

// A whole number of milliseconds as the driver shows it ("16\n"); nothing for anything else.
std::optional<int> MillisecondsIn(const std::string& path) {
    std::ifstream file(path);
    long ms = -1;
    std::string rest;
    if (!(file >> ms) || (file >> rest) || ms < 0 || ms > INT_MAX) return std::nullopt;
    return static_cast<int>(ms);
}

}  // namespace

bool TurnOnLowLatency(LowLatencySetting& setting) {
    const std::optional<bool> on = setting.Get();
    return on && !*on && setting.Set(true);
}

void PutBackLowLatency(LowLatencySetting& setting) {
    if (setting.Get().value_or(false)) setting.Set(false);
}

std::optional<LatencyTimer> UsbSerialLatencyTimer(const std::string& devicePath,
                                                  const std::string& sysfsRoot) {
    const std::string name = DeviceName(devicePath);
    if (name.empty()) return std::nullopt;
    const std::string attribute = sysfsRoot + "/bus/usb-serial/devices/" + name + "/latency_timer";
    const std::optional<int> ms = MillisecondsIn(attribute);
    if (!ms) return std::nullopt;
    return LatencyTimer{*ms, "with: echo 1 | sudo tee " + attribute};
}

std::string SysfsRoot() {
    const char* root = std::getenv("VESKAR_SYSFS_ROOT");
    return root != nullptr && *root != '\0' ? root : "/sys";
}

}  // namespace veskar::cli
