#pragma once

#include "core/VelqError.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstdint>

// Geometry values arrive from the databases as well-known binary: plain WKB,
// PostgreSQL's extended EWKB (optional SRID), or MySQL's internal form with a
// four-byte little-endian SRID in front. These helpers turn them into
// well-known text, with an "SRID=n;" prefix in the extended form.

// Two upper-case hexadecimal digits per byte, no separators.
QString BytesToHex(const QByteArray &bytes);
// Reads hexadecimal digit pairs (any case), skipping every other character
// (blanks, colons, line breaks); an unpaired last digit is dropped. Never fails.
// A "0x" prefix is not special: its 0 pairs with the next digit.
QByteArray HexToBytes(QStringView text);

// WKB or EWKB as WKT; with bWithSrid the text starts "SRID=<n>;" (n is 0 when
// the value carries no SRID). Malformed, truncated, over-long or too deeply
// nested values give an empty text. Coordinates are written locale-free with
// at most 15 significant digits, so the text reads back as WKT anywhere.
QString WkbToWkt(const QByteArray &bytes, bool bWithSrid);
// MySQL's form: the SRID in the first four bytes, then WKB.
QString SridWkbToWkt(const QByteArray &bytes, bool bWithSrid);

// True for the EPSG codes of geographic (latitude/longitude) coordinate
// systems, for which axis order matters when a value is shown.
bool IsGeographicSrid(std::int64_t srid);

// The geometry sub-types that the database layer puts into a field's
// descriptor: PostgreSQL/Redshift geometry, PostgreSQL geography, MySQL
// geometry. Fields without one carry 0.
inline constexpr int kGeometrySubTypePostgres = 32001;
inline constexpr int kGeometrySubTypeGeography = 32002;
inline constexpr int kGeometrySubTypeMySql = 32003;
inline bool IsGeometrySubType(int subType)
{
    return subType == kGeometrySubTypePostgres || subType == kGeometrySubTypeGeography
        || subType == kGeometrySubTypeMySql;
}
