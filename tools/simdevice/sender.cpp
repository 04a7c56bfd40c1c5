#include "tools/simdevice/sender.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <thread>

#include "tools/simdevice/line_schedule.h"
#include "tools/simdevice/traffic_generator.h"
#include "tools/simdevice/usb_bridge.h"

namespace veskar::simdevice {
namespace {

using Clock = std::chrono::steady_clock;

// A long frame leaves in slices, each when it is due.
constexpr std::size_t kSliceBytes = 64;
// At most this much is handed to the port in one write: at full speed, few large writes leave
// the time to the reader. (At the line rate a write holds what is due, a few dozen bytes.)
constexpr std::size_t kBatchBytes = 65536;
// The shortest sleep between writes, so that the line rate goes out in chunks, not byte by byte.
constexpr double kMinSleepSeconds = 0.001;
// Sleeps are cut into steps this long so that an interrupt is noticed soon.
constexpr double kSleepStepSeconds = 0.05;
// How long a reader that takes no bytes holds up a quiet time, and the end of the run.
constexpr double kQuietDrainPatienceSeconds = 1;
constexpr double kEndDrainPatienceSeconds = 10;
// At the line rate the writes follow each other a slice's time apart, or the scenario's quiet
// time. A device that the machine holds up leaves the line quiet for longer, inside a frame too,
// where a receiver rightly ends the frame: a pause this much longer than planned (half a
// receiver tick) is noted in the log, so that a test can tell such a cut from a wrong one.
constexpr double kNotedPauseMs = kReceiverTickMs / 2;

class Run {
  public:
    Run(const Options& options, DevicePort& port, FrameLogWriter* log)
        : options_(options),
          port_(port),
          log_(log),
          schedule_(options.rate),
          generator_(options.scenario, options.seed, options.longFrameData) {
        if (options.bridge) bridge_.emplace(*options.bridge);
    }

    RunSummary Go() {
        bool sending = true;
        while (sending && !Finished()) sending = generator_.Next(piece_) && Send(piece_);
        if (summary_.error.empty() && !gStopRequested && Flush() &&
            ReleaseHeldBefore(std::numeric_limits<double>::infinity())) {
            summary_.unread = !port_.Drain(kEndDrainPatienceSeconds);
            summary_.elapsedSeconds = Now();
            SleepUnlessStopped(options_.quietEndMs);
            // Nothing may be left in the port when it closes: that would be lost.
            if (!summary_.unread) summary_.unread = !port_.Drain(kEndDrainPatienceSeconds);
        } else {
            summary_.elapsedSeconds = Now();
        }
        summary_.interrupted = gStopRequested && summary_.error.empty();
        return summary_;
    }

  private:
    double Now() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }

    bool Finished() const {
        if (gStopRequested) return true;
        if (options_.count && framesTaken_ >= *options_.count) return true;
        return options_.durationSeconds && Now() >= *options_.durationSeconds;
    }

    // Queues the piece's bytes for the port on schedule, then keeps the piece (by swapping it
    // with a spent one, whose storage `piece` takes over) until its bytes have been written.
    bool Send(Piece& piece) {
        const std::uint64_t start = bytesQueued_;
        if (piece.quietBeforeMs > 0) {
            if (!Flush()) return false;
            // The quiet time counts from when the reader has the bytes before it, so that it
            // sees the quiet tick even when it reads late.
            if (piece.quietBeforeMs >= kReceiverTickMs) port_.Drain(kQuietDrainPatienceSeconds);
            schedule_.AddQuiet(piece.quietBeforeMs, Now());
        }
        for (std::size_t at = 0; at < piece.bytes.size(); at += kSliceBytes) {
            if (!Due() && !(Flush() && SleepUntilDue())) return false;
            const std::size_t size = std::min(kSliceBytes, piece.bytes.size() - at);
            batch_.insert(batch_.end(), piece.bytes.begin() + at, piece.bytes.begin() + at + size);
            bytesQueued_ += size;
            schedule_.AddBytes(size);
            if (batch_.size() >= kBatchBytes && !Flush()) return false;
        }
        // Counted and logged once the port has taken all of it.
        framesTaken_ += piece.framesSent;
        if (pendingCount_ == pending_.size()) pending_.emplace_back();
        Pending& pending = pending_[pendingCount_++];
        std::swap(piece, pending.piece);
        pending.start = start;
        pending.end = batch_.size();
        return true;
    }

    // Whether the next byte is due. The clock is read only when the last reading does not
    // settle it: at full speed nothing is due later than now, except after a quiet time.
    bool Due() {
        if (schedule_.NextDue() <= lastNow_) return true;
        lastNow_ = Now();
        return schedule_.NextDue() <= lastNow_;
    }

    bool SleepUntilDue() {
        const double wake = std::max(schedule_.NextDue(), Now() + kMinSleepSeconds);
        return ReleaseHeldBefore(wake) && SleepUnlessStopped((wake - Now()) * 1000.0);
    }

    // With a bridge, the bytes it holds leave on their own time, also while the line is quiet.
    bool ReleaseHeldBefore(double time) {
        while (bridge_ && bridge_->Held() > 0 && bridge_->TailDue() < time) {
            if (!SleepUnlessStopped((bridge_->TailDue() - Now()) * 1000.0) || !Flush()) {
                return false;
            }
        }
        return true;
    }

    // Writes the batch, or as much of it as the bridge lets through.
    bool Flush() {
        if (batch_.empty()) return true;
        const std::size_t leaving = Leaving();
        if (leaving > 0) {
            const double began = ClockIfWatching();
            if (!port_.Write(batch_.data(), leaving, summary_.error)) return false;
            WatchPause(began);
            summary_.bytesSent += leaving;
            batch_.erase(batch_.begin(), batch_.begin() + static_cast<std::ptrdiff_t>(leaving));
            CountAndLogWritten(leaving);
        }
        schedule_.CatchUp(Now());
        return true;
    }

