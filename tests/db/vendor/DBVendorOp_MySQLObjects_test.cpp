/*
 * Checks how the MySQL vendor operation lists routines, foreign keys, constraints, triggers,
 * engines and the properties of a single object. Each test registers canned rows or a failure
 * under a piece of SQL text, calls the operation in schema or database mode, and compares the
 * resulting list, often together with the last statement sent. Several catalog rows may form one
 * entry, as with composite keys. Failures are handled differently by kind: some lists keep what
 * was read or come back empty, others turn to the table source or to the provider.
 */
#include "MySqlVendorFixture.h"
#include "db/connection/ConstraintList.h"
#include "db/connection/DBObjectList.h"
#include "db/connection/FKList.h"
#include "db/connection/ProcList.h"
#include "db/connection/TriggerList.h"

namespace {

TCannedResult RoutineStatus(std::initializer_list<QVariantList> Rows)
{
    return TextRows({ "Db", "Name", "Type" }, Rows);
}

// Rows given to FkRows list their values in this order, so a column added or moved here means
// changing each of those rows.
const char *const kFkColumns[]
    = { "CONSTRAINT_SCHEMA", "CONSTRAINT_NAME", "ORDINAL_POSITION", "TABLE_SCHEMA", "TABLE_NAME", "COLUMN_NAME",
          "REFERENCED_TABLE_SCHEMA", "REFERENCED_TABLE_NAME", "REFERENCED_COLUMN_NAME", "DELETE_RULE", "UPDATE_RULE" };

TCannedResult FkRows(std::initializer_list<QVariantList> Rows)
{
    TCannedResult result;
    for (const char *sColumn : kFkColumns)
        result.Column(QLatin1String(sColumn));
    for (const QVariantList &row : Rows)
        result.Row(row);
    return result;
}

} // namespace

TEST_F(MySqlVendorTest, RoutinesAreListedAsProceduresOncePerName)
{
    // Both servers give identical answers, so differences between the two lists come from the mode
    // alone.
    for (TFakeVendorServer *server : { &Server(), &DbServer() }) {
        // The routine x has no database and must appear in neither list.
        server->AnswerQuery(QStringLiteral("show procedure status"),
            RoutineStatus({ { "db1", "a", "PROCEDURE" }, { "db2", "b", "PROCEDURE" }, { "db1", "p", "PROCEDURE" },
                { QVariant(), "x", "PROCEDURE" } }));
        // p is also a procedure of db1, so it must be listed once, and the function row without a
        // name is dropped. Five usable rows thus make four entries in schema mode.
        server->AnswerQuery(QStringLiteral("show function status"),
            RoutineStatus({ { "db1", "p", "FUNCTION" }, { "db1", "My F", "FUNCTION" }, { "db1", QVariant(), "" } }));
    }
    const auto all = m_SchemaOp.CreateProcedureList(Conn(), QString());
    EXPECT_EQ(all->ProcList().Keys(),
        QStringList({ QStringLiteral("db1.a"), QStringLiteral("db2.b"), QStringLiteral("db1.p"),
            QStringLiteral("db1.`My F`") }));
    // Functions are not told apart: My F comes from the function answer but must also be a
    // ptProcedure. The answers carry no parameters, so the arguments are a plain question mark.
    for (qsizetype i = 0; i < all->Count(); ++i) {
        EXPECT_EQ(all->GetProcInfo(i)->ProcType(), ptProcedure);
        EXPECT_EQ(all->GetProcInfo(i)->Args(), QStringLiteral("?"));
        EXPECT_TRUE(all->GetProcInfo(i)->Valid());
    }
    EXPECT_EQ(m_SchemaOp.CreateProcedureList(Conn(), QStringLiteral("db2"))->ProcList().Keys(),
        QStringList { QStringLiteral("db2.b") });

    // The schema argument has no effect in database mode. Only routines of db1 remain, so b is
    // gone, and names are bare but still quoted where needed, as in `My F`.
    const auto current = m_DatabaseOp.CreateProcedureList(DbConn(), QStringLiteral("ignored"));
    EXPECT_EQ(current->ProcList().Keys(),
        QStringList({ QStringLiteral("a"), QStringLiteral("p"), QStringLiteral("`My F`") }));
    EXPECT_EQ(current->GetProcInfo(0)->SchemaName(), QString());

    // A failure keeps what was read.
    Server().FailOn(QStringLiteral("show function status"), QStringLiteral("denied"));
    // The three are a, b and p from the procedure answer, which survive the failing function
    // query.
    EXPECT_EQ(m_SchemaOp.CreateProcedureList(Conn(), QString())->Count(), 3);
}

