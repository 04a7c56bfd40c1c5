#pragma once

// The figures of `stats` for machines: csv and jsonl, one row or object per 7-bit address in
// address order, then the totals. (The table for people is CaptureStats::Table, as --stats
// prints it.)

#include <optional>
#include <string>
#include <string_view>

#include "cli/session/capture_stats.h"

namespace veskar::cli {

enum class StatsFormat { Table, Csv, Jsonl };
std::optional<StatsFormat> StatsFormatNamed(std::string_view name);

// `seconds` is the totals' time for their rate, as for Table.
std::string StatsCsv(const CaptureStats& stats, double seconds);
std::string StatsJsonLines(const CaptureStats& stats, double seconds);
std::string StatsReport(StatsFormat format, const CaptureStats& stats, double seconds);

// From the first frame's time to the last one's, over all addresses: the totals' time of frames
// read back from files.
double FramesSpan(const CaptureStats& stats);

}  // namespace veskar::cli
