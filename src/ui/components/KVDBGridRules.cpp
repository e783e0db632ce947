/*
 * Decides how the grid treats a field, sizes its columns and record buffer, reads the highlight
 * marker and keeps the set of selected records. The field tests and size rules hold no state. The
 * selection has one master list, m_keys, in the order of adding; the sorted m_byKey and the
 * waiting m_hBetween hold positions in it, not keys of their own to look up. Lookups first index
 * whatever was appended in bulk, and a removal has to renumber the positions in both.
 */
#include "ui/components/KVDBGridRules.h"

#include "core/Field.h"
#include "core/FieldText.h"
#include "core/VelqError.h"

#include <QColor>

#include <algorithm>
#include <numeric>

namespace {

// Commas around both sides make whole names match: ",ID," is found in ",ID,NAME,", while "NAM" is
// not. Case and spaces count, so "ID, NAME" does not contain "NAME".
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
    const TFieldType type = Field->DataType();
    if (type == ftBoolean)
        return true;
    // The list names text and classic number columns, but never an
    // auto-increment or large-integer one.
    if (type != ftString && (!IsClassicNumberFieldType(type) || type == ftAutoInc || type == ftLargeint))
        return false;
    const QString name = Field->FieldName().toUpper();
    for (const QString &entry : BooleanFields)
        if (entry.toUpper() == name)
            return true;
    return false;
}

// The text is compared exactly, so "0" is false but "00" and an empty non-NULL string are true.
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

// With an extent of 600, lines of 20 and one header line, 30 - 1 + 2 gives 31 records. The clamp
// also lifts a tiny or negative extent to 1.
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
            // Red goes into the lowest byte: red 255, green 128, blue 0 becomes 0x000080FF.
            map.insert(name.toUpper(), color.red() | (color.green() << 8) | (color.blue() << 16));
        }
        return map;
    }();
    return names;
}

void TGridMarker::SetText(const QString &Value)
{
    m_sText = Value;
    // Cleared first, so each early exit below leaves the marker as plain text. An older m_regEx
    // may remain, so RegEx() counts only while IsRegEx() is true.
    m_bRegExFlag = false;
    // The length test keeps a lone "/" as plain text, since that one character both starts and
    // ends with a slash.
    if (Value.size() < 2 || !Value.startsWith(u'/') || !Value.endsWith(u'/'))
        return;
    QRegularExpression regEx(Value.mid(1, Value.size() - 2));
    if (!regEx.isValid())
        throw EVelqError(QStringLiteral("Invalid regular expression \"%1\": %2").arg(Value, regEx.errorString()));
    m_regEx = regEx;
    m_bRegExFlag = true;
}

namespace {

// A key no short bookmark makes (its length byte would be 255).
constexpr quint64 kLongKey = quint64(0xFF) << 56;

} // namespace

// Bytes 01 02 give 0x0200000000000201: length 2 on top, first byte lowest. The length keeps
// bookmarks that differ only in trailing zero bytes apart. Key 0 stands for an empty bookmark or a
// long one not seen before.
quint64 TSelectedRows::KeyOf(const QByteArray &Bookmark) const
{
    if (Bookmark.size() > 7)
        return m_hLong.value(Bookmark, 0);
    quint64 key = quint64(Bookmark.size()) << 56;
    for (qsizetype i = 0; i < Bookmark.size(); ++i)
        key |= quint64(uchar(Bookmark.at(i))) << (8 * i);
    return key;
}

quint64 TSelectedRows::KeyOfNew(const QByteArray &Bookmark)
{
    if (Bookmark.size() <= 7)
        return KeyOf(Bookmark);
    // The lookup inserts 0 for a new bookmark, which no real long key equals. Numbers index
    // m_lstLong, and Remove leaves the entry there, so a bookmark added again gets its old key.
    quint64 &key = m_hLong[Bookmark];
    if (key == 0) {
        key = kLongKey | quint64(m_lstLong.size());
        m_lstLong.append(Bookmark);
    }
    return key;
}

QByteArray TSelectedRows::BookmarkOf(quint64 Key) const
{
    // A short key has at most 7 in its top byte, so all eight bits set there marks a long one.
    if ((Key & kLongKey) == kLongKey)
        return m_lstLong.at(qsizetype(Key & ~kLongKey));
    const int nSize = int(Key >> 56);
    QByteArray bookmark(nSize, Qt::Uninitialized);
    for (int i = 0; i < nSize; ++i)
        bookmark[i] = char(Key >> (8 * i));
    return bookmark;
}

void TSelectedRows::MergeIntoIndex(std::vector<quint32> Positions) const
{
    const auto byKey = [this](quint32 a, quint32 b) {
        return m_keys[a] < m_keys[b];
    };
    if (!std::is_sorted(Positions.begin(), Positions.end(), byKey))
        std::sort(Positions.begin(), Positions.end(), byKey);
    // Must be worked out before the insert changes m_byKey.back(). When the new keys all lie above
    // the old ones, appending already keeps the order and the merge is skipped.
    const bool bAfterAll = m_byKey.empty() || Positions.empty() || m_keys[Positions.front()] > m_keys[m_byKey.back()];
    const auto middle = m_byKey.insert(m_byKey.end(), Positions.begin(), Positions.end());
    if (!bAfterAll)
        std::inplace_merge(m_byKey.begin(), middle, m_byKey.end(), byKey);
}

