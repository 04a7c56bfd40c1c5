#include "cli/arrival_queue.h"

#include <algorithm>

namespace veskar::cli {

void ArrivalQueue::PushBytes(std::vector<std::uint8_t> bytes, Timestamp time) {
    std::lock_guard lock(mutex_);
    if (queuedBytes_ + bytes.size() > bound_) {
        dropped_ += bytes.size();
        // One loss stands for a whole run of dropped reads, where they would have been.
        if (queue_.empty() || queue_.back().kind != Arrival::Kind::Loss ||
            queue_.back().droppedBytes == 0) {
            Arrival loss;
            loss.kind = Arrival::Kind::Loss;
            loss.time = time;
            queue_.push_back(std::move(loss));
        }
        queue_.back().droppedBytes += bytes.size();
        ready_.notify_one();
        return;
    }
    queuedBytes_ += bytes.size();
    peakBytes_ = std::max(peakBytes_, queuedBytes_);
    Arrival arrival;
    arrival.bytes = std::move(bytes);
    arrival.time = time;
    queue_.push_back(std::move(arrival));
    // Bytes wait for the loop's tick: waking it for every read would cost more than the bytes
    // at the line rate. Only a backlog worth handling at once wakes it early.
    if (queuedBytes_ >= kWakeBytes) ready_.notify_one();
}

void ArrivalQueue::PushQuiet() {
    Arrival quiet;
    quiet.kind = Arrival::Kind::Quiet;
    quiet.time = Now();
    Push(std::move(quiet));
}

void ArrivalQueue::PushLineErrors(const LineErrorCounts& increase, Timestamp time) {
    Arrival loss;
    loss.kind = Arrival::Kind::Loss;
    loss.lineErrors = increase;
    loss.time = time;
    Push(std::move(loss));
}

void ArrivalQueue::PushEnd() {
    Arrival end;
    end.kind = Arrival::Kind::End;
    end.time = Now();
    Push(std::move(end));
}

void ArrivalQueue::PushFailure(std::string error) {
    Arrival failure;
    failure.kind = Arrival::Kind::Failure;
    failure.time = Now();
    failure.error = std::move(error);
    Push(std::move(failure));
}

void ArrivalQueue::Push(Arrival arrival) {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(arrival));
    ready_.notify_one();
}

void ArrivalQueue::TakeAll(std::deque<Arrival>& out, Arrival::Clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    ready_.wait_until(lock, deadline, [this] { return queuedBytes_ >= kWakeBytes || woken_; });
    woken_ = false;
    for (Arrival& arrival : queue_) out.push_back(std::move(arrival));
    queue_.clear();
    queuedBytes_ = 0;
}

void ArrivalQueue::Wake() {
    std::lock_guard lock(mutex_);
    woken_ = true;
    ready_.notify_one();
}

std::uint64_t ArrivalQueue::DroppedBytes() const {
    std::lock_guard lock(mutex_);
    return dropped_;
}

std::size_t ArrivalQueue::PeakBytes() const {
    std::lock_guard lock(mutex_);
    return peakBytes_;
}

}  // namespace veskar::cli
