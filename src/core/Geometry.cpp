/*
 * Turns binary geometry values into text and back-to-back bytes into hexadecimal and back, and
 * looks up SRIDs in a sorted table. WkbToWkt and SridWkbToWkt share ReadWkt, which runs one
 * TWkbReader over the bytes. The reader makes a single forward pass: a header picks the body
 * layout, and container bodies call ReadGeometry again for their members. Position, byte order and
 * SRID are reader state that the calls share, so the order of the reads is the order of the
 * format. A failed check throws, and ReadWkt turns that into an empty text.
 */
#include "core/Geometry.h"

#include "core/FloatText.h"

#include <QStringList>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <iterator>

namespace {

// Thrown by the reader's checks at whatever depth they fail, and caught in ReadWkt, so it doesn't
// reach the callers of the public functions.
class EGeometryParseError : public EVelqError
{
public:
    EGeometryParseError()
        : EVelqError(QStringLiteral("Geometry parse error."))
    {
    }
};

// EWKB marks extra dimensions and an SRID in the top bits of the type word. ISO WKB adds thousands
// to the type code instead; ReadGeometry accepts both.
constexpr std::uint32_t kFlagZ = 0x80000000u;
constexpr std::uint32_t kFlagM = 0x40000000u;
constexpr std::uint32_t kFlagSrid = 0x20000000u;
// A double keeps any decimal number of up to 15 significant digits; more digits would show binary
// rounding, such as 0.10000000000000001 for 0.1.
constexpr int kCoordinateDigits = 15;
// Real geometries nest a few levels (collection > multi-polygon > polygon);
// the limit keeps a hostile value from exhausting the stack.
constexpr int kMaxDepth = 32;
// Smallest encoding of a member geometry: byte order and type word.
constexpr qsizetype kMinGeometrySize = 5;

// The values are the WKB type codes, and GeometryTypeName uses them less one as an index, so both
// lists must keep the same order.
enum TGeometryBaseType
{
    gtPoint = 1,
    gtLineString,
    gtPolygon,
    gtMultiPoint,
    gtMultiLineString,
    gtMultiPolygon,
    gtGeometryCollection,
    gtCircularString,
    gtCompoundCurve,
    gtCurvePolygon,
    gtMultiCurve,
    gtMultiSurface,
};

// Null for 0 and for codes past the table, which ReadGeometry takes as a type it can't read.
const char *GeometryTypeName(std::uint32_t baseType)
{
    static const char *const names[]
        = { "POINT", "LINESTRING", "POLYGON", "MULTIPOINT", "MULTILINESTRING", "MULTIPOLYGON", "GEOMETRYCOLLECTION",
              "CIRCULARSTRING", "COMPOUNDCURVE", "CURVEPOLYGON", "MULTICURVE", "MULTISURFACE" };
    return baseType >= 1 && baseType <= std::size(names) ? names[baseType - 1] : nullptr;
}

class TWkbReader
{
public:
    // The start must not lie past the end of the bytes; ReadWkt checks this before it builds a
    // reader.
    TWkbReader(const QByteArray &bytes, qsizetype start)
        : m_bytes(bytes)
        , m_nPos(start)
    {
    }

    std::uint32_t Srid() const { return m_nSrid; }

