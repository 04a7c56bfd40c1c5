#pragma once

// The user's description of the bus: which device sits at which address, of which type, with
// which options; for the `registers` type, the registers themselves. It comes from a device
// map file in TOML (ParseDeviceMap) and from --device entries (ParseDeviceEntry). Bad input is
// refused with one sentence that says where and what is wrong.
//
// A map file:
//
//     [[device]]
//     address = 0x58            # 7-bit; or a range "50-57" (hex) for several like devices
//     type = "pmbus"            # a type of DeviceTypes(), or "registers"
//     name = "VCORE"            # optional: the name the output shows
//     pec = "on"                # the type's options
//     direct = { iout = { m = 100, b = 0, R = 1 } }   # pmbus: DIRECT coefficients per class
//
//     [[device]]
//     address = 0x4A
//     type = "registers"
//     pointer = 1               # register pointer bytes: 0, 1 or 2
//     byte_order = "big"        # of values wider than a byte, and of a 2-byte pointer
//     [[device.register]]
//     pointer = 0x00
//     name = "TEMP"
//     width = 16                # bits: 8, 16, 24 or 32; or "block": every byte of the transfer
//     signed = true
//     shift = 4                 # right shift before scaling
//     scale = 0.0625            # value = raw * scale + offset
//     offset = 0.0
//     unit = "°C"
//     format = "number"         # number (default), linear11, bcd, text or hex
//     fields = [ { name = "ALERT", bits = "0" },
//                { name = "MODE", bits = "2:1", values = { 0 = "off", 1 = "one-shot" } } ]

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "decode/device_types.h"

namespace veskar::decode {

enum class PecMode : std::uint8_t { Auto, On, Off };

// PMBus DIRECT format: value = (Y * 10^-R - b) / m.
struct DirectCoefficients {
    std::int32_t m = 1;
    std::int32_t b = 0;
    std::int32_t R = 0;
};

// The sensor classes that may carry their own DIRECT coefficients.
enum class DirectClass : std::uint8_t {
    Vin,
    Vout,
    Iin,
    Iout,
    Pin,
    Pout,
    Temperature,
    Fan,
    Duty,
    Frequency,
};
inline constexpr std::size_t kDirectClassCount = 10;

enum class RegisterFormat : std::uint8_t { Number, Linear11, Bcd, Text, Hex };

struct RegisterField {
    std::string name;
    std::uint8_t lsb = 0;
    std::uint8_t width = 1;
    // Names of the field's values; a one-bit field without them is a flag, named when set.
    std::vector<std::pair<std::uint32_t, std::string>> values;
};

struct RegisterLayout {
    std::uint32_t pointer = 0;
    std::string name;
    std::uint8_t widthBits = 8;  // 8, 16, 24, 32; 0 for a block
    bool isSigned = false;
    std::uint8_t shift = 0;
    double scale = 1.0;
    double offset = 0.0;
    std::string unit;
    RegisterFormat format = RegisterFormat::Number;
    std::vector<RegisterField> fields;
    std::uint8_t decimals = 0;  // shown: as many as scale and offset have, at most 6
};

struct DeviceConfig {
    std::uint8_t firstAddress = 0;  // 7-bit, inclusive
    std::uint8_t lastAddress = 0;
    const DeviceType* type = nullptr;
    std::string name;  // empty: the output names the type
    PecMode pec = PecMode::Auto;
    std::uint8_t pointerBytes = 1;
    bool bigEndian = true;
    std::optional<std::uint8_t> voutMode;
    std::optional<double> shuntOhms;
    std::array<std::optional<DirectCoefficients>, kDirectClassCount> direct;
    std::vector<RegisterLayout> registers;

    std::string_view DisplayName() const { return name.empty() ? type->name : name; }
};

// Entries in the order given. Where two name the same address, the later one decodes it: a
// --device entry after a map file overrides the file's entry there.
struct DeviceMap {
    std::vector<DeviceConfig> devices;
};

// A map file's text; `fileName` names it in the error: `board.toml line 7, column 8: ...`.
std::optional<DeviceMap> ParseDeviceMap(std::string_view text, std::string_view fileName,
                                        std::string& error);

// One --device entry: `ADDR=TYPE[,KEY=VALUE...]`, e.g. "40=pmbus,vout_mode=14", "50-57=24c02",
// "48=lm75,name=inlet". Addresses in hex as the address filters take them.
std::optional<DeviceConfig> ParseDeviceEntry(std::string_view entry, std::string& error);

}  // namespace veskar::decode
