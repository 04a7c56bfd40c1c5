// The formats with decoding on: a short sequence of a PMBus regulator decoded by the real frame
// decoder, in every format.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/cli_test_support.h"
#include "cli/output/decoded_text.h"
#include "cli/output/formats.h"
#include "cli/output/pcapng_format.h"
#include "decode/frame_decoder.h"
#include "decode/pec.h"

namespace veskar::cli {
namespace {

using testing::Bytes;
using testing::FrameOf;
using testing::kMorning;
using testing::PinnedZone;

// READ_VOUT with a wrong PEC, then MFR_ID whose text holds a quote and a comma, with its PEC.
std::vector<Bytes> Sequence() {
    Bytes mfrId = {0x49, 0x03, 'a', '"', ','};
    const std::uint8_t pec = decode::Crc8(decode::Crc8(0, Bytes{0x48, 0x99}), mfrId);
    mfrId.push_back(pec);
    return {{0x48, 0x8B}, {0x49, 0x33, 0x13, 0x00}, {0x48, 0x99}, mfrId};
}

// The file header and every frame of the sequence, formed with decoding on.
std::string Formed(Format format) {
    std::string error;
    auto entry = decode::ParseDeviceEntry("24=pmbus,pec=on,vout_mode=14,name=vcore", error);
    EXPECT_TRUE(entry) << error;
    decode::FrameDecoder decoder(decode::DeviceMap{{*entry}});
    auto formatter = MakeFormat(format, TimeStyle::Hms, {"veskar-cli test", "COM4"}, true);
    std::string out;
    formatter->AppendFileHeader(out, 0);
    std::int64_t seq = 0;
    for (const Bytes& bytes : Sequence()) {
        const CapturedFrame frame{++seq, kMorning, FrameOf(bytes), false};
        formatter->AppendDecodedFrame(out, frame, decoder.Decode(frame));
    }
    return out;
}

TEST(DecodedFormatsTest, XlsAndCsvGainAColumnDecoded) {
    const PinnedZone zone("UTC0");
    EXPECT_EQ(Formed(Format::Xls),
              "Seq\tTime\tLen\tData\tDecoded\n"
              "1\t09:05:03\t2\tS<24:w>8B \tREAD_VOUT\n"
              "2\t09:05:03\t4\tS<24:r>33 13 00 \tREAD_VOUT = 1.200 V (0x1333), PEC bad; ERROR: "
              "PEC is 0x00, expected 0x69\n"
              "3\t09:05:03\t2\tS<24:w>99 \tMFR_ID\n"
              "4\t09:05:03\t6\tS<24:r>03 61 22 2C DC \tMFR_ID = \"a\",\", PEC ok\n");
    EXPECT_EQ(Formed(Format::Csv),
              "Seq,Time,Len,Data,Decoded\r\n"
              "1,09:05:03,2,S<24:w>8B ,READ_VOUT\r\n"
              "2,09:05:03,4,S<24:r>33 13 00 ,\"READ_VOUT = 1.200 V (0x1333), PEC bad; ERROR: PEC "
              "is 0x00, expected 0x69\"\r\n"
              "3,09:05:03,2,S<24:w>99 ,MFR_ID\r\n"
              "4,09:05:03,6,S<24:r>03 61 22 2C DC ,\"MFR_ID = \"\"a\"\",\"\", PEC ok\"\r\n");
}

TEST(DecodedFormatsTest, JsonLinesGainTheDecodedObject) {
    const std::string out = Formed(Format::Jsonl);
    EXPECT_NE(out.find("\"data\":\"8B\",\"decoded\":{\"device\":\"vcore\",\"type\":\"pmbus\","
                       "\"command\":139,\"name\":\"READ_VOUT\",\"text\":\"READ_VOUT\"}}\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("\"data\":\"331300\",\"decoded\":{\"device\":\"vcore\",\"type\":\"pmbus\","
                       "\"op\":\"read_word\",\"with\":1,\"command\":139,\"name\":\"READ_VOUT\","
                       "\"raw\":\"3313\",\"value\":1.199951,\"unit\":\"V\",\"pec\":\"bad\","
                       "\"text\":\"READ_VOUT = 1.200 V (0x1333), PEC bad\","
                       "\"error\":\"PEC is 0x00, expected 0x69\"}}\n"),
              std::string::npos)
        << out;
    // Quotes in a device's text are escaped; the value is a string.
    EXPECT_NE(out.find("\"op\":\"block_read\",\"with\":3,\"command\":153,\"name\":\"MFR_ID\","
                       "\"raw\":\"61222C\",\"value\":\"a\\\",\",\"pec\":\"ok\","
                       "\"text\":\"MFR_ID = \\\"a\\\",\\\", PEC ok\"}}\n"),
              std::string::npos)
        << out;
}

TEST(DecodedFormatsTest, PcapIsTheSameWithOrWithoutDecoding) {
    std::string plain;
    auto formatter = MakeFormat(Format::Pcap, TimeStyle::Hms);
    formatter->AppendFileHeader(plain, 0);
    std::int64_t seq = 0;
    for (const Bytes& bytes : Sequence()) {
        formatter->AppendFrame(plain, {++seq, kMorning, FrameOf(bytes), false});
    }
    EXPECT_EQ(Formed(Format::Pcap), plain);
}

TEST(DecodedFormatsTest, PcapngCarriesEachFramesTextAsItsComment) {
    PcapngFormat pcapng({"veskar-cli test", "COM4"});
    std::string commented;
    pcapng.AppendFileHeader(commented, 0);
    const char* const comments[] = {
        "READ_VOUT", "READ_VOUT = 1.200 V (0x1333), PEC bad; ERROR: PEC is 0x00, expected 0x69",
        "MFR_ID", "MFR_ID = \"a\",\", PEC ok"};
    std::int64_t seq = 0;
    for (const Bytes& bytes : Sequence()) {
        pcapng.AppendPacket(commented, {seq + 1, kMorning, FrameOf(bytes), false}, comments[seq]);
        ++seq;
    }
    EXPECT_EQ(Formed(Format::Pcapng), commented);
}

TEST(DecodedFormatsTest, OneLineForAColumnOrAComment) {
    decode::DecodedFrame decoded;
    decoded.text = "STATUS_WORD = 0x0842:\tPOWER_GOOD#";
    EXPECT_EQ(DecodedText(decoded), "STATUS_WORD = 0x0842:\tPOWER_GOOD#");
    decoded.error = "PEC is 0x00,\nexpected 0x3D";
    EXPECT_EQ(DecodedText(decoded),
              "STATUS_WORD = 0x0842:\tPOWER_GOOD#; ERROR: PEC is 0x00,\nexpected 0x3D");
    std::string field;
    AppendDecodedField(field, decoded);
    EXPECT_EQ(field, "STATUS_WORD = 0x0842: POWER_GOOD#; ERROR: PEC is 0x00, expected 0x3D");
}

}  // namespace
}  // namespace veskar::cli
