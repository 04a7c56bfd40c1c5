#include "cli/read_back/log_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "cli/cli_test_support.h"

namespace veskar::cli {
namespace {

using testing::PinnedZone;
using testing::TempFolder;

constexpr std::int32_t Hms(int hours, int minutes, int seconds) {
    return hours * 3600 + minutes * 60 + seconds;
}

std::int64_t DaysOf(const CivilDate& date) {
    return DaysFromCivil(date.year, static_cast<unsigned>(date.month),
                         static_cast<unsigned>(date.day));
}

TEST(LogClockTest, DatesOnTheCommandLine) {
    const struct {
        const char* text;
        std::optional<CivilDate> date;
    } cases[] = {
        {"2026-12-11", CivilDate{2026, 12, 11}},
        {"2024-02-29", CivilDate{2024, 2, 29}},
        {"2000-02-29", CivilDate{2000, 2, 29}},
        {"1970-01-01", CivilDate{1970, 1, 1}},
        {"2026-02-29", std::nullopt},
        {"2100-02-29", std::nullopt},
        {"2026-04-31", std::nullopt},
        {"2026-13-01", std::nullopt},
        {"2026-00-10", std::nullopt},
        {"1969-12-31", std::nullopt},
        {"2026-1-01", std::nullopt},
        {"2026/12/11", std::nullopt},
        {"2026-12-1x", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseCivilDate(c.text), c.date) << c.text;
        if (c.date) {
            EXPECT_EQ(DateText(*c.date), c.text);
        }
    }
    EXPECT_EQ(AddDays({2026, 12, 31}, 1), (CivilDate{2027, 1, 1}));
    EXPECT_EQ(AddDays({2024, 3, 1}, -1), (CivilDate{2024, 2, 29}));
}

TEST(LogClockTest, TheDateMovesOnWhenTheTimeRunsBackPastMidnight) {
    const PinnedZone zone("UTC0");
    const std::int64_t dec11 = DaysFromCivil(2026, 12, 11) * 86400;
    const struct {
        std::int32_t secondOfDay;
        std::int64_t expected;  // seconds since 1970
    } rows[] = {
        {Hms(23, 59, 58), dec11 + Hms(23, 59, 58)},
        {Hms(23, 59, 59), dec11 + Hms(23, 59, 59)},
        {Hms(23, 59, 59), dec11 + Hms(23, 59, 59)},
        {Hms(0, 0, 1), dec11 + 86400 + Hms(0, 0, 1)},  // midnight
        // A step back of up to an hour is the clock set back: the same day.
        {Hms(0, 0, 0), dec11 + 86400},
        {Hms(12, 0, 0), dec11 + 86400 + Hms(12, 0, 0)},
        {Hms(11, 0, 0), dec11 + 86400 + Hms(11, 0, 0)},
        // A quiet time across the next midnight, to a time earlier in the day: one day on.
        {Hms(9, 0, 0), dec11 + 2 * 86400 + Hms(9, 0, 0)},
        {Hms(23, 0, 0), dec11 + 2 * 86400 + Hms(23, 0, 0)},
        // Just over an hour back.
        {Hms(21, 59, 59), dec11 + 3 * 86400 + Hms(21, 59, 59)},
    };
    LogClock clock({2026, 12, 11});
    for (const auto& row : rows) {
        const Timestamp stamped = clock.Stamp(row.secondOfDay, 5);
        EXPECT_EQ(stamped.seconds, row.expected) << row.secondOfDay;
        EXPECT_EQ(stamped.micros, 5);
    }
    EXPECT_EQ(clock.DaysPassed(), 3);
    EXPECT_EQ(clock.Date(), (CivilDate{2026, 12, 14}));
}

TEST(LogClockTest, LocalTimesFollowTheZoneAndItsSummerTime) {
    constexpr std::int64_t kHour = 3600;
    const struct {
        const char* zone;
        std::int64_t standardOffset;  // hours east of UTC in winter; summer time is one more
        CivilDate autumnNight;        // the night summer time ends
        std::int32_t repeatedHour;    // the hour that night that comes twice
    } zones[] = {
#ifndef _WIN32
        // 03:00 CEST is 02:00 CET again. The Windows C runtime takes no rules from TZ.
        {"CET-1CEST,M3.5.0,M10.5.0/3", 1, {2026, 10, 25}, 2},
#endif
        // 02:00 EDT is 01:00 EST again. These rules are the ones the Windows C runtime applies
        // to any zone with summer time named in TZ.
        {"EST5EDT,M3.2.0,M11.1.0", -5, {2026, 11, 1}, 1},
    };
    for (const auto& z : zones) {
        const PinnedZone zone(z.zone);
        const std::int64_t july = DaysFromCivil(2026, 7, 1) * 86400;
        LogClock summer({2026, 7, 1});
        EXPECT_EQ(summer.Stamp(Hms(12, 0, 0), 0).seconds,
                  july + Hms(12, 0, 0) - (z.standardOffset + 1) * kHour)
            << z.zone;
        const std::int64_t december = DaysFromCivil(2026, 12, 31) * 86400;
        LogClock winter({2026, 12, 31});
        EXPECT_EQ(winter.Stamp(Hms(23, 30, 0), 0).seconds,
                  december + Hms(23, 30, 0) - z.standardOffset * kHour)
            << z.zone;
        EXPECT_EQ(winter.Stamp(Hms(0, 30, 0), 0).seconds,
                  december + 86400 + Hms(0, 30, 0) - z.standardOffset * kHour)
            << z.zone;
        // The hour repeats on one date.
        LogClock autumn(z.autumnNight);
        autumn.Stamp(Hms(z.repeatedHour, 59, 59), 0);
        autumn.Stamp(Hms(z.repeatedHour, 0, 0), 0);
        EXPECT_EQ(autumn.Date(), z.autumnNight) << z.zone;
        EXPECT_EQ(autumn.Stamp(Hms(4, 0, 0), 0).seconds,
                  DaysOf(z.autumnNight) * 86400 + Hms(4, 0, 0) - z.standardOffset * kHour)
            << z.zone;
    }
}

TEST(LogClockTest, TheFirstRowsDateFromTheFileWrittenAfterIt) {
    const PinnedZone zone("CST-8");
    // 2026-12-12 00:35:00 in UTC+8.
    const Timestamp modified{DaysFromCivil(2026, 12, 12) * 86400 + Hms(0, 35, 0) - 8 * 3600, 0};
    // A capture that started before midnight and was saved after it.
    EXPECT_EQ(FirstRowDate(modified, Hms(23, 0, 0)), (CivilDate{2026, 12, 11}));
    EXPECT_EQ(FirstRowDate(modified, Hms(0, 35, 0)), (CivilDate{2026, 12, 12}));
    EXPECT_EQ(FirstRowDate(modified, Hms(0, 10, 0)), (CivilDate{2026, 12, 12}));
}

TEST(LogClockTest, AFilesModificationTimeOnTheSystemClock) {
    TempFolder folder;
    const std::string path = folder / "bus_0.xls";
    std::ofstream(path) << "Seq\tTime\tLen\tData\n";
    namespace fs = std::filesystem;
    // Set through the file clock, read back on the system clock: within a second of each other.
    const auto wanted = std::chrono::system_clock::now() - std::chrono::hours(30);
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(30));
    std::string error;
    const auto modified = FileModificationTime(path, error);
    ASSERT_TRUE(modified) << error;
    const double expected = std::chrono::duration<double>(wanted.time_since_epoch()).count();
    EXPECT_NEAR(modified->InSeconds(), expected, 1.0);

    EXPECT_FALSE(FileModificationTime(folder / "missing_0.xls", error));
    EXPECT_NE(error.find("missing_0.xls"), std::string::npos) << error;
}

}  // namespace
}  // namespace veskar::cli
