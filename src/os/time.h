// Clock readings the library needs.
#pragma once

namespace os {

struct LocalTime {
    int year, month, day, hour, minute, second, millisecond;
};

// The local wall-clock time (TZ honoured) with milliseconds.
LocalTime LocalTimeNow();

}  // namespace os
