#include "cli/session/arrival_queue.h"

#include <utility>

namespace veskar::cli {

void ArrivalQueue::PushBytes(const std::uint8_t* bytes, std::size_t count, Timestamp time) {
    std::lock_guard lock(mutex_);
    const bool bytesFull = queued_.bytes.size() + count > bound_;
    const bool recordsFull = queued_.arrivals.size() * sizeof(Arrival) >= bound_ / 4;
    if (bytesFull || recordsFull) {
        // One loss stands for a whole run of dropped reads, where they would have been.
        const bool lossLast = !queued_.arrivals.empty() &&
                              queued_.arrivals.back().kind == Arrival::Kind::Loss &&
                              queued_.details[queued_.arrivals.back().detail].droppedBytes > 0;
        if (!lossLast) {
            queued_.arrivals.push_back(
                {Arrival::Kind::Loss, 0, static_cast<std::uint32_t>(queued_.details.size()), time});
            queued_.details.emplace_back();
        }
        queued_.details[queued_.arrivals.back().detail].droppedBytes += count;
        return;
    }
    queued_.bytes.insert(queued_.bytes.end(), bytes, bytes + count);
    queued_.arrivals.push_back({Arrival::Kind::Bytes, static_cast<std::uint32_t>(count), 0, time});
    // Bytes wait for the loop's tick: waking it for every read would cost more than the bytes
    // at the line rate. Only a backlog worth handling at once wakes it early.
    if (queued_.bytes.size() >= kWakeBytes) ready_.notify_one();
}

void ArrivalQueue::PushQuiet() {
    std::lock_guard lock(mutex_);
    queued_.arrivals.push_back({Arrival::Kind::Quiet, 0, 0, Now()});
}

void ArrivalQueue::PushLineErrors(const LineErrorCounts& increase, Timestamp time) {
    ArrivalDetail detail;
    detail.lineErrors = increase;
    PushEvent(Arrival::Kind::Loss, time, std::move(detail));
}

void ArrivalQueue::PushEnd() {
    PushEvent(Arrival::Kind::End, Now(), {});
}

void ArrivalQueue::PushFailure(std::string error) {
    ArrivalDetail detail;
    detail.error = std::move(error);
    PushEvent(Arrival::Kind::Failure, Now(), std::move(detail));
}

void ArrivalQueue::PushEvent(Arrival::Kind kind, Timestamp time, ArrivalDetail detail) {
    std::lock_guard lock(mutex_);
    queued_.arrivals.push_back({kind, 0, static_cast<std::uint32_t>(queued_.details.size()), time});
    queued_.details.push_back(std::move(detail));
}

void ArrivalQueue::TakeAll(ArrivalBatch& out, Clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    ready_.wait_until(lock, deadline, [this] { return queued_.bytes.size() >= kWakeBytes; });
    out.Clear();
    std::swap(out, queued_);
}

}  // namespace veskar::cli
