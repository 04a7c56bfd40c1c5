#include "cli/output/pcapng_format.h"

#include <cstring>

#include "cli/console.h"
#include "cli/output/decoded_text.h"

namespace veskar::cli {
namespace {

// Block types and option codes of the pcapng format (draft-ietf-opsawg-pcapng).
constexpr std::uint32_t kSectionHeaderBlock = 0x0A0D0D0A;
constexpr std::uint32_t kInterfaceDescriptionBlock = 1;
constexpr std::uint32_t kEnhancedPacketBlock = 6;
constexpr std::uint32_t kByteOrderMagic = 0x1A2B3C4D;
constexpr std::uint16_t kEndOfOptions = 0;
constexpr std::uint16_t kComment = 1;
constexpr std::uint16_t kSectionUserApplication = 4;
constexpr std::uint16_t kInterfaceName = 2;
constexpr std::uint16_t kInterfaceDescription = 3;
constexpr std::uint16_t kInterfaceTimeResolution = 9;
constexpr std::uint8_t kMicroseconds = 6;  // 10^-6 s
// An option's value holds at most this many bytes (its length is 16 bits).
constexpr std::size_t kLargestOptionValue = 0xFFFF;
// The pseudo-header before each message: the bus byte and the flags.
constexpr std::uint32_t kPseudoHeaderBytes = 5;

// Numbers in this computer's byte order; the byte-order magic tells a reader which that is.
template <typename Number>
void Put(char* at, Number value) {
    std::memcpy(at, &value, sizeof value);
}

template <typename Number>
void Append(std::string& out, Number value) {
    char bytes[sizeof value];
    Put(bytes, value);
    out.append(bytes, sizeof bytes);
}

void AppendPadding(std::string& out, std::size_t length) {
    static const char kZeros[4] = {};
    out.append(kZeros, (4 - length % 4) % 4);
}

// `text` cut to at most `room` bytes without splitting a UTF-8 character.
std::string_view Fitted(std::string_view text, std::size_t room) {
    if (text.size() <= room) return text;
    std::size_t end = room;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

void AppendOption(std::string& out, std::uint16_t code, std::string_view value) {
    value = Fitted(value, kLargestOptionValue);
    Append(out, code);
    Append(out, static_cast<std::uint16_t>(value.size()));
    out.append(value);
    AppendPadding(out, value.size());
}

void AppendEndOfOptions(std::string& out) {
    Append(out, kEndOfOptions);
    Append(out, std::uint16_t{0});
}

// Opens a block: its type and a length filled in by EndBlock. Returns where the block starts.
std::size_t BeginBlock(std::string& out, std::uint32_t type) {
    const std::size_t start = out.size();
    Append(out, type);
    Append(out, std::uint32_t{0});
    return start;
}

// The block's total length, at its start and again at its end.
void EndBlock(std::string& out, std::size_t start) {
    const auto length = static_cast<std::uint32_t>(out.size() - start + 4);
    Append(out, length);
    Put(out.data() + start + 4, length);
}

// The Linux I2C pseudo-header: the bus byte, then the flags big-endian whatever the byte order
// of the blocks (they are packet bytes).
void PutPseudoHeader(char* at, std::uint8_t bus, std::uint32_t flags) {
    at[0] = static_cast<char>(bus);
    for (int i = 0; i < 4; ++i) at[1 + i] = static_cast<char>(flags >> (24 - 8 * i));
}

// An enhanced packet block on interface 0: the pseudo-header, the message, and the comment.
void AppendPacketBlock(std::string& out, Timestamp time, const char (&pseudoHeader)[5],
                       std::string_view message, std::string_view comment) {
    const auto captured = static_cast<std::uint32_t>(kPseudoHeaderBytes + message.size());
    const auto micros = static_cast<std::uint64_t>(time.seconds) * 1000000u +
                        static_cast<std::uint64_t>(time.micros);
    // The fixed part in one piece: type, length, interface, time high and low, both lengths.
    char head[28 + kPseudoHeaderBytes];
    Put(head, kEnhancedPacketBlock);
    Put(head + 8, std::uint32_t{0});
    Put(head + 12, static_cast<std::uint32_t>(micros >> 32));
    Put(head + 16, static_cast<std::uint32_t>(micros));
    Put(head + 20, captured);
    Put(head + 24, captured);
    std::memcpy(head + 28, pseudoHeader, kPseudoHeaderBytes);
    const std::size_t start = out.size();
    out.append(head, sizeof head);
    out.append(message);
    AppendPadding(out, captured);
    if (!comment.empty()) {
        AppendOption(out, kComment, comment);
        AppendEndOfOptions(out);
    }
    EndBlock(out, start);
}

}  // namespace

void PcapngFormat::AppendFileHeader(std::string& out, int) {
    std::size_t start = BeginBlock(out, kSectionHeaderBlock);
    Append(out, kByteOrderMagic);
    Append(out, std::uint16_t{1});  // version 1.0
    Append(out, std::uint16_t{0});
    Append(out, std::uint64_t{0xFFFFFFFFFFFFFFFF});  // section length not given
    if (!origin_.program.empty()) AppendOption(out, kSectionUserApplication, origin_.program);
    AppendEndOfOptions(out);
    EndBlock(out, start);

    start = BeginBlock(out, kInterfaceDescriptionBlock);
    Append(out, static_cast<std::uint16_t>(kLinkTypeI2cLinux));
    Append(out, std::uint16_t{0});
    Append(out, std::uint32_t{0});  // no snapshot length: frames are kept whole
    if (!origin_.input.empty()) {
        AppendOption(out, kInterfaceName, origin_.input);
        AppendOption(out, kInterfaceDescription, "Veskar I2C monitor on " + origin_.input);
    }
    AppendOption(out, kInterfaceTimeResolution,
                 std::string_view(reinterpret_cast<const char*>(&kMicroseconds), 1));
    AppendEndOfOptions(out);
    EndBlock(out, start);
}

void PcapngFormat::AppendPacket(std::string& out, const CapturedFrame& captured,
                                std::string_view comment) {
    const Frame& frame = captured.frame;
    std::uint32_t flags = (frame.bytes[0] & 1) != 0 ? kPcapFlagRead : 0;
    if (captured.damaged) flags |= kPcapFlagDamaged;
    char pseudoHeader[kPseudoHeaderBytes];
    PutPseudoHeader(pseudoHeader, 0, flags);
    AppendPacketBlock(
        out, captured.time, pseudoHeader,
        {reinterpret_cast<const char*>(frame.bytes), static_cast<std::size_t>(frame.length)},
        comment);
}

void PcapngFormat::AppendDecodedFrame(std::string& out, const CapturedFrame& frame,
                                      const decode::DecodedFrame& decoded) {
    AppendPacket(out, frame, DecodedText(decoded));
}

void PcapngFormat::AppendLoss(std::string& out, const LossEvent& loss) {
    char pseudoHeader[kPseudoHeaderBytes];
    PutPseudoHeader(pseudoHeader, kPcapEventBus, kPcapEventOverflow);
    AppendPacketBlock(out, loss.time, pseudoHeader, {}, LossComment(loss));
}

std::string LossComment(const LossEvent& loss) {
    std::string text;
    if (loss.droppedBytes > 0) {
        text = Plural(loss.droppedBytes, "byte", "bytes") + " lost: the read queue was full";
    }
    const LineErrorCounts& errors = loss.lineErrors;
    if (errors.Total() == 0) return text;
    text += text.empty() ? "bytes lost: the driver counted " : "; the driver counted ";
    std::string counts;
    const auto add = [&counts](std::uint64_t count, const char* one, const char* many) {
        if (count == 0) return;
        counts += (counts.empty() ? "" : ", ") + Plural(count, one, many);
    };
    add(errors.overrun, "overrun", "overruns");
    add(errors.bufferOverrun, "buffer overrun", "buffer overruns");
    add(errors.framing, "framing error", "framing errors");
    add(errors.parity, "parity error", "parity errors");
    return text + counts + " (at least a byte each)";
}

}  // namespace veskar::cli
