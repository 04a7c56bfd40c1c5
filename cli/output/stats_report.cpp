#include "cli/output/stats_report.h"

#include <cstdio>
#include <functional>

#include "cli/output/time_text.h"

namespace veskar::cli {
namespace {

// A rate needs two frames and some time between them, as the table's "-" says.
std::optional<double> RateOf(std::int64_t frames, double seconds) {
    if (seconds <= 0 || frames < 2) return std::nullopt;
    return static_cast<double>(frames) / seconds;
}

std::string RateText(std::optional<double> rate) {
    if (!rate) return {};
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", *rate);
    return text;
}

std::string IsoText(Timestamp when) {
    TimeFormatter formatter;
    std::string text;
    formatter.Append(text, when, TimeStyle::Iso);
    return text;
}

double SpanOf(const AddressFigures& figures) {
    return figures.last.InSeconds() - figures.first.InSeconds();
}

// Every address with frames, in order, then the totals (address -1).
void ForEachRow(const CaptureStats& stats, double seconds,
                const std::function<void(int, const AddressFigures&, double)>& row) {
    for (int address = 0; address < 128; ++address) {
        const AddressFigures& figures = stats.Of(address);
        if (figures.frames > 0) row(address, figures, SpanOf(figures));
    }
    row(-1, stats.Totals(), seconds);
}

void AppendFigures(std::string& out, const char* separator, const AddressFigures& f) {
    out.append(std::to_string(f.frames)).append(separator);
    out.append(std::to_string(f.reads)).append(separator);
    out.append(std::to_string(f.writes)).append(separator);
    out.append(std::to_string(f.dataBytes));
}

// A JSON string, or null for a time that no frame gave.
void AppendJsonTime(std::string& out, const char* name, bool any, Timestamp when) {
    out.append(",\"").append(name).append("\":");
    if (any) {
        out.append(1, '"').append(IsoText(when)).append(1, '"');
    } else {
        out.append("null");
    }
}

}  // namespace

std::optional<StatsFormat> StatsFormatNamed(std::string_view name) {
    if (name == "table") return StatsFormat::Table;
    if (name == "csv") return StatsFormat::Csv;
    if (name == "jsonl") return StatsFormat::Jsonl;
    return std::nullopt;
}

std::string StatsCsv(const CaptureStats& stats, double seconds) {
    std::string out = "addr,frames,reads,writes,data_bytes,first,last,frames_per_s\r\n";
    ForEachRow(stats, seconds, [&](int address, const AddressFigures& f, double span) {
        char name[16] = "total";
        if (address >= 0) std::snprintf(name, sizeof name, "0x%02X", address);
        const bool any = f.frames > 0;
        out.append(name).append(1, ',');
        AppendFigures(out, ",", f);
        out.append(1, ',').append(any ? IsoText(f.first) : std::string());
        out.append(1, ',').append(any ? IsoText(f.last) : std::string());
        out.append(1, ',').append(RateText(RateOf(f.frames, span))).append("\r\n");
    });
    return out;
}

std::string StatsJsonLines(const CaptureStats& stats, double seconds) {
    std::string out;
    ForEachRow(stats, seconds, [&](int address, const AddressFigures& f, double span) {
        if (address >= 0) {
            out.append("{\"addr\":").append(std::to_string(address));
        } else {
            out.append("{\"total\":true");
        }
        out.append(",\"frames\":").append(std::to_string(f.frames));
        out.append(",\"reads\":").append(std::to_string(f.reads));
        out.append(",\"writes\":").append(std::to_string(f.writes));
        out.append(",\"data_bytes\":").append(std::to_string(f.dataBytes));
        AppendJsonTime(out, "first", f.frames > 0, f.first);
        AppendJsonTime(out, "last", f.frames > 0, f.last);
        const std::string rate = RateText(RateOf(f.frames, span));
        out.append(",\"frames_per_s\":").append(rate.empty() ? "null" : rate).append("}\n");
    });
    return out;
}

std::string StatsReport(StatsFormat format, const CaptureStats& stats, double seconds) {
    switch (format) {
        case StatsFormat::Table:
            return stats.Table(seconds);
        case StatsFormat::Csv:
            return StatsCsv(stats, seconds);
        case StatsFormat::Jsonl:
            return StatsJsonLines(stats, seconds);
    }
    return {};
}

double FramesSpan(const CaptureStats& stats) {
    const AddressFigures total = stats.Totals();
    return total.frames > 0 ? SpanOf(total) : 0.0;
}

}  // namespace veskar::cli
