#include "tools/simdevice/frame_log.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <sstream>

namespace veskar::simdevice {
namespace {

// Sends longer than this are noted by their size only.
constexpr std::size_t kNotedBytesMax = 64;

void AppendNumber(std::string& text, std::uint64_t number) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    text.append(digits, end);
}

// "A0 01 02": upper-case hex, one space between the bytes.
void AppendHex(std::string& text, const Bytes& bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        if (at > 0) text += ' ';
        text += kDigits[bytes[at] >> 4];
        text += kDigits[bytes[at] & 0x0F];
    }
}

bool ShownAsSent(const Piece& piece) {
    return piece.framesSent == 1 && piece.shown.size() == 1 &&
           piece.bytes.size() == kMarker.size() + piece.shown[0].size() &&
           std::equal(kMarker.begin(), kMarker.end(), piece.bytes.begin()) &&
           std::equal(piece.shown[0].begin(), piece.shown[0].end(),
                      piece.bytes.begin() + kMarker.size());
}

}  // namespace

bool FrameLogWriter::Open(const std::string& path, const std::string& heading) {
    file_.open(path, std::ios::out | std::ios::trunc | std::ios::binary);
    if (!file_) return false;
    file_ << "# " << heading << "\n# seq len bytes: the frames a receiver shows, in order\n";
    return static_cast<bool>(file_);
}

void FrameLogWriter::Write(const Piece& piece) {
    if (piece.framesSent == 0) {
        pending_ += "# stray: ";
        AppendNumber(pending_, piece.bytes.size());
        pending_ += " bytes without a marker, in no frame\n";
    } else if (!ShownAsSent(piece)) {
        pending_ += "# sent: ";
        if (piece.bytes.size() <= kNotedBytesMax) {
            AppendHex(pending_, piece.bytes);
        } else {
            AppendNumber(pending_, piece.bytes.size());
            pending_ += " bytes";
        }
        pending_ += '\n';
    }
    for (const Bytes& frame : piece.shown) {
        CountFrame();
        pending_ += seqDigits_;
        pending_ += ' ';
        AppendNumber(pending_, frame.size());
        pending_ += ' ';
        AppendHex(pending_, frame);
        pending_ += '\n';
    }
    if (!piece.decoded.empty()) {
        pending_ += "# decoded ";
        pending_ += seqDigits_;
        pending_ += ": ";
        pending_ += piece.decoded;
        pending_ += '\n';
    }
}

void FrameLogWriter::NotePause(double ms, std::size_t bytesBefore) {
    char text[128];
    if (bytesBefore == 0) {
        std::snprintf(text, sizeof text,
                      "# pause: up to %.1f ms without a byte before the send below\n", ms);
    } else {
        std::snprintf(text, sizeof text,
                      "# pause: up to %.1f ms without a byte after %zu bytes of the send below\n",
                      ms, bytesBefore);
    }
    pending_ += text;
}

void FrameLogWriter::CountFrame() {
    ++seq_;
    for (auto digit = seqDigits_.rbegin(); digit != seqDigits_.rend(); ++digit) {
        if (*digit != '9') {
            ++*digit;
            return;
        }
        *digit = '0';
    }
    seqDigits_.insert(seqDigits_.begin(), '1');
}

void FrameLogWriter::Flush() {
    file_.write(pending_.data(), static_cast<std::streamsize>(pending_.size()));
    pending_.clear();
    file_.flush();
}

bool FrameLogWriter::Close(const std::string& closing) {
    pending_ += "# " + closing + '\n';
    Flush();
    const bool written = static_cast<bool>(file_);
    file_.close();
    return written;
}

std::optional<std::vector<Bytes>> ReadFrameLog(const std::string& path) {
    std::ifstream file(path);
    if (!file) return std::nullopt;
    std::vector<Bytes> frames;
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::int64_t seq = 0;
        std::size_t length = 0;
        if (!(fields >> seq >> length) || seq != static_cast<std::int64_t>(frames.size()) + 1) {
            return std::nullopt;
        }
        Bytes frame;
        unsigned value = 0;
        while (fields >> std::hex >> value) frame.push_back(static_cast<std::uint8_t>(value));
        if (frame.size() != length) return std::nullopt;
        frames.push_back(std::move(frame));
    }
    return frames;
}

}  // namespace veskar::simdevice
