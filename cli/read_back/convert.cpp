#include "cli/read_back/convert.h"

#include <chrono>
#include <filesystem>
#include <iostream>
#include <memory>
#include <system_error>

#include "cli/output/frame_output.h"
#include "cli/output/open_output.h"
#include "cli/output/output_file.h"
#include "cli/output/stats_report.h"
#include "cli/read_back/frame_file_reader.h"
#include "cli/read_back/input_files.h"
#include "cli/session/capture_session.h"

namespace veskar::cli {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
// As the capture loop: a long stretch of frames does not pile up its output in memory.
constexpr std::size_t kFlushAtBytes = std::size_t{4} << 20;

std::string Plural(std::int64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Every file named is there before anything is written ("-" is standard input).
bool AllThere(const InputFiles& inputs, Console& console) {
    for (const InputFile& file : inputs.files) {
        std::error_code failure;
        if (file.path != "-" && !std::filesystem::exists(PathOf(file.path), failure)) {
            console.Error("cannot open " + file.path + ": no such file");
            return false;
        }
    }
    return true;
}

bool IsAnInput(const std::string& output, const InputFiles& inputs) {
    for (const InputFile& file : inputs.files) {
        std::error_code failure;
        if (file.path != "-" &&
            std::filesystem::equivalent(PathOf(output), PathOf(file.path), failure)) {
            return true;
        }
    }
    return false;
}

void TellNotices(const InputFiles& inputs, Console& console) {
    // A file left out of a set is data not read: shown even with --quiet.
    for (const std::string& notice : inputs.notices) console.Error(notice);
}

// How the reading of all files ended; `live` is set to the input that turned out to be a port or
// a stream (which only stats reads), still open.
FrameFileReader::Outcome ReadAll(const InputFiles& inputs, FrameFileReader& reader,
                                 const std::atomic<bool>& stop, std::string& error,
                                 std::unique_ptr<InputSource>* live) {
    for (const InputFile& file : inputs.files) {
        std::unique_ptr<InputSource> input = OpenInput(file.path, error);
        if (!input) return FrameFileReader::Outcome::InputFailed;
        if (input->IsLive()) {
            if (live != nullptr) *live = std::move(input);
            error = file.path +
                    " is a serial port or a stream: convert reads files (frame logs "
                    "and raw captures); monitor reads ports and streams";
            return FrameFileReader::Outcome::InputFailed;
        }
        const FrameFileReader::Outcome outcome = reader.Read(*input, file, stop);
        if (outcome != FrameFileReader::Outcome::Done) {
            error = reader.Error();
            return outcome;
        }
    }
    return FrameFileReader::Outcome::Done;
}

// What was read: "200000 rows of 4 frame log files (bus_0.xls to bus_3.xls (4 files))".
std::string ReadText(const FrameFileReader& reader, const InputFiles& inputs) {
    std::string text;
    if (reader.LogFiles() > 0) {
        text = Plural(reader.Rows(), "row", "rows") + " of " +
               Plural(reader.LogFiles(), "frame log file", "frame log files");
        for (const std::string& set : inputs.sets) text += "; the set " + set;
    }
    if (reader.RawFiles() > 0) {
        if (!text.empty()) text += ", ";
        text += Plural(reader.RawFrames(), "frame", "frames") + " of " +
                Plural(reader.RawFiles(), "raw capture", "raw captures");
    }
    if (reader.BadLines() > 0) {
        text += "; " + Plural(reader.BadLines(), "bad line", "bad lines") + " skipped";
        if (reader.BadLines() > FrameFileReader::kBadLinesShown) {
            text += " (the first " + std::to_string(FrameFileReader::kBadLinesShown) + " shown)";
        }
    }
    return text;
}

std::string DateText(const FrameFileReader& reader) {
    if (reader.DateSource().empty()) return {};
    std::string text = "; the first row's date " + reader.DateSource();
    if (reader.DaysPassed() > 0) {
        text += ", then " + Plural(reader.DaysPassed(), "midnight", "midnights") + " passed";
    }
    return text;
}

bool CarriesDates(const Options& options) {
    return options.format == Format::Jsonl || options.format == Format::Pcap ||
           options.time == TimeStyle::Iso || options.time == TimeStyle::Epoch;
}

FrameFileReader::Settings ReaderSettings(const Options& options) {
    FrameFileReader::Settings settings;
    settings.date = options.date;
    settings.skipBad = options.skipBad;
    return settings;
}

// The one line on standard error that ends a conversion that stopped short.
int ConvertFailed(FrameFileReader::Outcome outcome, const std::string& error, FrameOutput& output,
                  Console& console) {
    output.Close();
    const bool readerGone = outcome == FrameFileReader::Outcome::SinkFailed && output.ReaderGone();
    if (readerGone) return kExitOk;
    std::string text = outcome == FrameFileReader::Outcome::SinkFailed ? output.Error() : error;
    if (output.FramesSaved() > 0) {
        text += "; " + Plural(output.FramesSaved(), "frame", "frames") + " written to " +
                output.FirstName() + " before it";
    }
    if (outcome == FrameFileReader::Outcome::BadLine)
        text += " (--skip-bad goes on without such lines)";
    console.Error(text);
    return kExitFailure;
}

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

// stats of a port or a stream: the capture loop of monitor, with an output that keeps nothing.
int LiveStats(const Options& options, InputSource& input, Console& console,
              const std::atomic<bool>& stop) {
    FrameOutput output(OutputFile::Over(std::make_unique<NoFile>(), "(counted only)"),
                       std::make_unique<NoFormat>());
    SessionSettings settings;
    settings.filter = options.filter;
    settings.quietMs = options.quietMs;
    settings.stats = true;
    CaptureSession session(input, output, nullptr, settings, console);
    const auto started = std::chrono::steady_clock::now();
    const SessionEnd end = session.Run(stop);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const std::string report = options.statsFormat == StatsFormat::Table
                                   ? session.StatsText()
                                   : StatsReport(options.statsFormat, session.Stats(), seconds);
    if (!PrintReport(report, console)) return kExitFailure;
    const StreamDecoder& decoder = session.Decoder();
    console.Notice(input.Name() + ": " + Plural(decoder.LastSeq(), "frame", "frames") +
                   (options.filter.ShowsEverything()
                        ? ""
                        : " (" + std::to_string(session.Stats().FramesShown()) + " counted)") +
                   ", " + std::to_string(decoder.BytesReceived()) + " bytes received, " +
                   std::to_string(decoder.BytesOutsideFrames()) + " outside any frame; " +
                   LossText(session.Stats()) + ".");
    return end == SessionEnd::InputFailed ? kExitFailure : kExitOk;
}

}  // namespace

int RunConvert(const Options& options, Console& console, const std::atomic<bool>& stop) {
    const InputFiles inputs = ResolveInputFiles(options.inputs);
    if (!AllThere(inputs, console)) return kExitFailure;
    if (!options.outputPath.empty() && IsAnInput(options.outputPath, inputs)) {
        console.Error("-o " + options.outputPath + " is one of the inputs; name another file");
        return kExitFailure;
    }
    TellNotices(inputs, console);
    const std::unique_ptr<FrameOutput> output = OpenFrameOutput(options, console);
    if (!output) return kExitFailure;

    CaptureStats stats;
    FrameFileReader reader(ReaderSettings(options), console, [&](const CapturedFrame& frame) {
        if (!options.filter.Accepts(frame.frame)) return true;
        stats.AddShown(frame);
        if (!output->AddFrame(frame)) return false;
        return output->PendingBytes() < kFlushAtBytes || output->Flush();
    });
    std::string error;
    const FrameFileReader::Outcome outcome = ReadAll(inputs, reader, stop, error, nullptr);
    if (outcome != FrameFileReader::Outcome::Done && outcome != FrameFileReader::Outcome::Stopped) {
        return ConvertFailed(outcome, error, *output, console);
    }
    if (!output->Close()) {
        if (output->ReaderGone()) return kExitOk;
        console.Error(output->Error());
        return kExitFailure;
    }
    if (options.stats) std::cerr << stats.Table(FramesSpan(stats));
    std::string summary = ReadText(reader, inputs) + "; " +
                          Plural(output->FramesSaved(), "frame", "frames") + " written to " +
                          output->FirstName();
    if (CarriesDates(options)) summary += DateText(reader);
    if (outcome == FrameFileReader::Outcome::Stopped) summary += " (stopped)";
    console.Notice(summary + ".");
    return kExitOk;
}

int RunStats(const Options& options, Console& console, const std::atomic<bool>& stop) {
    const InputFiles inputs = ResolveInputFiles(options.inputs);
    TellNotices(inputs, console);
    CaptureStats stats;
    FrameFileReader reader(ReaderSettings(options), console, [&](const CapturedFrame& frame) {
        if (options.filter.Accepts(frame.frame)) stats.AddShown(frame);
        return true;
    });
    std::string error;
    std::unique_ptr<InputSource> live;
    const FrameFileReader::Outcome outcome = ReadAll(inputs, reader, stop, error, &live);
    if (live) {
        if (inputs.files.size() == 1) return LiveStats(options, *live, console, stop);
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
    if (!PrintReport(StatsReport(options.statsFormat, stats, FramesSpan(stats)), console)) {
        return kExitFailure;
    }
    console.Notice(ReadText(reader, inputs) + "; " +
                   Plural(stats.FramesShown(), "frame", "frames") + " counted" + DateText(reader) +
                   (outcome == FrameFileReader::Outcome::Stopped ? " (stopped)." : "."));
    return kExitOk;
}

}  // namespace veskar::cli
