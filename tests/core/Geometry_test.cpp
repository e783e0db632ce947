/*
 * Checks the conversion of binary geometry values to WKT text, along with hex helpers and the test
 * for geographic SRIDs. A small builder chains header, counts, coordinates and nested values in
 * the order the format needs them. Tables of named cases feed the bytes to WkbToWkt, and the name
 * is printed when a comparison fails. Malformed values also go through SridWkbToWkt, and both must
 * answer with empty text.
 */
#include "core/Geometry.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>

namespace {

// Builds WKB values byte by byte in either byte order.
class TWkb
{
public:
    explicit TWkb(bool bLittleEndian = true)
        : m_bLittle(bLittleEndian)
    {
    }

    TWkb &Header(std::uint32_t type)
    {
        // A WKB value, nested or not, opens with its own byte-order mark: 1 for little-endian, 0
        // for big-endian.
        m_bytes.append(char(m_bLittle ? 1 : 0));
        return U32(type);
    }
    TWkb &U32(std::uint32_t v) { return Put(v, 4); }
    TWkb &Coords(std::initializer_list<double> values)
    {
        for (double v : values)
            Put(std::bit_cast<std::uint64_t>(v), 8);
        return *this;
    }
    TWkb &Append(const QByteArray &bytes)
    {
        m_bytes += bytes;
        return *this;
    }
    QByteArray Bytes() const { return m_bytes; }

private:
    TWkb &Put(std::uint64_t v, int n)
    {
        // Little-endian takes the lowest byte first, big-endian the highest. For 4326 (0x10E6) in
        // four bytes that gives E6 10 00 00 or 00 00 10 E6.
        for (int i = 0; i < n; ++i)
            m_bytes.append(char((v >> (8 * (m_bLittle ? i : n - 1 - i))) & 0xFF));
        return *this;
    }

    bool m_bLittle;
    QByteArray m_bytes;
};

QByteArray Point(double x, double y, bool bLittle = true)
{
    return TWkb(bLittle).Header(1).Coords({ x, y }).Bytes();
}

} // namespace

TEST(Geometry, HexHelpers)
{
    EXPECT_EQ(HexToBytes(QStringLiteral("0a:FF:1")), QByteArray::fromHex("0AFF"));
    EXPECT_EQ(HexToBytes(QStringLiteral("de ad\r\nBE-ef")), QByteArray::fromHex("DEADBEEF"));
    // The x is skipped like a separator, which leaves the digits 0, 1 and F: the first two make
    // 01, and the F has no partner and is dropped.
    EXPECT_EQ(HexToBytes(QStringLiteral("0x1F")), QByteArray::fromHex("01"));
    EXPECT_EQ(HexToBytes(QStringLiteral("xyz")), QByteArray());
    EXPECT_EQ(BytesToHex(QByteArray::fromHex("00ff7f0a")), QStringLiteral("00FF7F0A"));
    EXPECT_EQ(BytesToHex(QByteArray()), QString());
}

