/*
 * Moves geometry values between data set fields and the map window, and converts well-known text
 * to binary. A field's text is split into SRID prefix and geometry, and the map gets the geometry
 * part with an HTML popup. After an edit the prefix kept aside is joined on again, or turned into
 * the leading SRID number when the field holds MySQL's binary form. The reader behind that
 * conversion is a recursive descent parser that appends to one byte array while moving one shared
 * position through the text.
 */
#include "table/GeometrySupport.h"

#include "core/Field.h"
#include "core/FieldText.h"
#include "core/Geometry.h"
#include "core/MessageBoxFlags.h"
#include "core/ShellServices.h"
#include "core/VelqError.h"
#include "transfer/DataSetHtml.h"

#include <QScopeGuard>
#include <QtEndian>

namespace {

const QString kMapCrs = QStringLiteral("EPSG3857");

// Reads well-known text into little-endian WKB: the seven geometry kinds,
// with Z, M or ZM, and EMPTY.
class TWktReader
{
public:
    // Upper-casing once makes the keywords case-insensitive; an exponent written with E still
    // reads as a number.
    explicit TWktReader(const QString &sText)
        : m_sText(sText.toUpper())
    {
    }
    QByteArray Read()
    {
        QByteArray Wkb;
        Geometry(Wkb, 0);
        SkipBlanks();
        // Text left over after a complete geometry, as in "POINT(1 2) x", makes the whole input
        // invalid.
        if (m_nPos != m_sText.size())
            Fail();
        return Wkb;
    }

private:
    [[noreturn]] void Fail() const
    {
        throw EConvertError(QStringLiteral("'%1' is not a geometry in well-known text").arg(m_sText));
    }
    void SkipBlanks()
    {
        while (m_nPos < m_sText.size() && m_sText[m_nPos].isSpace())
            ++m_nPos;
    }
    // Returns an empty string when the next character is not a letter, having moved over blanks
    // only. Callers that merely test for a keyword save the position and put it back.
    QString Word()
    {
        SkipBlanks();
        const qsizetype nStart = m_nPos;
        while (m_nPos < m_sText.size() && m_sText[m_nPos].isLetter())
            ++m_nPos;
        return m_sText.mid(nStart, m_nPos - nStart);
    }
    bool Take(QChar c)
    {
        SkipBlanks();
        if (m_nPos < m_sText.size() && m_sText[m_nPos] == c) {
            ++m_nPos;
            return true;
        }
        return false;
    }
    void Expect(QChar c)
    {
        if (!Take(c))
            Fail();
    }
    static void AppendUInt(QByteArray &Wkb, quint32 n)
    {
        char Bytes[4];
        qToLittleEndian(n, Bytes);
        Wkb.append(Bytes, 4);
    }
    // Reads exactly m_nDims numbers. With too few, an empty piece fails to convert; with too many,
    // the caller fails because it finds a digit where it expects a comma or a bracket.
    void Coordinates(QByteArray &Wkb)
    {
        for (int i = 0; i < m_nDims; ++i) {
            SkipBlanks();
            const qsizetype nStart = m_nPos;
            while (m_nPos < m_sText.size() && !m_sText[m_nPos].isSpace() && m_sText[m_nPos] != u','
                && m_sText[m_nPos] != u')')
                ++m_nPos;
            bool bOk = false;
            const double d = m_sText.mid(nStart, m_nPos - nStart).toDouble(&bOk);
            if (!bOk)
                Fail();
            char Bytes[8];
            qToLittleEndian(d, Bytes);
            Wkb.append(Bytes, 8);
        }
    }
    // A parenthesised list; Item reads one element. Answers the count.
    template<typename F> quint32 List(QByteArray &Wkb, F Item)
    {
        // The count precedes the items in WKB but is known only after them, so a zero is written
        // first and overwritten at the end. The place is remembered as an offset, since appending
        // may move the array's memory. For EMPTY the zero simply stays.
        const qsizetype nCountAt = Wkb.size();
        AppendUInt(Wkb, 0);
        quint32 nCount = 0;
        if (Word() == QLatin1String("EMPTY"))
            return 0;
        Expect(u'(');
        do {
            Item();
            ++nCount;
        } while (Take(u','));
        Expect(u')');
        qToLittleEndian(nCount, Wkb.data() + nCountAt);
        return nCount;
    }
    void Points(QByteArray &Wkb)
    {
        List(Wkb, [&] { Coordinates(Wkb); });
    }
    void Geometry(QByteArray &Wkb, int nDepth)
    {
        // Collections may contain collections, and this limit bounds the recursion.
        if (nDepth > 32)
            Fail();
        static const QStringList ssKinds { "POINT", "LINESTRING", "POLYGON", "MULTIPOINT", "MULTILINESTRING",
            "MULTIPOLYGON", "GEOMETRYCOLLECTION" };
        // The position in the list plus one is the WKB type number, LINESTRING being 2, so the
        // order of the list must not change.
        const int nKind = int(ssKinds.indexOf(Word())) + 1;
        if (nKind == 0)
            Fail();
        // The word after the kind may be a dimension or already EMPTY. If it is not a dimension
        // the position goes back, so that the code below can read it again.
        const qsizetype nSave = m_nPos;
        const QString sDims = Word();
        // The code is added to the type number: LINESTRING Z is written as 2 + 1000 = 1002.
        int nDimCode = 0;
        if (sDims == QLatin1String("Z"))
            nDimCode = 1000;
        else if (sDims == QLatin1String("M"))
            nDimCode = 2000;
        else if (sDims == QLatin1String("ZM"))
            nDimCode = 3000;
        else
            m_nPos = nSave;
        if (nDepth == 0 || nDimCode != 0)
            m_nDims = nDimCode == 0 ? 2 : nDimCode == 3000 ? 4 : 3;
        // The byte order mark: 1 announces little-endian, which AppendUInt and Coordinates
        // produce.
        Wkb.append('\x01');
        AppendUInt(Wkb, quint32(nKind + nDimCode));
        switch (nKind) {
        case 1: {
            const qsizetype nSavePoint = m_nPos;
            // A WKB point has no count that could be zero, so emptiness has to be expressed
            // through its coordinates.
            if (Word() == QLatin1String("EMPTY")) {
                // An empty point: NaN coordinates.
                for (int i = 0; i < m_nDims; ++i) {
                    char Bytes[8];
                    qToLittleEndian(std::numeric_limits<double>::quiet_NaN(), Bytes);
                    Wkb.append(Bytes, 8);
                }
                return;
            }
            m_nPos = nSavePoint;
            Expect(u'(');
            Coordinates(Wkb);
            Expect(u')');
            return;
        }
        case 2:
            Points(Wkb);
            return;
        case 3:
            List(Wkb, [&] { Points(Wkb); });
            return;
        case 4:
            // Points of a multipoint come with or without their own brackets.
            List(Wkb, [&] {
                // Members of a multi geometry are complete WKB geometries, each with its own byte
                // order mark and type, although the text does not repeat their keyword.
                Wkb.append('\x01');
                AppendUInt(Wkb, quint32(1 + nDimCode));
                const bool bBracket = Take(u'(');
                Coordinates(Wkb);
                if (bBracket)
                    Expect(u')');
            });
            return;
        case 5:
        case 6:
            List(Wkb, [&] {
                Wkb.append('\x01');
                // Subtracting 3 gives the type of the member: 5 becomes 2, a line string, and 6
                // becomes 3, a polygon.
                AppendUInt(Wkb, quint32(nKind - 3 + nDimCode));
                if (nKind == 5)
                    Points(Wkb);
                else
                    List(Wkb, [&] { Points(Wkb); });
            });
            return;
        default:
            // Members of a collection name their own kind in the text, so each is read by the full
            // method, which writes its header too.
            List(Wkb, [&] { Geometry(Wkb, nDepth + 1); });
            return;
        }
    }