TEST_F(MySqlVendorTest, CompositeForeignKeysInBothModes)
{
    // Three rows make two foreign keys. The rows of fk1 are joined by position, so a,b refers to
    // x,y in matching order.
    Server().AnswerQuery(QStringLiteral("REFERENTIAL_CONSTRAINTS"),
        FkRows({ { "db1", "fk1", 1, "db1", "c", "a", "db1", "p", "x", "CASCADE", "RESTRICT" },
            { "db1", "fk1", 2, "db1", "c", "b", "db1", "p", "y", "CASCADE", "RESTRICT" },
            { "db1", "fk2", 1, "db1", "c", "d", "db2", "q", "z", "NO ACTION", "NO ACTION" } }));
    // The first argument limits the referenced table and the second the referencing one. The
    // quoted `db1`.c has to reach the statement as the plain values 'db1' and 'c'. The fake
    // returns its rows whatever the filter says, which is why fk2, pointing to db2, is in the list
    // too.
    const auto list = m_SchemaOp.CreateFkList(Conn(), QStringLiteral("db1.p"), QStringLiteral("`db1`.c"));
    ASSERT_EQ(list->Count(), 2);
    const auto fk = list->GetFkInfo(0);
    EXPECT_EQ(fk->FkName, QStringLiteral("db1.fk1"));
    EXPECT_EQ(fk->FkColumns, QStringLiteral("a,b"));
    EXPECT_EQ(fk->PkColumns, QStringLiteral("x,y"));
    EXPECT_EQ(fk->PkSchemaName + u'.' + fk->PkTableName, QStringLiteral("db1.p"));
    EXPECT_EQ(fk->FkSchemaName + u'.' + fk->FkTableName, QStringLiteral("db1.c"));
    EXPECT_EQ(fk->DeleteRule, QStringLiteral("CASCADE"));
    EXPECT_EQ(fk->UpdateRule, QStringLiteral("RESTRICT"));
    EXPECT_EQ(list->GetFkInfo(1)->PkSchemaName, QStringLiteral("db2"));
    const QString sSql = CatalogSqls(Server()).last();
    for (const char *sPart : { "KCU.REFERENCED_TABLE_SCHEMA = 'db1' and KCU.REFERENCED_TABLE_NAME = 'p'",
             "KCU.TABLE_SCHEMA = 'db1' and KCU.TABLE_NAME = 'c'" })
        EXPECT_TRUE(sSql.contains(QLatin1String(sPart))) << sSql.toStdString();

    // The schema and rule columns are empty here, so the key is named fk1 without a prefix and its
    // rules stay empty. The columns are still joined as in schema mode.
    DbServer().AnswerQuery(QStringLiteral("KEY_COLUMN_USAGE"),
        FkRows({ { "", "fk1", 1, "", "c", "a", "", "p", "x", "", "" },
            { "", "fk1", 2, "", "c", "b", "", "p", "y", "", "" } }));
    const auto bare = m_DatabaseOp.CreateFkList(DbConn(), QStringLiteral("p"), QString());
    ASSERT_EQ(bare->Count(), 1);
    EXPECT_EQ(bare->GetFkInfo(0)->FkName, QStringLiteral("fk1"));
    EXPECT_EQ(bare->GetFkInfo(0)->FkColumns, QStringLiteral("a,b"));
    EXPECT_EQ(bare->GetFkInfo(0)->DeleteRule, QString());
}

