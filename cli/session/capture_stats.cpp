#include "cli/session/capture_stats.h"

#include <cstdio>

#include "cli/output/time_text.h"

namespace veskar::cli {
namespace {

std::string RateText(std::int64_t frames, double seconds) {
    if (seconds <= 0 || frames < 2) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(frames) / seconds);
    return text;
}

std::string Row(const char* address, const AddressFigures& f, double seconds) {
    char text[160];
    std::snprintf(text, sizeof text, "%-6s %10lld %10lld %10lld %12llu  %-12s  %-12s %10s\n",
                  address, static_cast<long long>(f.frames), static_cast<long long>(f.reads),
                  static_cast<long long>(f.writes), static_cast<unsigned long long>(f.dataBytes),
                  ClockText(f.first).c_str(), ClockText(f.last).c_str(),
                  RateText(f.frames, seconds).c_str());
    return text;
}

}  // namespace

std::string ClockText(Timestamp time) {
    TimeFormatter formatter;
    std::string text;
    formatter.Append(text, time, TimeStyle::Ms);
    return text.empty() ? "-" : text;
}

void CaptureStats::AddShown(const CapturedFrame& captured) {
    AddressFigures& figures = addresses_[captured.frame.bytes[0] >> 1];
    if (figures.frames == 0) figures.first = captured.time;
    figures.last = captured.time;
    ++figures.frames;
    ((captured.frame.bytes[0] & 1) != 0 ? figures.reads : figures.writes) += 1;
    figures.dataBytes += static_cast<std::uint64_t>(captured.frame.length - 1);
    ++shown_;
}

void CaptureStats::AddLoss(const LossEvent& loss) {
    lineErrors_.overrun += loss.lineErrors.overrun;
    lineErrors_.bufferOverrun += loss.lineErrors.bufferOverrun;
    lineErrors_.framing += loss.lineErrors.framing;
    lineErrors_.parity += loss.lineErrors.parity;
    dropped_ += loss.droppedBytes;
    ++lossEvents_;
}

AddressFigures CaptureStats::Totals() const {
    AddressFigures total;
    for (const AddressFigures& f : addresses_) {
        if (f.frames == 0) continue;
        if (total.frames == 0 || f.first < total.first) total.first = f.first;
        if (total.frames == 0 || total.last < f.last) total.last = f.last;
        total.frames += f.frames;
        total.reads += f.reads;
        total.writes += f.writes;
        total.dataBytes += f.dataBytes;
    }
    return total;
}

std::string CaptureStats::Table(double seconds) const {
    std::string table =
        "addr       frames      reads     writes   data bytes  first         last          "
        "frames/s\n";
    for (int address = 0; address < 128; ++address) {
        const AddressFigures& f = addresses_[address];
        if (f.frames == 0) continue;
        char name[8];
        std::snprintf(name, sizeof name, "0x%02X", address);
        const double span = f.last.InSeconds() - f.first.InSeconds();
        table += Row(name, f, span);
    }
    table += Row("total", Totals(), seconds);
    return table;
}

}  // namespace veskar::cli