    QString m_sText;
    qsizetype m_nPos = 0;
    int m_nDims = 2;
};

// The value of an edited geometry as the field keeps it: MySQL's binary
// form (SRID, then WKB) for its binary columns, else the text itself.
void StoreGeometryText(TField &Field, const TGeometryText &Text)
{
    // Any field other than a binary MySQL geometry takes prefix and geometry joined as text again.
    if (Field.SubType() != kGeometrySubTypeMySql || !IsBinaryField(Field)) {
        Field.SetAsString(Text.sPrefix + Text.sGeometry);
        return;
    }
    // Cuts the number out of the prefix: "SRID=4326;" without its first five characters is
    // "4326;", and without the last one 4326. No prefix means SRID 0.
    const quint32 nSrid = Text.sPrefix.isEmpty() ? 0 : Text.sPrefix.mid(5).chopped(1).trimmed().toUInt();
    char Srid[4];
    qToLittleEndian(nSrid, Srid);
    Field.SetAsBytes(QByteArray(Srid, 4) + TWktReader(Text.sGeometry).Read());
}

} // namespace

QByteArray WktToWkb(const QString &sText)
{
    return TWktReader(sText).Read();
}

TGeometryText SplitGeometryText(const QString &sText)
{
    // "srid=4326;point(1 2)" gives the prefix "SRID=4326;" and the geometry "POINT(1 2)". Without
    // a semicolon indexOf answers -1, and the whole text counts as geometry.
    const QString sUpper = sText.toUpper();
    const qsizetype nSemicolon = sUpper.indexOf(u';');
    if (!sUpper.startsWith(QLatin1String("SRID=")) || nSemicolon < 1)
        return { QString(), sUpper };
    return { sUpper.left(nSemicolon + 1), sUpper.mid(nSemicolon + 1).trimmed() };
}

