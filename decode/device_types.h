#pragma once

// The device types the frame decoder knows, with the options each takes, and the texts that
// describe them to a user (`veskar-cli devices [TYPE]`).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace veskar::decode {

enum class DeviceKind : std::uint8_t {
    I2c,         // any device with a register pointer
    Smbus,       // SMBus transactions of unknown commands
    Pmbus,       // PMBus command table and formats
    SbsBattery,  // Smart Battery at 0x0B
    SbsCharger,  // Smart Battery Charger at 0x09
    SmbusHost,   // the host's address 0x08: Host Notify, the battery's AlarmWarning
    SmbusAlert,  // the Alert Response Address 0x0C
    SmbusArp,    // the ARP default address 0x61
    Eeprom,      // the 24Cxx EEPROMs
    Lm75,
    Tmp102,
    Ds1307,
    Ds3231,
    Ina219,
    Ina226,
    Edid,     // EDID over DDC at 0x50, with the segment pointer at 0x30
    Jc42,     // JC-42.4 DIMM thermal sensor
    Pcf857x,  // PCF8574 / PCF8575 quasi-bidirectional I/O: no registers
    Mcp23017,
    Pca9685,
    Registers,  // the user's own register map
};

// The options a device entry may carry (as `KEY=VALUE` in a --device entry, as keys in a map).
enum class DeviceOption : std::uint8_t {
    Name,       // the device's name in the output
    Pec,        // on | off | auto
    Pointer,    // register pointer bytes, 0 | 1 | 2
    VoutMode,   // PMBus VOUT_MODE until the bus shows one, hex
    Shunt,      // INA2xx shunt resistance in ohms
    ByteOrder,  // registers: big | little
    Direct,     // PMBus DIRECT coefficients per class (map only)
    Registers,  // the register list (map only)
};

struct DeviceType {
    std::string_view name;  // as the user writes it: "pmbus", "24c32"
    DeviceKind kind;
    std::string_view summary;  // one line
    std::uint16_t options;     // a bit (1 << DeviceOption) for each option it takes
    // Memories: size in bytes, word-address bytes, page size, and the I2C addresses one chip
    // takes (24C04-24C16 put offset bits 8-10 in the address).
    std::uint32_t memoryBytes = 0;
    std::uint8_t addressBytes = 0;
    std::uint16_t pageBytes = 0;
    std::uint8_t addressSpan = 1;
    std::uint8_t pinBytes = 0;  // PCF857x: bytes of one state of the pins

    bool Takes(DeviceOption option) const {
        return (options >> static_cast<unsigned>(option)) & 1U;
    }
};

std::span<const DeviceType> DeviceTypes();
// Null for a name no type has.
const DeviceType* FindDeviceType(std::string_view name);
const DeviceType& TypeOf(DeviceKind kind);  // the first type of that kind
std::string_view NameOf(DeviceOption option);

// Every type with its one-line summary, a line each, then the standard addresses.
std::string DeviceTypeListText();
// A type in full: what it decodes, its options, and its commands or registers.
std::string DeviceTypeText(const DeviceType& type);

}  // namespace veskar::decode
