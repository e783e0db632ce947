/*
 * Checks the option models of the table designer, and the loading of a table's temporary flag,
 * without a real server. A test registers canned catalog answers under a fragment of the SQL, then
 * calls Init() with an empty name for a new table or a qualified name for an existing one. Init()
 * fills the lists and the chosen values, and GetOuterOption() turns those values into the text
 * that follows the column list of CREATE TABLE. The answers have to be registered before Init() or
 * LoadDesignTable(), since the queries are sent inside those calls. Clause lines in the expected
 * texts are separated by a bare carriage return.
 */
#include "db/vendor/DBVendorOp_DB2.h"
#include "db/vendor/DBVendorOp_MySQL.h"
#include "db/vendor/DBVendorOp_Oracle.h"
#include "dbtools/DesignTableLoad.h"
#include "dbtools/DesignTableOption.h"
#include "support/FakeVendorConnection.h"

#include <gtest/gtest.h>

// The product options of the table designer: what they read from the
// catalog and the CREATE TABLE text they give.

namespace {

// Builds an answer of one column with a row per value. The column name counts where a model reads
// its field by name; the temporary flag test further down passes with the made-up name T.
TCannedResult OneColumn(const QString &sName, const QStringList &ssValues)
{
    TCannedResult result;
    result.Column(sName);
    for (const QString &s : ssValues)
        result.Row({ s });
    return result;
}

} // namespace

TEST(DesignTableOption, OracleNewTableLogsAndTakesTheUsersTablespace)
{
    TDBVendorOp_Oracle oracle;
    TFakeVendorConnection fake(&oracle);
    fake.Server().AnswerQuery(QStringLiteral("CONTENTS='PERMANENT'"),
        OneColumn(QStringLiteral("TABLESPACE_NAME"), { QStringLiteral("USERS"), QStringLiteral("DATA") }));
    fake.Server().AnswerQuery(
        QStringLiteral("default_tablespace"), OneColumn(QStringLiteral("DEFAULT_TABLESPACE"), { QStringLiteral("USERS") }));
    TDesignOptionOracle model;
    model.Init(fake.Connection(), QString());
    EXPECT_EQ(model.ssTablespaces, (QStringList { QStringLiteral("USERS"), QStringLiteral("DATA") }));
    // USERS is preselected because the default_tablespace query named it, not because it comes
    // first in the list. A tablespace clause ends the text without a carriage return.
    EXPECT_EQ(model.GetOuterOption(), QStringLiteral("  logging\r  tablespace \"USERS\""));

    // The model's fields are changed directly and the text is asked for again, so GetOuterOption()
    // must work from the present values. An empty tablespace drops its clause, and the storage
    // block appears once one of its values is set.
    model.sTablespace.clear();
    model.bLogging = false;
    EXPECT_EQ(model.GetOuterOption(), QStringLiteral("  nologging\r"));
    model.sStorageBufferPool = QStringLiteral("KEEP");
    EXPECT_EQ(model.GetOuterOption(), QStringLiteral("  nologging\r  storage (\r    buffer_pool KEEP\r  )\r"));
}

