#pragma once

// The dates of a frame log's rows. veskar.exe's rows hold only the local time of day, so a
// conversion that needs the full time takes the date of the first row from the command line or
// from the first file's modification time, and moves on a day whenever the time of day runs
// back past midnight.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cli/output/time_text.h"
#include "logs/log_line_parser.h"

namespace veskar::cli {

struct CivilDate {
    std::int32_t year = 1970;
    std::int32_t month = 1;  // 1 to 12
    std::int32_t day = 1;    // 1 to 31

    friend bool operator==(const CivilDate&, const CivilDate&) = default;
};

// "2026-12-11": a real date of the years 1970 to 9999; nothing for anything else.
std::optional<CivilDate> ParseCivilDate(std::string_view text);
std::string DateText(const CivilDate& date);
CivilDate AddDays(const CivilDate& date, std::int64_t days);

// The local date and time of day of `when`; nothing where the system cannot convert it.
struct LocalMoment {
    CivilDate date;
    std::int32_t secondOfDay = 0;
};
std::optional<LocalMoment> LocalMomentOf(Timestamp when);

// The date of a file's first row from the file's modification time: that day, or the day
// before when the row's time of day is later than the modification's (a capture that ran past
// midnight before the file was last written).
CivilDate FirstRowDate(Timestamp fileModified, std::int32_t firstSecondOfDay);

// A file's modification time; nothing, with the reason in `error`, when it cannot be read.
std::optional<Timestamp> FileModificationTime(const std::string& path, std::string& error);

// Stamps rows' times of day with dates, from the date of the first row on.
class LogClock {
  public:
    // A step back of at most this much is the clock being set back (the end of summer time, a
    // time sync) and keeps the date; a larger one is the time passing midnight.
    static constexpr std::int32_t kSetBackSeconds = 3600;

    explicit LogClock(CivilDate firstDate) : date_(firstDate) {}

    // The full time of a TimeOfDay; the dates move on as the rows pass midnight.
    Timestamp Stamp(std::int32_t secondOfDay, std::int32_t micros);
    const CivilDate& Date() const { return date_; }
    int DaysPassed() const { return daysPassed_; }

  private:
    CivilDate date_;
    int daysPassed_ = 0;
    std::optional<std::int32_t> lastSecondOfDay_;
    // The last second converted: rows come many to a second.
    std::int64_t cachedSecond_ = 0;
    std::int64_t cachedKey_ = -1;
};

}  // namespace veskar::cli