TGeometryText GeometryTextOf(const TField &Field)
{
    return SplitGeometryText(GeometryFieldToText(Field));
}

// Reads the values from the data set's current record, so the caller must have moved to the right
// row first.
QString GeometryPopupHtml(const TField &Field, const TDataSet &DataSet)
{
    QString sHtml = EscapeHtml(Field.FieldName())
        + QStringLiteral("<br><table width=\"250\" style=\"font-size: 100%\" border=\"1\">");
    const int nCount = std::min(DataSet.FieldCount(), 20);
    for (int i = 0; i < nCount; ++i) {
        const TField *pField = DataSet.Fields(i);
        // A geometry read as its bytes says nothing: its well-known text does.
        const QString sValue = IsGeometrySubType(pField->SubType()) ? GeometryFieldToText(*pField) : pField->AsString();
        sHtml += QStringLiteral("<tr><td>") + EscapeHtml(pField->FieldName()) + QStringLiteral("</td><td>")
            + EscapeHtml(sValue) + QStringLiteral("</td></tr>");
    }
    return sHtml + QStringLiteral("</table>");
}

void ShowGeometryOnMap(TDataSet &DataSet, const QList<TBookmark> &SelectedRows, TField *pSelectedField)
{
    if (!DataSet.Active())
        return;
    if (SelectedRows.isEmpty()) {
        // Without selected rows and without a field there is nothing to show, which is not treated
        // as an error.
        if (!pSelectedField)
            return;
        QString sGeometry = GeometryTextOf(*pSelectedField).sGeometry;
        ShellServices().MainWindow().ShowMapGeometry(
            sGeometry, GeometryPopupHtml(*pSelectedField, DataSet), false, kMapCrs);
        return;
    }
    QStringList ssGeometries;
    QStringList ssPopups;
    DataSet.DisableControls();
    // Turns the controls on again on every way out, also when moving to a bookmark or reading a
    // field throws.
    const auto Enable = qScopeGuard([&] { DataSet.EnableControls(); });
    for (const TBookmark &Bookmark : SelectedRows) {
        DataSet.GotoBookmark(Bookmark);
        for (int i = 0; i < DataSet.FieldCount(); ++i) {
            const TField &Field = *DataSet.Fields(i);
            if (!IsGeometryValue(Field))
                continue;
            // The two lists run in parallel: the popup at an index belongs to the geometry at the
            // same index, so both must be appended together.
            ssGeometries.append(GeometryTextOf(Field).sGeometry);
            ssPopups.append(GeometryPopupHtml(Field, DataSet));
        }
    }
    ShellServices().MainWindow().ShowMapGeometries(ssGeometries, ssPopups, false, kMapCrs);
}

void EditGeometryOnMap(TField &Field, TDataSet &DataSet)
{
    TGeometryText Text = GeometryTextOf(Field);
    // Any answer but OK leaves the field and the state of the data set untouched. On OK the edited
    // text is taken from the same Text.sGeometry that was passed in.
    if (ShellServices().MainWindow().ShowMapGeometry(Text.sGeometry, GeometryPopupHtml(Field, DataSet), true, kMapCrs)
        != IDOK)
        return;
    // Text that does not read as a geometry fails before the record changes.
    if (!Text.sGeometry.isEmpty() && Field.SubType() == kGeometrySubTypeMySql && IsBinaryField(Field))
        WktToWkb(Text.sGeometry);
    // A record already being edited or inserted keeps its state; calling Edit is needed only from
    // browsing.
    if (DataSet.State() == dsBrowse)
        DataSet.Edit();
    if (Text.sGeometry.isEmpty())
        Field.Clear();
    else
        StoreGeometryText(Field, Text);
}