TEST(DesignTableOption, OracleTemporaryTableGivesOnlyItsTablespace)
{
    TDBVendorOp_Oracle oracle;
    TFakeVendorConnection fake(&oracle);
    fake.Server().AnswerQuery(QStringLiteral("from ALL_TABLES"),
        TCannedResult()
            .Column(QStringLiteral("TEMPORARY"))
            .Column(QStringLiteral("TABLESPACE_NAME"))
            .Column(QStringLiteral("PCT_FREE"))
            .Column(QStringLiteral("LOGGING"))
            .Row({ QStringLiteral("Y"), QStringLiteral("TEMP"), QStringLiteral("10"), QStringLiteral("NO") }));
    fake.Server().AnswerQuery(
        QStringLiteral("CONTENTS='TEMPORARY'"), OneColumn(QStringLiteral("TABLESPACE_NAME"), { QStringLiteral("TEMP") }));
    TDesignOptionOracle model;
    model.Init(fake.Connection(), QStringLiteral("HR.SESS"));
    // The Y in the TEMPORARY column switches Init() to the list of temporary tablespaces. PCT_FREE
    // 10 and LOGGING NO are in the same row, yet neither may reach the text.
    EXPECT_TRUE(model.m_bTemporary);
    EXPECT_EQ(model.ssTablespaces, QStringList { QStringLiteral("TEMP") });
    EXPECT_EQ(model.GetOuterOption(), QStringLiteral("  tablespace \"TEMP\""));
    // The table is asked for with bound names.
    bool bBound = false;
    for (const TFakeStatement &s : fake.Server().Statements()) {
        // The size test comes before Params[0] and Params[1] are read, as other recorded
        // statements may carry fewer parameters.
        if (s.sSql.contains(QLatin1String("OWNER=:SCHEMA_NAME")) && s.Params.size() == 2)
            bBound = s.Params[0].Value.toString() == QLatin1String("HR")
                && s.Params[1].Value.toString() == QLatin1String("SESS");
    }
    EXPECT_TRUE(bBound);
}

TEST(DesignTableOption, Db2CompressionBTicksBothBoxes)
{
    TDBVendorOp_DB2 db2;
    TFakeVendorConnection fake(&db2);
    fake.Server().AnswerQuery(QStringLiteral("SYSIBM.SYSTABLESPACES"),
        OneColumn(QStringLiteral("TBSPACE"), { QStringLiteral("IDX"), QStringLiteral("USERSPACE1") }));
    fake.Server().AnswerQuery(QStringLiteral("SYSIBM.SYSTABLES where"),
        TCannedResult()
            .Column(QStringLiteral("TBSPACE"))
            .Column(QStringLiteral("INDEX_TBSPACE"))
            .Column(QStringLiteral("LONG_TBSPACE"))
            .Column(QStringLiteral("COMPRESSION"))
            .Row({ QStringLiteral("userspace1 "), QStringLiteral("IDX"), QStringLiteral("GONE"), QStringLiteral("b") }));
    // The catalog row is deliberately uneven: "userspace1 " must be matched to the list entry
    // USERSPACE1 despite its case and trailing blank, GONE is in no list and so gives no clause,
    // and a lower-case b must still set both compression flags.
    TDesignOptionDB2 model;
    model.Init(fake.Connection(), QStringLiteral("HR.EMP"));
    EXPECT_EQ(model.ssTablespaces.first(), QString());
    EXPECT_TRUE(model.bCompress);
    EXPECT_TRUE(model.bValueCompression);
    EXPECT_EQ(model.GetOuterOption(),
        QStringLiteral("  in USERSPACE1\r  index in IDX\r  compress yes\r  value compression\r"));
}

TEST(DesignTableOption, PostgreSQLStorageParametersComeBeforeTheTablespace)
{
    TDesignOptionPostgreSQL model;
    model.ssValues[0] = QStringLiteral("70");
    EXPECT_EQ(model.GetOuterOption(), QStringLiteral("  with (\r    fillfactor=70\r  )\r"));
    model.sTableSpace = QStringLiteral("fast");
    model.sAutovacuumEnabled = QStringLiteral("False");
    EXPECT_EQ(model.GetOuterOption(),
        QStringLiteral("  with (\r    fillfactor=70\r    , autovacuum_enabled=false\r  )\r  tablespace fast\r"));

    // Reading replaces the earlier state instead of adding to it: the fillfactor of 70 set above
    // is empty afterwards because the new text does not name it. TRUE is brought to the spelling
    // True, and a null text clears the lot.
    model.ReadRelOptions(QStringLiteral("{autovacuum_enabled=TRUE,autovacuum_vacuum_threshold=500}"));
    EXPECT_EQ(model.sAutovacuumEnabled, QStringLiteral("True"));
    EXPECT_EQ(model.ssValues.at(0), QString());
    EXPECT_EQ(model.ssValues.at(1), QStringLiteral("500"));
    model.ReadRelOptions(QString());
    EXPECT_EQ(model.sAutovacuumEnabled, QString());
    EXPECT_EQ(model.ssValues.join(QString()), QString());
}

