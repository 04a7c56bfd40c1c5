#include "decode/text_format.h"

#include <gtest/gtest.h>

#include <limits>

#include "decode/pec.h"
#include "tests/decode/decode_test_support.h"

namespace veskar::decode {
namespace {

using testing::Bytes;

TEST(PecTest, Crc8MatchesThePublishedCheckValues) {
    const std::string_view check = "123456789";
    EXPECT_EQ(Crc8(0, Bytes(check.begin(), check.end())), 0xF4);
    // The MLX90614 read of 0x5A, command 06: B4 06 B5 26 3A is followed on the wire by 66.
    EXPECT_EQ(Crc8(0, Bytes{0xB4, 0x06, 0xB5, 0x26, 0x3A}), 0x66);
    // Byte by byte gives the same as all at once.
    EXPECT_EQ(Crc8(Crc8(Crc8(0, 0xB4), Bytes{0x06, 0xB5}), Bytes{0x26, 0x3A}), 0x66);
}

TEST(TextFormatTest, DecimalsRoundHalfAwayFromZeroAndTrimDownToTheMinimum) {
    struct Case {
        double value;
        int minDecimals;
        int maxDecimals;
        std::string_view expected;
    };
    const Case cases[] = {
        {23.5, 1, 4, "23.5"},
        {-25.0, 1, 4, "-25.0"},
        {4915.0 / 4096, 3, 3, "1.200"},  // READ_VOUT 0x1333 at exponent -12: 1.19995...
        {4915.0 / 4096, 0, 6, "1.199951"},
        {0.125, 0, 2, "0.13"},  // 12.5 hundredths: half away from zero
        {-0.125, 0, 2, "-0.13"},
        {0.0625, 0, 2, "0.06"},
        {-0.0001, 1, 3, "0.0"},  // rounds to zero: no "-0.0"
        {10.0, 0, 6, "10"},
        {123456789.125, 0, 6, "123456789.125"},
        {1e13, 0, 2, "1e+13"},  // past the plain range: the shortest form
        {std::numeric_limits<double>::infinity(), 0, 2, "inf"},
    };
    for (const Case& c : cases) {
        std::string out;
        AppendDecimal(out, c.value, c.minDecimals, c.maxDecimals);
        EXPECT_EQ(out, c.expected) << c.value;
    }
}

TEST(TextFormatTest, IntegersAndHex) {
    std::string out;
    AppendInteger(out, std::numeric_limits<std::int64_t>::min());
    out += " ";
    AppendInteger(out, 0);
    out += " ";
    AppendHexNumber(out, 0x1333, 4);
    out += " ";
    AppendHexBytes(out, Bytes{0x0A, 0xFF}, true);
    out += " ";
    AppendHexBytes(out, Bytes{0x0A, 0xFF}, false);
    EXPECT_EQ(out, "-9223372036854775808 0 0x1333 0A FF 0AFF");
}

TEST(TextFormatTest, DeviceTextEscapesWhatIsNotPrintableAndDropsPadding) {
    std::string out;
    AppendDeviceText(out, Bytes{'A', 'C', 0xC3, '\\', 0x01, ' ', 'Z', ' ', 0x00, 0xFF});
    EXPECT_EQ(out, "AC\\xC3\\\\\\x01 Z");
    EXPECT_TRUE(IsValidUtf8(out));
}

TEST(TextFormatTest, Utf8IsCheckedForm) {
    EXPECT_TRUE(IsValidUtf8("25.05 °C, ±320 mV, 140 µs, 𝄞"));
    EXPECT_TRUE(IsValidUtf8(""));
    for (const std::string_view bad : {
             std::string_view("\xC3"),              // cut short
             std::string_view("\xC0\xAF"),          // overlong '/'
             std::string_view("\xED\xA0\x80"),      // a surrogate
             std::string_view("\xF4\x90\x80\x80"),  // past U+10FFFF
             std::string_view("\x80"),              // a continuation byte alone
             std::string_view("\xFF"),
         }) {
        EXPECT_FALSE(IsValidUtf8(bad)) << testing::Bytes(bad.begin(), bad.end()).size();
    }
}

}  // namespace
}  // namespace veskar::decode
