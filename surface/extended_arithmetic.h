// The two roundings of the drawing's scale arithmetic, done the way an x87 unit with a
// 64-bit significand does them, in integer arithmetic so that every compiler and processor
// gives the same sizes. A long double is no substitute: it has 53 bits with some
// compilers and 113 on some processors, and either changes destination sizes by a pixel.
#pragma once

#include <cstdint>

// dividend / divisor rounded to a 64-bit significand, then rounded again to a double (both
// to nearest, ties to even). A zero divisor gives infinity, or NaN for 0 / 0.
double ExtendedQuotient(uint32_t dividend, uint32_t divisor);

// factor x scale rounded to a 64-bit significand, then truncated toward zero. `scale` must be
// finite and not negative; a result beyond 32 bits saturates.
uint32_t ExtendedProductTruncated(uint32_t factor, double scale);
