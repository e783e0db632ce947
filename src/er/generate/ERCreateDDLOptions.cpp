/*
 * Converts between positions in the dialog's lists and the settings a document stores, and holds
 * the default name patterns and their check. The tables below fix the order of the separators and
 * creation orders, and the reading and writing functions share them, so a choice written back
 * reads as the same item. Only SetCommentStatementItem changes the document.
 */
#include "er/generate/ERCreateDDLOptions.h"

#include "er/model/ERDocument.h"

namespace ERDDLOptions {

namespace {

// Must stay above kSeparators, which copies it during static initialisation.
const QString kColon = QStringLiteral(":");
// The separators of items 3 to 6.
const QString kSeparators[] = { QStringLiteral("\t"), kColon, QStringLiteral(","), QStringLiteral(";") };

// The index is the list position. Both functions that use this table loop or test against a
// literal 5, which has to change with it.
const TERCreateOrder kOrders[] = { coDefault, coDependent, coPName, coLName, coTag };

} // namespace

// %0:s takes the table's name and %1:d a running number: "orders" and 2 turn the index pattern
// into orders_IX2.
const QString kDefaultPkName = QStringLiteral("%0:s_PKC");
const QString kDefaultPkIndexName = QStringLiteral("%0:s_PKI");
const QString kDefaultIndexName = QStringLiteral("%0:s_IX%1:d");
const QString kDefaultFkName = QStringLiteral("%0:s_FK%1:d");

int CommentStatementItem(const TERDocument &Document)
{
    if (!Document.GenerateCommentStatement())
        return 0;
    // With the main option on but neither text chosen there is nothing to write, so this too shows
    // as item 0.
    if (!Document.GenerateCommentStatement_LName())
        return Document.GenerateCommentStatement_Comment() ? 2 : 0;
    if (!Document.GenerateCommentStatement_Comment())
        return 1;
    for (int i = 0; i < 4; ++i) {
        if (Document.GenerateCommentStatement_Separator() == kSeparators[i])
            return 3 + i;
    }
    // A separator the list does not offer shows as the ":" choice.
    return 4;
}

void SetCommentStatementItem(TERDocument &Document, int nItem)
{
    const bool bOn = nItem > 0;
    Document.SetGenerateCommentStatement(bOn);
    Document.SetGenerateCommentStatement_LName(bOn && nItem != 2);
    Document.SetGenerateCommentStatement_Comment(bOn && nItem != 1);
    // Item 5 stores kSeparators[2], the comma, which reads back as 3 + 2 = 5. Items without a
    // separator of their own reset it to the colon.
    Document.SetGenerateCommentStatement_Separator(nItem >= 3 && nItem <= 6 ? kSeparators[nItem - 3] : kColon);
}

int CreateOrderItem(TERCreateOrder Order)
{
    for (int i = 0; i < 5; ++i) {
        if (kOrders[i] == Order)
            return i;
    }
    return 0;
}

TERCreateOrder CreateOrderOfItem(int nItem, TERCreateOrder Current)
{
    return nItem >= 0 && nItem < 5 ? kOrders[nItem] : Current;
}

int RDBMSTypeItem(const TERDocument &Document, const QStringList &ssItems)
{
    for (int i = 0; i < ssItems.size(); ++i) {
        if (ssItems[i].compare(Document.RDBMSTypeName(), Qt::CaseInsensitive) == 0)
            return i;
    }
    // Holds only while the list follows the order of the TRDBMSType values.
    return int(Document.RDBMSType());
}

TTypeRules TypeRules(TRDBMSType Type)
{
    const QString sEmpty;
    const QStringList AllRules = { sEmpty, QStringLiteral("no action"), QStringLiteral("restrict"),
        QStringLiteral("cascade"), QStringLiteral("set null"), QStringLiteral("set default") };
    TTypeRules Rules;
    Rules.bDropIfExists = Type == rtSQLServer2016 || Type == rtMySQL || Type == rtPostgreSQL;
    Rules.bMySQLDecimalVisible = Type == rtMySQL;
    switch (Type) {
    case rtOracle:
        Rules.DeleteRules = { sEmpty, QStringLiteral("cascade") };
        // Oracle's foreign keys have no "on update" clause, so UpdateRules stays empty.
        Rules.bUpdateRuleEnabled = false;
        break;
    case rtDB2:
        Rules.DeleteRules = AllRules;
        Rules.UpdateRules = { sEmpty, QStringLiteral("no action"), QStringLiteral("restrict") };
        break;
    default:
        Rules.DeleteRules = AllRules;
        Rules.UpdateRules = AllRules;
        break;
    }
    return Rules;
}

// The placeholders are looked for as exact text. Index and foreign-key patterns also need the
// number, since a table can have several of each and a free name is found by counting up.
QString CheckNamePatterns(
    const QString &sPkName, const QString &sPkIndexName, const QString &sIndexName, const QString &sFkName)
{
    const QString sTable = QStringLiteral("%0:s");
    const QString sNumber = QStringLiteral("%1:d");
    if (!sPkName.contains(sTable))
        return QStringLiteral("主キー制約名には %0:s が含まれなければなりません");
    if (!sPkIndexName.contains(sTable))
        return QStringLiteral("主キーインデックスには %0:s が含まれなければなりません");
    if (!sIndexName.contains(sTable) || !sIndexName.contains(sNumber))
        return QStringLiteral("その他のインデックス名には %0:s と %1:d が含まれなければなりません");
    if (!sFkName.contains(sTable) || !sFkName.contains(sNumber))
        return QStringLiteral("外部キー名には %0:s と %1:d が含まれなければなりません");
    return QString();
}

} // namespace ERDDLOptions
