/*
 * Translates an index's column list between the stored physical names and the logical names shown
 * for editing. Load splits the stored text and turns each item into a tab-separated entry through
 * ColumnP2L; Join goes the other way through ColumnL2P. Both look names up in the pairs the
 * constructor copied from the entity, so an instance does not follow later renames. Lookups take
 * the first column that matches.
 */
#include "er/editor/ERIndexColumns.h"

#include "core/DelimitedText.h"
#include "core/VelqError.h"
#include "er/model/ERAttribute.h"
#include "er/model/EREntity.h"
#include "er/model/ERTypes.h"

namespace {

constexpr QChar kQuote = u'"';

// Reads one item from nPos up to the next comma outside a quoted name and
// leaves nPos on that comma (or at the end).
TERIndexColumnItem ReadItem(const QString &sText, qsizetype &nPos)
{
    TERIndexColumnItem Item;
    const qsizetype nLen = sText.size();
    // A quoted name may hold commas and blanks. For "A,B" desc,C the name is A,B, the option is
    // desc and nPos ends on the comma before C. A doubled quote adds one quote to the name; a name
    // with no closing quote runs to the end of the text and has no option.
    if (nPos < nLen && sText.at(nPos) == kQuote) {
        ++nPos;
        while (nPos < nLen) {
            const QChar c = sText.at(nPos++);
            if (c != kQuote) {
                Item.sName += c;
            } else if (nPos < nLen && sText.at(nPos) == kQuote) {
                Item.sName += kQuote;
                ++nPos;
            } else {
                break;
            }
        }
        const qsizetype nComma = sText.indexOf(u',', nPos);
        const qsizetype nEnd = nComma < 0 ? nLen : nComma;
        Item.sOption = sText.mid(nPos, nEnd - nPos).trimmed();
        nPos = nEnd;
        return Item;
    }
    // Without quotes the first blank ends the name: NAME desc gives NAME and desc. Blanks before
    // an item are not skipped, so such an item has an empty name, which Load refuses.
    const qsizetype nComma = sText.indexOf(u',', nPos);
    const qsizetype nEnd = nComma < 0 ? nLen : nComma;
    const QString sItem = sText.mid(nPos, nEnd - nPos);
    nPos = nEnd;
    const qsizetype nBlank = sItem.indexOf(u' ');
    if (nBlank < 0) {
        Item.sName = sItem;
    } else {
        Item.sName = sItem.left(nBlank);
        Item.sOption = sItem.mid(nBlank + 1).trimmed();
    }
    return Item;
}

} // namespace

TERIndexColumns::TERIndexColumns(const TEREntity &Entity)
{
    for (const TERAttribute *Attribute : Entity.DDLAttributeList())
        m_Columns.append({ Attribute->PName, Attribute->LName });
}

QList<TERIndexColumnItem> TERIndexColumns::Split(const QString &sIndexColumns)
{
    QList<TERIndexColumnItem> items;
    if (sIndexColumns.isEmpty())
        return items;
    qsizetype nPos = 0;
    for (;;) {
        items.append(ReadItem(sIndexColumns, nPos));
        if (nPos >= sIndexColumns.size())
            break;
        ++nPos; // the comma; one at the very end leaves an empty last item
    }
    return items;
}

// All or nothing: one item that cannot be resolved refuses the whole list, so that no column is
// lost when the entries are written back. An opening bracket anywhere in the list selects the
// message about function indexes.
std::optional<QStringList> TERIndexColumns::Load(const QString &sIndexColumns, QString *psError) const
{
    QStringList entries;
    for (const TERIndexColumnItem &Item : Split(sIndexColumns)) {
        const QString sEntry = ColumnP2L(Item);
        // An entry that was found holds at least the tab from MakeEntry, so empty text can only
        // mean that no column matched.
        if (sEntry.isEmpty()) {
            if (psError)
                *psError = sIndexColumns.contains(u'(') ? QStringLiteral("関数インデックスは編集できません。")
                                                        : QStringLiteral("カラム定義に誤りがあるため編集できません。");
            return std::nullopt;
        }
        entries.append(sEntry);
    }
    return entries;
}

QString TERIndexColumns::ColumnP2L(const TERIndexColumnItem &Item) const
{
    if (Item.sName.isEmpty())
        return QString();
    for (const TColumn &Column : m_Columns) {
        if (ERSameText(Column.sPName, Item.sName))
            return MakeEntry(Column.sLName, Item.sOption.trimmed());
    }
    return QString();
}

QString TERIndexColumns::ColumnL2P(const QString &sEntry) const
{
    const QString sName = EntryName(sEntry);
    const QString sOption = EntryOption(sEntry);
    for (const TColumn &Column : m_Columns) {
        if (!ERSameText(Column.sLName, sName))
            continue;
        // Quoted as a primary key list quotes its names, so that the name
        // reads back whole and the option stays apart.
        const QString sQuoted = WriteDelimitedText({ Column.sPName }, u',', false);
        return sOption.isEmpty() ? sQuoted : sQuoted + u' ' + sOption;
    }
    return QString();
}

// Compares only the part of an entry before its tab, so a column in use with an option, such as
// Name and desc, is left out of the result as well.
QStringList TERIndexColumns::BuildAllColumnList(const QStringList &ssUseColumns) const
{
    QStringList ssAll;
    for (const TColumn &Column : m_Columns) {
        bool bUsed = false;
        for (const QString &sEntry : ssUseColumns)
            bUsed = bUsed || ERSameText(EntryName(sEntry), Column.sLName);
        if (!bUsed)
            ssAll.append(Column.sLName);
    }
    return ssAll;
}

// With the physical names CD and NM, the entries for CD with desc and NM without an option give CD
// desc,NM.
QString TERIndexColumns::Join(const QStringList &ssUseColumns) const
{
    QStringList items;
    for (const QString &sEntry : ssUseColumns)
        items.append(ColumnL2P(sEntry).trimmed());
    return items.join(u',');
}

QString TERIndexColumns::EntryName(const QString &sEntry)
{
    const qsizetype nTab = sEntry.indexOf(u'\t');
    return nTab < 0 ? sEntry : sEntry.left(nTab);
}

QString TERIndexColumns::EntryOption(const QString &sEntry)
{
    const qsizetype nTab = sEntry.indexOf(u'\t');
    return nTab < 0 ? QString() : sEntry.mid(nTab + 1).trimmed();
}

QString TERIndexColumns::ToggleOption(const QString &sEntry)
{
    // Upper-case ASC is tested before the test that ignores case, so that a list written in
    // capitals stays so: ASC becomes DESC, then none, then desc. Any spelling of DESC goes to
    // none, and asc or Asc goes to desc.
    const QString sOption = EntryOption(sEntry);
    QString sNew;
    if (sOption.isEmpty())
        sNew = QStringLiteral("desc");
    else if (sOption.compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0)
        sNew = QString();
    else if (sOption == QLatin1String("ASC"))
        sNew = QStringLiteral("DESC");
    else if (sOption.compare(QLatin1String("ASC"), Qt::CaseInsensitive) == 0)
        sNew = QStringLiteral("desc");
    else
        throw EVelqError(QStringLiteral("オプション値が ASC, DESC または空でないため切り替えられません。"
                                        "オプション値を直接入力して切り替えてください。"));
    return MakeEntry(EntryName(sEntry), sNew);
}
