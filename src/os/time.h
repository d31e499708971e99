// Clock readings and calendar conversions the library needs.
#pragma once

#include <cstdint>

namespace os {

struct LocalTime {
    int year, month, day, hour, minute, second, millisecond;
};

// The local wall-clock time (TZ honoured) with milliseconds.
LocalTime LocalTimeNow();

// A broken-down calendar time: the year in full, month 1 to 12, weekday 0 = Sunday.
struct CalendarTime {
    int year, month, day, hour, minute, second, weekday;
};

// Seconds since 1970-01-01 00:00 UTC.
std::int64_t SecondsNow();
// The system clock in 100-nanosecond units since 1970, read afresh.
std::uint64_t Clock100ns();
// Seconds since 1970 as UTC fields; false when they cannot be represented.
bool UtcFields(std::int64_t seconds, CalendarTime& utc);
// Local fields (out-of-range values are normalised, weekday unread) to
// seconds since 1970; daylight saving is that in force at the date itself,
// not now. False when the date cannot be represented.
//   TZ=CET-1CEST,M3.5.0,M10.5.0/3: 2023-01-15 10:30 => 09:30 UTC, 2023-07-15 10:30 => 08:30 UTC
bool SecondsFromLocal(const CalendarTime& local, std::int64_t& seconds);

}  // namespace os
