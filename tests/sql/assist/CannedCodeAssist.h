/*
 * Answers the engine's catalog questions from memory, so that assist requests can run without a
 * database. The constructor fills tables, comments and procedures, and the enumerating overrides
 * hand them out one schema at a time, while column and key reads normalize the name through
 * FullKey first. Tests steer it through the public fields before a request and read the recorded
 * calls after it. The schema given to an enumeration has to match in exact case; a table name
 * given to a column read does not.
 */
#pragma once

#include "core/VelqError.h"
#include "db/connection/TableList.h"
#include "sql/assist/SQLCodeAssist.h"

#include <QMap>
#include <QSet>

#include <memory>
#include <vector>

// An engine over a small fixed catalog: schemas PUBLIC (always loaded, may
// be omitted, the current one), SALES, A_B and AB; tables, views, a synonym
// and comments; procedures with a package; three bind parameters; columns
// of EMP, BUMON and SALES.ORDERS. It counts the catalog calls, fails
// EnumTable for the schemas in FailingSchemas and every column read of
// SALES.ITEMS.
class TCannedCodeAssist : public TSQLCodeAssist
{
public:
    TCannedCodeAssist()
    {
        // A materialized view sets both view flags, and the synonym sets neither.
        const struct
        {
            const char *pszSchema;
            const char *pszTable;
            bool bView;
            bool bMaterializedView;
            bool bSynonym;
        } tables[] = {
            { "PUBLIC", "EMP", false, false, false },
            { "PUBLIC", "EMP_V", true, false, false },
            { "PUBLIC", "EMP_MV", true, true, false },
            { "PUBLIC", "EMP_SYN", false, false, true },
            { "PUBLIC", "BUMON", false, false, false },
            { "SALES", "ORDERS", false, false, false },
            { "SALES", "ITEMS", false, false, false },
            { "A_B", "T1", false, false, false },
            { "AB", "T2", false, false, false },
        };
        for (const auto &t : tables) {
            const QString sSchema = QString::fromLatin1(t.pszSchema);
            const QString sTable = QString::fromLatin1(t.pszTable);
            m_Tables.AddTableInfo(
                sSchema + u'.' + sTable, sSchema, sTable, t.bView, t.bMaterializedView, t.bSynonym, false, true);
        }
        // Keyed by the full name. Objects without an entry, such as PUBLIC.EMP_V, simply have no
        // comment.
        m_Comments = {
            { QStringLiteral("PUBLIC.EMP"), QStringLiteral("Employees") },
            { QStringLiteral("PUBLIC.BUMON"), QStringLiteral("Department") },
            { QStringLiteral("SALES.ORDERS"), QStringLiteral("Orders") },
        };
        // A multimap, because one schema owns several procedures. Three-part names are those
        // inside a package.
        m_Procedures = {
            { QStringLiteral("PUBLIC"), QStringLiteral("PUBLIC.CALC_TAX") },
            { QStringLiteral("PUBLIC"), QStringLiteral("PUBLIC.PKG_UTIL.FORMAT_DATE") },
            { QStringLiteral("PUBLIC"), QStringLiteral("PUBLIC.PKG_UTIL.PARSE_DATE") },
            { QStringLiteral("SALES"), QStringLiteral("SALES.SHIP_ORDER") },
            { QStringLiteral("SALES"), QStringLiteral("SALES.PKG_SHIP.SEND") },
        };
    }

    // The first two share the prefix "ab" only when case is ignored. Tests may replace the list
    // before a request.
    QStringList Parameters { QStringLiteral("abc"), QStringLiteral("AbX"), QStringLiteral("other") };
    QSet<QString> FailingSchemas;
    // One entry for each EnumTable call, failed ones included, so a repeated schema shows that it
    // was read again.
    QStringList EnumTableCalls;
    int nSynonymListCreated = 0;

    QString GetCurrentSchema() override { return QStringLiteral("PUBLIC"); }
    bool IsOmittableSchema(const QString &sSchema) override { return sSchema == u"PUBLIC"; }
    // Hands out a copy, so a caller that sorts or trims its list leaves Parameters as it was.
    std::unique_ptr<QStringList> CreateParameterList() override { return std::make_unique<QStringList>(Parameters); }

    // An unknown table gives an empty list; the exception is kept for SALES.ITEMS, so the two
    // outcomes can be told apart.
    std::unique_ptr<TColumnList> CreateTableColumnDetailList(const QString &sFullTableName) override
    {
        const QString sKey = FullKey(sFullTableName);
        if (sKey == u"SALES.ITEMS")
            throw EVelqError(QStringLiteral("columns of SALES.ITEMS unreadable"));
        auto list = std::make_unique<TColumnList>();
        for (const auto &c : Columns()) {
            // The column table holds full upper-case names, so this plain comparison works only on
            // a key made by FullKey.
            if (sKey == QLatin1String(c.pszTable))
                list->AddColumnInfo(QString::fromLatin1(c.pszName), QString::fromLatin1(c.pszType), ftUnknown,
                    QString(), 0, 0, c.bNotNull, QString(), false, QString(), QString());
        }
        return list;
    }
    // Names only, as a plain column read gives them.
    std::unique_ptr<TColumnList> CreateTableColumnList(const QString &sFullTableName) override
    {
        auto list = std::make_unique<TColumnList>();
        // Reading through the detail list keeps both reads in step: the same columns in the same
        // order, and the same exception for SALES.ITEMS.
        const auto details = CreateTableColumnDetailList(sFullTableName);
        for (qsizetype i = 0; i < details->Count(); ++i)
            list->AddColumnInfo(details->GetColumnInfo(i)->Name(), QString(), ftUnknown, QString(), 0, 0, false,
                QString(), false, QString(), QString());
        return list;
    }
    // Tables without a known key give an empty string. SALES.ITEMS does too, as only its column
    // reads fail.
    QString GetTablePrimaryKey(const QString &sFullTableName) override
    {
        const QString sKey = FullKey(sFullTableName);
        if (sKey == u"PUBLIC.EMP")
            return QStringLiteral("EMPNO");
        if (sKey == u"PUBLIC.BUMON")
            return QStringLiteral("DEPTNO");
        return sKey == u"SALES.ORDERS" ? QStringLiteral("ORDER_ID") : QString();
    }

