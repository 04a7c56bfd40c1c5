#pragma once

// What the reader thread hands to the capture loop, in the order it happened: bytes with the
// time they arrived, quiet times, losses, and the end of the input. The reader never waits for the
// loop: when the queued bytes reach the bound, further bytes are dropped and counted, and a loss
// stands in the queue where they would have been.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "capture/line_errors.h"
#include "cli/time_text.h"

namespace veskar::cli {

struct Arrival {
    // Quiet: the reader waited for bytes for a whole quiet time and none came.
    enum class Kind { Bytes, Quiet, Loss, End, Failure };
    using Clock = std::chrono::steady_clock;

    Kind kind = Kind::Bytes;
    std::vector<std::uint8_t> bytes;
    Timestamp time;                  // wall clock, when the reader had them
    LineErrorCounts lineErrors;      // Loss: what the driver's counters added
    std::uint64_t droppedBytes = 0;  // Loss: what the full queue could not take
    std::string error;               // Failure: why the input failed
};

class ArrivalQueue {
  public:
    static constexpr std::size_t kDefaultBound = 64u << 20;
    // Queued bytes that wake the loop before its deadline.
    static constexpr std::size_t kWakeBytes = 64u << 10;

    explicit ArrivalQueue(std::size_t boundBytes = kDefaultBound) : bound_(boundBytes) {}

    // Reader side; none of them waits.
    void PushBytes(std::vector<std::uint8_t> bytes, Timestamp time);
    void PushQuiet();
    void PushLineErrors(const LineErrorCounts& increase, Timestamp time);
    void PushEnd();
    void PushFailure(std::string error);

    // Loop side: waits until `deadline` passes, kWakeBytes are queued or Wake is called, then
    // moves everything queued to the end of `out`.
    void TakeAll(std::deque<Arrival>& out, Arrival::Clock::time_point deadline);
    void Wake();

    std::uint64_t DroppedBytes() const;
    std::size_t PeakBytes() const;

  private:
    void Push(Arrival arrival);

    const std::size_t bound_;
    mutable std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<Arrival> queue_;
    std::size_t queuedBytes_ = 0;
    std::size_t peakBytes_ = 0;
    std::uint64_t dropped_ = 0;
    bool woken_ = false;
};

}  // namespace veskar::cli
