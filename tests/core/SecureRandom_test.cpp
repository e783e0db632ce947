/*
 * Draws many values from the random functions and checks the limits that hold for each draw, then
 * that the draws spread over the whole range. The limit checks hold for any outcome, while the
 * spread checks rely on sample sizes that make a chance failure practically impossible. Byte
 * filling is checked for its exact length through a marker value in the buffer.
 */
#include "core/SecureRandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <limits>

TEST(SecureRandom, DrawsStayInsideTheirRange)
{
    struct Case
    {
        std::int64_t n, lo, hi;
    };
    // A negative n mirrors the range: -5 gives -4 to 0. The values 1, 0 and -1 leave only 0, and
    // the smallest 64-bit number must work although it has no positive counterpart.
    const Case cases[] = {
        { 1, 0, 0 },
        { 0, 0, 0 },
        { -1, 0, 0 },
        { -5, -4, 0 },
        { 7, 0, 6 },
        { std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::min() + 1, 0 },
    };
    for (const Case &c : cases) {
        for (int i = 0; i < 2000; ++i) {
            const std::int64_t v = SecureRandom(c.n);
            ASSERT_GE(v, c.lo) << "n=" << c.n;
            ASSERT_LE(v, c.hi) << "n=" << c.n;
        }
    }
    for (int i = 0; i < 2000; ++i) {
        // The cast selects the 32-bit argument type, so negative bounds are checked there too.
        const std::int32_t v = SecureRandom(std::int32_t(-5));
        ASSERT_TRUE(v >= -4 && v <= 0) << v;
    }
}

TEST(SecureRandom, SmallRangesReachEveryValue)
{
    std::bitset<256> seen;
    // At most 15360 draws; a given value stays out with a chance of about e^-60.
    for (int i = 0; i < 256 * 60 && !seen.all(); ++i)
        seen.set(static_cast<std::size_t>(SecureRandom(256)));
    EXPECT_TRUE(seen.all()) << seen.count() << " of 256 values drawn";

    std::bitset<5> seenNegative;
    // The minus sign turns -4..0 into the bit positions 4..0; a positive draw would become a huge
    // index and make set() throw.
    for (int i = 0; i < 500; ++i)
        seenNegative.set(static_cast<std::size_t>(-SecureRandom(-5)));
    EXPECT_TRUE(seenNegative.all());
}

TEST(SecureRandom, BelowAHugeBoundRejectsWithoutReachingIt)
{
    // Nearly half of all 64-bit draws are rejected for this bound.
    const std::uint64_t n = (std::uint64_t(1) << 63) + 1;
    // About half of the allowed values are 2^62 or more, so 2000 draws without one would mean that
    // the top is cut off.
    bool sawUpperHalf = false;
    for (int i = 0; i < 2000; ++i) {
        const std::uint64_t v = SecureRandomBelow(n);
        ASSERT_LT(v, n);
        sawUpperHalf = sawUpperHalf || v >= (std::uint64_t(1) << 62);
    }
    EXPECT_TRUE(sawUpperHalf);
    for (int i = 0; i < 2000; ++i)
        ASSERT_LT(SecureRandomBelow(3), 3u);
}

TEST(SecureRandom, FloatIsInTheHalfOpenUnitInterval)
{
    double lo = 1, hi = 0;
    for (int i = 0; i < 5000; ++i) {
        const double d = SecureRandomFloat();
        ASSERT_GE(d, 0.0);
        ASSERT_LT(d, 1.0);
        lo = std::min(lo, d);
        hi = std::max(hi, d);
    }
    // The chance that none of 5000 even draws falls below 0.01 is about e^-50.
    EXPECT_LT(lo, 0.01);
    EXPECT_GT(hi, 0.99);
}

TEST(SecureRandom, BytesFillExactlyTheRequestedCount)
{
    unsigned char buffer[64];
    std::fill(std::begin(buffer), std::end(buffer), 0xAB);
    // A count of zero must write nothing, so the 0xAB marker survives everywhere.
    SecureRandomBytes(buffer, 0);
    EXPECT_TRUE(std::all_of(std::begin(buffer), std::end(buffer), [](unsigned char b) { return b == 0xAB; }));

    // Only the first half may change; a marker lost behind byte 32 means a write past the count.
    SecureRandomBytes(buffer, 32);
    EXPECT_TRUE(std::all_of(buffer + 32, std::end(buffer), [](unsigned char b) { return b == 0xAB; }));

    // A request larger than one kernel call may return is filled completely.
    const QByteArray big = SecureRandomBytes(qsizetype(1) << 26);
    ASSERT_EQ(big.size(), qsizetype(1) << 26);
    // The end of the block is checked because a fill that stopped early would miss it first.
    EXPECT_NE(big.right(4096), QByteArray(4096, '\0'));
    EXPECT_NE(SecureRandomBytes(16), SecureRandomBytes(16));
}
