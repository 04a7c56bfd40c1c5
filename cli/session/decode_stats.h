#pragma once

// The figures of decoding (stats --decode): per device, the commands or registers seen, how
// often, the last value and the PEC errors.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>

#include "cli/output/stats_report.h"
#include "decode/decoded_frame.h"

namespace veskar::cli {

class DecodeStats {
  public:
    // A frame shown, with what it means. A transaction of two frames counts once, on the
    // frame that ends it.
    void Add(const CapturedFrame& frame, const decode::DecodedFrame& decoded);

    // Table: a line per command of each device, sorted by address; csv: the same with a
    // header row; jsonl: an object per line.
    std::string Report(StatsFormat format) const;

  private:
    struct Figures {
        std::int64_t count = 0;
        std::int64_t pecErrors = 0;
        std::string last;
    };
    // Address, device, type, then the command code (none for frames without one) and what the
    // row shows of it: the name, or the kind of transaction.
    using Key =
        std::tuple<int, std::string, std::string, std::optional<std::uint32_t>, std::string>;

    std::map<Key, Figures> rows_;
    // The row counted for the frame before, taken back when the next frame ends its
    // transaction.
    std::optional<Key> lastKey_;
    std::int64_t lastSeq_ = 0;
};

}  // namespace veskar::cli