    // One geometry at the current position. Members of multi-geometries
    // pass bNamed false; nNested is the nesting level (0 for the value).
    QString ReadGeometry(bool bNamed, int nNested)
    {
        if (m_nPos >= m_bytes.size())
            return {};
        if (nNested > kMaxDepth)
            throw EGeometryParseError();
        // Each geometry, nested ones included, opens with its own byte-order mark: 1 is
        // little-endian, and any other value is read as big-endian.
        m_bLittleEndian = ReadByte() == 1;
        const std::uint32_t type = ReadUInt32();
        if (type & kFlagSrid) {
            // A member's SRID is read too, to step over its four bytes, but only the outermost one
            // is kept.
            const std::uint32_t srid = ReadUInt32();
            if (nNested == 0)
                m_nSrid = srid;
        }
        // The mask drops the EWKB flags. The ISO code 3001 then gives base type 1 and dimension
        // group 3, a point with Z and M; 1001 gives a point with Z only.
        const std::uint32_t code = type & 0xFFFFu;
        const std::uint32_t baseType = code % 1000;
        const std::uint32_t isoDims = code / 1000;
        const bool bZ = (type & kFlagZ) || isoDims == 1 || isoDims == 3;
        const bool bM = (type & kFlagM) || isoDims == 2 || isoDims == 3;
        const int nCoords = 2 + (bZ ? 1 : 0) + (bM ? 1 : 0);

        const char *name = GeometryTypeName(baseType);
        if (!name) {
            // The body's size is unknown, so nothing after it can be found.
            m_nPos = m_bytes.size();
            return QStringLiteral("Unknown geometry");
        }
        const QString body = ReadBody(baseType, nCoords, nNested);
        QString text;
        // A lone Z gets no marker, since three plain numbers already read as X Y Z. M needs one,
        // or its value would pass for a Z.
        if (bNamed) {
            text = QLatin1String(name);
            if (bZ && bM)
                text += QStringLiteral(" ZM");
            else if (bM)
                text += QStringLiteral(" M");
        }
        // WKB has no count in a point, so an empty point is stored with NaN coordinates. The text
        // of the first coordinate reveals it here.
        if (body.startsWith(QStringLiteral("NaN"), Qt::CaseInsensitive))
            text += bNamed ? QStringLiteral(" EMPTY") : QStringLiteral("EMPTY");
        else
            text += u'(' + body + u')';
        return text;
    }

private:
    QString ReadBody(std::uint32_t baseType, int nCoords, int nNested)
    {
        switch (baseType) {
        case gtPoint:
            return ReadPoint(nCoords);
        case gtLineString:
        case gtCircularString:
            return ReadPointList(nCoords);
        // Rings are bare point lists without a header of their own, so each takes at least the
        // four bytes of its count.
        case gtPolygon: {
            const std::uint32_t rings = ReadCount(4);
            QStringList parts;
            for (std::uint32_t i = 0; i < rings; ++i)
                parts << u'(' + ReadPointList(nCoords) + u')';
            return parts.join(u',');
        }
        // Members are complete geometries with headers, but the container's name already tells
        // their type: MULTIPOINT((1 2),(3 4)).
        case gtMultiPoint:
        case gtMultiLineString:
        case gtMultiPolygon:
            return ReadMembers(nNested, [](std::uint32_t) { return false; });
        case gtGeometryCollection:
            return ReadMembers(nNested, [](std::uint32_t) { return true; });
        case gtCompoundCurve:
        case gtMultiCurve:
        case gtCurvePolygon:
            // Standard WKT: straight members bare, curved ones with their names.
            return ReadMembers(nNested, [](std::uint32_t member) { return member != gtLineString; });
        case gtMultiSurface:
            return ReadMembers(nNested, [](std::uint32_t member) { return member != gtPolygon; });
        }
        return {};
    }

    // Joins the members with commas. The callback gets a member's base type and decides whether
    // its name is written.
    template<typename NamedFn> QString ReadMembers(int nNested, NamedFn bNamedMember)
    {
        const std::uint32_t count = ReadCount(kMinGeometrySize);
        QStringList parts;
        const bool bLittleEndian = m_bLittleEndian;
        for (std::uint32_t i = 0; i < count; ++i) {
            // A member of unknown type moves the position to the end. As the last member it leaves
            // its placeholder in the text; with others still to come, the whole value fails here.
            if (m_nPos >= m_bytes.size())
                throw EGeometryParseError();
            // The peek leaves the position at the member's header, so ReadGeometry starts from the
            // same byte.
            parts << ReadGeometry(bNamedMember(PeekBaseType()), nNested + 1);
        }
        // Members set the byte order for themselves; the container's own is put back once they are
        // done.
        m_bLittleEndian = bLittleEndian;
        return parts.join(u',');
    }

