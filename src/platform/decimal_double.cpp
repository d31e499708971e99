// Decimal to double: the 64 x 128-bit product with the power of five, rounded once.
#include "platform/decimal_double.h"

#include <cstring>

namespace {

constexpr int kMantissaBits = 52;
constexpr int kMinimumExponent = -1023;
constexpr int kInfinitePower = 0x7FF;
// Within these powers a product can lie exactly halfway between two doubles.
constexpr long kMinRoundToEven = -4, kMaxRoundToEven = 23;

struct Product {
    std::uint64_t low, high;
};

Product Multiply(std::uint64_t a, std::uint64_t b) {
    const unsigned __int128 r = static_cast<unsigned __int128>(a) * b;
    return {static_cast<std::uint64_t>(r), static_cast<std::uint64_t>(r >> 64)};
}

// floor(log2(10^q)) + 63, by a fixed-point approximation exact over the table's range.
int BinaryPower(long q) { return static_cast<int>(((152170 + 65536) * q) >> 16) + 63; }

double Assemble(std::uint64_t mantissa, int power2) {
    const std::uint64_t bits = mantissa | (static_cast<std::uint64_t>(power2) << kMantissaBits);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

}  // namespace

double DecimalToDouble(std::uint64_t w, long q) {
    if (w == 0 || q < kSmallestPowerOfTen) return 0.0;
    if (q > kLargestPowerOfTen) return Assemble(0, kInfinitePower);
    const int lz = __builtin_clzll(w);
    w <<= lz;
    const std::size_t index = 2 * static_cast<std::size_t>(q - kSmallestPowerOfTen);
    Product product = Multiply(w, g_powersOfFive[index]);
    // The 55 bits that decide the result are uncertain only when all bits below them are ones.
    constexpr std::uint64_t kPrecisionMask = ~std::uint64_t{0} >> (kMantissaBits + 3);
    if ((product.high & kPrecisionMask) == kPrecisionMask) {
        const Product second = Multiply(w, g_powersOfFive[index + 1]);
        product.low += second.high;
        if (second.high > product.low) ++product.high;
    }
    const int upperBit = static_cast<int>(product.high >> 63);
    const int shift = upperBit + 64 - kMantissaBits - 3;
    std::uint64_t mantissa = product.high >> shift;
    int power2 = BinaryPower(q) + upperBit - lz - kMinimumExponent;
    if (power2 <= 0) {  // a subnormal, or 0
        if (-power2 + 1 >= 64) return 0.0;
        mantissa >>= -power2 + 1;
        mantissa += mantissa & 1;
        mantissa >>= 1;
        power2 = mantissa < (std::uint64_t{1} << kMantissaBits) ? 0 : 1;
        return Assemble(mantissa & ~(std::uint64_t{1} << kMantissaBits), power2);
    }
    // Exactly halfway: round to even.
    if (product.low <= 1 && q >= kMinRoundToEven && q <= kMaxRoundToEven && (mantissa & 3) == 1 &&
        (mantissa << shift) == product.high)
        mantissa &= ~std::uint64_t{1};
    mantissa += mantissa & 1;
    mantissa >>= 1;
    if (mantissa >= (std::uint64_t{2} << kMantissaBits)) {
        mantissa = std::uint64_t{1} << kMantissaBits;
        ++power2;
    }
    mantissa &= ~(std::uint64_t{1} << kMantissaBits);
    if (power2 >= kInfinitePower) return Assemble(0, kInfinitePower);
    return Assemble(mantissa, power2);
}
