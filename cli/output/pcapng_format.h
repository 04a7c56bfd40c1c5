#pragma once

// pcapng, the capture format Wireshark writes itself: a section header naming the program, one
// interface (Linux I2C, link type 209, microsecond times) named after the input, and an enhanced
// packet block per frame holding the same pseudo-header and message as a pcap record, with room
// for a comment on each packet. Losses are event records, as in pcap, with a comment that says
// what was lost. Blocks are in the byte order of this computer: a reader of a pipe (Wireshark's
// dumpcap) takes no other.

#include <cstdint>
#include <string>
#include <string_view>

#include "cli/output/formats.h"

namespace veskar::cli {

class PcapngFormat final : public FrameFormat {
  public:
    explicit PcapngFormat(FormatOrigin origin) : origin_(std::move(origin)) {}

    // Every file of a recording is a whole pcapng file: section header, then interface.
    void AppendFileHeader(std::string& out, int fileNumber) override;
    void AppendFrame(std::string& out, const CapturedFrame& frame) override {
        AppendPacket(out, frame, {});
    }
    // The decoded text (and its error) is the packet's comment, which Wireshark shows and
    // filters on (frame.comment).
    void AppendDecodedFrame(std::string& out, const CapturedFrame& frame,
                            const decode::DecodedFrame& decoded) override;
    void AppendLoss(std::string& out, const LossEvent& loss) override;
    bool IsBinary() const override { return true; }

    // A frame's packet, with `comment` (UTF-8) as its opt_comment unless it is empty.
    void AppendPacket(std::string& out, const CapturedFrame& frame, std::string_view comment);

  private:
    FormatOrigin origin_;
};

// The comment of a loss event: how many bytes were lost, or the driver's counts where it does
// not say how many bytes.
std::string LossComment(const LossEvent& loss);

}  // namespace veskar::cli
