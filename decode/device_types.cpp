#include "decode/device_types.h"

#include "decode/device_decoder.h"

namespace veskar::decode {
namespace {

constexpr std::uint16_t Options(std::initializer_list<DeviceOption> options) {
    std::uint16_t bits = 1U << static_cast<unsigned>(DeviceOption::Name);
    for (const DeviceOption option : options) bits |= 1U << static_cast<unsigned>(option);
    return bits;
}

constexpr DeviceType Eeprom(std::string_view name, std::string_view summary, std::uint32_t bytes,
                            std::uint8_t addressBytes, std::uint16_t page, std::uint8_t span) {
    return {name, DeviceKind::Eeprom, summary, Options({}), bytes, addressBytes, page, span};
}

using enum DeviceOption;

constexpr DeviceType kTypes[] = {
    {"i2c", DeviceKind::I2c, "any device with a register pointer: register reads and writes",
     Options({Pointer})},
    {"smbus", DeviceKind::Smbus, "SMBus transactions from their shapes, PEC checked",
     Options({Pec})},
    {"pmbus", DeviceKind::Pmbus,
     "PMBus: commands by name, LINEAR11, VOUT_MODE, DIRECT, STATUS bits, MFR text",
     Options({Pec, VoutMode, Direct})},
    {"sbs-battery", DeviceKind::SbsBattery,
     "Smart Battery (0x0B): charge, voltage, current, status, capacity mode, dates, names",
     Options({Pec})},
    {"sbs-charger", DeviceKind::SbsCharger,
     "Smart Battery Charger (0x09): mode, status, the battery's charging requests", Options({Pec})},
    {"smbus-host", DeviceKind::SmbusHost,
     "the SMBus host's address (0x08): Host Notify, the battery's AlarmWarning", Options({})},
    {"smbus-alert", DeviceKind::SmbusAlert,
     "the Alert Response Address (0x0C): which device raised SMBALERT#", Options({Pec})},
    {"smbus-arp", DeviceKind::SmbusArp, "the SMBus ARP default address (0x61): ARP commands",
     Options({})},
    Eeprom("24c01", "EEPROM, 128 bytes, 8-byte pages", 128, 1, 8, 1),
    Eeprom("24c02", "EEPROM, 256 bytes, 8-byte pages", 256, 1, 8, 1),
    Eeprom("24c04", "EEPROM, 512 bytes, 16-byte pages, 2 addresses", 512, 1, 16, 2),
    Eeprom("24c08", "EEPROM, 1 KiB, 16-byte pages, 4 addresses", 1024, 1, 16, 4),
    Eeprom("24c16", "EEPROM, 2 KiB, 16-byte pages, 8 addresses", 2048, 1, 16, 8),
    Eeprom("24c32", "EEPROM, 4 KiB, 32-byte pages, 2-byte addresses", 4096, 2, 32, 1),
    Eeprom("24c64", "EEPROM, 8 KiB, 32-byte pages, 2-byte addresses", 8192, 2, 32, 1),
    Eeprom("24c128", "EEPROM, 16 KiB, 64-byte pages, 2-byte addresses", 16384, 2, 64, 1),
    Eeprom("24c256", "EEPROM, 32 KiB, 64-byte pages, 2-byte addresses", 32768, 2, 64, 1),
    Eeprom("24c512", "EEPROM, 64 KiB, 128-byte pages, 2-byte addresses", 65536, 2, 128, 1),
    {"lm75", DeviceKind::Lm75, "LM75 temperature sensor (0x48-0x4F): °C, configuration",
     Options({})},
    {"tmp102", DeviceKind::Tmp102, "TMP102 temperature sensor (0x48-0x4B): °C, configuration",
     Options({})},
    {"ds1307", DeviceKind::Ds1307, "DS1307 real-time clock (0x68): date and time, clock halt",
     Options({})},
    {"ds3231", DeviceKind::Ds3231,
     "DS3231 real-time clock (0x68): date and time, alarms, temperature", Options({})},
    {"ina219", DeviceKind::Ina219,
     "INA219 current monitor (0x40-0x4F): shunt and bus voltage, current and power",
     Options({Shunt})},
    {"ina226", DeviceKind::Ina226,
     "INA226 current monitor (0x40-0x4F): shunt and bus voltage, current and power",
     Options({Shunt})},
    {"edid", DeviceKind::Edid,
     "display EDID over DDC (0x50, segment pointer 0x30): header, checksum, maker, product",
     Options({})},
    {"jc42", DeviceKind::Jc42,
     "JC-42.4 DIMM temperature sensor (0x18-0x1F): °C, limits, event flags", Options({})},
    {"pcf8574", DeviceKind::Pcf857x, "PCF8574 8-bit I/O expander: the pins written and read",
     Options({}), 0, 0, 0, 1, 1},
    {"pcf8575", DeviceKind::Pcf857x, "PCF8575 16-bit I/O expander: the pins written and read",
     Options({}), 0, 0, 0, 1, 2},
    {"mcp23017", DeviceKind::Mcp23017,
     "MCP23017 16-bit I/O expander (0x20-0x27): registers by name, BANK and SEQOP", Options({})},
    {"pca9685", DeviceKind::Pca9685,
     "PCA9685 16-channel PWM driver (0x40-0x7F): modes, duty cycles, frequency", Options({})},
    {"registers", DeviceKind::Registers, "your own chip, described register by register in a map",
     Options({Pointer, ByteOrder, Registers})},
};

struct OptionText {
    DeviceOption option;
    std::string_view usage;
    std::string_view meaning;
};
constexpr OptionText kOptionTexts[] = {
    {Name, "name=TEXT", "the device's name in the output (default: the type)"},
    {Pec, "pec=on|off|auto",
     "Packet Error Code: on, off, or auto (default): an extra byte where the length is\n"
     "      known, else a last byte that matches the CRC"},
    {Pointer, "pointer=0|1|2", "register pointer bytes (default 1)"},
    {VoutMode, "vout_mode=HH", "VOUT_MODE in hex, used until the bus shows one for the page"},
    {Shunt, "shunt=OHMS", "the shunt resistor, for current and power (with the calibration)"},
    {ByteOrder, "byte_order=big|little", "of values wider than a byte (default big)"},
    {Direct, "direct (map only)",
     "DIRECT coefficients per class: vin, vout, iin, iout, pin, pout, temperature, fan,\n"
     "      duty, frequency; e.g. direct = { iout = { m = 100, b = 0, R = 1 } }"},
    {Registers, "[[device.register]] (map only)",
     "pointer, name, width (8/16/24/32 or \"block\"), signed, shift, scale, offset, unit,\n"
     "      format (number, linear11, bcd, text, hex),\n"
     "      fields = [{ name, bits = \"7:4\", values = {...} }]"},
};

}  // namespace

std::span<const DeviceType> DeviceTypes() {
    return kTypes;
}

const DeviceType* FindDeviceType(std::string_view name) {
    for (const DeviceType& type : kTypes) {
        if (type.name == name) return &type;
    }
    return nullptr;
}

const DeviceType& TypeOf(DeviceKind kind) {
    for (const DeviceType& type : kTypes) {
        if (type.kind == kind) return type;
    }
    return kTypes[0];
}

std::string_view NameOf(DeviceOption option) {
    constexpr std::string_view kNames[] = {"name",  "pec",        "pointer", "vout_mode",
                                           "shunt", "byte_order", "direct",  "register"};
    return kNames[static_cast<std::size_t>(option)];
}

std::string DeviceTypeListText() {
    std::string text;
    for (const DeviceType& type : kTypes) {
        text.append(type.name).append(type.name.size() < 13 ? 13 - type.name.size() : 1, ' ');
        text.append(type.summary).append("\n");
    }
    text +=
        "\nWithout a map entry, 0x0B decodes as sbs-battery, 0x09 as sbs-charger, 0x08 as\n"
        "smbus-host, 0x0C as smbus-alert, 0x61 as smbus-arp, every other address as i2c.\n";
    return text;
}

std::string DeviceTypeText(const DeviceType& type) {
    std::string text;
    text.append(type.name).append(": ").append(type.summary).append("\n\nOptions:\n");
    for (const OptionText& option : kOptionTexts) {
        if (!type.Takes(option.option)) continue;
        text.append("  ").append(option.usage).append("\n      ").append(option.meaning);
        text += "\n";
    }
    AppendCommandList(text, type);
    return text;
}

}  // namespace veskar::decode
