// Decimal to double with correct rounding for up to 19 significant digits (Eisel-Lemire).
#pragma once

#include <cstdint>

constexpr int kSmallestPowerOfTen = -342;
constexpr int kLargestPowerOfTen = 308;
constexpr int kPowersOfFiveCount = kLargestPowerOfTen - kSmallestPowerOfTen + 1;

// The 128 leading bits of 5^q, high word first, for q = -342..308.
extern const std::uint64_t g_powersOfFive[kPowersOfFiveCount * 2];

// w * 10^q rounded to the nearest double (ties to even), w below 10^19:
// (1, 308) => 1e308; (5, -324) => 4.9e-324; (1, 309) => inf; (0, q) => 0.
double DecimalToDouble(std::uint64_t w, long q);
