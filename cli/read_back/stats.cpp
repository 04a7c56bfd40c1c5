#include "cli/read_back/stats.h"

#include <chrono>
#include <iostream>
#include <memory>

#include "cli/exit_status.h"
#include "cli/output/frame_output.h"
#include "cli/output/output_file.h"
#include "cli/output/stats_report.h"
#include "cli/read_back/read_files.h"
#include "cli/session/capture_session.h"
#include "cli/session/frame_sink.h"
namespace veskar::cli {
namespace {

// A system file that takes every byte and keeps none: the output of stats of a live input.
class NoFile final : public SystemFile {
  public:
    WriteResult Write(const char*, std::size_t count) override {
        WriteResult result;
        result.written = count;
        return result;
    }
    bool CutTo(std::uint64_t) override { return true; }
    bool Close(std::string&) override { return true; }
    bool IsTerminal() const override { return false; }
};

// The frames of a live input are counted as they come, and written nowhere.
class NoFormat final : public FrameFormat {
  public:
    void AppendFileHeader(std::string&, int) override {}
    void AppendFrame(std::string&, const CapturedFrame&) override {}
    void AppendLoss(std::string&, const LossEvent&) override {}
};

bool PrintReport(const std::string& report, Console& console) {
    std::cout << report;
    std::cout.flush();
    if (std::cout) return true;
    console.Error("cannot write the figures to standard output");
    return false;
}

std::string LossText(const CaptureStats& stats) {
    const std::uint64_t lost = stats.DroppedBytes() + stats.LineErrors().Total();
    if (lost == 0) return "nothing lost";
    return "LOST: " + std::to_string(stats.DroppedBytes()) + " bytes dropped, " +
           std::to_string(stats.LineErrors().Total()) + " driver errors";
}

// With decoding, the figures per device follow the per-address ones: after an empty line in a
// table or csv, as objects of their own in jsonl.
std::string DecodedReport(const Options& options, const decode::FrameDecoder* decoder,
                          const DecodeStats& decoded) {
    if (decoder == nullptr) return {};
    const std::string separator = options.statsFormat == StatsFormat::Table ? "\n"
                                  : options.statsFormat == StatsFormat::Csv ? "\r\n"
                                                                            : "";
    return separator + decoded.Report(options.statsFormat);
}

// stats of a port or a stream: the capture loop of monitor, with an output that keeps nothing.
int LiveStats(const Options& options, decode::FrameDecoder* decoder, InputSource& input,
              Console& console, const std::atomic<bool>& stop) {
    FrameOutput output(OutputFile::Over(std::make_unique<NoFile>(), "(counted only)"),
                       std::make_unique<NoFormat>());
    SessionSettings settings;
    settings.filter = options.filter;
    settings.quietMs = options.quietMs;
    settings.decoder = decoder;
    settings.countDecoded = true;
    CaptureSession session(input, output, nullptr, settings, console);
    const auto started = std::chrono::steady_clock::now();
    const SessionEnd end = session.Run(stop);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const std::string report = options.statsFormat == StatsFormat::Table
                                   ? session.StatsText()
                                   : StatsReport(options.statsFormat, session.Stats(), seconds);
    if (!PrintReport(report + DecodedReport(options, decoder, session.Decoded()), console))
        return kExitFailure;
    const StreamDecoder& stream = session.Decoder();
    console.Notice(input.Name() + ": " + Plural(stream.LastSeq(), "frame", "frames") +
                   (options.filter.ShowsEverything()
                        ? ""
                        : " (" + std::to_string(session.Stats().FramesShown()) + " counted)") +
                   ", " + std::to_string(stream.BytesReceived()) + " bytes received, " +
                   std::to_string(stream.BytesOutsideFrames()) + " outside any frame; " +
                   LossText(session.Stats()) + ".");
    return end == SessionEnd::InputFailed ? kExitFailure : kExitOk;
}

}  // namespace

int RunStats(const Options& options, decode::FrameDecoder* decoder, Console& console,
             const std::atomic<bool>& stop) {
    const InputFiles inputs = ResolveInputFiles(options.inputs);
    TellNotices(inputs, console);
    FrameSink sink(options.filter, nullptr, decoder);
    sink.CountDecoded();
    FrameFileReader reader(ReaderSettings(options), console,
                           [&sink, &reader](const CapturedFrame& frame) {
                               return sink.Take(frame, reader.WholeSecondTime());
                           });
    std::string error;
    std::unique_ptr<InputSource> live;
    const FrameFileReader::Outcome outcome = ReadAll(inputs, reader, stop, error, &live);
    if (live) {
        if (inputs.files.size() == 1) return LiveStats(options, decoder, *live, console, stop);
        console.Error(live->Name() + " is a port or a stream: it must be the only INPUT of stats");
        return kExitUsage;
    }
    if (outcome != FrameFileReader::Outcome::Done && outcome != FrameFileReader::Outcome::Stopped) {
        std::string text = error;
        if (outcome == FrameFileReader::Outcome::BadLine)
            text += " (--skip-bad goes on without such lines)";
        console.Error(text);
        return kExitFailure;
    }
    const CaptureStats& stats = sink.Stats();
    if (!PrintReport(StatsReport(options.statsFormat, stats, FramesSpan(stats)) +
                         DecodedReport(options, decoder, sink.Decoded()),
                     console)) {
        return kExitFailure;
    }
    console.Notice(ReadText(reader, inputs) + "; " +
                   Plural(stats.FramesShown(), "frame", "frames") + " counted" + DateText(reader) +
                   (outcome == FrameFileReader::Outcome::Stopped ? " (stopped)." : "."));
    return kExitOk;
}

}  // namespace veskar::cli
