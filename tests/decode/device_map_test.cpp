// Device maps and --device entries: what they accept, and for what they refuse, the one
// sentence with the place (file, line, column) and the reason. Also the type descriptions
// that `veskar-cli devices` prints.

#include "decode/device_map.h"

#include <gtest/gtest.h>

#include "decode/device_types.h"
#include "tests/decode/decode_test_support.h"

namespace veskar::decode {
namespace {

using testing::ReadExample;

TEST(DeviceMapTest, TheExampleMapsRead) {
    for (const std::string_view name : {"board.toml", "pmbus-direct.toml", "custom-sensor.toml"}) {
        std::string error;
        EXPECT_TRUE(ParseDeviceMap(ReadExample(name), name, error)) << error;
    }
    std::string error;
    const auto board = ParseDeviceMap(ReadExample("board.toml"), "board.toml", error);
    ASSERT_TRUE(board);
    ASSERT_EQ(board->devices.size(), 6U);
    const DeviceConfig& regulator = board->devices[0];
    EXPECT_EQ(regulator.firstAddress, 0x24);
    EXPECT_EQ(regulator.type->name, "pmbus");
    EXPECT_EQ(regulator.name, "vcore");
    EXPECT_EQ(regulator.pec, PecMode::On);
    EXPECT_EQ(board->devices[2].shuntOhms, 0.1);
    const auto direct = ParseDeviceMap(ReadExample("pmbus-direct.toml"), "d.toml", error);
    ASSERT_TRUE(direct);
    const auto& vout = direct->devices[0].direct[static_cast<std::size_t>(DirectClass::Vout)];
    ASSERT_TRUE(vout);
    EXPECT_EQ(vout->R, 3);
    EXPECT_EQ(direct->devices[0].voutMode, 0x40);
}

TEST(DeviceMapTest, ABadMapIsOneSentenceWithLineAndColumn) {
    struct Case {
        std::string_view toml;
        std::string_view error;
    };
    const Case cases[] = {
        {"[[device]]\naddress = 0x50\ntype = \"24c32\n",
         "bad.toml line 3, column 14: Error while parsing string: unescaped control characters "
         "other than TAB (U+0009) are explicitly prohibited"},
        {"[[device]]\naddress = 0x50\ntype = \"24c33\"\n",
         "bad.toml line 3, column 8: there is no device type \"24c33\" (veskar-cli devices lists "
         "them)"},
        {"[[device]]\naddress = 0x50\n",
         "bad.toml line 1, column 1: a [[device]] needs an address and a type"},
        {"[[device]]\naddress = 0x24\ntype = \"pmbus\"\npecc = \"on\"\n",
         "bad.toml line 4, column 1: pmbus has no option \"pecc\" (its options: name, pec, "
         "vout_mode, direct)"},
        {"[[device]]\naddress = 0x24\ntype = \"pmbus\"\npec = \"yes\"\n",
         "bad.toml line 4, column 7: pec takes on, off or auto, not \"yes\""},
        {"[[device]]\naddress = 0x80\ntype = \"lm75\"\n",
         "bad.toml line 2, column 11: address 0x80 is not a 7-bit address (0x00-0x7F)"},
        {"[[device]]\naddress = \"57-50\"\ntype = \"lm75\"\n",
         "bad.toml line 2, column 11: the address range 0x57-0x50 runs backwards"},
        {"[[device]]\naddress = 0x50\ntype = \"24c32\"\n\n[[device]]\naddress = \"4F-51\"\n"
         "type = \"lm75\"\n",
         "bad.toml line 6, column 11: address 0x50 is already taken by the device at line 1"},
        {"[[device]]\naddress = 0x51\ntype = \"24c16\"\n",
         "bad.toml line 2, column 11: a 24c16 takes 8 addresses from a multiple of 8 (e.g. 0x50 "
         "for 0x50-0x57), not 0x51"},
        {"[[device]]\naddress = \"50-53\"\ntype = \"24c16\"\n",
         "bad.toml line 2, column 11: a 24c16 takes 8 addresses from a multiple of 8 (e.g. 0x50 "
         "for 0x50-0x57), not 0x50-0x53"},
        {"[[device]]\naddress = 0x24\ntype = \"pmbus\"\nvout_mode = 300\n",
         "bad.toml line 4, column 13: vout_mode takes one byte (00-FF), not 300"},
        {"[[device]]\naddress = 0x24\ntype = \"pmbus\"\ndirect = { vout = { m = 0 } }\n",
         "bad.toml line 4, column 12: direct vout needs m from -32768 to 32767 and not 0, b from "
         "-32768 to 32767 and R from -15 to 15"},
        {"[[device]]\naddress = 0x24\ntype = \"pmbus\"\ndirect = { vin = { m = 1, k = 2 } }\n",
         "bad.toml line 4, column 27: direct coefficients are m, b and R"},
        {"[[device]]\naddress = 0x44\ntype = \"registers\"\n",
         "bad.toml line 1, column 1: a registers device needs [[device.register]] entries"},
        {"[[device]]\naddress = 0x44\ntype = \"registers\"\n[[device.register]]\npointer = 1\n"
         "name = \"A\"\nsize = 8\n",
         "bad.toml line 7, column 1: a register has no key \"size\" (its keys: pointer, name, "
         "width, signed, shift, scale, offset, unit, format, fields)"},
        {"[[device]]\naddress = 0x44\ntype = \"registers\"\n[[device.register]]\npointer = 1\n"
         "name = \"A\"\n[[device.register]]\npointer = 1\nname = \"B\"\n",
         "bad.toml line 7, column 1: two registers at pointer 1"},
        {"[[device]]\naddress = 0x44\ntype = \"registers\"\n[[device.register]]\npointer = 1\n"
         "name = \"A\"\nfields = [ { name = \"F\", bits = \"9:8\" } ]\n",
         "bad.toml line 7, column 33: bits takes a bit (e.g. \"3\") or a range, most significant "
         "first (e.g. \"7:4\"), within the register's 8 bits, not \"9:8\""},
        {"[[device]]\naddress = 0x44\ntype = \"registers\"\n[[device.register]]\npointer = 1\n"
         "name = \"A\"\nformat = \"linear11\"\n",
         "bad.toml line 4, column 1: linear11 needs a 16-bit register"},
        {"[[device]]\naddress = 0x44\ntype = \"registers\"\n[[device.register]]\npointer = 1\n"
         "name = \"A\"\nscale = 0\n",
         "bad.toml line 4, column 1: scale must be a number other than 0 up to 1e6 in size, and "
         "offset up to 1e9"},
        {"[[device]]\naddress = 0x44\ntype = \"registers\"\npointer = 0\n[[device.register]]\n"
         "name = \"A\"\n[[device.register]]\nname = \"B\"\npointer = 1\n",
         "bad.toml line 5, column 1: a device without a pointer (pointer = 0) has one register"},
        {"[[ }]]\n",
         "bad.toml line 1, column 4: Error while parsing key: expected bare key starting "
         "character or string delimiter, saw '}'"},
        // toml++ quotes what it saw; a line break there is shown as an escape.
        {"[[device]]\naddress = 0x48\ntype = \"lm75\"\nname = t\n",
         "bad.toml line 4, column 9: Error while parsing boolean: expected 'true', saw 't\\x0A'"},
        {"devices = 1\n",
         "bad.toml line 1, column 1: unknown key \"devices\"; a map holds [[device]] entries"},
        {"[device]\naddress = 0x50\ntype = \"24c32\"\n",
         "bad.toml line 1, column 1: a map holds one [[device]] entry (with two brackets) for "
         "each device"},
        {"",
         "bad.toml line 1, column 1: a map holds one [[device]] entry (with two brackets) for "
         "each device"},
        {"[[device]]\naddress = 0x48\ntype = \"lm75\"\nname = \"a\\u0007b\"\n",
         "bad.toml line 4, column 8: a device name holds a control character"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseDeviceMap(c.toml, "bad.toml", error)) << c.toml;
        EXPECT_EQ(error, c.error) << c.toml;
    }
}

// toml++ 3.3 has undefined behaviour where it asks whether some characters beyond ASCII are
// whitespace; the reader keeps them from it, and gives them back in the strings it reads.
TEST(DeviceMapTest, CharactersBeyondAscii) {
    std::string error;
    const auto map = ParseDeviceMap(
        "\xEF\xBB\xBF# température\n[[device]]\naddress = \"48\"\ntype = \"registers\"\nname = "
        "\"Außen °C ±1 µs 日本、あ ⳺ アナログ ﹏\"\n[[device.register]]\npointer = 0\nname = "
        "\"Ω\"\nunit = "
        "\"°C\"\n",
        "bom.toml", error);
    ASSERT_TRUE(map) << error;
    EXPECT_EQ(map->devices[0].name, "Außen °C ±1 µs 日本、あ ⳺ アナログ ﹏");
    EXPECT_EQ(map->devices[0].registers[0].name, "Ω");
    EXPECT_EQ(map->devices[0].registers[0].unit, "°C");
    const std::string_view refused[][2] = {
        // Where toml++ met the character, its own words, with the character as it was.
        {"[[device]]\naddress = 0x48\ntype = \"lm75\" °\n",
         "bad.toml line 3, column 15: Error while parsing key-value pair: expected a comment or "
         "whitespace, saw '°'"},
        {"°x = 1\n",
         "bad.toml line 1, column 1: Error while parsing root table: expected keys, tables, "
         "whitespace or comments, saw '°'"},
        {"[[device]]\naddress = 0x48\ntype = \"lm75\"\nname = \"\xEE\x80\x80\"\n",
         "bad.toml line 4, column 9: a private-use character (U+E000-U+F8FF) has no place in a "
         "map"},
        {"[[device]]\naddress = \"4°\"\ntype = \"lm75\"\n",
         "bad.toml line 2, column 11: \"4°\" is not an address in hex (e.g. 50) or a range (e.g. "
         "50-57)"},
    };
    for (const auto& [toml, expected] : refused) {
        EXPECT_FALSE(ParseDeviceMap(toml, "bad.toml", error)) << toml;
        EXPECT_EQ(error, expected);
    }
}

TEST(DeviceMapTest, DeviceEntries) {
    std::string error;
    const auto pmbus = ParseDeviceEntry("40=pmbus,vout_mode=14,pec=on,name=core rail", error);
    ASSERT_TRUE(pmbus) << error;
    EXPECT_EQ(pmbus->firstAddress, 0x40);
    EXPECT_EQ(pmbus->lastAddress, 0x40);
    EXPECT_EQ(pmbus->type->name, "pmbus");
    EXPECT_EQ(pmbus->voutMode, 0x14);
    EXPECT_EQ(pmbus->pec, PecMode::On);
    EXPECT_EQ(pmbus->DisplayName(), "core rail");

    const auto eeproms = ParseDeviceEntry("0x50-0x57=24c02", error);
    ASSERT_TRUE(eeproms) << error;
    EXPECT_EQ(eeproms->firstAddress, 0x50);
    EXPECT_EQ(eeproms->lastAddress, 0x57);
    EXPECT_EQ(eeproms->DisplayName(), "24c02");

    // One address of a memory that takes several stands for all of them.
    const auto big = ParseDeviceEntry("50=24c16", error);
    ASSERT_TRUE(big) << error;
    EXPECT_EQ(big->lastAddress, 0x57);
    const auto two = ParseDeviceEntry("50-53=24c04", error);
    ASSERT_TRUE(two) << error;
    EXPECT_EQ(two->lastAddress, 0x53);

    const auto ina = ParseDeviceEntry("40=ina219,shunt=0.002", error);
    ASSERT_TRUE(ina) << error;
    EXPECT_EQ(ina->shuntOhms, 0.002);
    const auto plain = ParseDeviceEntry("12=i2c,pointer=2", error);
    ASSERT_TRUE(plain) << error;
    EXPECT_EQ(plain->pointerBytes, 2);

    struct Case {
        std::string_view entry;
        std::string_view error;
    };
    const Case bad[] = {
        {"40", "--device 40: write ADDR=TYPE[,KEY=VALUE...], e.g. 40=pmbus,vout_mode=14"},
        {"40=pmbuss",
         "--device 40=pmbuss: there is no device type \"pmbuss\" (veskar-cli devices lists them)"},
        {"80=lm75", "--device 80=lm75: address 0x80 is not a 7-bit address (0x00-0x7F)"},
        {"4G=lm75",
         "--device 4G=lm75: \"4G\" is not an address in hex (e.g. 50) or a range (e.g. 50-57)"},
        {"57-50=24c02", "--device 57-50=24c02: the address range 0x57-0x50 runs backwards"},
        {"54=24c16",
         "--device 54=24c16: a 24c16 takes 8 addresses from a multiple of 8 (e.g. 0x50 for "
         "0x50-0x57), not 0x54"},
        {"40=pmbus,vout=14",
         "--device 40=pmbus,vout=14: pmbus has no option \"vout\" (its options: name, pec, "
         "vout_mode, direct)"},
        {"40=pmbus,vout_mode=1G",
         "--device 40=pmbus,vout_mode=1G: vout_mode takes a byte in hex (e.g. 14), not \"1G\""},
        {"40=pmbus,vout_mode=100",
         "--device 40=pmbus,vout_mode=100: vout_mode takes one byte (00-FF), not 256"},
        {"40=pmbus,pec", "--device 40=pmbus,pec: options are KEY=VALUE, not \"pec\""},
        {"40=pmbus,pec=maybe",
         "--device 40=pmbus,pec=maybe: pec takes on, off or auto, not \"maybe\""},
        {"40=pmbus,direct=1",
         "--device 40=pmbus,direct=1: direct is given in a device map file (--devices)"},
        {"40=ina219,shunt=-1",
         "--device 40=ina219,shunt=-1: shunt takes a resistance in ohms above 0 and up to 1000"},
        {"40=ina219,shunt=x",
         "--device 40=ina219,shunt=x: shunt takes ohms as a decimal number (e.g. 0.1), not \"x\""},
        {"12=i2c,pointer=3", "--device 12=i2c,pointer=3: pointer takes 0, 1 or 2 (bytes), not 3"},
        {"48=lm75,pec=on",
         "--device 48=lm75,pec=on: lm75 has no option \"pec\" (its options: name)"},
        {"48=lm75,name=", "--device 48=lm75,name=: a device name must have 1 to 64 bytes"},
        {"44=registers",
         "--device 44=registers: registers devices are described in a device map file "
         "(--devices)"},
    };
    for (const Case& c : bad) {
        EXPECT_FALSE(ParseDeviceEntry(c.entry, error)) << c.entry;
        EXPECT_EQ(error, c.error);
    }
}

TEST(DeviceTypesTest, TheListAndEachTypesDescription) {
    const std::string list = DeviceTypeListText();
    for (const DeviceType& type : DeviceTypes()) {
        EXPECT_NE(list.find(std::string(type.name) + " "), std::string::npos) << type.name;
        EXPECT_EQ(FindDeviceType(type.name), &type);
        const std::string text = DeviceTypeText(type);
        EXPECT_TRUE(IsValidUtf8(text));
        EXPECT_EQ(text.rfind(std::string(type.name) + ": ", 0), 0U) << text;
        EXPECT_NE(text.find("name=TEXT"), std::string::npos) << type.name;
    }
    EXPECT_EQ(FindDeviceType("24c33"), nullptr);
    const std::string pmbus = DeviceTypeText(*FindDeviceType("pmbus"));
    EXPECT_NE(pmbus.find("vout_mode=HH"), std::string::npos);
    EXPECT_NE(pmbus.find("  0x8B  READ_VOUT"), std::string::npos) << pmbus;
    EXPECT_NE(DeviceTypeText(*FindDeviceType("sbs-battery")).find("0x16  BatteryStatus"),
              std::string::npos);
    EXPECT_NE(DeviceTypeText(*FindDeviceType("ina226")).find("0xFE  ManufacturerID"),
              std::string::npos);
    EXPECT_NE(DeviceTypeText(*FindDeviceType("registers")).find("[[device.register]]"),
              std::string::npos);
}

}  // namespace
}  // namespace veskar::decode
