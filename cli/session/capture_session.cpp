#include "cli/session/capture_session.h"

#include "cli/session/raw_file.h"

#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

namespace veskar::cli {
namespace {

// A port delivers a few hundred bytes a tick; a pipe or a pseudo-terminal at full speed more.
constexpr std::size_t kLiveReadBytes = std::size_t{64} << 10;
// How long a read waits for bytes, when no frame can be pending, before the reader looks at its
// stop flag and the driver's error counters again.
constexpr int kIdleReadWaitMs = 100;
// The status line is redrawn about four times a second: often enough to read as live, rarely enough
// to cost nothing beside the frames.
constexpr auto kStatusEvery = std::chrono::milliseconds(250);
constexpr std::size_t kGatherBelowBytes = 1024;
constexpr auto kGatherTime = std::chrono::milliseconds(4);

std::string LossDetails(const LineErrorCounts& errors, std::uint64_t dropped) {
    std::string text;
    const auto add = [&text](std::uint64_t count, const char* one, const char* many) {
        if (count == 0) return;
        if (!text.empty()) text += ", ";
        text += Plural(count, one, many);
    };
    add(dropped, "byte dropped by the full read queue", "bytes dropped by the full read queue");
    add(errors.overrun, "overrun", "overruns");
    add(errors.bufferOverrun, "driver buffer overrun", "driver buffer overruns");
    add(errors.framing, "framing error", "framing errors");
    add(errors.parity, "parity error", "parity errors");
    return text;
}

// A quiet time a tick above a bridge's hold on bytes, in whole ticks.
int QuietMsAbove(std::int64_t holdMs) {
    return static_cast<int>((holdMs + 19) / 10 * 10);
}

std::string CutsText(std::int64_t cuts) {
    return Plural(cuts, "frame", "frames") + " possibly cut by a USB bridge";
}

}  // namespace

CaptureSession::CaptureSession(InputSource& input, FrameOutput& output, OutputFile* raw,
                               const SessionSettings& settings, Console& console)
    : input_(input),
      output_(output),
      raw_(raw),
      settings_(settings),
      console_(console),
      decoder_([this](const CapturedFrame& frame) { OnFrame(frame); }),
      sink_(settings.filter, &output, settings.decoder),
      quiet_(settings.quietMs) {
    if (settings.countDecoded) sink_.CountDecoded();
}

SessionEnd CaptureSession::Run(const std::atomic<bool>& stop) {
    started_ = Clock::now();
    lastStatus_ = started_;
    const SessionEnd end = input_.IsLive() ? RunLive(stop) : RunOffline(stop);
    finished_ = Clock::now();
    console_.ClearStatus();
    return end;
}

SessionEnd CaptureSession::RunLive(const std::atomic<bool>& stop) {
    countersAvailable_ = input_.ErrorCounts().has_value();
    if (input_.GetKind() == InputSource::Kind::Port && !countersAvailable_) {
        console_.Notice(input_.Name() +
                        " keeps no line-error counters: loss detection is unavailable on it");
    }
    TellLatencyTimer();
    decoder_.WatchForCuts(quiet_ + kHeldTailWithin);
    ArrivalQueue queue(settings_.queueBound);
    std::atomic<bool> stopReading{false};
    std::thread reader([&] { ReadLive(queue, stopReading); });

    ArrivalBatch batch;
    Clock::time_point tickEnd = Clock::now() + kTick;
    while (!end_) {
        queue.TakeAll(batch, tickEnd);
        HandleBatch(batch, false);
        ReleaseLargeBatch(batch);
        const Clock::time_point now = Clock::now();
        Flush();
        UpdateStatus(now);
        if (!end_ && stop) end_ = SessionEnd::Stopped;
        tickEnd = now + kTick;
    }

    stopReading = true;
    reader.join();
    if (*end_ == SessionEnd::Stopped || *end_ == SessionEnd::InputFailed) {
        // What was read before the stop or the failure is kept.
        queue.TakeAll(batch, Clock::now());
        HandleBatch(batch, true);
    }
    Finish();
    return *end_;
}

namespace {

// How long the reader's next read may wait: until the quiet time would be up when a frame may be
// pending, long otherwise (it then only has to look at its stop flag now and then).
int ReadWaitMs(std::optional<CaptureSession::Clock::time_point> emptySince, bool quietTold,
               std::chrono::milliseconds quiet) {
    if (quietTold || !emptySince) return kIdleReadWaitMs;
    const auto left = *emptySince + quiet - CaptureSession::Clock::now();
    if (left <= CaptureSession::Clock::duration::zero()) return 0;
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

}  // namespace

void CaptureSession::ReadLive(ArrivalQueue& queue, const std::atomic<bool>& stopReading) {
    std::vector<std::uint8_t> room(kLiveReadBytes);
    std::optional<LineErrorCounts> counts = input_.ErrorCounts();
    // The line is quiet once the port has held nothing for the quiet time. A read that returns
    // less than its room has taken everything waiting, so the port is known empty from then on,
    // until a read finds bytes again. The time between two reads proves nothing: a reader that a
    // busy machine held up reads late, and taking that for a quiet line would cut a frame in the
    // middle and drop the rest of it. Only a read that finds nothing proves the port stayed empty,
    // and only up to when it began to look: the machine may hold the reader up after the read
    // and before it reads the clock, while more bytes arrive.
    std::optional<Clock::time_point> emptySince = Clock::now();
    bool quietTold = true;  // nothing has come yet that a quiet time would close
    // A port hands on a few bytes at a time; letting them gather a moment saves most of the
    // wake-ups at the line rate. Half the quiet time at most keeps the cuts as veskar.exe's 10 ms
    // ticks make them. Only a line that gave two short reads in a row is that slow: a stream
    // faster than the port's buffer comes as a long read and the rest of it, and waiting then
    // would hold up the sender.
    const auto gather = std::min<Clock::duration>(kGatherTime, quiet_ / 2);
    bool gathered = false;
    bool lastReadShort = false;
    while (!stopReading) {
        const Clock::time_point asked = Clock::now();
        const int waitMs = gathered ? 0 : ReadWaitMs(emptySince, quietTold, quiet_);
        const InputSource::ReadResult result = input_.Read(room.data(), room.size(), waitMs);
        const Clock::time_point done = Clock::now();
        const Timestamp time = Now();
        gathered = false;
        if (result.status == InputSource::ReadResult::Status::Bytes) {
            queue.PushBytes(room.data(), result.count, time);
            quietTold = false;
            emptySince.reset();
            if (result.count < room.size()) emptySince = done;
            const bool shortRead = result.count < kGatherBelowBytes;
            if (shortRead && lastReadShort && gather > Clock::duration::zero()) {
                std::this_thread::sleep_for(gather);
                gathered = true;
            }
            lastReadShort = shortRead;
        } else if (result.status == InputSource::ReadResult::Status::Nothing) {
            if (!emptySince) emptySince = asked;
            if (!quietTold && asked - *emptySince >= quiet_) {
                queue.PushQuiet();
                quietTold = true;
            }
        }
        if (counts) {
            if (const auto now = input_.ErrorCounts(); now && *now != *counts) {
                queue.PushLineErrors(IncreaseOf(*counts, *now), time);
                counts = now;
            }
        }
        if (result.status == InputSource::ReadResult::Status::End) {
            queue.PushEnd();
            return;
        }
        if (result.status == InputSource::ReadResult::Status::Failed) {
            queue.PushFailure(result.error);
            return;
        }
    }
}

SessionEnd CaptureSession::RunOffline(const std::atomic<bool>& stop) {
    std::string error;
    const RawFileEnd end = DecodeRawFile(
        input_, {}, decoder_, stop,
        [this](const std::uint8_t* bytes, std::size_t count) {
            KeepRaw(bytes, count);
            Flush();
            UpdateStatus(Clock::now());
            return !end_;
        },
        error);
    switch (end) {
        case RawFileEnd::Ended:
            end_ = SessionEnd::InputEnded;
            break;
        case RawFileEnd::Stopped:
            end_ = SessionEnd::Stopped;
            break;
        case RawFileEnd::ReadFailed:
            Fail(SessionEnd::InputFailed, error);
            break;
        case RawFileEnd::Abandoned:
            break;
    }
    Finish();
    return *end_;
}

void CaptureSession::HandleBatch(const ArrivalBatch& batch, bool afterEnd) {
    const std::uint8_t* bytes = batch.bytes.data();
    for (const Arrival& arrival : batch.arrivals) {
        if (end_ && !afterEnd) break;
        switch (arrival.kind) {
            case Arrival::Kind::Bytes:
                HandleBytes(bytes, arrival.size, arrival.time);
                bytes += arrival.size;
                break;
            case Arrival::Kind::Quiet:
                // As veskar.exe's tick without bytes: the pending frame is complete.
                decoder_.QuietTick();
                break;
            case Arrival::Kind::Loss: {
                const ArrivalDetail& detail = batch.details[arrival.detail];
                HandleLoss({arrival.time, detail.lineErrors, detail.droppedBytes});
                break;
            }
            case Arrival::Kind::End:
                if (!afterEnd) end_ = SessionEnd::InputEnded;
                break;
            case Arrival::Kind::Failure:
                if (afterEnd) break;
                failedAt_ = arrival.time;
                Fail(SessionEnd::InputFailed, input_.Name() + " went away at " +
                                                  ClockText(arrival.time) + " (" +
                                                  batch.details[arrival.detail].error + ")");
                break;
        }
    }
    TellSuspectedCut();
}

void CaptureSession::ReleaseLargeBatch(ArrivalBatch& batch) {
    // A backlog grew the stores; give that memory back instead of keeping it for ever.
    if (batch.bytes.capacity() > kKeepBatchBytes) batch = ArrivalBatch();
    batch.Clear();
}

void CaptureSession::HandleBytes(const std::uint8_t* bytes, std::size_t count, Timestamp time) {
    KeepRaw(bytes, count);
    decoder_.AddBytes(bytes, count, time);
}

void CaptureSession::KeepRaw(const std::uint8_t* bytes, std::size_t count) {
    if (raw_ == nullptr) return;
    raw_->Pending().append(reinterpret_cast<const char*>(bytes), count);
    raw_->EndRecord(0);
    if (raw_->PendingBytes() >= FrameSink::kFlushAtBytes) Flush();
}

void CaptureSession::HandleLoss(const LossEvent& loss) {
    decoder_.MarkLoss();
    if (!sink_.TakeLoss(loss)) FailOutput();
    console_.Error("bytes lost on " + input_.Name() + " at " + ClockText(loss.time) + ": " +
                   LossDetails(loss.lineErrors, loss.droppedBytes));
}

void CaptureSession::TellLatencyTimer() {
    const std::optional<LatencyTimer> timer = input_.BridgeLatencyTimer();
    if (!timer || timer->ms <= settings_.quietMs) return;
    console_.Notice(input_.Name() + ": its USB bridge holds bytes up to " +
                    std::to_string(timer->ms) + " ms (its latency timer), longer than the quiet " +
                    "time of " + std::to_string(settings_.quietMs) +
                    " ms, so a frame followed by silence may be cut; give --quiet-ms " +
                    std::to_string(QuietMsAbove(timer->ms)) + ", or lower the timer " +
                    timer->lowerWith);
}

void CaptureSession::TellSuspectedCut() {
    const std::optional<SuspectedCut>& cut = decoder_.FirstSuspectedCut();
    if (cutTold_ || !cut) return;
    cutTold_ = true;
    std::string frame = "a frame at " + ClockText(cut->lastBytes);
    if (cut->seq > 0) frame += " (Seq " + std::to_string(cut->seq) + ")";
    console_.Error(frame + " may have been cut short by a USB bridge holding bytes: bytes " +
                   "without a marker came " + std::to_string(cut->gapMs) +
                   " ms after its last ones, past the quiet time of " +
                   std::to_string(settings_.quietMs) + " ms; give --quiet-ms " +
                   std::to_string(QuietMsAbove(cut->gapMs)) +
                   ", above the bridge's latency timer, or lower the timer (see USB bridges in "
                   "the manual page or the README)");
}

void CaptureSession::OnFrame(const CapturedFrame& frame) {
    if (end_ == SessionEnd::OutputFailed || end_ == SessionEnd::ReaderGone) return;
    if (!sink_.Take(frame)) FailOutput();
}

void CaptureSession::FailOutput() {
    Fail(output_.ReaderGone() ? SessionEnd::ReaderGone : SessionEnd::OutputFailed, output_.Error());
}

void CaptureSession::Flush() {
    if (raw_ != nullptr && end_ != SessionEnd::OutputFailed) {
        std::string error;
        if (!raw_->Flush(error)) Fail(SessionEnd::OutputFailed, error);
    }
    if (end_ != SessionEnd::OutputFailed && end_ != SessionEnd::ReaderGone && !output_.Flush()) {
        FailOutput();
    }
}

void CaptureSession::Finish() {
    // The pending frame is complete now: the line has ended or is no longer listened to.
    if (end_ != SessionEnd::OutputFailed && end_ != SessionEnd::ReaderGone) decoder_.QuietTick();
    TellSuspectedCut();
    Flush();
    std::string error;
    if (raw_ != nullptr && !raw_->Close(error) && end_ != SessionEnd::OutputFailed) {
        Fail(SessionEnd::OutputFailed, error);
    }
    if (!output_.Close() && end_ != SessionEnd::OutputFailed && end_ != SessionEnd::ReaderGone) {
        Fail(SessionEnd::OutputFailed, output_.Error());
    }
    if (end_ == SessionEnd::InputFailed || end_ == SessionEnd::OutputFailed) {
        const std::int64_t saved = output_.FramesSaved();
        std::string text = failure_ + "; " +
                           Plural(static_cast<std::uint64_t>(saved), "frame", "frames") + " saved";
        if (saved > 0) text += ", the last with Seq " + std::to_string(output_.LastSeqSaved());
        if (end_ == SessionEnd::OutputFailed) text += "; the capture stopped";
        console_.Error(text);
    }
}

void CaptureSession::Fail(SessionEnd end, const std::string& error) {
    // The first failure is the one reported; what follows from it is not.
    if (end_ == SessionEnd::InputFailed || end_ == SessionEnd::OutputFailed ||
        end_ == SessionEnd::ReaderGone) {
        return;
    }
    end_ = end;
    failure_ = error;
}

void CaptureSession::UpdateStatus(Clock::time_point now) {
    if (!console_.ShowsStatus() || now - lastStatus_ < kStatusEvery) return;
    const double seconds = std::chrono::duration<double>(now - lastStatus_).count();
    const std::int64_t frames = decoder_.LastSeq();
    const double rate =
        seconds > 0 ? static_cast<double>(frames - framesAtLastStatus_) / seconds : 0;
    lastStatus_ = now;
    framesAtLastStatus_ = frames;
    char text[256];
    std::snprintf(text, sizeof text, "%lld frames  %.0f/s  %.1f kB  %s  lost %llu",
                  static_cast<long long>(frames), rate,
                  static_cast<double>(decoder_.BytesReceived()) / 1000.0,
                  output_.CurrentName().c_str(),
                  static_cast<unsigned long long>(sink_.Stats().DroppedBytes()) +
                      static_cast<unsigned long long>(sink_.Stats().LineErrors().Total()));
    console_.Status(text);
}

std::string CaptureSession::OutputText() const {
    const std::int64_t saved = output_.FramesSaved();
    return Plural(static_cast<std::uint64_t>(saved), "row", "rows") + " written to " +
           output_.FilesText();
}

std::string CaptureSession::LossText() const {
    const std::string details =
        LossDetails(sink_.Stats().LineErrors(), sink_.Stats().DroppedBytes());
    if (!details.empty()) return "LOST: " + details;
    if (input_.GetKind() == InputSource::Kind::Port && !countersAvailable_) {
        return "nothing dropped (the port keeps no line-error counters)";
    }
    return "nothing lost";
}

std::string CaptureSession::Summary() const {
    const double seconds = std::chrono::duration<double>(finished_ - started_).count();
    const std::int64_t frames = decoder_.LastSeq();
    char rate[64];
    std::snprintf(rate, sizeof rate, "%.1f s (%.0f frames/s)", seconds,
                  seconds > 0 ? static_cast<double>(frames) / seconds : 0.0);
    std::string text =
        input_.Name() + ": " + Plural(static_cast<std::uint64_t>(frames), "frame", "frames");
    if (!settings_.filter.ShowsEverything())
        text += " (" + std::to_string(sink_.Stats().FramesShown()) + " shown)";
    text += " in " + std::string(rate) + ", " + Plural(decoder_.BytesReceived(), "byte", "bytes") +
            " received, " + std::to_string(decoder_.BytesOutsideFrames()) + " outside any frame";
    if (decoder_.SuspectedCuts() > 0) text += ", " + CutsText(decoder_.SuspectedCuts());
    text += "; " + LossText() + "; " + OutputText() + ".";
    return text;
}

std::string CaptureSession::StatsText() const {
    const double seconds = std::chrono::duration<double>(finished_ - started_).count();
    std::string text = sink_.Stats().Table(seconds);
    text += "bytes received: " + std::to_string(decoder_.BytesReceived()) +
            ", outside any frame: " + std::to_string(decoder_.BytesOutsideFrames()) +
            ", frames possibly cut by a USB bridge: " + std::to_string(decoder_.SuspectedCuts()) +
            ", lost: " + std::to_string(sink_.Stats().DroppedBytes()) + " dropped";
    const LineErrorCounts& errors = sink_.Stats().LineErrors();
    text += ", driver errors: " + std::to_string(errors.overrun) + " overrun, " +
            std::to_string(errors.bufferOverrun) + " buffer overrun, " +
            std::to_string(errors.framing) + " framing, " + std::to_string(errors.parity) +
            " parity";
    if (input_.GetKind() == InputSource::Kind::Port && !countersAvailable_) {
        text += " (the port keeps no counters)";
    }
    return text + "\n";
}

}  // namespace veskar::cli
