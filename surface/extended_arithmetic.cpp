#include "surface/extended_arithmetic.h"

#include <bit>
#include <cmath>
#include <limits>

namespace {

constexpr uint64_t kTopBit = uint64_t{1} << 63;

// Rounds the 64-bit significand to the 53 bits of a double, ties to even. The second
// rounding sees only the first one's result, which is what makes a stored x87 quotient
// differ now and then from a correctly rounded double quotient.
double SignificandToDouble(uint64_t significand, int exponent) {
    uint64_t kept = significand >> 11;
    const uint64_t dropped = significand & 0x7FF;
    if (dropped > 0x400 || (dropped == 0x400 && (kept & 1) != 0)) {
        ++kept;  // 2^53 at most, still exact in a double
    }
    return std::ldexp(static_cast<double>(kept), exponent + 11);
}

// A 128-bit unsigned value, enough for a 32-bit integer times a 53-bit significand.
struct Wide {
    uint64_t high;
    uint64_t low;
};

Wide Multiply(uint32_t factor, uint64_t significand) {
    const uint64_t lowPart = static_cast<uint64_t>(factor) * (significand & 0xFFFFFFFF);
    const uint64_t highPart = static_cast<uint64_t>(factor) * (significand >> 32);
    Wide product;
    product.low = lowPart + (highPart << 32);
    product.high = (highPart >> 32) + (product.low < lowPart ? 1 : 0);
    return product;
}

int BitLength(const Wide& value) {
    return value.high != 0 ? 128 - std::countl_zero(value.high) : 64 - std::countl_zero(value.low);
}

}  // namespace

double ExtendedQuotient(uint32_t dividend, uint32_t divisor) {
    if (divisor == 0) {
        return dividend == 0 ? std::numeric_limits<double>::quiet_NaN()
                             : std::numeric_limits<double>::infinity();
    }
    if (dividend == 0) {
        return 0.0;
    }
    // Long division, one bit at a time, until the quotient has 64 significant bits; the
    // next bit and whether anything remains decide the rounding.
    uint64_t quotient = dividend / divisor;
    uint64_t remainder = dividend % divisor;
    int exponent = 0;  // the value is quotient x 2^exponent
    while ((quotient & kTopBit) == 0) {
        remainder <<= 1;  // below 2^33: the remainder stays below the divisor
        quotient <<= 1;
        if (remainder >= divisor) {
            remainder -= divisor;
            quotient |= 1;
        }
        --exponent;
    }
    remainder <<= 1;
    const bool half = remainder >= divisor;
    if (half) {
        remainder -= divisor;
    }
    const bool beyondHalf = half && remainder != 0;
    if (beyondHalf || (half && (quotient & 1) != 0)) {
        ++quotient;
        if (quotient == 0) {  // carried out of 64 bits
            quotient = kTopBit;
            ++exponent;
        }
    }
    return SignificandToDouble(quotient, exponent);
}

uint32_t ExtendedProductTruncated(uint32_t factor, double scale) {
    if (factor == 0 || !(scale > 0.0)) {
        return 0;
    }
    int scaleExponent = 0;
    const double fraction = std::frexp(scale, &scaleExponent);
    const auto scaleSignificand = static_cast<uint64_t>(std::ldexp(fraction, 53));
    int exponent = scaleExponent - 53;  // scale = scaleSignificand x 2^exponent, exactly

    // The exact product has at most 85 bits; keep 64 of them, rounded to nearest, ties even.
    const Wide product = Multiply(factor, scaleSignificand);
    uint64_t significand = product.low;
    const int length = BitLength(product);
    if (length > 64) {
        const int shift = length - 64;  // 1 to 21
        significand = (product.high << (64 - shift)) | (product.low >> shift);
        const uint64_t dropped = product.low & ((uint64_t{1} << shift) - 1);
        const uint64_t half = uint64_t{1} << (shift - 1);
        exponent += shift;
        if (dropped > half || (dropped == half && (significand & 1) != 0)) {
            ++significand;
            if (significand == 0) {
                significand = kTopBit;
                ++exponent;
            }
        }
    }

    // Truncation toward zero of significand x 2^exponent.
    if (exponent >= 0) {
        if (exponent >= 32 || (significand >> (32 - exponent)) != 0) {
            return std::numeric_limits<uint32_t>::max();
        }
        return static_cast<uint32_t>(significand << exponent);
    }
    if (exponent <= -64) {
        return 0;
    }
    const uint64_t whole = significand >> -exponent;
    return whole > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                        : static_cast<uint32_t>(whole);
}
