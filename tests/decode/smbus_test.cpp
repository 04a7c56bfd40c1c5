// The SMBus transaction types told apart by the frames' shapes, PEC by the device's mode, and
// the standard addresses (host, Alert Response, ARP). PEC bytes here were worked out over the
// wire bytes: the device 0x2C writes as 58 and reads as 59.

#include <gtest/gtest.h>

#include "tests/decode/decode_test_support.h"

namespace veskar::decode {
namespace {

using testing::Bus;
using testing::ExpectTexts;
using testing::MapOfEntries;

TEST(SmbusTest, ShapesAndPecInAutoMode) {
    ExpectTexts(MapOfEntries({"2C=smbus"}),
                {
                    // The command alone: a Send Byte or the first half of a read.
                    {{"S<2C:w>10"}, "command 0x10"},
                    // CRC(58 10) = D4: Send Byte with PEC.
                    {{"S<2C:w>10 D4"}, "command 0x10, PEC ok"},
                    // 55 is not that CRC: Write Byte.
                    {{"S<2C:w>10 55"}, "write command 0x10 = 0x55"},
                    {{"S<2C:w>10 34 12"}, "write command 0x10 = 0x1234"},
                    // CRC(58 10 34 12) = 3D.
                    {{"S<2C:w>10 34 12 3D"}, "write command 0x10 = 0x1234, PEC ok"},
                    {{"S<2C:w>10 03 AA BB CC"}, "write command 0x10 = AA BB CC (3 bytes)"},
                    {{"S<2C:w>10 11 22 33 44"}, "write command 0x10 = 11 22 33 44 (4 bytes)"},
                    {{"S<2C:w>10", "S<2C:r>55"}, "command 0x10 = 0x55"},
                    // CRC(58 10 59 34 12) = 49: Read Word with PEC, not a block of one.
                    {{"S<2C:w>10", "S<2C:r>34 12 49"}, "command 0x10 = 0x1234, PEC ok"},
                    // CRC(58 10 59 02 AA BB) = AB.
                    {{"S<2C:w>10", "S<2C:r>02 AA BB AB"}, "command 0x10 = AA BB (2 bytes), PEC ok"},
                    {{"S<2C:w>10 34 12", "S<2C:r>78 56"}, "command 0x10(0x1234) = 0x5678"},
                    {{"S<2C:w>10 02 01 02", "S<2C:r>01 07"}, "command 0x10(01 02) = 07 (1 byte)"},
                    {{"S<2C:w>10", "S<2C:r>11 22 33 05 06"},
                     "command 0x10 = 11 22 33 05 06 !! 5 bytes read fit no SMBus read"},
                    {{"S<2C:w>10 01 02"}, "write command 0x10 = 0x0201"},
                    {{"S<2C:w>10 07 01 02"},
                     "write command 0x10 = 07 01 02 !! 3 bytes after the command fit no SMBus "
                     "write"},
                    // A read on its own: Receive Byte (CRC(59 55) = 1D), or bytes of no command.
                    {{"S<2C:r>55"}, "receive byte = 0x55"},
                    {{"S<2C:r>55 1D"}, "receive byte = 0x55, PEC ok"},
                    {{"S<2C:r>55 66 77"}, "read 3 bytes without a command: 55 66 77"},
                });
}

TEST(SmbusTest, OpsAndValuesOfTheShapes) {
    Bus bus(MapOfEntries({"2C=smbus"}));
    struct Case {
        std::vector<std::string_view> rows;
        Op op;
        std::string_view raw;
        std::string_view value;
        PecStatus pec;
    };
    const Case cases[] = {
        {{"S<2C:w>10 D4"}, Op::SendByte, "", "", PecStatus::Ok},
        {{"S<2C:w>10 55"}, Op::WriteByte, "55", "85", PecStatus::None},
        {{"S<2C:w>10 34 12 3D"}, Op::WriteWord, "3412", "4660", PecStatus::Ok},
        {{"S<2C:w>10 03 AA BB CC"}, Op::BlockWrite, "AABBCC", "", PecStatus::None},
        {{"S<2C:w>10 11 22 33 44"}, Op::Write32, "11223344", "", PecStatus::None},
        {{"S<2C:w>10 1 2 3 4 5 6 7 8"}, Op::Write64, "0102030405060708", "", PecStatus::None},
        {{"S<2C:w>10", "S<2C:r>34 12 49"}, Op::ReadWord, "3412", "4660", PecStatus::Ok},
        {{"S<2C:w>10", "S<2C:r>02 AA BB AB"}, Op::BlockRead, "AABB", "", PecStatus::Ok},
        {{"S<2C:w>10 34 12", "S<2C:r>78 56"}, Op::ProcessCall, "7856", "22136", PecStatus::None},
        {{"S<2C:w>10 02 01 02", "S<2C:r>01 07"}, Op::BlockProcessCall, "07", "", PecStatus::None},
        {{"S<2C:r>55 1D"}, Op::ReceiveByte, "55", "85", PecStatus::Ok},
    };
    for (const Case& c : cases) {
        const DecodedFrame* result = nullptr;
        for (const std::string_view row : c.rows) {
            result = &bus.Feed(row, row == c.rows.front() ? 100 : 1);
        }
        EXPECT_EQ(result->op, c.op) << c.rows.back();
        EXPECT_EQ(result->raw, c.raw) << c.rows.back();
        EXPECT_EQ(result->value, c.value) << c.rows.back();
        EXPECT_EQ(result->pec, c.pec) << c.rows.back();
        if (c.op != Op::ReceiveByte) {
            EXPECT_EQ(result->command, 0x10U) << c.rows.back();
        }
        EXPECT_EQ(result->with.has_value(), c.rows.size() == 2) << c.rows.back();
    }
}

TEST(SmbusTest, PecOnChecksTheLastByteAndOffNeverTakesIt) {
    // pec=on: a wrong last byte is a bad PEC with the value expected.
    ExpectTexts(MapOfEntries({"2C=smbus,pec=on"}),
                {
                    {{"S<2C:w>10 34 12 3D"}, "write command 0x10 = 0x1234, PEC ok"},
                    {{"S<2C:w>10 34 12 00"},
                     "write command 0x10 = 0x1234, PEC bad !! PEC is 0x00, expected 0x3D"},
                    {{"S<2C:w>10", "S<2C:r>34 12 48"},
                     "command 0x10 = 0x1234, PEC bad !! PEC is 0x48, expected 0x49"},
                });
    // pec=off: the same bytes are data.
    ExpectTexts(MapOfEntries({"2C=smbus,pec=off"}),
                {
                    {{"S<2C:w>10 D4"}, "write command 0x10 = 0xD4"},
                    {{"S<2C:w>10", "S<2C:r>34 12 49"},
                     "command 0x10 = 34 12 49 !! 3 bytes read fit no SMBus read"},
                });
}

TEST(SmbusTest, StandardAddressesDecodeWithoutAnEntry) {
    ExpectTexts(
        {}, {
                // The device at 0x2C (address byte 58) notifies the host.
                {{"S<08:w>58 34 12"}, "Host Notify from 0x2C = 0x1234"},
                // CRC(10 58 34 12) = C1: one byte more is its PEC.
                {{"S<08:w>58 34 12 C1"}, "Host Notify from 0x2C = 0x1234, PEC ok"},
                {{"S<0C:r>59"}, "alert from 0x2C"},
                // CRC(19 59) = 62.
                {{"S<0C:r>59 62"}, "alert from 0x2C, PEC ok"},
                {{"S<0C:r>59 00"}, "alert from 0x2C, PEC bad !! PEC is 0x00, expected 0x62"},
                // ARP: Get UDID, 16 bytes of UDID and the device's address byte; CRC over
                // C2 03 C3 11 ... 59 = 88.
                {{"S<61:w>03", "S<61:r>11 81 02 11 22 33 44 55 66 77 88 99 AA BB CC DD EE 59 88"},
                 "GET_UDID = UDID 8102112233445566778899AABBCCDDEE, address 0x2C, PEC ok"},
                {{"S<61:w>59"}, "GET_UDID_DIRECTED"},
            });
    Bus bus;
    const DecodedFrame& notify = bus.Feed("S<08:w>58 34 12");
    EXPECT_EQ(notify.op, Op::HostNotify);
    EXPECT_EQ(notify.type, "smbus-host");
    EXPECT_EQ(notify.device, "smbus-host");
    EXPECT_EQ(bus.Feed("S<0C:r>59").op, Op::AlertResponse);
}

}  // namespace
}  // namespace veskar::decode
