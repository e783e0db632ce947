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

bool TSelectedRows::ShortKey(const QByteArray &Bookmark, quint64 &Key)
{
    if (Bookmark.size() > 7)
        return false;
    Key = quint64(Bookmark.size()) << 56;
    for (qsizetype i = 0; i < Bookmark.size(); ++i)
        Key |= quint64(uchar(Bookmark.at(i))) << (8 * i);
    return true;
}

int TSelectedRows::IndexOf(const QByteArray &Bookmark) const
{
    quint64 key = 0;
    return ShortKey(Bookmark, key) ? m_hShort.value(key, -1) : m_hLong.value(Bookmark, -1);
}

void TSelectedRows::SetIndex(const QByteArray &Bookmark, int Index)
{
    quint64 key = 0;
    if (ShortKey(Bookmark, key))
        m_hShort[key] = Index;
    else
        m_hLong[Bookmark] = Index;
}

void TSelectedRows::Add(const QByteArray &Bookmark)
{
    if (Bookmark.isEmpty())
        return;
    // One lookup finds or makes the slot.
    quint64 key = 0;
    const bool bShort = ShortKey(Bookmark, key);
    const qsizetype nBefore = bShort ? m_hShort.size() : m_hLong.size();
    int &nSlot = bShort ? m_hShort[key] : m_hLong[Bookmark];
    if ((bShort ? m_hShort.size() : m_hLong.size()) == nBefore)
        return;
    nSlot = Count();
    m_lst.append(Bookmark);
}

void TSelectedRows::Reserve(int Count)
{
    m_lst.reserve(Count);
    m_hShort.reserve(Count);
}

void TSelectedRows::Remove(const QByteArray &Bookmark)
{
    const int nAt = IndexOf(Bookmark);
    if (nAt < 0)
        return;
    m_lst.removeAt(nAt);
    quint64 key = 0;
    if (ShortKey(Bookmark, key))
        m_hShort.remove(key);
    else
        m_hLong.remove(Bookmark);
    for (int i = nAt; i < Count(); ++i)
        SetIndex(m_lst.at(i), i);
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
    m_hShort.clear();
    m_hLong.clear();
}

QString &NullDisplayText()
{
    static QString text = QStringLiteral("\u200B(NULL)\u200B");
    return text;
}
