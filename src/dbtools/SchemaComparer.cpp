/*
 * Compares the tables of two schemas, each read through its own connection, and reports the
 * differences as lines of Japanese text. Compare sorts both name lists and walks them side by
 * side: a name on one side only is reported as missing, and a pair goes to CompareTable. That
 * checks columns, primary key and indexes, walking the indexes in the same way. Both walks rely on
 * CompareNames for the sorting and the matching alike, so a change to it affects both steps
 * together.
 */
#include "dbtools/SchemaComparer.h"

#include "db/connection/ColumnList.h"
#include "db/connection/IndexList.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/TableList.h"

#include <algorithm>
#include <memory>

namespace {

// Folds only a to z; any other character, accented or full-width letters included, stays as it is,
// so the order does not depend on a locale.
char16_t AsciiUpper(char16_t c)
{
    return c >= u'a' && c <= u'z' ? char16_t(c - (u'a' - u'A')) : c;
}

// The table names of a schema without their schema part, sorted as the walk
// compares them.
QStringList TableNames(const TSchemaSide &Side)
{
    const std::unique_ptr<TTableList> list = Side.Connection->CreateTableList(Side.sSchema, true, false);
    QStringList ssNames;
    for (qsizetype i = 0; i < list->Count(); ++i) {
        QString sSchema;
        QString sTable;
        // Only the table part is kept, because the two schemas may have different names and full
        // names would then never match.
        Side.Connection->SepalateFullObjectName(list->TableList().Strings(i), sSchema, sTable);
        ssNames << sTable;
    }
    // The order must come from CompareNames itself. Under another order the walk would pass a name
    // before its partner came up and report both as missing.
    std::stable_sort(ssNames.begin(), ssNames.end(),
        [](const QString &a, const QString &b) { return TSchemaComparer::CompareNames(a, b) < 0; });
    // The walk reads every table: the columns, keys and indexes of the whole
    // schema in a few statements where the product can, not three a table.
    if (!ssNames.isEmpty())
        Side.Connection->CacheSchemaColumnList(Side.sSchema);
    return ssNames;
}

// Used in messages only: database db with schema HR gives "db.HR", and with an empty schema
// "db.<default>".
QString SchemaOf(const TSchemaSide &Side)
{
    return Side.sDatabaseName + (Side.sSchema.isEmpty() ? QStringLiteral(".<default>") : u'.' + Side.sSchema);
}

// The index names sorted as the walk compares them, each with its index.
std::vector<std::shared_ptr<TIndexInfo>> SortedIndexes(const TIndexList &List)
{
    std::vector<std::shared_ptr<TIndexInfo>> indexes;
    for (qsizetype i = 0; i < List.Count(); ++i)
        indexes.push_back(List.GetIndexInfo(i));
    // Same comparison as the index walk in CompareTable, which needs both lists in this order.
    std::stable_sort(indexes.begin(), indexes.end(),
        [](const auto &a, const auto &b) { return TSchemaComparer::CompareNames(a->IndexName(), b->IndexName()) < 0; });
    return indexes;
}

QString NullText(bool bNotNull)
{
    return bNotNull ? QStringLiteral("NULL不可") : QStringLiteral("NULL可");
}

} // namespace

// Returns -1, 0 or 1, ignoring ASCII case. When one name begins the other, the shorter comes
// first: "emp" and "EMP_A" agree for three characters, then 3 < 5 gives -1. Letters fold upwards,
// so an underscore sorts after them: "A_" comes after "ab".
int TSchemaComparer::CompareNames(const QString &s1, const QString &s2)
{
    const qsizetype n = std::min(s1.size(), s2.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c1 = AsciiUpper(s1.at(i).unicode());
        const char16_t c2 = AsciiUpper(s2.at(i).unicode());
        if (c1 != c2)
            return c1 < c2 ? -1 : 1;
    }
    return s1.size() == s2.size() ? 0 : (s1.size() < s2.size() ? -1 : 1);
}

