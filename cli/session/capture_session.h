#pragma once

// The capture loop: veskar.exe's monitoring cycle without a window. Bytes are read as they
// arrive, appended to the capture buffer and scanned; a whole tick without bytes runs the idle
// flush. Each frame is numbered, filtered, counted and handed to the output, which goes to the
// system at least once a tick.
//
// A live input (a port, a pipe) is read by a thread of its own into a bounded queue, so that
// reading never waits for writing; each read keeps the time it arrived. The quiet rule is the
// reader's: the line was quiet when its reads waited a whole quiet time and got nothing, told
// in order with the bytes, so frames are cut the same however late the loop or the reader gets
// to them.
//
// A USB bridge may hold the tail of a frame past the quiet time (cli/input/low_latency.h): a
// live capture names a bridge whose latency timer its driver shows to be longer than the quiet
// time, and says once when it sees a frame cut so (StreamDecoder::WatchForCuts); the summary and
// the --stats table count such frames.

#include <atomic>
#include <chrono>
#include <optional>
#include <string>

#include "cli/console.h"
#include "cli/input/input_source.h"
#include "cli/output/frame_output.h"
#include "cli/output/output_file.h"
#include "cli/session/arrival_queue.h"
#include "cli/session/frame_filter.h"
#include "cli/session/frame_sink.h"
#include "cli/session/stream_decoder.h"

namespace veskar::cli {

struct SessionSettings {
    FrameFilter filter;
    int quietMs = 10;
    std::size_t queueBound = ArrivalQueue::kDefaultBound;
    decode::FrameDecoder* decoder = nullptr;  // with decoding on
    bool countDecoded = false;                // figures per device of the decoded frames
};

enum class SessionEnd {
    InputEnded,    // a file or pipe came to its end
    Stopped,       // the stop flag (Ctrl-C, SIGTERM)
    ReaderGone,    // the reader of standard output went away
    InputFailed,   // the port went away or failed
    OutputFailed,  // an output file could not be written
};

class CaptureSession {
  public:
    using Clock = std::chrono::steady_clock;

    // `raw` (may be null) receives the byte stream as received.
    CaptureSession(InputSource& input, FrameOutput& output, OutputFile* raw,
                   const SessionSettings& settings, Console& console);

    // Captures until the input ends, fails, an output fails, or `stop` is set.
    SessionEnd Run(const std::atomic<bool>& stop);

    // The closing paragraph, and the --stats table.
    std::string Summary() const;
    std::string StatsText() const;

    const StreamDecoder& Decoder() const { return decoder_; }
    const CaptureStats& Stats() const { return sink_.Stats(); }
    // Frames that a USB bridge holding bytes may have cut, for any front end to report.
    std::int64_t SuspectedBridgeCuts() const { return decoder_.SuspectedCuts(); }
    const DecodeStats& Decoded() const { return sink_.Decoded(); }

  private:
    static constexpr auto kTick = std::chrono::milliseconds(10);
    static constexpr std::size_t kKeepBatchBytes = 1u << 20;
    // How long after the quiet time bytes without a marker still count as a bridge's held tail.
    static constexpr auto kHeldTailWithin = std::chrono::milliseconds(50);

    SessionEnd RunLive(const std::atomic<bool>& stop);
    SessionEnd RunOffline(const std::atomic<bool>& stop);
    void ReadLive(ArrivalQueue& queue, const std::atomic<bool>& stopReading);
    // `afterEnd`: the arrivals left when the capture has ended; their bytes are kept, an end or
    // a failure among them changes nothing.
    void HandleBatch(const ArrivalBatch& batch, bool afterEnd);
    void ReleaseLargeBatch(ArrivalBatch& batch);
    void HandleBytes(const std::uint8_t* bytes, std::size_t count, Timestamp time);
    // --raw: the bytes as received, handed to the system every 4 MiB and every tick.
    void KeepRaw(const std::uint8_t* bytes, std::size_t count);
    void HandleLoss(const LossEvent& loss);
    void TellLatencyTimer();
    void TellSuspectedCut();
    void OnFrame(const CapturedFrame& frame);
    void FailOutput();
    void Flush();
    void Finish();
    void Fail(SessionEnd end, const std::string& error);
    void UpdateStatus(Clock::time_point now);
    std::string OutputText() const;
    std::string LossText() const;

    InputSource& input_;
    FrameOutput& output_;
    OutputFile* raw_;
    SessionSettings settings_;
    Console& console_;
    StreamDecoder decoder_;
    FrameSink sink_;
    std::chrono::milliseconds quiet_;

    std::optional<SessionEnd> end_;
    std::string failure_;
    Timestamp failedAt_;
    bool countersAvailable_ = false;
    bool cutTold_ = false;
    Clock::time_point started_;
    Clock::time_point finished_;
    Clock::time_point lastStatus_;
    std::int64_t framesAtLastStatus_ = 0;
};

}  // namespace veskar::cli
