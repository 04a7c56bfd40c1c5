#pragma once

// The checks a device entry passes wherever it comes from, a --device entry or a map file. Each
// returns false with the reason in `error` (a phrase the caller puts after where it was).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "decode/device_map.h"

namespace veskar::decode {

// "40", "0x40", "50-57": the addresses of an entry, in hex.
bool ParseAddressRange(std::string_view text, DeviceConfig& config, std::string& error);
bool SetAddressRange(std::int64_t first, std::int64_t last, DeviceConfig& config,
                     std::string& error);
bool SetType(std::string_view name, DeviceConfig& config, std::string& error);
// After the type and addresses: a memory that takes several addresses (a 24C16 takes eight)
// starts at a multiple of its span; one address stands for the whole span, a range must hold
// whole chips.
bool FitAddressesToType(DeviceConfig& config, std::string& error);

// Options by name: whether the type takes it (Registers and Direct are the map's own tables).
std::optional<DeviceOption> OptionNamed(std::string_view key, const DeviceConfig& config,
                                        std::string& error);

bool SetName(std::string_view name, DeviceConfig& config, std::string& error);
bool SetPec(std::string_view mode, DeviceConfig& config, std::string& error);
bool SetPointerBytes(std::int64_t bytes, DeviceConfig& config, std::string& error);
bool SetVoutMode(std::int64_t mode, DeviceConfig& config, std::string& error);
bool SetShunt(double ohms, DeviceConfig& config, std::string& error);
bool SetByteOrder(std::string_view order, DeviceConfig& config, std::string& error);
bool SetDirect(std::string_view className, std::int64_t m, std::int64_t b, std::int64_t R,
               DeviceConfig& config, std::string& error);

// A register's settings, checked against the device's.
bool SetRegisterWidth(std::int64_t bits, RegisterLayout& layout, std::string& error);
bool SetRegisterFormat(std::string_view name, RegisterLayout& layout, std::string& error);
bool SetRegisterUnit(std::string_view unit, RegisterLayout& layout, std::string& error);
bool SetRegisterScaling(double scale, double offset, RegisterLayout& layout, std::string& error);
// "3", "7:4" (most significant bit first).
bool ParseFieldBits(std::string_view bits, const RegisterLayout& layout, RegisterField& field,
                    std::string& error);
bool CheckRegisterFitsDevice(const RegisterLayout& layout, const DeviceConfig& config,
                             std::string& error);

// Text from the user that ends up in the output: valid UTF-8 without control characters, not
// too long.
bool CheckUserText(std::string_view what, std::string_view text, std::size_t maxBytes,
                   std::string& error);

}  // namespace veskar::decode
