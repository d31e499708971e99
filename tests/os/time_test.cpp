// Local time readings: the per-thread cache follows zone changes and has no reserved second.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <thread>

#include "os/time.h"
#include "support/child.h"

namespace {

// Reads local times in child processes, so that changes of TZ stay out of the test run, and
// reports each result as an exit code, 0 for success.
TEST(LocalTime, AZoneChangeTakesEffectWithinTheSameSecond) {
    int rc = xelt_test::RunInChild([] {
        setenv("TZ", "UTC0", 1);
        tzset();
        const long long second = 1772874302;  // 2026-03-07T09:05:02Z
        const os::LocalTime utc = os::LocalTimeAt(second, 41000000);
        // POSIX offsets count westwards, so XYZ-5 is five hours east of UTC and 9:05 becomes
        // 14:05.
        setenv("TZ", "XYZ-5", 1);
        tzset();
        const os::LocalTime east = os::LocalTimeAt(second, 42000000);
        if (utc.hour != 9 || utc.minute != 5 || utc.millisecond != 41) return 1;
        return east.hour == 14 && east.millisecond == 42 ? 0 : 2;
    });
    EXPECT_EQ(rc, 0);
}

TEST(LocalTime, TheSecondBefore1970IsAnOrdinarySecond) {
    int rc = xelt_test::RunInChild([] {
        setenv("TZ", "UTC0", 1);
        tzset();
        os::LocalTime t{};
        // A fresh thread: nothing is cached yet.
        std::thread([&] { t = os::LocalTimeAt(-1, 0); }).join();
        // If -1 marked an empty cache, this reading would match it and return blank fields.
        return t.year == 1969 && t.month == 12 && t.day == 31 && t.hour == 23 && t.minute == 59 &&
                       t.second == 59
                   ? 0
                   : 1;
    });
    EXPECT_EQ(rc, 0);
}

}  // namespace
