/*
 * Builds SQL template text from the generator's public fields, which the caller sets before
 * Generate. Generate writes the chosen statements in the fixed order SELECT, INSERT, UPDATE,
 * DELETE; Condition and OrderBy turn the comma texts into clauses, and an empty result from either
 * drops its keyword too. Quote and LNameText cope with an unset quoting function or dictionary by
 * giving the bare name or no logical name. The methods on the object are const, so Generate can be
 * repeated after changing fields.
 */
#include "dbtools/CreateSqlGenerator.h"

#include "core/DelimitedText.h"
#include "core/Utils.h"
#include "db/connection/CommentDictionary.h"

namespace {

const QString kCrLf = QStringLiteral("\r\n");
// Opens an SQL comment that runs to the end of its line, so a list entry carrying one needs a line
// break before more SQL follows.
const QString kCommentLead = QStringLiteral("\t-- ");

QStringList CommaItems(const QString &sText)
{
    QStringList ssItems;
    for (const QString &sItem : ReadDelimitedText(sText, u',', false)) {
        // An empty item (",,") names no column.
        if (!sItem.trimmed().isEmpty())
            ssItems << sItem.trimmed();
    }
    return ssItems;
}

bool IsDirection(const QString &sItem)
{
    return sItem.compare(QLatin1String("desc"), Qt::CaseInsensitive) == 0
        || sItem.compare(QLatin1String("asc"), Qt::CaseInsensitive) == 0;
}

QString SqlQuoted(const QString &sText)
{
    return QLatin1Char('\'') + EscapeSqlString(sText, false) + QLatin1Char('\'');
}

} // namespace

QString TCreateSqlGenerator::OneLineLName(const QString &sLName)
{
    QString s = sLName;
    s.replace(u',', u'/');
    // The pair goes first: replaced singly, its two characters would give two arrows for one line
    // break.
    s.replace(QLatin1String("\r\n"), QString(QChar(0x21B2)));
    s.replace(u'\r', QChar(0x21B2));
    s.replace(u'\n', QChar(0x21B2));
    return s;
}

void TCreateSqlGenerator::IndexEntries(
    const QList<TCreateSqlIndexColumns> &lstIndexes, QStringList &ssWhereColumns, QStringList &ssOrderBy)
{
    QString sPrevious;
    for (const TCreateSqlIndexColumns &index : lstIndexes) {
        // Only the entry before counts: columns A, A, B, A give A, B, A. A repeat is dropped even
        // if its directions differ, and both lists grow together, so equal positions belong to the
        // same index. An index with empty columns at the start is skipped as well, because
        // sPrevious begins empty.
        if (index.sColumns == sPrevious)
            continue;
        ssWhereColumns << index.sColumns;
        ssOrderBy << index.sColumnsAndDirections;
        sPrevious = index.sColumns;
    }
}

// An empty result means no dictionary or no logical name; callers then leave the comment out or
// fall back to the column name.
QString TCreateSqlGenerator::LNameText(const QString &sColumn) const
{
    return m_dicColumnComments ? OneLineLName(m_dicColumnComments->Get(sColumn)) : QString();
}

QString TCreateSqlGenerator::Quote(const QString &sIdentifier) const
{
    return m_SafedIdentifier ? m_SafedIdentifier(sIdentifier) : sIdentifier;
}

QString TCreateSqlGenerator::TableReference() const
{
    // The full name is written exactly as given, while the bare table name still has to pass
    // through Quote.
    return m_bUsingSchemaName ? m_sFullTableName : Quote(m_sTableName);
}

bool TCreateSqlGenerator::IsPrimaryKey(const QString &sColumn) const
{
    return m_ssPrimaryKeys.contains(sColumn, Qt::CaseInsensitive);
}

QString TCreateSqlGenerator::Condition(const QString &sPrefix) const
{
    QString sCondition;
    const QStringList ssItems = CommaItems(m_sWhereColumns);
    for (const QString &sItem : ssItems) {
        if (!sCondition.isEmpty())
            sCondition += QStringLiteral("\r and ");
        // Only the column side is quoted; the parameter name is the marker plus the raw item. With
        // prefix "t.", no quoting function and no comments, the items id and no give "t.id = :id\r
        // and t.no = :no\r".
        sCondition += sPrefix + Quote(sItem) + QStringLiteral(" = ") + m_sParamMarker + sItem;
        const QString sLName = LNameText(sItem);
        if (m_bColumnComment && !sLName.isEmpty())
            sCondition += kCommentLead + sLName;
    }
    // No items leave the text empty, which Generate takes as the sign to write no WHERE.
    if (!ssItems.isEmpty())
        sCondition += u'\r';
    return sCondition;
}

QString TCreateSqlGenerator::OrderBy(const QString &sPrefix) const
{
    QStringList ssTerms;
    for (const QString &sItem : CommaItems(m_sOrderBy)) {
        // The direction behind a column belongs to it.
        if (IsDirection(sItem) && !ssTerms.isEmpty())
            ssTerms.last() += u' ' + sItem;
        else
            ssTerms << sPrefix + Quote(sItem);
    }
    return ssTerms.join(QStringLiteral(", "));
}

