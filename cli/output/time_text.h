#pragma once

// The texts that frame times are shown as.

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "capture/calendar.h"
#include "capture/captured_frame.h"

namespace veskar::cli {

// The system clock now.
Timestamp Now();

// How xls and csv rows show Time: hms is the "HH:MM:SS" local time that veskar.exe shows.
enum class TimeStyle {
    Hms,    // 14:03:07
    Ms,     // 14:03:07.123
    Us,     // 14:03:07.123456
    Iso,    // 2026-12-12T14:03:07.123456+01:00
    Epoch,  // 1796994187.123456
};
std::optional<TimeStyle> TimeStyleNamed(std::string_view name);

// Forms time texts in local time, converting a second once however many frames share it.
class TimeFormatter {
  public:
    // Appends `when` in `style`. A time the system cannot convert to local time gives an empty
    // text, as veskar.exe shows it (epoch texts need no conversion).
    void Append(std::string& out, Timestamp when, TimeStyle style);

  private:
    void Convert(std::int64_t seconds);

    std::int64_t second_ = INT64_MIN;
    bool converted_ = false;
    std::string hms_;     // HH:MM:SS
    std::string date_;    // YYYY-MM-DDT
    std::string offset_;  // +HH:MM
};

}  // namespace veskar::cli
