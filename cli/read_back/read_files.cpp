#include "cli/read_back/read_files.h"

namespace veskar::cli {

FrameFileReader::Settings ReaderSettings(const Options& options) {
    FrameFileReader::Settings settings;
    settings.date = options.date;
    settings.skipBad = options.skipBad;
    return settings;
}

void TellNotices(const InputFiles& inputs, Console& console) {
    for (const std::string& notice : inputs.notices) console.Error(notice);
}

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

}  // namespace veskar::cli