TEST_F(MySqlVendorTest, ForeignKeysOffOldOrFailingServers)
{
    // Either the option or an old version is enough to give an empty list, and in both cases no
    // catalog statement may be sent. The option is switched back on before the version is tried,
    // so that each is tested alone.
    GlobalOption().MySqlUsingForeignKey = false;
    EXPECT_EQ(m_SchemaOp.CreateFkList(Conn(), QString(), QString())->Count(), 0);
    GlobalOption().MySqlUsingForeignKey = true;
    SetVersion(QStringLiteral("4.1.22"));
    EXPECT_EQ(m_SchemaOp.CreateFkList(Conn(), QString(), QString())->Count(), 0);
    EXPECT_TRUE(CatalogSqls(Server()).isEmpty());

    SetVersion(QStringLiteral("8.0.36"));
    Server().FailOn(QStringLiteral("REFERENTIAL_CONSTRAINTS"), QStringLiteral("denied"));
    m_SchemaOp.CreateFkList(Conn(), QString(), QStringLiteral("db1.c"));
    // When the catalog query fails, the request goes on to the provider's own foreign key call.
    // The recorded text shows both arguments passed through, the first one empty.
    EXPECT_EQ(Server().ProviderCalls, QStringList { QStringLiteral("CreateFkList(,db1.c)") });
}

TEST_F(MySqlVendorTest, ConstraintsFromTheCatalogOrFromTheTableSource)
{
    // Four rows make three constraints. The check constraint has neither column nor position, so
    // its contents are empty, while the two PRIMARY rows join to "id,seq".
    Server().AnswerQuery(QStringLiteral("TABLE_CONSTRAINTS"),
        TextRows({ "CONSTRAINT_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "CONSTRAINT_NAME", "CONSTRAINT_TYPE",
                     "COLUMN_NAME", "POSITION" },
            { { "def", "db1", "t", "chk", "CHECK", QVariant(), QVariant() },
                { "def", "db1", "t", "PRIMARY", "PRIMARY KEY", "id", 1 },
                { "def", "db1", "t", "PRIMARY", "PRIMARY KEY", "seq", 2 },
                { "def", "db1", "t", "uq", "UNIQUE", "a", 1 } }));
    const auto list = m_SchemaOp.CreateConstraintList(Conn(), QStringLiteral("db1.t"));
    ASSERT_EQ(list->Count(), 3);
    EXPECT_EQ(list->GetConstraintInfo(0)->ConstraintType, QStringLiteral("CHECK"));
    EXPECT_EQ(list->GetConstraintInfo(0)->ConstraintContents, QString());
    EXPECT_EQ(list->GetConstraintInfo(1)->ConstraintContents, QStringLiteral("id,seq"));
    EXPECT_EQ(list->GetConstraintInfo(2)->ConstraintName, QStringLiteral("uq"));
    EXPECT_EQ(list->GetConstraintInfo(2)->ConstraintSchemaName, QStringLiteral("db1"));

    // With the catalog failing, the constraints are taken from the create statement. The PRIMARY
    // KEY clause has no name of its own and gets the name PRIMARY, while UNIQUE KEY `uq` supplies
    // both its name and the columns a,b.
    Server().FailOn(QStringLiteral("TABLE_CONSTRAINTS"), QStringLiteral("no catalog"));
    Server().AnswerQuery(QStringLiteral("show create table"),
        TextRows({ "Table", "Create Table" },
            { { "t",
                "CREATE TABLE `t` (\n  `id` int NOT NULL,\n  `a` int,\n  `b` int,\n  PRIMARY KEY (`id`),\n"
                "  UNIQUE KEY `uq` (`a`,`b`)\n) ENGINE=InnoDB" } }));
    const auto old = m_SchemaOp.CreateConstraintList(Conn(), QStringLiteral("db1.t"));
    ASSERT_EQ(old->Count(), 2);
    EXPECT_EQ(old->GetConstraintInfo(0)->ConstraintName, QStringLiteral("PRIMARY"));
    EXPECT_EQ(old->GetConstraintInfo(0)->ConstraintType, QStringLiteral("PRIMARY KEY"));
    EXPECT_EQ(old->GetConstraintInfo(0)->ConstraintContents, QStringLiteral("id"));
    EXPECT_EQ(old->GetConstraintInfo(1)->ConstraintName, QStringLiteral("uq"));
    EXPECT_EQ(old->GetConstraintInfo(1)->ConstraintType, QStringLiteral("UNIQUE"));
    EXPECT_EQ(old->GetConstraintInfo(1)->ConstraintContents, QStringLiteral("a,b"));
    EXPECT_EQ(old->GetConstraintInfo(1)->ConstraintTableName, QStringLiteral("t"));
}

