#include "ui/components/KVDBGridRules.h"

#include "core/Field.h"
#include "core/FieldText.h"
#include "core/VelqError.h"

#include <QColor>

namespace {

bool InCommaList(const QString &List, const QString &Name)
{
    return !List.isEmpty() && (u',' + List + u',').contains(u',' + Name + u',');
}

} // namespace

bool IsKeyField(const QString &KeyFields, const TField &Field)
{
    return InCommaList(KeyFields, Field.FieldName());
}

bool IsRequiredField(const QString &RequiredFields, const TField &Field)
{
    return Field.Required() || InCommaList(RequiredFields, Field.FieldName());
}

bool IsBooleanField(const QStringList &BooleanFields, const TField *Field)
{
    if (!Field)
        return false;
    switch (Field->DataType()) {
    case ftBoolean:
        return true;
    case ftString:
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd: {
        const QString name = Field->FieldName().toUpper();
        for (const QString &entry : BooleanFields)
            if (entry.toUpper() == name)
                return true;
        return false;
    }
    default:
        return false;
    }
}

bool BooleanValue(const TField &Field)
{
    if (Field.DataType() == ftBoolean)
        return Field.AsBoolean();
    if (Field.IsNull())
        return false;
    return Field.AsString() != QLatin1String("0");
}

int FieldWidthChars(const TField &Field)
{
    switch (Field.DataType()) {
    case ftSmallint:
    case ftWord:
    case ftShortint:
    case ftBoolean:
        return 5;
    case ftInteger:
    case ftAutoInc:
        return 10;
    case ftCurrency:
        return 13;
    case ftLargeint:
    case ftLongWord:
    case ftLargeUint:
        return 20;
    case ftDateTime:
        return 23;
    case ftByte:
        return 3;
    default:
        return IsGeometryField(Field) ? 35 : Field.DisplayWidth();
    }
}

int GridBufferCount(int ClientExtent, int LineSize, int HeaderOffset, bool Vertical)
{
    const int nVisible = LineSize > 0 ? ClientExtent / LineSize - HeaderOffset : (Vertical ? 5 : 10);
    return std::clamp(nVisible + 2, 1, 50);
}

const QHash<QString, TColor> &WebColorNames()
{
    // Qt knows the CSS keywords; the grid's list leaves out the GREY
    // spellings, and Qt's list has neither REBECCAPURPLE nor needs
    // "transparent".
    static const QHash<QString, TColor> names = [] {
        QHash<QString, TColor> map;
        for (const QString &name : QColor::colorNames()) {
            if (name.contains(QLatin1String("grey")) || name == QLatin1String("transparent"))
                continue;
            const QColor color = QColor::fromString(name);
            map.insert(name.toUpper(), color.red() | (color.green() << 8) | (color.blue() << 16));
        }
        return map;
    }();
    return names;
}

void TGridMarker::SetText(const QString &Value)
{
    m_sText = Value;
    m_bRegExFlag = false;
    if (Value.size() < 2 || !Value.startsWith(u'/') || !Value.endsWith(u'/'))
        return;
    QRegularExpression regEx(Value.mid(1, Value.size() - 2));
    if (!regEx.isValid())
        throw EVelqError(QStringLiteral("Invalid regular expression \"%1\": %2").arg(Value, regEx.errorString()));
    m_regEx = regEx;
    m_bRegExFlag = true;
}

int TSelectedRows::IndexOf(const QByteArray &Bookmark) const
{
    return m_hIndex.value(Bookmark, -1);
}

void TSelectedRows::Add(const QByteArray &Bookmark)
{
    if (Bookmark.isEmpty() || m_hIndex.contains(Bookmark))
        return;
    m_hIndex.insert(Bookmark, Count());
    m_lst.append(Bookmark);
}

void TSelectedRows::Remove(const QByteArray &Bookmark)
{
    const int nAt = IndexOf(Bookmark);
    if (nAt < 0)
        return;
    m_lst.removeAt(nAt);
    m_hIndex.remove(Bookmark);
    for (int i = nAt; i < Count(); ++i)
        m_hIndex[m_lst.at(i)] = i;
}

void TSelectedRows::Toggle(const QByteArray &Bookmark)
{
    if (IndexOf(Bookmark) >= 0)
        Remove(Bookmark);
    else
        Add(Bookmark);
}

void TSelectedRows::Clear()
{
    m_lst.clear();
    m_hIndex.clear();
}

QString &NullDisplayText()
{
    static QString text = QStringLiteral("\u200B(NULL)\u200B");
    return text;
}