// With 3 positions indexed and 5 keys, the tail is 3 and 4. It runs from const lookups, hence the
// mutable index members.
void TSelectedRows::CatchUpIndex() const
{
    if (m_nIndexed == m_keys.size())
        return;
    std::vector<quint32> tail(m_keys.size() - m_nIndexed);
    std::iota(tail.begin(), tail.end(), quint32(m_nIndexed));
    m_nIndexed = m_keys.size();
    MergeIntoIndex(std::move(tail));
}

size_t TSelectedRows::LowerBound(quint64 Key) const
{
    CatchUpIndex();
    const auto it = std::lower_bound(
        m_byKey.begin(), m_byKey.end(), Key, [this](quint32 nAt, quint64 k) { return m_keys[nAt] < k; });
    return size_t(it - m_byKey.begin());
}

int TSelectedRows::Find(quint64 Key) const
{
    if (Key == 0 || m_keys.empty())
        return -1;
    const size_t nAt = LowerBound(Key);
    if (nAt < m_byKey.size() && m_keys[m_byKey[nAt]] == Key)
        return int(m_byKey[nAt]);
    // Keys not yet merged are found here; the default quint32(-1) turns into -1 as an int.
    return int(m_hBetween.value(Key, quint32(-1)));
}

int TSelectedRows::IndexOf(const QByteArray &Bookmark) const
{
    return Find(KeyOf(Bookmark));
}

void TSelectedRows::Add(const QByteArray &Bookmark)
{
    if (Bookmark.isEmpty())
        return;
    const quint64 key = KeyOfNew(Bookmark);
    // Bulk-added keys are indexed first, because setting m_nIndexed to the full size below would
    // otherwise pass over them.
    CatchUpIndex();
    const quint32 nPos = quint32(m_keys.size());
    // Past every indexed key: its place is the end of the index.
    if ((m_byKey.empty() || key > m_keys[m_byKey.back()]) && !m_hBetween.contains(key)) {
        // The hash test matters after a removal: with 10 and 20 indexed and 15 waiting, removing
        // 20 leaves 15 above the last indexed key, and adding 15 again must not duplicate it.
        m_keys.push_back(key);
        m_byKey.push_back(nPos);
        m_nIndexed = m_keys.size();
        return;
    }
    if (Find(key) >= 0)
        return;
    m_keys.push_back(key);
    m_nIndexed = m_keys.size();
    m_hBetween.insert(key, nPos);
    // Merged in once they are a fair share of the index, so that inserting
    // between keys never moves the whole index per key.
    if (size_t(m_hBetween.size()) > 1024 + m_byKey.size() / 8) {
        // With 80000 indexed keys the merge comes at the 11025th waiting one.
        std::vector<quint32> between;
        between.reserve(size_t(m_hBetween.size()));
        for (const quint32 n : std::as_const(m_hBetween))
            between.push_back(n);
        m_hBetween.clear();
        MergeIntoIndex(std::move(between));
    }
}

// The index is left alone until the next lookup or Add. The caller must ensure the bookmark is
// absent, as a duplicate would be stored twice.
void TSelectedRows::AddAbsent(const QByteArray &Bookmark)
{
    if (!Bookmark.isEmpty())
        m_keys.push_back(KeyOfNew(Bookmark));
}

void TSelectedRows::Reserve(int Count)
{
    m_keys.reserve(size_t(std::max(Count, 0)));
    m_byKey.reserve(size_t(std::max(Count, 0)));
}

void TSelectedRows::Remove(const QByteArray &Bookmark)
{
    const quint64 key = KeyOf(Bookmark);
    const int nFound = Find(key);
    if (nFound < 0)
        return;
    const quint32 nPos = quint32(nFound);
    // Done while m_keys is still whole, since LowerBound reads the keys through their positions.
    if (!m_hBetween.remove(key))
        m_byKey.erase(m_byKey.begin() + qsizetype(LowerBound(key)));
    m_keys.erase(m_keys.begin() + qsizetype(nPos));
    m_nIndexed = m_keys.size();
    // Removing position 2 of five moves 3 and 4 down to 2 and 3. Key order does not change, so no
    // sorting is needed.
    for (quint32 &n : m_byKey)
        if (n > nPos)
            --n;
    for (quint32 &n : m_hBetween)
        if (n > nPos)
            --n;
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
    // An emptied selection of a million rows gives its room back.
    m_keys = std::vector<quint64>();
    m_byKey = std::vector<quint32>();
    m_nIndexed = 0;
    m_hBetween.clear();
    m_lstLong.clear();
    m_hLong.clear();
}

QList<QByteArray> TSelectedRows::Items() const
{
    QList<QByteArray> items;
    items.reserve(qsizetype(m_keys.size()));
    for (const quint64 key : m_keys)
        items.append(BookmarkOf(key));
    return items;
}

QString &NullDisplayText()
{
    static QString text = QStringLiteral("\u200B(NULL)\u200B");
    return text;
}