TEST_F(MySqlVendorTest, TriggersWithTheirEventsAndTiming)
{
    // Timing combines two columns: BEFORE with ROW gives ttBeforeRow, and AFTER with ROW gives
    // ttAfterRow.
    DbServer().AnswerQuery(QStringLiteral("information_schema.TRIGGERS"),
        TextRows({ "TRIGGER_SCHEMA", "TRIGGER_NAME", "EVENT_MANIPULATION", "EVENT_OBJECT_SCHEMA", "EVENT_OBJECT_TABLE",
                     "ACTION_ORIENTATION", "ACTION_TIMING" },
            { { "db1", "trg_bi", "INSERT", "db1", "t", "ROW", "BEFORE" },
                { "db1", "trg_au", "UPDATE", "db1", "t", "ROW", "AFTER" } }));
    // Database mode names the table without its database: the selected one
    // is meant.
    const auto list = m_DatabaseOp.CreateTriggerList(DbConn(), QStringLiteral("t"));
    EXPECT_TRUE(CatalogSqls(DbServer())
                    .last()
                    .endsWith(QLatin1String("EVENT_OBJECT_SCHEMA='db1' and EVENT_OBJECT_TABLE = 't'")));
    ASSERT_EQ(list->Count(), 2);
    const auto before = list->GetTriggerInfo(0);
    EXPECT_EQ(before->Timing, ttBeforeRow);
    EXPECT_TRUE(before->UseInsert);
    EXPECT_FALSE(before->UseUpdate || before->UseDelete);
    // The answer has no column for an enabled state, so a trigger counts as enabled while
    // EnabledSupport says that the state cannot be relied on as a setting.
    EXPECT_TRUE(before->Enabled);
    EXPECT_FALSE(before->EnabledSupport);
    EXPECT_EQ(before->TargetTableName, QStringLiteral("t"));
    EXPECT_EQ(list->GetTriggerInfo(1)->Timing, ttAfterRow);
    // The list text carries the schema even in database mode, unlike the bare TargetTableName.
    EXPECT_EQ(list->TriggerList().Strings(0), QStringLiteral("db1.trg_bi"));

    // A failing query gives an empty list and no exception, with no second source tried for a
    // result.
    DbServer().FailOn(QStringLiteral("information_schema.TRIGGERS"), QStringLiteral("denied"));
    EXPECT_EQ(m_DatabaseOp.CreateTriggerList(DbConn(), QStringLiteral("t"))->Count(), 0);
}

// In schema mode a table named without its schema is looked for in the empty
// schema: no current database is put in its place.
TEST_F(MySqlVendorTest, SchemaModeListsNoCurrentDatabaseForABareName)
{
    // Nothing is answered here, as the test only looks at the filter at the end of the statement.
    m_SchemaOp.CreateTriggerList(Conn(), QStringLiteral("t"));
    EXPECT_TRUE(CatalogSqls(Server()).last().endsWith(QLatin1String("EVENT_OBJECT_SCHEMA='' and EVENT_OBJECT_TABLE = 't'")))
        << CatalogSqls(Server()).last().toStdString();
    // Constraints follow the same rule as triggers, so a change to how bare names are resolved has
    // to keep both in step.
    m_SchemaOp.CreateConstraintList(Conn(), QStringLiteral("t"));
    EXPECT_TRUE(CatalogSqls(Server()).last().contains(QLatin1String("where TC.TABLE_SCHEMA = '' and TC.TABLE_NAME = 't'")))
        << CatalogSqls(Server()).last().toStdString();
}

