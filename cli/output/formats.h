#pragma once

// The output formats: each turns frames (and loss events) into the bytes of its file format.
// A format only forms bytes; where they go, and when files rotate, is FrameOutput's business.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "capture/captured_frame.h"
#include "cli/output/time_text.h"
#include "decode/decoded_frame.h"

namespace veskar::cli {

enum class Format { Xls, Csv, Jsonl, Pcap, Pcapng };
std::optional<Format> FormatNamed(std::string_view name);
std::string_view NameOf(Format format);  // also the file extension

// The link type of the pcap files: Linux I2C, a 5-byte pseudo-header before the message.
inline constexpr std::uint32_t kLinkTypeI2cLinux = 209;
// Pseudo-header flag of a read (the address byte's bit 0).
inline constexpr std::uint32_t kPcapFlagRead = 0x00000001;
// Pseudo-header flag of our own, set on a frame that may be damaged by the loss before it.
inline constexpr std::uint32_t kPcapFlagDamaged = 0x80000000;
// Event record: bit 7 of the bus byte, and the event "incoming buffer overflowed".
inline constexpr std::uint8_t kPcapEventBus = 0x80;
inline constexpr std::uint32_t kPcapEventOverflow = 0x00000100;

class FrameFormat {
  public:
    virtual ~FrameFormat() = default;

    // What opens file `fileNumber` (0 for the first or only file) of an output.
    virtual void AppendFileHeader(std::string& out, int fileNumber) = 0;
    virtual void AppendFrame(std::string& out, const CapturedFrame& frame) = 0;
    // With decoding on, every frame comes here with what it means; formats without a place
    // for it append the frame alone.
    virtual void AppendDecodedFrame(std::string& out, const CapturedFrame& frame,
                                    const decode::DecodedFrame& decoded) {
        (void)decoded;
        AppendFrame(out, frame);
    }
    // Formats without a place for events append nothing.
    virtual void AppendLoss(std::string& out, const LossEvent& loss) = 0;
    virtual bool IsBinary() const { return false; }
};

// Where the frames come from, for the formats that say so (pcapng's section and interface).
struct FormatOrigin {
    std::string program;  // the program that writes, with its version: "veskar-cli 2.0.8.11"
    std::string input;    // the port, pipe or file the frames are read from
};

// `time` is how xls and csv show Time; jsonl, pcap and pcapng always carry the full time. With
// `decoding`, xls and csv have a fifth column, Decoded, from their header on, and pcapng carries
// the decoded text as each packet's comment.
std::unique_ptr<FrameFormat> MakeFormat(Format format, TimeStyle time,
                                        const FormatOrigin& origin = {}, bool decoding = false);
bool CarriesFullTime(Format format);

}  // namespace veskar::cli