TEST(Geometry, PointsInEveryHeaderForm)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char *name;
        QByteArray wkb;
        const char *wkt;
    };
    // Dimensions arrive in two ways: ISO adds 1000, 2000 or 3000 to the type, while EWKB sets high
    // bits. The bit 0x20000000 announces an SRID word between type and coordinates; without it the
    // text says SRID=0. Two NaN coordinates stand for an empty point. The sum 0.1 + 0.2 must print
    // as 0.3, which 17 significant digits would not give.
    const Case cases[] = {
        { "plain", QByteArray::fromHex("0101000000000000000000F03F0000000000000040"), "SRID=0;POINT(1 2)" },
        { "big-endian", Point(1, 2, false), "SRID=0;POINT(1 2)" },
        { "EWKB SRID", TWkb().Header(0x20000001).U32(4326).Coords({ 1, 2 }).Bytes(), "SRID=4326;POINT(1 2)" },
        { "big-endian EWKB SRID", TWkb(false).Header(0x20000001).U32(4326).Coords({ 1, 2 }).Bytes(),
            "SRID=4326;POINT(1 2)" },
        { "ISO Z", TWkb().Header(1001).Coords({ 1, 2, 3 }).Bytes(), "SRID=0;POINT(1 2 3)" },
        { "EWKB Z", TWkb().Header(0x80000001).Coords({ 1, 2, 3 }).Bytes(), "SRID=0;POINT(1 2 3)" },
        { "ISO M", TWkb().Header(2001).Coords({ 1, 2, 3 }).Bytes(), "SRID=0;POINT M(1 2 3)" },
        { "EWKB M", TWkb().Header(0x40000001).Coords({ 1, 2, 3 }).Bytes(), "SRID=0;POINT M(1 2 3)" },
        { "ISO ZM", TWkb().Header(3001).Coords({ 1, 2, 3, 4 }).Bytes(), "SRID=0;POINT ZM(1 2 3 4)" },
        { "empty point", Point(nan, nan), "SRID=0;POINT EMPTY" },
        { "fractions", Point(-122.4194155, 0.1 + 0.2), "SRID=0;POINT(-122.4194155 0.3)" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(WkbToWkt(c.wkb, true), QLatin1String(c.wkt)) << c.name;
    EXPECT_EQ(WkbToWkt(Point(1, 2), false), QStringLiteral("POINT(1 2)"));
}

TEST(Geometry, CompositeGeometries)
{
    struct Case
    {
        const char *name;
        QByteArray wkb;
        const char *wkt;
    };
    // Points in a multi-point and plain line strings in a compound curve print without their
    // keyword, but a circular string keeps its own. An unknown type gives a placeholder instead of
    // empty text as long as nothing follows it.
    const Case cases[] = {
        { "line", TWkb().Header(2).U32(2).Coords({ 1, 2, 3, 4 }).Bytes(), "LINESTRING(1 2,3 4)" },
        { "triangle", TWkb().Header(3).U32(1).U32(4).Coords({ 0, 0, 1, 0, 1, 1, 0, 0 }).Bytes(),
            "POLYGON((0 0,1 0,1 1,0 0))" },
        { "empty multi-point", TWkb().Header(4).U32(0).Bytes(), "MULTIPOINT()" },
        { "multi-point with mixed byte orders",
            TWkb().Header(4).U32(2).Append(Point(1, 2)).Append(Point(3, 4, false)).Bytes(), "MULTIPOINT((1 2),(3 4))" },
        { "collection",
            TWkb()
                .Header(7)
                .U32(2)
                .Append(Point(1, 2))
                .Append(TWkb(false).Header(2).U32(2).Coords({ 1, 2, 3, 4 }).Bytes())
                .Bytes(),
            "GEOMETRYCOLLECTION(POINT(1 2),LINESTRING(1 2,3 4))" },
        { "compound curve",
            TWkb()
                .Header(9)
                .U32(2)
                .Append(TWkb().Header(8).U32(3).Coords({ 0, 0, 1, 1, 2, 0 }).Bytes())
                .Append(TWkb().Header(2).U32(2).Coords({ 2, 0, 3, 0 }).Bytes())
                .Bytes(),
            "COMPOUNDCURVE(CIRCULARSTRING(0 0,1 1,2 0),(2 0,3 0))" },
        { "unknown type", TWkb().Header(99).Bytes(), "Unknown geometry" },
        { "unknown last member", TWkb().Header(7).U32(2).Append(Point(1, 2)).Append(TWkb().Header(42).Bytes()).Bytes(),
            "GEOMETRYCOLLECTION(POINT(1 2),Unknown geometry)" },
    };
    for (const Case &c : cases)
        EXPECT_EQ(WkbToWkt(c.wkb, false), QLatin1String(c.wkt)) << c.name;
}

TEST(Geometry, MySqlFormTakesTheLeadingSrid)
{
    // The SRID comes first as four little-endian bytes, here E6 10 00 00 for 4326, and the WKB
    // follows.
    const QByteArray value = QByteArray::fromHex("E6100000") + Point(1, 2);
    EXPECT_EQ(SridWkbToWkt(value, true), QStringLiteral("SRID=4326;POINT(1 2)"));
    EXPECT_EQ(SridWkbToWkt(value, false), QStringLiteral("POINT(1 2)"));
    EXPECT_EQ(SridWkbToWkt(QByteArray::fromHex("E61000"), true), QString());
}

TEST(Geometry, BadValuesGiveEmptyText)
{
    // One hundred thousand collections of nine bytes each, one inside the other, around a valid
    // point. The bytes are well formed, but recursion without a depth limit could exhaust the
    // stack.
    QByteArray deep;
    for (int i = 0; i < 100000; ++i)
        deep += TWkb().Header(7).U32(1).Bytes();
    deep += Point(1, 2);

    struct Case
    {
        const char *name;
        QByteArray wkb;
    };
    // A count says nothing until it is compared with the bytes left: 0xFFFFFFFF points of 16 bytes
    // would need about 68 GB, and the product overflows 32 bits. A member after an unknown one
    // fails because the unknown member's length, and so the next start, cannot be told.
    const Case cases[] = {
        { "empty", QByteArray() },
        { "cut after 10 bytes", Point(1, 2).left(10) },
        { "cut in the header", Point(1, 2).left(3) },
        { "huge point count", TWkb().Header(2).U32(0xFFFFFFFF).Coords({ 1, 2 }).Bytes() },
        { "huge ring count", TWkb().Header(3).U32(0x7FFFFFFF).Bytes() },
        { "huge member count", TWkb().Header(4).U32(0xFFFFFFFF).Append(Point(1, 2)).Bytes() },
        { "member missing", TWkb().Header(4).U32(2).Append(Point(1, 2)).Bytes() },
        { "member after an unknown one",
            TWkb().Header(7).U32(2).Append(TWkb().Header(42).Bytes()).Append(Point(1, 2)).Bytes() },
        { "deeply nested", deep },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(WkbToWkt(c.wkb, true), QString()) << c.name;
        EXPECT_EQ(SridWkbToWkt(QByteArray(4, '\0') + c.wkb, true), QString()) << c.name;
    }
}

TEST(Geometry, GeographicSrids)
{
    for (std::int64_t srid : { 4326, 6668, 3819, 8431, 4019 })
        EXPECT_TRUE(IsGeographicSrid(srid)) << srid;
    // The last value equals 4326 in its low 32 bits, so narrowing the argument to 32 bits would
    // wrongly accept it.
    for (std::int64_t srid : { 0LL, 3857LL, 32654LL, -4326LL, 4326LL + (1LL << 32) })
        EXPECT_FALSE(IsGeographicSrid(srid)) << srid;
}
