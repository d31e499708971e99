// Clock readings and calendar conversions on POSIX.
#include "os/time.h"

#include <time.h>

namespace os {

LocalTime LocalTimeNow() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // The broken-down time of the current second is kept per thread: the
    // tracer stamps every line, and the zone conversion dominates the cost.
    thread_local time_t cachedSecond = -1;
    thread_local tm local{};
    if (now.tv_sec != cachedSecond) {
        localtime_r(&now.tv_sec, &local);
        cachedSecond = now.tv_sec;
    }
    return {local.tm_year + 1900,
            local.tm_mon + 1,
            local.tm_mday,
            local.tm_hour,
            local.tm_min,
            local.tm_sec,
            static_cast<int>(now.tv_nsec / 1000000)};
}

std::int64_t SecondsNow() { return static_cast<std::int64_t>(time(nullptr)); }

std::uint64_t Clock100ns() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 10000000u +
           static_cast<std::uint64_t>(now.tv_nsec) / 100u;
}

bool UtcFields(std::int64_t seconds, CalendarTime& utc) {
    const time_t t = static_cast<time_t>(seconds);
    tm fields{};
    if (!gmtime_r(&t, &fields)) return false;
    utc = {fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday, fields.tm_hour,
           fields.tm_min,         fields.tm_sec,     fields.tm_wday};
    return true;
}

bool SecondsFromLocal(const CalendarTime& local, std::int64_t& seconds) {
    tm fields{};
    fields.tm_year = local.year - 1900;
    fields.tm_mon = local.month - 1;
    fields.tm_mday = local.day;
    fields.tm_hour = local.hour;
    fields.tm_min = local.minute;
    fields.tm_sec = local.second;
    fields.tm_isdst = -1;  // the date's own daylight saving
    // -1 is also a valid result (one second before 1970): mktime sets the
    // weekday only when it succeeds.
    fields.tm_wday = -1;
    const time_t t = mktime(&fields);
    if (fields.tm_wday < 0) return false;
    seconds = static_cast<std::int64_t>(t);
    return true;
}

}  // namespace os