    QString ReadPoint(int nCoords)
    {
        QStringList coords;
        for (int i = 0; i < nCoords; ++i)
            coords << FloatToGeneralText(ReadDouble(), kCoordinateDigits);
        return coords.join(u' ');
    }

    QString ReadPointList(int nCoords)
    {
        // Each point takes 8 bytes per coordinate. With 40 bytes left and two coordinates, a count
        // of 2 needs 32 bytes and passes, while 3 needs 48 and throws.
        const std::uint32_t count = ReadCount(8 * nCoords);
        QStringList points;
        for (std::uint32_t i = 0; i < count; ++i)
            points << ReadPoint(nCoords);
        return points.join(u',');
    }

    // An element count, checked against the bytes left before anything is
    // allocated for it: each element needs at least nMinElementSize bytes.
    std::uint32_t ReadCount(qsizetype nMinElementSize)
    {
        const std::uint32_t count = ReadUInt32();
        // The product is taken in 64 bits, as a 32-bit count times the element size could overflow
        // and slip past the check.
        if (static_cast<qint64>(count) * nMinElementSize > m_bytes.size() - m_nPos)
            throw EGeometryParseError();
        return count;
    }

    // The base type of the member at the current position, for the choice
    // of its name; the member reads its own header again.
    std::uint32_t PeekBaseType()
    {
        const qsizetype saved = m_nPos;
        const bool bSavedLittleEndian = m_bLittleEndian;
        m_bLittleEndian = ReadByte() == 1;
        const std::uint32_t baseType = (ReadUInt32() & 0xFFFFu) % 1000;
        // Both the position and the byte order must go back, as the header read above changed
        // them.
        m_nPos = saved;
        m_bLittleEndian = bSavedLittleEndian;
        return baseType;
    }

    // All reads pass through here, so this is the one bounds check on the bytes. It compares with
    // what is left rather than adding to the position, which can't overflow. The pointer leads
    // into the caller's array, not to a copy.
    const uchar *Take(qsizetype n)
    {
        if (n > m_bytes.size() - m_nPos)
            throw EGeometryParseError();
        const auto *p = reinterpret_cast<const uchar *>(m_bytes.constData()) + m_nPos;
        m_nPos += n;
        return p;
    }

    std::uint8_t ReadByte() { return *Take(1); }

    // Builds the number by shifts, so the host's own byte order doesn't matter. The bytes 01 00 00
    // 00 give 1 when little-endian and 0x01000000 when big-endian. At most 8 bytes fit the result.
    std::uint64_t ReadUnsigned(int nBytes)
    {
        const uchar *p = Take(nBytes);
        std::uint64_t v = 0;
        for (int i = 0; i < nBytes; ++i) {
            const int shift = 8 * (m_bLittleEndian ? i : nBytes - 1 - i);
            v |= static_cast<std::uint64_t>(p[i]) << shift;
        }
        return v;
    }

    std::uint32_t ReadUInt32() { return static_cast<std::uint32_t>(ReadUnsigned(4)); }
    double ReadDouble() { return std::bit_cast<double>(ReadUnsigned(8)); }

