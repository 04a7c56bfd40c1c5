#pragma once

// Readers that turn a file back into the frames it holds, in order: the simulated device's frame
// log and a raw byte stream (what was sent), and veskar-cli's output formats (what was
// written). The checker compares one of each, frame by frame.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace veskar::clibench {

struct ParsedFrame {
    std::int64_t seq = 0;             // 0 where the file carries no Seq (pcap, a raw stream)
    std::vector<std::uint8_t> bytes;  // the address byte, then the data bytes
};

class FrameReader {
  public:
    virtual ~FrameReader() = default;
    // The next frame; false at the end of the file or at malformed input (Error() says where).
    virtual bool Next(ParsedFrame& frame) = 0;
    const std::string& Error() const { return error_; }

  protected:
    bool Fail(std::string error) {
        error_ = std::move(error);
        return false;
    }

  private:
    std::string error_;
};

// `kind`: log (simdevice --log), raw (the byte stream cut at every "HDR"), xls, csv, jsonl, pcap
// or pcapng. `text` must outlive the reader. Nothing for an unknown kind or a wrong file header.
std::unique_ptr<FrameReader> MakeFrameReader(std::string_view kind, std::string_view text,
                                             std::string& error);

}  // namespace veskar::clibench