QString TCreateSqlGenerator::Generate() const
{
    const QString sPrefix = m_bSelect && !m_sTableAlias.isEmpty() ? m_sTableAlias + u'.' : QString();
    const QString sTable = TableReference();
    QString sSql;

    if (m_bSelect) {
        // Stands only while no column is checked; the first checked one replaces it instead of
        // being appended.
        QString sColumnList = QStringLiteral("*");
        QStringList ssCaptions;
        bool bFirst = true;
        for (const TCreateSqlColumn &column : m_lstColumns) {
            if (!column.bChecked)
                continue;
            // Falling back to the column name keeps one caption per checked column, in list order.
            QString sText = LNameText(column.sName);
            if (sText.isEmpty())
                sText = column.sName;
            ssCaptions << SqlQuoted(sText);
            QString sEntry = sPrefix + Quote(column.sName);
            // Under cdCaptionFromComment the comment is written even with m_bColumnComment off,
            // since that directive goes with these comments.
            if (m_bColumnComment || m_nCaptionDirective == cdCaptionFromComment)
                sEntry += kCommentLead + sText;
            // Ends the comment, so the ", " of the next entry or the FROM stays outside it.
            sEntry += kCrLf;
            sColumnList = bFirst ? sEntry : sColumnList + QStringLiteral(", ") + sEntry;
            bFirst = false;
        }
        const QString sTitle = m_sTableLName.isEmpty() ? m_sFullTableName : m_sTableLName;
        sSql = QStringLiteral("--*DataTitle ") + SqlQuoted(sTitle) + kCrLf;
        if (m_nCaptionDirective == cdCaptionFromComment)
            sSql += QStringLiteral("--*CaptionFromComment") + kCrLf;
        else if (m_nCaptionDirective == cdCaptions)
            sSql += QStringLiteral("--*Captions ") + ssCaptions.join(u',') + kCrLf;
        sSql += QStringLiteral("SELECT ") + sColumnList + QStringLiteral(" FROM ") + sTable;
        if (!m_sTableAlias.isEmpty())
            sSql += u' ' + m_sTableAlias;
        const QString sCondition = Condition(sPrefix);
        if (!sCondition.isEmpty())
            sSql += QStringLiteral(" WHERE ") + sCondition;
        const QString sOrderBy = OrderBy(sPrefix);
        if (!sOrderBy.isEmpty())
            sSql += QStringLiteral(" ORDER BY ") + sOrderBy;
    }

    // The other statements declare no alias: their condition names the
    // columns bare.
    const QString sCondition = Condition(QString());
    // Called before each later statement; it adds nothing to an empty text, so the first statement
    // written has no leading separator.
    const auto separate = [&sSql] {
        if (!sSql.isEmpty())
            sSql += QStringLiteral("; ");
    };
    // Unlike the SELECT list, a column without a logical name gets no comment here, and the
    // caption directive plays no part.
    const auto withComment = [this](const QString &sText, const QString &sColumn) {
        const QString sLName = LNameText(sColumn);
        return m_bColumnComment && !sLName.isEmpty() ? sText + kCommentLead + sLName : sText;
    };

    if (m_bInsert) {
        separate();
        QString sColumns;
        QString sValues;
        bool bFirst = true;
        for (const TCreateSqlColumn &column : m_lstColumns) {
            if (!column.bChecked)
                continue;
            // The break comes before the comma so that it closes the previous column's comment.
            // Columns and values share it, which keeps both lists in the same order.
            const QString sBefore = bFirst ? QString() : kCrLf + QStringLiteral(", ");
            sColumns += sBefore + withComment(Quote(column.sName), column.sName);
            sValues += sBefore + withComment(m_sParamMarker + column.sName, column.sName);
            bFirst = false;
        }
        // The last entry may end in a comment too; without this break the closing parenthesis
        // would become part of it.
        sColumns += kCrLf;
        sValues += kCrLf;
        sSql += QStringLiteral("INSERT INTO ") + sTable + u'(' + sColumns + QStringLiteral(") VALUES (") + sValues
            + u')';
    }

    if (m_bUpdate) {
        separate();
        QString sSet;
        bool bFirst = true;
        for (const TCreateSqlColumn &column : m_lstColumns) {
            // A skipped key leaves bFirst alone, so the next column still starts without a comma.
            // With key id and column name this gives "name = :name" in SET, while id can still
            // appear in the WHERE.
            if (!column.bChecked || (m_bExcludePkFromUpdateColumn && IsPrimaryKey(column.sName)))
                continue;
            const QString sBefore = bFirst ? QString() : kCrLf + QStringLiteral(", ");
            sSet += sBefore
                + withComment(
                    Quote(column.sName) + QStringLiteral(" = ") + m_sParamMarker + column.sName, column.sName);
            bFirst = false;
        }
        sSet += kCrLf;
        sSql += QStringLiteral("UPDATE ") + sTable + QStringLiteral(" SET ") + sSet;
        if (!sCondition.isEmpty())
            sSql += QStringLiteral(" WHERE ") + sCondition;
    }

    if (m_bDelete) {
        separate();
        sSql += QStringLiteral("DELETE FROM ") + sTable;
        // Without condition columns the statement has no WHERE and applies to all rows of the
        // table.
        if (!sCondition.isEmpty())
            sSql += QStringLiteral(" WHERE ") + sCondition;
    }
    return sSql;
}