TEST(DesignTableOption, MySQLOffersEnginesTheServerSupports)
{
    TDBVendorOp_MySQL mysql(true);
    TFakeVendorConnection fake(&mysql);
    fake.Server().AnswerQuery(QStringLiteral("show engines"),
        TCannedResult()
            .Column(QStringLiteral("Engine"))
            .Column(QStringLiteral("Support"))
            .Row({ QStringLiteral("InnoDB"), QStringLiteral("DEFAULT") })
            .Row({ QStringLiteral("FEDERATED"), QStringLiteral("NO") })
            .Row({ QStringLiteral("MyISAM"), QStringLiteral("YES") }));
    fake.Server().FailOn(QStringLiteral("show collation"), QStringLiteral("denied"));
    TDesignOptionMySQL model;
    model.Init(fake.Connection(), QString());
    // Both lists start with an empty entry, which stands for no choice. FEDERATED is left out for
    // its Support value NO, and the refused collation query leaves just the empty entry instead of
    // failing Init().
    EXPECT_EQ(model.ssEngines, (QStringList { QString(), QStringLiteral("InnoDB"), QStringLiteral("MyISAM") }));
    EXPECT_EQ(model.ssCollations, QStringList { QString() });
    model.sEngine = QStringLiteral("InnoDB");
    model.sAutoIncrement = QStringLiteral("100");
    EXPECT_EQ(model.GetOuterOption(), QStringLiteral("  engine InnoDB\r  auto_increment 100\r"));
}

TEST(DesignTableOption, RuleListsByProduct)
{
    const TDesignRuleLists oracle = DesignRuleLists(dpOracle, false);
    EXPECT_EQ(oracle.ssDeleteRules, (QStringList { QString(), QStringLiteral("CASCADE") }));
    EXPECT_FALSE(oracle.bUpdateColumn);
    EXPECT_EQ(DesignRuleLists(dpDB2, false).ssUpdateRules.size(), 3);
    // With true as second argument the entries are whole clauses such as "on update cascade"; with
    // false they are bare rules such as CASCADE.
    const TDesignRuleLists created = DesignRuleLists(dpOracle, true);
    EXPECT_EQ(created.ssUpdateRules.at(2), QStringLiteral("on update cascade"));
    EXPECT_EQ(created.ssDeleteRules.size(), 5);
}

TEST(DesignTableOption, TheTemporaryFlagIsAskedOfOracleAndDb2)
{
    struct TCase
    {
        TDBVendorOp *Vendor;
        QString sQuery;
        QString sAnswer;
    };
    TDBVendorOp_Oracle oracle;
    TDBVendorOp_DB2 db2;
    // The quoted name O'K shows both spellings at work: the identifier quotes are taken off for
    // the catalog, and the apostrophe is doubled inside the SQL literal.
    const TCase cases[] = {
        { &oracle, QStringLiteral("select TEMPORARY from ALL_TABLES where OWNER='HR' and TABLE_NAME='O''K'"),
            QStringLiteral("Y") },
        { &db2, QStringLiteral("select TYPE from SYSCAT.TABLES where TABSCHEMA='HR' and TABNAME='O''K'"),
            QStringLiteral("G") },
    };
    // A fresh connection per product keeps the recorded statements apart, so the failure message
    // lists what this product was asked and nothing else.
    for (const TCase &c : cases) {
        TFakeVendorConnection fake(c.Vendor);
        fake.Server().AnswerQuery(c.sQuery, OneColumn(QStringLiteral("T"), { c.sAnswer }));
        const TDesignTableDefinition d = LoadDesignTable(fake.Connection(), QStringLiteral("HR.\"O'K\""));
        EXPECT_TRUE(d.bTemporary) << c.sQuery.toStdString() << "\n"
                                  << fake.Server().Sqls().join(u'\n').toStdString();
        EXPECT_EQ(d.sTableName, QStringLiteral("O'K"));
    }
}