// Returns false only when cancelled; true means the walk reached its end, with or without
// differences. Lines already handed to AddLine before a cancel stay reported. Progress and pCancel
// may be empty, but AddLine is called without a test and must be set.
bool TSchemaComparer::Compare(const TSchemaSide &Side1, const TSchemaSide &Side2, const TAddLine &AddLine,
    const TProgress &Progress, const std::atomic<bool> *pCancel)
{
    const QStringList ssNames1 = TableNames(Side1);
    const QStringList ssNames2 = TableNames(Side2);
    // Counts the names of both sides, which is why a matched pair advances the position by two.
    // With 3 and 2 tables, two of them matched, the steps add up to 2 + 2 + 1 = 5.
    const int nMax = int(ssNames1.size() + ssNames2.size());
    int nPosition = 0;
    if (Progress)
        Progress(0, nMax);
    bool bAnyLine = false;
    // All differences go through this wrapper, so that bAnyLine tells at the end whether the
    // closing "identical" line is due.
    const auto add = [&](const QString &sLine) {
        bAnyLine = true;
        AddLine(sLine);
    };
    const QString sMissing = QStringLiteral("スキーマ %1 にテーブル %2 が見つかりません。");
    qsizetype i1 = 0;
    qsizetype i2 = 0;
    // Runs until both lists are used up. With A, C against B, C it reports A as missing on side 2,
    // then B as missing on side 1, and then compares the two C tables.
    while (i1 < ssNames1.size() || i2 < ssNames2.size()) {
        int nOrder;
        // A list that has run out counts as the greater one, so the rest of the other is reported
        // as missing and no index goes past its end.
        if (i1 >= ssNames1.size())
            nOrder = 1;
        else if (i2 >= ssNames2.size())
            nOrder = -1;
        else
            nOrder = CompareNames(ssNames1[i1], ssNames2[i2]);
        if (nOrder == 0) {
            QStringList ssResult;
            CompareTable(Side1, Side2, ssNames1[i1], ssNames2[i2], ssResult);
            for (const QString &sLine : ssResult)
                add(sLine);
            // Names pair off one to one: if side 1 has both "EMP" and "emp" and side 2 only "EMP",
            // the second one is reported as missing on side 2.
            ++i1;
            ++i2;
            nPosition += 2;
        } else if (nOrder < 0) {
            add(sMissing.arg(SchemaOf(Side2), ssNames1[i1]));
            ++i1;
            ++nPosition;
        } else {
            add(sMissing.arg(SchemaOf(Side1), ssNames2[i2]));
            ++i2;
            ++nPosition;
        }
        if (Progress)
            Progress(nPosition, nMax);
        // Checked once per step, after its lines and progress are out, so a table comparison under
        // way is finished first. A cancel during the last step still returns false.
        if (pCancel && pCancel->load())
            return false;
    }
    // Two schemas without tables also end here, since nothing was added.
    if (!bAnyLine)
        AddLine(
            QStringLiteral("スキーマ %1 と スキーマ  %2 のテーブル構成は同一です。").arg(Side1.sSchema, Side2.sSchema));
    return true;
}

