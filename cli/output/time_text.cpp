#include "cli/output/time_text.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "capture/frame_row.h"

namespace veskar::cli {

namespace {

std::int64_t OffsetFromUtc(std::int64_t seconds, const std::tm& local) {
    const std::int64_t localSeconds =
        DaysFromCivil(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                      static_cast<unsigned>(local.tm_mday)) *
            std::int64_t{86400} +
        std::int64_t{local.tm_hour} * 3600 + std::int64_t{local.tm_min} * 60 + local.tm_sec;
    return localSeconds - seconds;
}

// ".mmm" or ".uuuuuu", the text "%03d" or "%06d" gives, without a formatted print per frame.
void AppendFraction(std::string& out, std::int32_t micros, int digits) {
    char text[16];
    if (micros < 0 || micros > 999999) {
        // Only a time before 1970 has these; printf's text keeps its sign.
        std::snprintf(text, sizeof text, digits == 3 ? ".%03d" : ".%06d",
                      static_cast<int>(digits == 3 ? micros / 1000 : micros));
        out += text;
        return;
    }
    text[0] = '.';
    for (int i = digits, value = digits == 3 ? micros / 1000 : micros; i >= 1; --i, value /= 10) {
        text[i] = static_cast<char>('0' + value % 10);
    }
    out.append(text, static_cast<std::size_t>(digits) + 1);
}

}  // namespace

Timestamp Now() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(since).count();
    return {micros / 1000000, static_cast<std::int32_t>(micros % 1000000)};
}

std::optional<TimeStyle> TimeStyleNamed(std::string_view name) {
    if (name == "hms") return TimeStyle::Hms;
    if (name == "ms") return TimeStyle::Ms;
    if (name == "us") return TimeStyle::Us;
    if (name == "iso") return TimeStyle::Iso;
    if (name == "epoch") return TimeStyle::Epoch;
    return std::nullopt;
}

void TimeFormatter::Convert(std::int64_t seconds) {
    second_ = seconds;
    // The same text veskar.exe forms for a row's Time.
    hms_ = RowTimeText(static_cast<std::time_t>(seconds));
    std::tm local{};
    converted_ = !hms_.empty() && ToLocalTime(static_cast<std::time_t>(seconds), local);
    if (!converted_) return;
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday);
    date_ = text;
    const std::int64_t offset = OffsetFromUtc(seconds, local);
    const std::int64_t magnitude = offset < 0 ? -offset : offset;
    std::snprintf(text, sizeof text, "%c%02d:%02d", offset < 0 ? '-' : '+',
                  static_cast<int>(magnitude / 3600), static_cast<int>(magnitude / 60 % 60));
    offset_ = text;
}

void TimeFormatter::Append(std::string& out, Timestamp when, TimeStyle style) {
    if (style == TimeStyle::Epoch) {
        char text[24];
        const auto seconds = std::to_chars(text, text + sizeof text, when.seconds);
        out.append(text, seconds.ptr);
        AppendFraction(out, when.micros, 6);
        return;
    }
    if (when.seconds != second_) Convert(when.seconds);
    if (!converted_) return;
    switch (style) {
        case TimeStyle::Hms:
            out += hms_;
            break;
        case TimeStyle::Ms:
            out += hms_;
            AppendFraction(out, when.micros, 3);
            break;
        case TimeStyle::Us:
            out += hms_;
            AppendFraction(out, when.micros, 6);
            break;
        case TimeStyle::Iso:
            out += date_;
            out += hms_;
            AppendFraction(out, when.micros, 6);
            out += offset_;
            break;
        case TimeStyle::Epoch:
            break;
    }
}

}  // namespace veskar::cli
