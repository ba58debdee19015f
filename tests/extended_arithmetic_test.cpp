#include "surface/extended_arithmetic.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <random>

namespace {

// Sizes where a shortcut gives another pixel: a quotient rounded once, straight to a
// double, or a product kept exact instead of rounded to 64 bits.
TEST(ExtendedArithmetic, QuotientIsRoundedTwiceAsTheX87StoresIt) {
    // 302 / 2383 to 64 bits and then to 53 lies one unit above the correctly rounded double,
    // and that unit decides the destination width: 302, not 301.
    const double twice = ExtendedQuotient(302, 2383);
    const double once = 302.0 / 2383.0;
    EXPECT_GT(twice, once);
    EXPECT_EQ(twice, std::nextafter(once, 1.0));
    EXPECT_EQ(ExtendedProductTruncated(2383, twice), 302u);
    EXPECT_EQ(ExtendedProductTruncated(2383, once), 301u);
}

TEST(ExtendedArithmetic, ProductIsRoundedToSixtyFourBitsBeforeTruncation) {
    // The exact product of 15289 and the double nearest 200 / 15289 is a hair below 200;
    // rounded to a 64-bit significand it is 200, which truncates to 200.
    const double scale = ExtendedQuotient(200, 15289);
    EXPECT_EQ(ExtendedProductTruncated(15289, scale), 200u);
    // Below 2048 the product is exact: one third as a double lies just below a third.
    EXPECT_EQ(ExtendedProductTruncated(1920, ExtendedQuotient(640, 1920)), 639u);
    EXPECT_EQ(ExtendedProductTruncated(1080, ExtendedQuotient(640, 1920)), 359u);
}

TEST(ExtendedArithmetic, ExactQuotientsAndEdgeValues) {
    EXPECT_EQ(ExtendedQuotient(640, 800), 0.8);
    EXPECT_EQ(ExtendedQuotient(640, 320), 2.0);
    EXPECT_EQ(ExtendedQuotient(480, 100), 4.8);
    EXPECT_EQ(ExtendedQuotient(0, 5), 0.0);
    EXPECT_EQ(ExtendedQuotient(UINT32_MAX, 1), 4294967295.0);
    EXPECT_EQ(ExtendedQuotient(1, UINT32_MAX), 1.0 / 4294967295.0);
    EXPECT_TRUE(std::isinf(ExtendedQuotient(5, 0)));
    EXPECT_TRUE(std::isnan(ExtendedQuotient(0, 0)));

    EXPECT_EQ(ExtendedProductTruncated(0, 3.5), 0u);
    EXPECT_EQ(ExtendedProductTruncated(7, 0.0), 0u);
    EXPECT_EQ(ExtendedProductTruncated(3, 1.5), 4u);  // 4.5, truncated
    EXPECT_EQ(ExtendedProductTruncated(100, 4.8), 479u);
    EXPECT_EQ(ExtendedProductTruncated(UINT32_MAX, 1.0), UINT32_MAX);
    EXPECT_EQ(ExtendedProductTruncated(UINT32_MAX, 2.0), UINT32_MAX);  // saturates
    EXPECT_EQ(ExtendedProductTruncated(1, 1e-300), 0u);
}

#if (defined(__x86_64__) || defined(__i386__)) && LDBL_MANT_DIG == 64

// Here long double is the x87's own format, so the compiler's arithmetic is the reference.
double X87Quotient(uint32_t a, uint32_t b) {
    return static_cast<double>(static_cast<long double>(a) / static_cast<long double>(b));
}

uint32_t X87Product(uint32_t n, double s) {
    return static_cast<uint32_t>(static_cast<long double>(n) * static_cast<long double>(s));
}

void ExpectSameAsX87(uint32_t client, uint32_t image, uint32_t other) {
    const double scale = ExtendedQuotient(client, image);
    ASSERT_EQ(scale, X87Quotient(client, image)) << client << " / " << image;
    ASSERT_EQ(ExtendedProductTruncated(image, scale), X87Product(image, scale))
        << image << " x " << client << " / " << image;
    ASSERT_EQ(ExtendedProductTruncated(other, scale), X87Product(other, scale))
        << other << " x " << client << " / " << image;
}

TEST(ExtendedArithmetic, MatchesTheX87OnEverySmallSize) {
    for (uint32_t client = 0; client <= 700; ++client) {
        for (uint32_t image = 1; image <= 700; ++image) {
            ExpectSameAsX87(client, image, 1400 - image);
        }
    }
}

TEST(ExtendedArithmetic, MatchesTheX87OnRandomLargeSizes) {
    std::mt19937 random(20240601);
    std::uniform_int_distribution<uint32_t> clients(0, 8000);
    std::uniform_int_distribution<uint32_t> images(1, 200000);
    std::uniform_int_distribution<uint32_t> any(1, UINT32_MAX);
    for (int i = 0; i < 300000; ++i) {
        ExpectSameAsX87(clients(random), images(random), images(random));
    }
    // Sizes far beyond any screen still follow the same roundings.
    for (int i = 0; i < 100000; ++i) {
        const uint32_t image = any(random);
        ExpectSameAsX87(any(random) % (image / 2 + 1), image, any(random));
    }
}

#endif

}  // namespace
