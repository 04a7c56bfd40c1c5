#include "cli/read_back/log_clock.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "cli/read_back/input_files.h"

namespace veskar::cli {
namespace {

constexpr std::int32_t kSecondsPerDay = 86400;

std::int64_t DaysOf(const CivilDate& date) {
    return DaysFromCivil(date.year, static_cast<unsigned>(date.month),
                         static_cast<unsigned>(date.day));
}

// The civil date of a day counted from 1970-01-01 (the inverse of DaysFromCivil).
CivilDate CivilFromDays(std::int64_t days) {
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<std::int64_t>(days - era * 146097);
    const std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    const std::int64_t day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    const std::int64_t month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    return {static_cast<std::int32_t>(year), static_cast<std::int32_t>(month),
            static_cast<std::int32_t>(day)};
}

// The time_t of a local date and time of day; the system settles summer time (and a time the
// clocks skipped comes out an hour on).
std::time_t LocalTimeOf(const CivilDate& date, std::int32_t secondOfDay) {
    std::tm local{};
    local.tm_year = date.year - 1900;
    local.tm_mon = date.month - 1;
    local.tm_mday = date.day;
    local.tm_hour = secondOfDay / 3600;
    local.tm_min = secondOfDay / 60 % 60;
    local.tm_sec = secondOfDay % 60;
    local.tm_isdst = -1;
    return std::mktime(&local);
}

}  // namespace

std::optional<CivilDate> ParseCivilDate(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    std::int32_t fields[3] = {0, 0, 0};
    const std::string_view parts[3] = {text.substr(0, 4), text.substr(5, 2), text.substr(8, 2)};
    for (int i = 0; i < 3; ++i) {
        for (const char c : parts[i]) {
            if (c < '0' || c > '9') return std::nullopt;
            fields[i] = fields[i] * 10 + (c - '0');
        }
    }
    const CivilDate date{fields[0], fields[1], fields[2]};
    if (date.year < 1970 || date.month < 1 || date.month > 12 || date.day < 1 ||
        date.day > DaysInMonth(date.year, date.month)) {
        return std::nullopt;
    }
    return date;
}

std::string DateText(const CivilDate& date) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", static_cast<int>(date.year),
                  static_cast<int>(date.month), static_cast<int>(date.day));
    return text;
}

CivilDate AddDays(const CivilDate& date, std::int64_t days) {
    return CivilFromDays(DaysOf(date) + days);
}

std::optional<LocalMoment> LocalMomentOf(Timestamp when) {
    std::tm local{};
    if (!ToLocalTime(static_cast<std::time_t>(when.seconds), local)) return std::nullopt;
    return LocalMoment{{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday},
                       local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec};
}

CivilDate FirstRowDate(Timestamp fileModified, std::int32_t firstSecondOfDay) {
    const auto modified = LocalMomentOf(fileModified);
    if (!modified) return CivilDate{};
    if (firstSecondOfDay > modified->secondOfDay) return AddDays(modified->date, -1);
    return modified->date;
}

std::optional<Timestamp> FileModificationTime(const std::string& path, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code failure;
    const fs::file_time_type written = fs::last_write_time(PathOf(path), failure);
    if (failure) {
        error = "cannot read the modification time of " + path + ": " + failure.message();
        return std::nullopt;
    }
    // The file clock's epoch is the library's own; its distance from now is the same on both
    // clocks, within the moment between the two readings.
    const auto since = written - fs::file_time_type::clock::now();
    const auto when = std::chrono::system_clock::now() +
                      std::chrono::duration_cast<std::chrono::system_clock::duration>(since);
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(when.time_since_epoch()).count();
    return Timestamp{micros / 1000000, static_cast<std::int32_t>(micros % 1000000)};
}

Timestamp LogClock::Stamp(std::int32_t secondOfDay, std::int32_t micros) {
    if (lastSecondOfDay_ && secondOfDay + kSetBackSeconds < *lastSecondOfDay_) {
        date_ = AddDays(date_, 1);
        ++daysPassed_;
    }
    lastSecondOfDay_ = secondOfDay;
    const std::int64_t key = DaysOf(date_) * kSecondsPerDay + secondOfDay;
    if (key != cachedKey_) {
        cachedKey_ = key;
        cachedSecond_ = LocalTimeOf(date_, secondOfDay);
    }
    return Timestamp{cachedSecond_, micros};
}

}  // namespace veskar::cli
