#pragma once

// The reference model FrameScanner is checked against, shared by the native differential test
// and the fuzz targets. Deliberately independent of the capture code: it spells the marker out
// and keeps its buffer in a vector.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace veskar::testing {

// The scanning loop in its plain form: every full scan re-examines the whole buffer from index 0
// and keeps everything from the last marker on; a quiet tick flushes the pending frame and
// empties the buffer. Frames have no length bound here.
class PlainScanner {
  public:
    using Bytes = std::vector<std::uint8_t>;
    static constexpr std::size_t kMarkerSize = 3;

    static bool IsMarker(const std::uint8_t* at) {
        return at[0] == 0x48 && at[1] == 0x44 && at[2] == 0x52;
    }

    // One tick: `read` holds the bytes read, empty for a quiet tick. Returns the frames the tick
    // delivers, in stream order.
    std::vector<Bytes> Tick(const Bytes& read) {
        std::vector<Bytes> frames;
        buffer_.insert(buffer_.end(), read.begin(), read.end());
        if (!read.empty()) {
            Scan(frames);
        } else {
            Flush(frames);
        }
        return frames;
    }

    const Bytes& Buffer() const { return buffer_; }

    // After a full scan the buffer begins with a marker exactly when a frame is pending.
    bool FramePending() const { return buffer_.size() >= kMarkerSize && IsMarker(buffer_.data()); }

    // What FrameScanner keeps of the same stream: while no frame is pending only the last two
    // bytes can still start a marker, so it keeps those where this model keeps everything.
    Bytes KeptByFrameScanner() const {
        if (FramePending() || buffer_.size() <= kMarkerSize - 1) return buffer_;
        return Bytes(buffer_.end() - (kMarkerSize - 1), buffer_.end());
    }

  private:
    void Scan(std::vector<Bytes>& frames) {
        std::size_t i = 0;
        std::size_t frameStart = 0;
        bool open = false;
        while (i + kMarkerSize <= buffer_.size()) {
            if (!IsMarker(&buffer_[i])) {
                ++i;
            } else if (!open) {
                i += kMarkerSize;
                frameStart = i;
                open = true;
            } else {
                // The marker closes the open frame; the next round opens a frame at it.
                frames.emplace_back(buffer_.begin() + frameStart, buffer_.begin() + i);
                open = false;
            }
        }
        if (frameStart > 0)
            buffer_.erase(buffer_.begin(), buffer_.begin() + (frameStart - kMarkerSize));
    }

    void Flush(std::vector<Bytes>& frames) {
        if (buffer_.size() > kMarkerSize && IsMarker(buffer_.data()))
            frames.emplace_back(buffer_.begin() + kMarkerSize, buffer_.end());
        buffer_.clear();
    }

    Bytes buffer_;
};

}  // namespace veskar::testing
