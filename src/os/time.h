// Clock readings the library needs.
#pragma once

namespace os {

struct LocalTime {
    int year, month, day, hour, minute, second, millisecond;
};

// The local wall-clock time (TZ honoured) with milliseconds.
LocalTime LocalTimeNow();
// The local time of a reading of the real-time clock (seconds since 1970 UTC),
// through the same per-thread cache: (-1, 0) under TZ=UTC0 => 1969-12-31 23:59:59.000.
LocalTime LocalTimeAt(long long seconds, long nanoseconds);

}  // namespace os
