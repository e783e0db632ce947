/*
 * Turns a data set into flat XML text, one element a record with its visible fields as attributes.
 * Names are checked first, then made unique once, and the shared writer gets callbacks that build
 * the prefix, the elements and the suffix around them. Element pairs attribute names with fields
 * by position alone, so the name list and the walk over the fields must skip the same hidden
 * fields. Field values pass through ValueText, which sends all but nulls and finite dates and
 * times through Escape.
 */
#include "transfer/DbUnitIo.h"

#include "core/DataSet.h"
#include "core/Encoding.h"
#include "core/ExcelXml.h"
#include "core/Field.h"
#include "core/VelqError.h"
#include "transfer/ExportText.h"

#include <QSet>

namespace {

// Works on whole code points. The ranges leave out single characters between letters, such as
// U+00D7 and U+00F7, the multiplication and division signs.
bool IsNameStartChar(char32_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' || c == u':' || (c >= 0xC0 && c <= 0xD6)
        || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D)
        || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F)
        || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF)
        || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

// Digits, hyphen and dot count only from the second character on, so "a1" is a name and "1a" is
// not.
bool IsNameChar(char32_t c)
{
    return IsNameStartChar(c) || c == u'-' || c == u'.' || (c >= u'0' && c <= u'9') || c == 0xB7
        || (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

} // namespace

bool TDbUnitIO::IsXmlName(const QString &sName)
{
    // UCS-4 joins surrogate pairs, so a character above U+FFFF is tested once as itself and not as
    // two halves that fit no range.
    const QList<uint> codes = sName.toUcs4();
    if (codes.isEmpty() || !IsNameStartChar(codes.front()))
        return false;
    return std::all_of(codes.begin() + 1, codes.end(), [](uint c) { return IsNameChar(c); });
}

// Copies the text in runs between special characters. For "a<b" the "<" at 1 flushes "a", adds its
// reference and moves the run start to 2; the last flush adds "b".
QString TDbUnitIO::Escape(const QString &sText)
{
    QString result;
    result.reserve(sText.size() + 8);
    qsizetype nRun = 0;
    // Runs of other characters take the shared XML escaping, which also
    // replaces what XML 1.0 forbids.
    auto flush = [&](qsizetype end) {
        if (end > nRun)
            result += XmlEscape(sText.mid(nRun, end - nRun));
        // Steps over the special character at end, whose reference the caller appends; without the
        // + 1 it would be written a second time.
        nRun = end + 1;
    };
    for (qsizetype i = 0; i < sText.size(); ++i) {
        const char *pszRef = nullptr;
        switch (sText.at(i).unicode()) {
        case u'<':
            pszRef = "&lt;";
            break;
        case u'>':
            pszRef = "&gt;";
            break;
        case u'&':
            pszRef = "&amp;";
            break;
        case u'"':
            pszRef = "&quot;";
            break;
        case u'\'':
            pszRef = "&apos;";
            break;
        // A parser turns raw line breaks inside an attribute into blanks; as references they
        // survive reading.
        case u'\r':
            pszRef = "&#xD;";
            break;
        case u'\n':
            pszRef = "&#xA;";
            break;
        case u'\b':
            pszRef = "&#x20;";
            break;
        case u'\t':
            // A raw tab in an attribute reads back as a blank.
            pszRef = "&#9;";
            break;
        default:
            // Stays in the current run, so ordinary characters are escaped together and not one by
            // one.
            continue;
        }
        flush(i);
        result += QLatin1String(pszRef);
    }
    flush(sText.size());
    return result;
}

QString TDbUnitIO::ValueText(const TField &field) const
{
    if (field.IsNull())
        return QStringLiteral("[null]");
    const TFieldType type = field.DataType();
    switch (type) {
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeStamp: {
        const TDateTime value = field.AsDateTime();
        // An infinite value has no calendar date to format; it leaves the switch and takes the
        // general text below.
        if (IsInfiniteDateTime(value))
            break;
        if (type == ftDate)
            return IsoDateText(value);
        if (type == ftTime)
            return IsoTimeText(value, false);
        return IsoDateText(value) + u' ' + IsoTimeText(value, false);
    }
    default:
        break;
    }
    const QString text = MachineValueText(field);
    if (IsNumericFieldType(type) && type != ftBCD && type != ftFMTBcd)
        return Escape(text);
    // Trimming comes before escaping, so it sees the stored characters and not the references put
    // in their place.
    return Escape(m_bStringTrimR ? TrimRightBlanks(text) : text);
}

QString TDbUnitIO::PrefixString(const QStringList &ssFieldNames, const QStringList &ssAttributeNames) const
{
    QString sText = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + m_sLineBreak;
    QStringList ssRenamed;
    // Stops at the shorter list, so the default empty lists give a prefix without the comment.
    // Fields "id", "id" give "id_1 is id".
    for (qsizetype i = 0; i < ssAttributeNames.size() && i < ssFieldNames.size(); ++i) {
        if (ssAttributeNames.at(i) != ssFieldNames.at(i))
            ssRenamed << ssAttributeNames.at(i) + QLatin1String(" is ") + ssFieldNames.at(i);
    }
    // A comment cannot hold two hyphens in a row, which an XML name can.
    if (!ssRenamed.isEmpty())
        sText += QLatin1String("<!-- Columns of the same name, renamed to keep the attributes unique: ")
            + ssRenamed.join(QLatin1String(", ")).replace(QLatin1String("--"), QLatin1String("- -"))
            + QLatin1String(" -->") + m_sLineBreak;
    return sText + QStringLiteral("<dataset>") + m_sLineBreak;
}

QString TDbUnitIO::SuffixString() const
{
    return QStringLiteral("</dataset>") + m_sLineBreak;
}

// Returns as many names as it gets, in the same order, which Element relies on. The first bearer
// of a name keeps it; names differing only in case clash, so "ID", "id" gives "ID", "id_1".
QStringList TDbUnitIO::AttributeNames(const QStringList &ssFieldNames)
{
    QSet<QString> taken;
    // All original names are gathered before any is handed out, so a made-up name cannot take one
    // that a later field holds.
    for (const QString &sName : ssFieldNames)
        taken.insert(sName.toLower());
    QSet<QString> given;
    QStringList ssNames;
    for (const QString &sName : ssFieldNames) {
        QString sUnique = sName;
        if (given.contains(sName.toLower())) {
            // Also past the names the data set holds itself: "a", "a",
            // "a_1" gives "a", "a_2", "a_1".
            for (int n = 1; given.contains(sUnique.toLower()) || taken.contains(sUnique.toLower()); ++n)
                sUnique = sName + u'_' + QString::number(n);
        }
        given.insert(sUnique.toLower());
        ssNames << sUnique;
    }
    return ssNames;
}

QStringList TDbUnitIO::VisibleFieldNames(const TDataSet &DataSet)
{
    QStringList ssNames;
    for (int i = 0; i < DataSet.FieldCount(); ++i) {
        if (DataSet.Fields(i)->Visible())
            ssNames << DataSet.Fields(i)->FieldName();
    }
    return ssNames;
}

QString TDbUnitIO::ObjectString(const TDataSet &DataSet) const
{
    // Works out the names anew on each call, while SaveToDevice does so once for the whole walk.
    return Element(DataSet, AttributeNames(VisibleFieldNames(DataSet)));
}

QString TDbUnitIO::Element(const TDataSet &DataSet, const QStringList &ssAttributeNames) const
{
    // The parentheses make the first sum a string; without them the two characters would be added
    // as integers, 9 + 60.
    QString element = u'\t' + (u'<' + m_sDataSetName);
    qsizetype nName = 0;
    for (int i = 0; i < DataSet.FieldCount(); ++i) {
        const TField &field = *DataSet.Fields(i);
        if (!field.Visible())
            continue;
        // nName advances for visible fields only: with a, hidden b and c, the field c at index 2
        // takes name 1. A shorter name list would be read past its end.
        element += u' ' + ssAttributeNames.at(nName++) + QLatin1String("=\"") + ValueText(field) + u'"';
    }
    element += QLatin1String("/>");
    element += m_sLineBreak;
    return element;
}

void TDbUnitIO::CheckNames(const TDataSet &DataSet) const
{
    if (!IsXmlName(m_sDataSetName))
        throw EVelqError(QStringLiteral("Not an XML name: \"%1\"").arg(m_sDataSetName));
    // Hidden fields may have any name, as they are not written. Renamed fields need no check,
    // since "_" and digits are allowed after a valid start.
    for (int i = 0; i < DataSet.FieldCount(); ++i) {
        const TField &field = *DataSet.Fields(i);
        if (field.Visible() && !IsXmlName(field.FieldName()))
            throw EVelqError(QStringLiteral("Not an XML name: \"%1\"").arg(field.FieldName()));
    }
}

int TDbUnitIO::SaveToDevice(QIODevice &device, TDataSet &DataSet, const QString &sName)
{
    CheckNames(DataSet);
    const QStringList ssFieldNames = VisibleFieldNames(DataSet);
    const QStringList ssAttributeNames = AttributeNames(ssFieldNames);
    // The callbacks hold references to the local name lists, which live until WriteRecords
    // returns. Element gets no record: it reads the one the data set stands on when called.
    return WriteRecords(
        device, DataSet, sName, [&] { return PrefixString(ssFieldNames, ssAttributeNames); },
        [&] { return Element(DataSet, ssAttributeNames); }, SeparatorString(), [this] { return SuffixString(); });
}

int TDbUnitIO::Save(const QString &sFileName, TDataSet &DataSet)
{
    // SaveToDevice checks again, but only inside the WriteFile callback; this call raises the
    // error before WriteFile is entered.
    CheckNames(DataSet);
    return WriteFile(sFileName, [&](QIODevice &device) { return SaveToDevice(device, DataSet, sFileName); });
}
