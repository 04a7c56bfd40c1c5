#pragma once

// What the reader thread hands to the capture loop, in the order it happened: bytes with the
// time they arrived, quiet times, losses, and the end of the input. The reader never waits for the
// loop: when the queued bytes reach the bound, further bytes are dropped and counted, and a loss
// stands in the queue where they would have been.
//
// The bytes of all reads lie back to back in one store and each read adds a small fixed record,
// so a stalled loop holds little more memory than the bytes themselves, and the reader allocates
// nothing once the stores have grown.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "capture/line_errors.h"
#include "cli/output/time_text.h"

namespace veskar::cli {

struct Arrival {
    // Quiet: the reader waited for bytes for a whole quiet time and none came.
    enum class Kind : std::uint8_t { Bytes, Quiet, Loss, End, Failure };

    Kind kind = Kind::Bytes;
    std::uint32_t size = 0;    // Bytes: how many; they follow the previous arrivals' bytes
    std::uint32_t detail = 0;  // Loss, Failure: which of the batch's details is theirs
    Timestamp time;            // wall clock, when the reader had them
};

// What a loss or a failure carries beyond its kind and time.
struct ArrivalDetail {
    LineErrorCounts lineErrors;      // Loss: what the driver's counters added
    std::uint64_t droppedBytes = 0;  // Loss: what the full queue could not take
    std::string error;               // Failure: why the input failed
};

// Arrivals in order, with their bytes and details.
struct ArrivalBatch {
    std::vector<Arrival> arrivals;
    std::vector<std::uint8_t> bytes;
    std::vector<ArrivalDetail> details;

    bool Empty() const { return arrivals.empty(); }
    void Clear() {
        arrivals.clear();
        bytes.clear();
        details.clear();
    }
};

class ArrivalQueue {
  public:
    using Clock = std::chrono::steady_clock;

    // The bytes a stalled loop may leave queued; the arrival records may take a quarter as much
    // again before bytes are dropped (reads of a byte or two at a time).
    static constexpr std::size_t kDefaultBound = std::size_t{64} << 20;
    // Queued bytes that wake the loop before its deadline.
    static constexpr std::size_t kWakeBytes = std::size_t{64} << 10;

    explicit ArrivalQueue(std::size_t boundBytes = kDefaultBound) : bound_(boundBytes) {}

    // Reader side; none of them waits.
    void PushBytes(const std::uint8_t* bytes, std::size_t count, Timestamp time);
    void PushQuiet();
    void PushLineErrors(const LineErrorCounts& increase, Timestamp time);
    void PushEnd();
    void PushFailure(std::string error);

    // Loop side: waits until `deadline` passes or kWakeBytes are queued, then hands everything
    // queued over in `out` (its storage is reused). Events wait for the deadline like bytes: the
    // loop's tick is short.
    void TakeAll(ArrivalBatch& out, Clock::time_point deadline);

  private:
    void PushEvent(Arrival::Kind kind, Timestamp time, ArrivalDetail detail);

    const std::size_t bound_;
    std::mutex mutex_;
    std::condition_variable ready_;
    ArrivalBatch queued_;
};

}  // namespace veskar::cli