TEST_F(MySqlVendorTest, EnginesAreAdministrationObjectsWithTheirSupport)
{
    // The first three engines use short names that must be expanded, while Aria passes unchanged.
    // The support value is compared without regard to case, as "yes" and "YES" both give an empty
    // comment, and only DEFAULT and NO add a remark.
    Server().AnswerQuery(QStringLiteral("show engines"),
        TextRows({ "Engine", "Support", "Comment" },
            { { "Inn", "DEFAULT", "" }, { "MRG", "yes", "" }, { "ndb", "NO", "" }, { "Aria", "YES", "" } }));
    const auto list = m_SchemaOp.CreateAdminObjectList(Conn());
    ASSERT_EQ(list->Count(), 4);
    const QStringList expected[]
        = { { "InnoDB", "(デフォルト)" }, { "MRG_MYISAM", "" }, { "ndbcluster", "(未サポート)" }, { "Aria", "" } };
    for (qsizetype i = 0; i < list->Count(); ++i) {
        EXPECT_EQ(list->GetObjectInfo(i)->ObjectName, expected[i][0]);
        EXPECT_EQ(list->GetObjectInfo(i)->Comment, expected[i][1]);
        EXPECT_EQ(list->GetObjectInfo(i)->ObjectTypeName, QStringLiteral("ENGINE"));
    }
}

TEST_F(MySqlVendorTest, PropertyLinesOfOneObject)
{
    // The bare name t is looked up in db1 here, unlike the trigger and constraint lists. Each
    // column of the row becomes one name=value line, in the order of the answer.
    Server().AnswerQuery(QStringLiteral("INFORMATION_SCHEMA.TABLES"),
        TextRows({ "TABLE_SCHEMA", "TABLE_NAME", "ENGINE" }, { { "db1", "t", "InnoDB" } }));
    EXPECT_EQ(m_SchemaOp.CreateExtendPropertyList(Conn(), QStringLiteral("t"), QStringLiteral("TABLE")),
        QStringList(
            { QStringLiteral("TABLE_SCHEMA=db1"), QStringLiteral("TABLE_NAME=t"), QStringLiteral("ENGINE=InnoDB") }));
    EXPECT_TRUE(CatalogSqls(Server()).last().endsWith(QLatin1String("TABLE_SCHEMA = 'db1' and TABLE_NAME = 't'")));

    // With columns but no row, the lines are still produced, each with an empty value.
    Server().AnswerQuery(QStringLiteral("INFORMATION_SCHEMA.VIEWS"), TextRows({ "TABLE_NAME", "IS_UPDATABLE" }, {}));
    EXPECT_EQ(m_SchemaOp.CreateExtendPropertyList(Conn(), QStringLiteral("db1.v"), QStringLiteral("VIEW")),
        QStringList({ QStringLiteral("TABLE_NAME="), QStringLiteral("IS_UPDATABLE=") }));

    // The whole engine list is fetched and searched by name, ignoring case, so "innodb" finds the
    // second row. An unknown engine gives no lines at all, unlike the view without a row.
    Server().AnswerQuery(QStringLiteral("show engines"),
        TextRows({ "Engine", "Support" }, { { "MyISAM", "YES" }, { "InnoDB", "DEFAULT" } }));
    EXPECT_EQ(m_SchemaOp.CreateExtendPropertyList(Conn(), QStringLiteral("innodb"), QStringLiteral("ENGINE")),
        QStringList({ QStringLiteral("Engine=InnoDB"), QStringLiteral("Support=DEFAULT") }));
    EXPECT_TRUE(
        m_SchemaOp.CreateExtendPropertyList(Conn(), QStringLiteral("nope"), QStringLiteral("ENGINE")).isEmpty());
    // An object type without a property query gives an empty list and not an error.
    EXPECT_TRUE(m_SchemaOp.CreateExtendPropertyList(Conn(), QStringLiteral("s"), QStringLiteral("SEQUENCE")).isEmpty());
    // The TABLES answer is still registered, so the empty result is due to the old version alone.
    SetVersion(QStringLiteral("4.1.22"));
    EXPECT_TRUE(m_SchemaOp.CreateExtendPropertyList(Conn(), QStringLiteral("t"), QStringLiteral("TABLE")).isEmpty());
}