    std::size_t Leaving() {
        if (!bridge_) return batch_.size();
        const double now = Now();
        // The bridge holds the oldest bytes of the batch; the rest are new to it.
        bridge_->Take(batch_.size() - bridge_->Held(), now);
        return bridge_->Release(now);
    }

    // Pauses are watched for the log at the line rate only: at full speed a write ends wherever
    // the port is full, and waits for room.
    bool WatchingPauses() const { return log_ != nullptr && options_.rate == Rate::Line; }
    double ClockIfWatching() const { return WatchingPauses() ? Now() : 0; }

    // The write that began at `began` has ended: from when the write before began until now,
    // the receiver may have had no byte.
    void WatchPause(double began) {
        if (!WatchingPauses()) return;
        const double ms = (Now() - lastWriteBegan_) * 1000.0;
        if (summary_.bytesSent > 0 && ms >= kNotedPauseMs)
            pauses_.push_back({summary_.bytesSent, ms});
        lastWriteBegan_ = began;
    }

    // Notes the pauses that fell inside the piece written from stream byte `start` on, or
    // before it when they are longer than its planned quiet time (a planned quiet time of a
    // receiver tick or more ends the frame before it anyway).
    void LogPausesOf(const Piece& piece, std::uint64_t start) {
        const std::uint64_t end = start + piece.bytes.size();
        std::size_t used = 0;
        for (; used < pauses_.size() && pauses_[used].at < end; ++used) {
            const Pause& pause = pauses_[used];
            const std::uint64_t before = pause.at - start;
            const double planned = before == 0 ? piece.quietBeforeMs : 0;
            if (planned < kReceiverTickMs && pause.ms - planned >= kNotedPauseMs) {
                log_->NotePause(pause.ms, static_cast<std::size_t>(before));
            }
        }
        pauses_.erase(pauses_.begin(), pauses_.begin() + static_cast<std::ptrdiff_t>(used));
    }

    // The pieces whose last byte was among the `written` first bytes of the batch are counted
    // and logged; the others move up.
    void CountAndLogWritten(std::size_t written) {
        std::size_t done = 0;
        for (; done < pendingCount_ && pending_[done].end <= written; ++done) {
            const Piece& piece = pending_[done].piece;
            summary_.framesSent += piece.framesSent;
            summary_.framesShown += static_cast<std::int64_t>(piece.shown.size());
            if (log_) {
                LogPausesOf(piece, pending_[done].start);
                log_->Write(piece);
            }
        }
        if (log_ && done > 0) log_->Flush();
        for (std::size_t at = done; at < pendingCount_; ++at) {
            pending_[at].end -= written;
            std::swap(pending_[at - done], pending_[at]);
        }
        pendingCount_ -= done;
    }

    const Options& options_;
    DevicePort& port_;
    FrameLogWriter* log_;
    LineSchedule schedule_;
    TrafficGenerator generator_;
    std::optional<UsbBridge> bridge_;
    Piece piece_;  // the piece being sent
    Bytes batch_;
    // A piece whose bytes are in the batch, up to `end`; it began at stream byte `start`.
    struct Pending {
        Piece piece;
        std::uint64_t start = 0;
        std::size_t end = 0;
    };
    // The first `pendingCount_` are the pieces not yet written whole, in order; all of them keep
    // their storage for later pieces.
    std::vector<Pending> pending_;
    std::size_t pendingCount_ = 0;
    std::int64_t framesTaken_ = 0;   // frames of the pieces taken from the generator
    double lastNow_ = 0;             // the clock's last reading, for Due
    std::uint64_t bytesQueued_ = 0;  // bytes put into the batch so far
    // A pause of the line: `at` bytes had been written when it began; it lasted up to `ms`.
    struct Pause {
        std::uint64_t at = 0;
        double ms = 0;
    };
    std::vector<Pause> pauses_;  // the pauses of the pieces not yet logged, in order
    double lastWriteBegan_ = 0;
    RunSummary summary_;
    Clock::time_point start_ = Clock::now();
};

}  // namespace

RunSummary SendTraffic(const Options& options, DevicePort& port, FrameLogWriter* log) {
    return Run(options, port, log).Go();
}

std::string SummaryText(const RunSummary& summary) {
    const double seconds = std::max(summary.elapsedSeconds, 1e-9);
    const double bytesPerSecond = static_cast<double>(summary.bytesSent) / seconds;
    char text[256];
    std::snprintf(
        text, sizeof text,
        "sent %lld frames (%lld shown), %llu bytes in %.3f s: %.0f bytes/s (%.3f x the "
        "line rate), %.0f frames/s%s%s",
        static_cast<long long>(summary.framesSent), static_cast<long long>(summary.framesShown),
        static_cast<unsigned long long>(summary.bytesSent), summary.elapsedSeconds, bytesPerSecond,
        bytesPerSecond / kLineBytesPerSecond, static_cast<double>(summary.framesSent) / seconds,
        summary.interrupted ? " (interrupted)" : "",
        summary.unread ? " (the reader left bytes unread)" : "");
    return text;
}

bool SleepUnlessStopped(double ms) {
    const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                        std::chrono::duration<double, std::milli>(ms));
    while (!gStopRequested) {
        const auto now = Clock::now();
        if (now >= end) return true;
        const auto step = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(kSleepStepSeconds));
        std::this_thread::sleep_until(std::min(end, now + step));
    }
    return false;
}

}  // namespace veskar::simdevice