    // Held by reference, so the array must outlive the reader.
    const QByteArray &m_bytes;
    qsizetype m_nPos = 0;
    bool m_bLittleEndian = true;
    std::uint32_t m_nSrid = 0;
};

// Reads the geometry at start. With bLeadingSrid the SRID comes from the first four bytes and
// replaces one found in the geometry header.
QString ReadWkt(const QByteArray &bytes, qsizetype start, bool bWithSrid, bool bLeadingSrid)
{
    try {
        if (bytes.size() <= start)
            return {};
        TWkbReader reader(bytes, start);
        const QString wkt = reader.ReadGeometry(true, 0);
        if (!bWithSrid)
            return wkt;
        std::uint32_t srid = reader.Srid();
        if (bLeadingSrid) {
            // The size check above guarantees these bytes, as the leading form starts its geometry
            // at 4. E6 10 00 00 gives 0x10E6, which is 4326. The last byte is widened to unsigned
            // first, so that shifting it by 24 can't reach a sign bit.
            const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
            srid = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
        }
        return QStringLiteral("SRID=%1;").arg(srid) + wkt;
    } catch (const EGeometryParseError &) {
        // Text already built for earlier parts is dropped, so a damaged value never shows as a
        // shorter valid one.
        return {};
    }
}

// EPSG codes of the geographic 2D coordinate systems from 3819 to 8431,
// sorted for binary search.
// clang-format off
const std::int32_t kGeographicSrids[] = {
    3819, 3821, 3824, 3889, 3906, 4001, 4002, 4003, 4004, 4005, 4006, 4007, 4008, 4009,
    4010, 4011, 4012, 4013, 4014, 4015, 4016, 4018, 4019, 4020, 4021, 4022, 4023, 4024,
    4025, 4027, 4028, 4029, 4030, 4031, 4032, 4033, 4034, 4035, 4036, 4041, 4042, 4043,
    4044, 4045, 4046, 4047, 4052, 4053, 4054, 4055, 4075, 4081, 4120, 4121, 4122, 4123,
    4124, 4125, 4126, 4127, 4128, 4129, 4130, 4131, 4132, 4133, 4134, 4135, 4136, 4137,
    4138, 4139, 4140, 4141, 4142, 4143, 4144, 4145, 4146, 4147, 4148, 4149, 4150, 4151,
    4152, 4153, 4154, 4155, 4156, 4157, 4158, 4159, 4160, 4161, 4162, 4163, 4164, 4165,
    4166, 4167, 4168, 4169, 4170, 4171, 4172, 4173, 4174, 4175, 4176, 4178, 4179, 4180,
    4181, 4182, 4183, 4184, 4185, 4188, 4189, 4190, 4191, 4192, 4193, 4194, 4195, 4196,
    4197, 4198, 4199, 4200, 4201, 4202, 4203, 4204, 4205, 4206, 4207, 4208, 4209, 4210,
    4211, 4212, 4213, 4214, 4215, 4216, 4218, 4219, 4220, 4221, 4222, 4223, 4224, 4225,
    4226, 4227, 4228, 4229, 4230, 4231, 4232, 4233, 4234, 4235, 4236, 4237, 4238, 4239,
    4240, 4241, 4242, 4243, 4244, 4245, 4246, 4247, 4248, 4249, 4250, 4251, 4252, 4253,
    4254, 4255, 4256, 4257, 4258, 4259, 4260, 4261, 4262, 4263, 4264, 4265, 4266, 4267,
    4268, 4269, 4270, 4271, 4272, 4273, 4274, 4275, 4276, 4277, 4278, 4279, 4280, 4281,
    4282, 4283, 4284, 4285, 4286, 4287, 4288, 4289, 4291, 4292, 4293, 4294, 4295, 4296,
    4297, 4298, 4299, 4300, 4301, 4302, 4303, 4304, 4306, 4307, 4308, 4309, 4310, 4311,
    4312, 4313, 4314, 4315, 4316, 4317, 4318, 4319, 4322, 4324, 4326, 4463, 4470, 4475,
    4483, 4490, 4555, 4558, 4600, 4601, 4602, 4603, 4604, 4605, 4606, 4607, 4608, 4609,
    4610, 4611, 4612, 4613, 4614, 4615, 4616, 4617, 4618, 4619, 4620, 4621, 4622, 4623,
    4624, 4625, 4626, 4627, 4628, 4629, 4630, 4631, 4632, 4633, 4634, 4635, 4636, 4637,
    4638, 4639, 4640, 4641, 4642, 4643, 4644, 4645, 4646, 4657, 4658, 4659, 4660, 4661,
    4662, 4663, 4664, 4665, 4666, 4667, 4668, 4669, 4670, 4671, 4672, 4673, 4674, 4675,
    4676, 4677, 4678, 4679, 4680, 4681, 4682, 4683, 4684, 4685, 4686, 4687, 4688, 4689,
    4690, 4691, 4692, 4693, 4694, 4695, 4696, 4697, 4698, 4699, 4700, 4701, 4702, 4703,
    4704, 4705, 4706, 4707, 4708, 4709, 4710, 4711, 4712, 4713, 4714, 4715, 4716, 4717,
    4718, 4719, 4720, 4721, 4722, 4723, 4724, 4725, 4726, 4727, 4728, 4729, 4730, 4731,
    4732, 4733, 4734, 4735, 4736, 4737, 4738, 4739, 4740, 4741, 4742, 4743, 4744, 4745,
    4746, 4747, 4748, 4749, 4750, 4751, 4752, 4753, 4754, 4755, 4756, 4757, 4758, 4759,
    4760, 4761, 4762, 4763, 4764, 4765, 4801, 4802, 4803, 4804, 4805, 4806, 4807, 4808,
    4809, 4810, 4811, 4813, 4814, 4815, 4816, 4817, 4818, 4819, 4820, 4821, 4823, 4824,
    4901, 4902, 4903, 4904, 5013, 5132, 5228, 5229, 5233, 5246, 5252, 5264, 5324, 5340,
    5354, 5360, 5365, 5371, 5373, 5381, 5393, 5451, 5464, 5467, 5489, 5524, 5527, 5546,
    5561, 5593, 5681, 5886, 6135, 6207, 6311, 6318, 6322, 6325, 6365, 6668, 6706, 6783,
    6881, 6882, 6883, 6892, 6894, 6980, 6983, 6987, 6990, 7035, 7037, 7039, 7041, 7073,
    7084, 7086, 7088, 7133, 7136, 7139, 7373, 7683, 7686, 7798, 7844, 7881, 7886, 8042,
    8043, 8086, 8232, 8237, 8240, 8246, 8249, 8252, 8255, 8351, 8427, 8428, 8431,
};
// clang-format on

} // namespace