    std::unique_ptr<TAssistNameList> CreateSchemaList() override
    {
        auto list = std::make_unique<TAssistNameList>();
        list->Add(QStringLiteral("SALES"));
        // The marker goes to PUBLIC alone, the one schema that IsOmittableSchema accepts. It
        // stands second, so its place in the list does not give it away.
        list->Add(QStringLiteral("PUBLIC"), TAssistNameList::Marker());
        list->Add(QStringLiteral("A_B"));
        list->Add(QStringLiteral("AB"));
        return list;
    }

    void EnumTable(
        const QString &sSchemaName, TAssistNameList &ssTableList, TCommentDictionary &dicTableCommentList) override
    {
        // Recorded before the possible exception, so that failed attempts are counted as well.
        EnumTableCalls << sSchemaName;
        // Thrown before anything is added, so a failing schema leaves both output lists untouched.
        if (FailingSchemas.contains(sSchemaName))
            throw EVelqError(QStringLiteral("catalog of ") + sSchemaName + QStringLiteral(" unreadable"));
        for (qsizetype i = 0; i < m_Tables.Count(); ++i) {
            const auto info = m_Tables.GetTableInfo(i);
            if (info->SchemaName != sSchemaName)
                continue;
            // Both entries carry the same table info. PUBLIC with its five objects makes ten
            // additions, SALES with two makes two.
            ssTableList.Add(sSchemaName + u'.' + info->TableName, info);
            // Objects of an omittable schema are listed under their bare name too.
            if (IsOmittableSchema(sSchemaName))
                ssTableList.Add(info->TableName, info);
            const QString sKey = sSchemaName + u'.' + info->TableName;
            // Comments go in under the full name only, even for objects also listed by their bare
            // name.
            if (m_Comments.contains(sKey))
                dicTableCommentList.Put(sKey, m_Comments.value(sKey));
        }
    }

    // Unlike EnumTable, this adds full names only, PUBLIC.CALC_TAX for example, and it neither
    // records the call nor fails for FailingSchemas.
    void EnumSP(const QString &sSchemaName, TAssistNameList &ssProcedureList,
        TCommentDictionary &dicProcedureCommentList) override
    {
        for (auto it = m_Procedures.cbegin(); it != m_Procedures.cend(); ++it) {
            if (it.key() == sSchemaName) {
                ssProcedureList.Add(it.value());
                dicProcedureCommentList.Put(it.value(), QStringLiteral("<Procedure>"));
            }
        }
    }

    std::unique_ptr<TPublicSynonymList> CreatePublicSynonymList() override
    {
        // Counts creations, so a test can tell whether the engine kept its synonym list or asked
        // for it again.
        ++nSynonymListCreated;
        auto list = std::make_unique<TPublicSynonymList>();
        // The synonym stands for a package, so UTIL leads to the two PKG_UTIL procedures above.
        list->AddSynonym(QStringLiteral("UTIL"), QStringLiteral("PUBLIC.PKG_UTIL"));
        return list;
    }

private:
    struct TColumn
    {
        const char *pszTable;
        const char *pszName;
        const char *pszType;
        bool bNotNull;
    };
    // Built on the first call and shared by all instances; the rows are constant, so tests cannot
    // affect each other through them.
    static const std::vector<TColumn> &Columns()
    {
        static const std::vector<TColumn> columns {
            { "PUBLIC.EMP", "EMPNO", "integer", true },
            { "PUBLIC.EMP", "ENAME", "varchar(40)", true },
            { "PUBLIC.EMP", "DEPTNO", "integer", false },
            { "PUBLIC.BUMON", "DEPTNO", "integer", true },
            { "PUBLIC.BUMON", "DNAME", "varchar(20)", false },
            { "SALES.ORDERS", "ORDER_ID", "integer", true },
            { "SALES.ORDERS", "AMOUNT", "numeric(10,2)", false },
        };
        return columns;
    }
    // A bare name is one of the current schema.
    static QString FullKey(const QString &sName)
    {
        // Quotes are dropped and case is folded before the dot is looked for: emp becomes
        // PUBLIC.EMP, and sales."Orders" becomes SALES.ORDERS.
        const QString s = QString(sName).remove(u'"').toUpper();
        return s.contains(u'.') ? s : QStringLiteral("PUBLIC.") + s;
    }

    TTableList m_Tables;
    QMap<QString, QString> m_Comments;
    QMultiMap<QString, QString> m_Procedures;
};
