/*
 * Pins the build major number that the library reports, 19910.
 */
#include <gtest/gtest.h>
#include "xelt/xelt.h"
TEST(Version, Getters) { EXPECT_EQ(xelt_Version_GetBuildMajor(), 19910); }