// Appends its findings to ssResult and leaves earlier lines alone. The two names can differ in
// ASCII case, so each connection is asked with its own side's spelling.
void TSchemaComparer::CompareTable(const TSchemaSide &Side1, const TSchemaSide &Side2, const QString &sTableName1,
    const QString &sTableName2, QStringList &ssResult)
{
    TKqExConnection &c1 = *Side1.Connection;
    TKqExConnection &c2 = *Side2.Connection;
    const QString sFull1 = c1.SafedFullObjectName(Side1.sSchema, sTableName1);
    const QString sFull2 = c2.SafedFullObjectName(Side2.sSchema, sTableName2);
    const QString sQualified1 = Side1.sDatabaseName + u'.' + sFull1;
    const QString sQualified2 = Side2.sDatabaseName + u'.' + sFull2;

    const std::unique_ptr<TColumnList> columns1 = c1.CreateTableColumnDetailList(sFull1);
    const std::unique_ptr<TColumnList> columns2 = c2.CreateTableColumnDetailList(sFull2);
    // A different count does not end the check; the columns both tables have by position are still
    // compared below.
    if (columns1->Count() != columns2->Count())
        ssResult << QStringLiteral("テーブル %1 とテーブル %2 でカラム数が異なります。").arg(sFull1, sFull2);
    const QString sHead = QStringLiteral("テーブル %1 とテーブル %2 で ").arg(sQualified1, sQualified2);
    // Columns are paired by position, not by name. ID, NAME, AGE against ID, AGE gives the count
    // line, then a name difference at column 2 (NAME, AGE), and stops there.
    for (qsizetype i = 0; i < std::min(columns1->Count(), columns2->Count()); ++i) {
        const TColumnInfo &a = *columns1->GetColumnInfo(i);
        const TColumnInfo &b = *columns2->GetColumnInfo(i);
        QString sLine;
        // The chain reports one difference per column, the name first. Unlike table and index
        // names, column names are compared exactly, so a difference in case counts. Numbers are
        // passed as strings so that a single arg call fills all the places, and a "%2" inside a
        // name is not replaced.
        if (a.Name() != b.Name())
            sLine = QStringLiteral("%1番目のカラム名が異なります。[%2], [%3]")
                        .arg(QString::number(i + 1), a.Name(), b.Name());
        else if (a.DataType() != b.DataType())
            sLine = QStringLiteral("%1 のデータ型が異なります。[%2], [%3]").arg(a.Name(), a.DataType(), b.DataType());
        else if (a.Size() != b.Size())
            sLine = QStringLiteral("%1 のカラムサイズが異なります。[%2], [%3]")
                        .arg(a.Name(), QString::number(a.nSize()), QString::number(b.nSize()));
        else if (a.IsNotNull() != b.IsNotNull())
            sLine = QStringLiteral("%1 のNOT NULL指定が異なります。[%2], [%3]")
                        .arg(a.Name(), NullText(a.IsNotNull()), NullText(b.IsNotNull()));
        if (!sLine.isEmpty()) {
            ssResult << sHead + sLine;
            // Stops at the first differing column, because one inserted column shifts those after
            // it and would make each of them look different.
            break;
        }
    }

    const QString sKey1 = c1.GetTablePrimaryKey(sFull1);
    const QString sKey2 = c2.GetTablePrimaryKey(sFull2);
    // arg applies to the second literal only, before the join, so a percent sign in the table
    // names of sHead is left untouched.
    if (sKey1 != sKey2)
        ssResult << sHead + QStringLiteral("主キーが異なります。[%1], [%2]").arg(sKey1, sKey2);

    const std::unique_ptr<TIndexList> list1 = c1.CreateIndexList(sFull1);
    const std::unique_ptr<TIndexList> list2 = c2.CreateIndexList(sFull2);
    const auto indexes1 = SortedIndexes(*list1);
    const auto indexes2 = SortedIndexes(*list2);
    const QString sMissing = QStringLiteral("テーブル %1 にインデックス %2 が見つかりません。");
    size_t i1 = 0;
    size_t i2 = 0;
    // The same walk as over the tables. Indexes are matched by name alone, so one that was merely
    // renamed gives two lines, one for each side.
    while (i1 < indexes1.size() || i2 < indexes2.size()) {
        int nOrder;
        if (i1 >= indexes1.size())
            nOrder = 1;
        else if (i2 >= indexes2.size())
            nOrder = -1;
        else
            nOrder = CompareNames(indexes1[i1]->IndexName(), indexes2[i2]->IndexName());
        if (nOrder == 0) {
            const TIndexInfo &a = *indexes1[i1];
            const TIndexInfo &b = *indexes2[i2];
            // Side 1's names serve for both sides, as the pair can differ only in ASCII case.
            const QString sIndexHead
                = QStringLiteral("テーブル %1, インデックス %2 で").arg(sTableName1, a.IndexName());
            // Columns and uniqueness are tested separately, so one index can give two lines.
            if (a.ColumnNameList() != b.ColumnNameList())
                ssResult << sIndexHead
                        + QStringLiteral("カラムに違いがあります [%1], [%2]")
                              .arg(a.ColumnNameList(), b.ColumnNameList());
            if (a.IsUnique() != b.IsUnique())
                ssResult << sIndexHead
                        + QStringLiteral("ユニーク指定に違いがあります [%1], [%2]")
                              .arg(a.IsUnique() ? QStringLiteral("UNIQUE") : QStringLiteral("NOT UNIQUE"),
                                  b.IsUnique() ? QStringLiteral("UNIQUE") : QStringLiteral("NOT UNIQUE"));
            ++i1;
            ++i2;
        } else if (nOrder < 0) {
            // The message names the table that lacks the index, hence side 2's table with side 1's
            // index; the branch below is the reverse.
            ssResult << sMissing.arg(sQualified2, indexes1[i1]->IndexName());
            ++i1;
        } else {
            ssResult << sMissing.arg(sQualified1, indexes2[i2]->IndexName());
            ++i2;
        }
    }
}
