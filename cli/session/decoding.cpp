#include "cli/session/decoding.h"

#include <fstream>
#include <optional>

#include "cli/read_back/input_files.h"

namespace veskar::cli {
namespace {

// Device map files are small; anything past this is not one.
constexpr std::streamsize kMaxMapBytes = std::streamsize{1} << 22;

std::optional<std::string> ReadMapFile(const std::string& path, std::string& error) {
    std::ifstream file(PathOf(path), std::ios::binary);
    if (!file) {
        error = "cannot read the device map " + path + ": no such file, or not readable";
        return std::nullopt;
    }
    std::string text(static_cast<std::size_t>(kMaxMapBytes) + 1, '\0');
    file.read(text.data(), kMaxMapBytes + 1);
    if (file.bad()) {
        error = "cannot read the device map " + path;
        return std::nullopt;
    }
    text.resize(static_cast<std::size_t>(file.gcount()));
    if (static_cast<std::streamsize>(text.size()) > kMaxMapBytes) {
        error = "the device map " + path + " is larger than 4 MiB; it cannot be a map";
        return std::nullopt;
    }
    return text;
}

}  // namespace

std::unique_ptr<decode::FrameDecoder> MakeFrameDecoder(const DecodeOptions& options,
                                                       std::string& error) {
    if (!options.on) return nullptr;
    decode::DeviceMap map;
    for (const DeviceSource& source : options.sources) {
        if (source.entry) {
            map.devices.push_back(*source.entry);
            continue;
        }
        const std::optional<std::string> text = ReadMapFile(source.file, error);
        if (!text) return nullptr;
        std::optional<decode::DeviceMap> fromFile =
            decode::ParseDeviceMap(*text, source.file, error);
        if (!fromFile) return nullptr;
        for (decode::DeviceConfig& device : fromFile->devices) {
            map.devices.push_back(std::move(device));
        }
    }
    decode::DecoderSettings settings;
    settings.pairWindowMs = options.pairMs;
    return std::make_unique<decode::FrameDecoder>(std::move(map), settings);
}

}  // namespace veskar::cli