QString BytesToHex(const QByteArray &bytes)
{
    // Written straight into the result: exports call this for every binary
    // value.
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    // The buffer starts uninitialized, so the loop must fill exactly two characters per byte.
    QString text(bytes.size() * 2, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    for (const char b : bytes) {
        // Where char is signed, a byte from 0x80 up would be negative and index outside the digit
        // table.
        const auto v = static_cast<uchar>(b);
        *out++ = kDigits[v >> 4];
        *out++ = kDigits[v & 0x0F];
    }
    return text;
}

QByteArray HexToBytes(QStringView text)
{
    QByteArray result;
    result.reserve(text.size() / 2);
    // The first digit of a pair waits here; -1 means none is waiting. For "0x1F" the 0 waits, x is
    // skipped, 1 completes the byte 0x01, and F stays unpaired.
    int high = -1;
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        int v;
        if (c >= u'0' && c <= u'9')
            v = c - u'0';
        else if (c >= u'A' && c <= u'F')
            v = c - u'A' + 10;
        else if (c >= u'a' && c <= u'f')
            v = c - u'a' + 10;
        else
            continue;
        if (high < 0) {
            high = v;
        } else {
            result.append(static_cast<char>((high << 4) | v));
            high = -1;
        }
    }
    return result;
}

QString WkbToWkt(const QByteArray &bytes, bool bWithSrid)
{
    return ReadWkt(bytes, 0, bWithSrid, false);
}

QString SridWkbToWkt(const QByteArray &bytes, bool bWithSrid)
{
    return ReadWkt(bytes, 4, bWithSrid, true);
}

bool IsGeographicSrid(std::int64_t srid)
{
    // The search relies on the table's ascending order. The 64-bit argument is compared
    // unshortened, so a huge value can't wrap onto a listed code: 4326 is found, 3857 is not.
    return std::binary_search(std::begin(kGeographicSrids), std::end(kGeographicSrids), srid);
}
