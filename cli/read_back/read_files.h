#pragma once

// What convert and stats share in reading their INPUTs: the files opened one after the other into
// one frame file reader, and the texts that tell what was read.

#include <atomic>
#include <memory>
#include <string>

#include "cli/console.h"
#include "cli/input/input_source.h"
#include "cli/options.h"
#include "cli/read_back/frame_file_reader.h"
#include "cli/read_back/input_files.h"

namespace veskar::cli {

FrameFileReader::Settings ReaderSettings(const Options& options);

// What the user should know of the sets before anything is read: a file left out of one is data
// not read, so it is shown even with --quiet.
void TellNotices(const InputFiles& inputs, Console& console);

// How the reading of all files ended; `live` (may be null) is set to the input that turned out to
// be a port or a stream (which only stats reads), still open.
FrameFileReader::Outcome ReadAll(const InputFiles& inputs, FrameFileReader& reader,
                                 const std::atomic<bool>& stop, std::string& error,
                                 std::unique_ptr<InputSource>* live);

// What was read: "200000 rows of 4 frame log files (bus_0.xls to bus_3.xls (4 files))".
std::string ReadText(const FrameFileReader& reader, const InputFiles& inputs);
// "; the first row's date 2026-12-11 (--date), then 1 midnight passed", or nothing.
std::string DateText(const FrameFileReader& reader);

}  // namespace veskar::cli
