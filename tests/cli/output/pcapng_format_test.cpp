#include "cli/output/pcapng_format.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli/cli_test_support.h"

namespace veskar::cli {
namespace {

using testing::Bytes;
using testing::FrameOf;
using testing::kMorning;
using testing::TempFolder;

const Bytes kWrite = {0xA0, 0x00, 0x10};
const Bytes kRead = {0xA1, 0x3C};
const FormatOrigin kOrigin = {"veskar-cli 2.0.8.11", "/dev/ttyUSB0"};

// The bytes a test expects, put together piece by piece; numbers in this computer's byte order,
// as the format writes them.
class Expected {
  public:
    Expected& U16(std::uint16_t value) { return Native(value); }
    Expected& U32(std::uint32_t value) { return Native(value); }
    Expected& Raw(const Bytes& bytes) {
        bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
        return *this;
    }
    Expected& Text(std::string_view text) {
        bytes_.insert(bytes_.end(), text.begin(), text.end());
        return *this;
    }
    Expected& Zeros(std::size_t count) { return Raw(Bytes(count, 0)); }
    std::string Str() const { return {bytes_.begin(), bytes_.end()}; }

  private:
    template <typename Number>
    Expected& Native(Number value) {
        std::uint8_t bytes[sizeof value];
        std::memcpy(bytes, &value, sizeof value);
        return Raw(Bytes(bytes, bytes + sizeof value));
    }
    Bytes bytes_;
};

CapturedFrame Captured(const Bytes& bytes, bool damaged = false) {
    return {1, kMorning, FrameOf(bytes), damaged};
}

// kMorning in microseconds since 1970, 0x66257FCCD3E50, as the two halves of a packet block.
Expected& MorningTime(Expected& expected) {
    return expected.U32(0x00066257).U32(0xFCCD3E50);
}

TEST(PcapngFormatTest, EveryFileOpensWithTheSectionNamingTheProgramAndTheInterface) {
    PcapngFormat pcapng(kOrigin);
    std::string out;
    pcapng.AppendFileHeader(out, 2);
    Expected expected;
    // Section header: byte-order magic, version 1.0, no section length; the program's name.
    expected.U32(0x0A0D0D0A).U32(56).U32(0x1A2B3C4D).U16(1).U16(0).Raw(Bytes(8, 0xFF));
    expected.U16(4).U16(19).Text("veskar-cli 2.0.8.11").Zeros(1).U16(0).U16(0).U32(56);
    // Interface: link type 209, no snapshot length; the input's name, Veskar and the port as
    // its description, microseconds.
    expected.U32(1).U32(88).U16(209).U16(0).U32(0);
    expected.U16(2).U16(12).Text("/dev/ttyUSB0");
    expected.U16(3).U16(34).Text("Veskar I2C monitor on /dev/ttyUSB0").Zeros(2);
    expected.U16(9).U16(1).Raw({6}).Zeros(3).U16(0).U16(0).U32(88);
    EXPECT_EQ(out, expected.Str());
    EXPECT_TRUE(pcapng.IsBinary());
}

TEST(PcapngFormatTest, PacketsCarryThePcapPseudoHeaderAndMessageAndAnOptionalComment) {
    PcapngFormat pcapng(kOrigin);
    std::string out;
    pcapng.AppendFrame(out, Captured(kWrite));
    // A read received while bytes were lost keeps flag bit 31; the comment is UTF-8, padded.
    pcapng.AppendPacket(out, Captured(kRead, true), "VOUT 12.0 V ±1 %");

    Expected expected;
    expected.U32(6).U32(40).U32(0);
    MorningTime(expected).U32(8).U32(8).Raw({0, 0, 0, 0, 0, 0xA0, 0x00, 0x10}).U32(40);
    expected.U32(6).U32(68).U32(0);
    MorningTime(expected).U32(7).U32(7).Raw({0, 0x80, 0, 0, 1, 0xA1, 0x3C}).Zeros(1);
    expected.U16(1).U16(17).Text("VOUT 12.0 V ±1 %").Zeros(3).U16(0).U16(0).U32(68);
    EXPECT_EQ(out, expected.Str());
}

TEST(PcapngFormatTest, PacketBytesAreThoseOfThePcapRecord) {
    const auto pcap = MakeFormat(Format::Pcap, TimeStyle::Hms);
    const auto pcapng = MakeFormat(Format::Pcapng, TimeStyle::Hms, kOrigin);
    const Bytes longest(65535, 0xA5);
    for (const Bytes& bytes : {kWrite, kRead, Bytes{0xFF}, longest}) {
        for (const bool damaged : {false, true}) {
            std::string record, block;
            pcap->AppendFrame(record, Captured(bytes, damaged));
            pcapng->AppendFrame(block, Captured(bytes, damaged));
            const std::string packet = record.substr(16);
            ASSERT_EQ(block.size(), 28 + (packet.size() + 3) / 4 * 4 + 4);
            EXPECT_EQ(block.substr(28, packet.size()), packet) << bytes.size() << " bytes";
        }
    }
}

TEST(PcapngFormatTest, ALossIsAnEventPacketThatSaysWhatWasLost) {
    PcapngFormat pcapng(kOrigin);
    std::string out;
    pcapng.AppendLoss(out, {kMorning, {}, 4096});
    const std::string comment = "4096 bytes lost: the read queue was full";
    Expected expected;
    expected.U32(6).U32(88).U32(0);
    MorningTime(expected).U32(5).U32(5).Raw({0x80, 0, 0, 0x01, 0x00}).Zeros(3);
    expected.U16(1).U16(40).Text(comment).U16(0).U16(0).U32(88);
    EXPECT_EQ(out, expected.Str());

    const struct {
        LossEvent loss;
        const char* comment;
    } cases[] = {
        {{kMorning, {}, 1}, "1 byte lost: the read queue was full"},
        {{kMorning, {1, 0, 0, 0}, 0},
         "bytes lost: the driver counted 1 overrun (at least a byte each)"},
        {{kMorning, {2, 1, 3, 1}, 10},
         "10 bytes lost: the read queue was full; the driver counted 2 overruns, 1 buffer "
         "overrun, 3 framing errors, 1 parity error (at least a byte each)"},
    };
    for (const auto& each : cases) EXPECT_EQ(LossComment(each.loss), each.comment);
}

TEST(PcapngFormatTest, ACommentTooLongForAnOptionIsCutBetweenCharacters) {
    PcapngFormat pcapng(kOrigin);
    std::string longText;
    for (int i = 0; i < 40000; ++i) longText += "é";  // 2 bytes each, 80000 in all
    std::string out;
    pcapng.AppendPacket(out, Captured(kRead), longText);
    // 65535 bytes would split a character: 65534 are kept, the option padded to 65536.
    std::uint16_t kept = 0;
    std::memcpy(&kept, out.data() + 36 + 2, 2);
    EXPECT_EQ(kept, 65534);
    EXPECT_EQ(out.substr(40, kept), longText.substr(0, kept));
    EXPECT_EQ(out.size(), 36 + 4 + 65536 + 4 + 4u);
}

#ifndef _WIN32
// What tshark prints for a capture file, with `arguments` (2>/dev/null); nothing without tshark.
std::string Tshark(const std::string& arguments) {
    FILE* pipe = popen(("tshark " + arguments + " 2>/dev/null").c_str(), "r");
    if (!pipe) return {};
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        text.append(buffer, n);
    pclose(pipe);
    return text;
}

// Wireshark's own reader: the packets' comments (the decoded text, or the loss) are
// `frame.comment`, filterable, and the loss is an I2C event; the damaged frame keeps its flag.
TEST(PcapngFormatTest, TsharkShowsAndFiltersTheCommentsAndTheLossEvent) {
    if (std::system("tshark --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no tshark";
    TempFolder folder;
    const std::string path = folder / "commented.pcapng";
    PcapngFormat pcapng(kOrigin);
    std::string out;
    pcapng.AppendFileHeader(out, 0);
    pcapng.AppendPacket(out, Captured(kWrite), "PMBus READ_VOUT: 12.000 V");
    pcapng.AppendLoss(out, {kMorning, {}, 7});
    pcapng.AppendPacket(out, Captured(kRead, true), {});
    testing::WriteFile(path, out);

    EXPECT_EQ(Tshark("-r " + path + " -T fields -e frame.comment -e i2c.event -e i2c.flags"),
              "PMBus READ_VOUT: 12.000 V\t\t0x00000000\n"
              "7 bytes lost: the read queue was full\t0x00000100\t\n"
              "\t\t0x80000001\n");
    EXPECT_EQ(Tshark("-r " + path +
                     " -Y 'frame.comment contains \"READ_VOUT\"' -T fields -e "
                     "frame.number"),
              "1\n");
}
#endif  // _WIN32

}  // namespace
}  // namespace veskar::cli
