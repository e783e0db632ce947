/*
 * Exercises the PostgreSQL operations on a live server: generated sources, routine parameters,
 * plans, keys, constraints, triggers, object lists and properties. SetUp connects and creates a
 * schema reserved for the running test, the test fills it with Exec(), and TearDown drops it. SQL
 * and expected texts are written with "@" for that schema, which S() substitutes. The helpers
 * PlanShape, ParamTexts and ObjectTexts flatten result lists into strings, so a whole list,
 * including its order, can be compared at once.
 */
#include "LiveVendorTest.h"
#include "core/DataSet.h"
#include "db/connection/ConstraintList.h"
#include "db/connection/DBObjectList.h"
#include "db/connection/ExplainTree.h"
#include "db/connection/FKList.h"
#include "db/connection/KqDBException.h"
#include "db/connection/ProcList.h"
#include "db/connection/SPParamList.h"
#include "db/connection/TriggerList.h"
#include "db/vendor/DBVendorOp_PostgreSQL.h"
#include "settings/KqOption.h"

#include <QCryptographicHash>

namespace {

// Each test works in a schema of its own, so tests may run side by side.
class PgObjectsServerTest : public LiveVendorTest
{
protected:
    void SetUp() override
    {
        LiveVendorTest::SetUp();
        VELQ_TEST_SERVER(server, velqtest::kPostgres);
        m_Server = server;
        // Hashing the test's name gives a schema name that differs between tests but is the same
        // on every run, so the drops below also clear what an interrupted run left. Twelve hex
        // digits after "v2_" keep it at 15 lower-case characters, which need no quoting and leave
        // room for suffixes such as "_files".
        const QByteArray name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        m_sSchema = QStringLiteral("v2_")
            + QString::fromLatin1(QCryptographicHash::hash(name, QCryptographicHash::Sha1).toHex().left(12));
        m_Conn = &Connect(PostgresDefinition(server));
        Exec("drop schema if exists @ cascade");
        Exec("drop schema if exists @_2 cascade");
        Exec("create schema @");
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown even when SetUp stopped early, in which case there is no
        // connection and nothing to drop.
        if (m_Conn) {
            Exec("drop schema if exists @ cascade");
            Exec("drop schema if exists @_2 cascade");
        }
        LiveVendorTest::TearDown();
        GlobalOption().SqlParameterMode = m_OldMode;
    }

    // The text with each "@" made the test's schema.
    QString S(const char *sText) const { return QString::fromUtf8(sText).replace(u'@', m_sSchema); }
    void Exec(const char *sSql) { m_Conn->ExecuteSQL(S(sSql)); }
    TKqExConnection &Conn() { return *m_Conn; }
    // The cast to a reference throws std::bad_cast if the connection was recognised as some other
    // vendor, so a wrong choice cannot go unnoticed.
    TDBVendorOp_PostgreSQL &Op() { return dynamic_cast<TDBVendorOp_PostgreSQL &>(*m_Conn->VendorOp()); }
    QString Source(const char *sName, const char *sType, const QString &sOverloadId = QString())
    {
        return Op().GetSource(Conn(), S(sName), QLatin1String(sType), sOverloadId);
    }

    velqtest::TServerInfo m_Server;
    // Captured when the fixture is built, before a test body can change the option, and written
    // back in TearDown.
    TSqlParameterMode m_OldMode = GlobalOption().SqlParameterMode;
    QString m_sSchema;
    TKqExConnection *m_Conn = nullptr;
};

// Each node's text up to its cost, indented by its level.
QStringList PlanShape(const TExplainTree &Tree)
{
    QStringList ss;
    for (qsizetype i = 0; i < Tree.Count(); ++i) {
        const TExplainNode *node = Tree.GetItem(i);
        // A node without a cost makes indexOf return -1, and left(-1) keeps the whole text.
        ss << QString(node->Level() * 2, u' ') + node->Text().left(node->Text().indexOf(QLatin1String("  (")));
    }
    return ss;
}

QStringList ParamTexts(const TSPParamList &List)
{
    QStringList ss;
    for (qsizetype i = 0; i < List.Count(); ++i) {
        const auto param = List.GetParamInfo(i);
        // The direction is printed as its number; in the expectations below 1 is an input, 2 an
        // output and 4 the result.
        ss << param->FieldName() + u' ' + param->FieldTypeName() + u' ' + QString::number(param->Direction());
    }
    return ss;
}

QStringList ObjectTexts(const TDBObjectList &List)
{
    QStringList ss;
    for (qsizetype i = 0; i < List.Count(); ++i) {
        const auto object = List.GetObjectInfo(i);
        ss << object->ObjectTypeName + u' ' + object->ObjectName;
    }
    return ss;
}

} // namespace

TEST_F(PgObjectsServerTest, TableSourceOfASerialKey)
{
    // The server stores serial as an integer with a sequence default; the generated source has to
    // turn that back into serial.
    Exec("create table @.t (id serial primary key)");
    EXPECT_EQ(
        Source("@.T", "TABLE"), S("create table @.T (\r\n  id serial not null\r\n  , primary key (id)\r\n);\r\n"));
    // The object is found whatever the case of its name, but the type must be written in upper
    // case. An unknown type or a missing table gives an empty text, not an error.
    EXPECT_EQ(Source("@.t", "table"), QString());
    EXPECT_EQ(Source("@.t", "SYNONYM"), QString());
    EXPECT_EQ(Source("@.missing", "TABLE"), QString());
}

TEST_F(PgObjectsServerTest, GeneratedTableSourceRunsInAnotherSchema)
{
    // Each column is a separate hazard for the generator: a reserved word and a mixed-case name
    // that need quotes, a default containing a comma, and a generated expression. The key lists
    // its columns in another order than the table does.
    Exec("create table @.t (\"order\" integer not null, \"Id\" integer not null, note varchar(20) default 'a,b',"
         " total integer generated always as (\"order\" * 2) stored, primary key (\"Id\", \"order\"))");
    const QString sSource = Source("@.t", "TABLE");
    EXPECT_EQ(sSource,
        S("create table @.t (\r\n"
          "  \"order\" integer not null\r\n"
          "  , \"Id\" integer not null\r\n"
          "  , note character varying(20) default 'a,b'\r\n"
          "  , total integer GENERATED ALWAYS AS ((\"order\" * 2)) STORED\r\n"
          "  , primary key (\"Id\", \"order\")\r\n"
          ");\r\n"));
    Exec("create schema @_2");
    // Running the generated text proves that it is valid SQL. Only the schema-qualified table name
    // is redirected to the second schema; the rest runs as generated.
    Conn().ExecuteSQL(QString(sSource).replace(m_sSchema + QLatin1String(".t"), m_sSchema + QLatin1String("_2.t")));
    Exec("insert into @_2.t (\"order\", \"Id\") values (3, 1)");
    // The insert supplies only "order" = 3 and "Id" = 1. The total of 6 and the note 'a,b' must
    // therefore come from the generated expression and the default in the copied definition.
    EXPECT_EQ(Conn().Query1(S("select total || note from @_2.t")), QStringLiteral("6a,b"));
    // Key columns come in key order and without quotes.
    EXPECT_EQ(Op().GetTablePrimaryKey(Conn(), S("@_2.t")), QStringLiteral("Id,order"));
}

TEST_F(PgObjectsServerTest, ForeignViewAndIndexSources)
{
    // When created here, the extension lives in the test's schema, so the cascading drop also
    // removes the server and the foreign table that depend on it.
    Exec("create extension if not exists file_fdw with schema @");
    Exec("create server @_files foreign data wrapper file_fdw");
    Exec("create foreign table @.ft (a integer, b text) server @_files options (filename '/dev/null')");
    const QString sForeign = Source("@.ft", "TABLE");
    EXPECT_TRUE(sForeign.startsWith(S("create foreign table @.ft (\r\n  a integer\r\n"))) << sForeign.toStdString();
    EXPECT_TRUE(sForeign.endsWith(S(")\r\nserver @_files\r\n"))) << sForeign.toStdString();

    Exec("create materialized view @.mv as select 1 as a");
    EXPECT_EQ(Source("@.mv", "MATERIALIZED VIEW"), S("CREATE MATERIALIZED VIEW @.mv AS \r\nSELECT 1 AS a\r\n"));
    Exec("create view @.v as select a from @.mv");
    const QString sView = Source("@.v", "VIEW");
    // Only the start and the end are compared, as the server itself lays out the query in between.
    EXPECT_TRUE(sView.startsWith(S("CREATE OR REPLACE VIEW @.v AS \r\n SELECT mv.a"))) << sView.toStdString();
    EXPECT_TRUE(sView.endsWith(S("FROM @.mv;\r\n"))) << sView.toStdString();
    // The index is created without a schema and lands in that of its table, which is why it is
    // looked up as "@.ix".
    Exec("create index ix on @.mv (a)");
    EXPECT_EQ(Source("@.ix", "INDEX"), S("CREATE INDEX ix ON @.mv USING btree (a)\r\n"));
}

TEST_F(PgObjectsServerTest, RoutinesOverloadsAndAggregates)
{
    Exec("create function @.f(a integer, out b text) language sql as $$ select a::text $$");
    Exec("create function @.g(integer) returns integer language sql as $$ select $1 $$");
    Exec("create function @.g(text) returns setof text language sql as $$ select $1 $$");
    Exec("create procedure @.p(in x varchar) language sql as $$ select 1 $$");
    Exec("create aggregate @.total(integer) (sfunc = int4pl, stype = integer)");

    const auto f = Op().CreateProcedureParameterListAll(Conn(), S("@.f"));
    ASSERT_EQ(f->Count(), 1);
    // The function's result comes first, followed by the parameters in declared order. The out
    // parameter b is listed as well, although it also determines the result type.
    EXPECT_EQ(ParamTexts(*f->Items()[0]),
        QStringList({ QStringLiteral("Result text 4"), QStringLiteral("a integer 1"), QStringLiteral("b text 2") }));
    EXPECT_EQ(f->Items()[0]->GetParamInfo(1)->FieldType(), ftInteger);

    const auto procs = Op().CreateProcedureList(Conn(), m_sSchema);
    QStringList names;
    for (qsizetype i = 0; i < procs->Count(); ++i)
        names << procs->GetProcInfo(i)->ProcName();
    // Overloads are listed one by one and the aggregate is included.
    EXPECT_EQ(names, QStringList({ "f", "g", "g", "p", "total" }));
    const auto g = Op().CreateProcedureParameterListAll(Conn(), S("@.g"));
    ASSERT_EQ(g->Count(), 2);
    // Entry 0 of the routine list is f, so entry 1 is the first g. Both lists must agree on the
    // order of overloads, since the id is what links an entry to its parameters and source.
    EXPECT_EQ(g->Items()[0]->OverloadId(), procs->GetProcInfo(1)->OverloadId());
    // Compared as numbers, because as text "99999" would sort after "100000".
    EXPECT_LT(g->Items()[0]->OverloadId().toLongLong(), g->Items()[1]->OverloadId().toLongLong());
    EXPECT_EQ(ParamTexts(*g->Items()[0]), QStringList({ "Result integer 4", "p1 integer 1" }));
    // Only the first word of a longer type name is kept: "setof text" becomes "setof" here and
    // "character varying" becomes "character" below. An unnamed parameter is called p1 after its
    // position.
    EXPECT_EQ(ParamTexts(*g->Items()[1]), QStringList({ "Result setof 4", "p1 text 1" }));
    EXPECT_EQ(
        ParamTexts(*Op().CreateProcedureParameterList(Conn(), S("@.p"), QString())), QStringList({ "x character 1" }));

    // The name @.g alone is ambiguous; the overload id selects the text version.
    EXPECT_TRUE(Source("@.g", "FUNCTION", g->Items()[1]->OverloadId())
                    .startsWith(S("CREATE OR REPLACE FUNCTION @.g(text)\n RETURNS SETOF text")));
    EXPECT_TRUE(Source("@.p", "PROCEDURE").startsWith(S("CREATE OR REPLACE PROCEDURE @.p(IN x character varying)")));
    try {
        // An aggregate exists but has no definition to print, so it raises an error of its own
        // instead of the empty text that a missing object gives.
        Source("@.total", "FUNCTION");
        FAIL() << "no error";
    } catch (const TKqDBException &e) {
        EXPECT_EQ(e.Message(), S("@.total は集約関数のため、ソースを表示できません。"));
    }
}

TEST_F(PgObjectsServerTest, ExplainPlans)
{
    // This is a global option, so the change would reach later tests if TearDown did not restore
    // it.
    GlobalOption().SqlParameterMode = spmNone;
    Exec("create table @.e (a integer, b integer)");
    TExplainTree scan;
    TExplainInfo info;
    ASSERT_TRUE(Op().GetExplain(Conn(), S("select * from @.e where b = 1"), scan, info));
    // The filter is printed on a line of its own but belongs to the scan, so the tree must hold
    // one node with the filter appended.
    ASSERT_EQ(scan.Count(), 1);
    EXPECT_TRUE(scan.GetItem(0)->Text().startsWith(QLatin1String("Seq Scan on e  (cost=")));
    EXPECT_TRUE(scan.GetItem(0)->Text().endsWith(QLatin1String(")  Filter: (b = 1)")));

    // With merge and nested loop joins discouraged, the planner settles on a hash join for the
    // equality, which makes the plan predictable. The settings last for this session only.
    Conn().ExecuteSQL(QStringLiteral("set enable_mergejoin = off"));
    Conn().ExecuteSQL(QStringLiteral("set enable_nestloop = off"));
    TExplainTree join;
    ASSERT_TRUE(Op().GetExplain(Conn(), S("select * from @.e x join @.e y on x.a = y.b"), join, info));
    // Two spaces stand for one level: the Hash node is a child of the join, and the second scan is
    // a child of Hash.
    EXPECT_EQ(PlanShape(join), QStringList({ "Hash Join", "  Seq Scan on e x", "  Hash", "    Seq Scan on e y" }));
    EXPECT_TRUE(join.GetItem(0)->Text().endsWith(QLatin1String("  Hash Cond: (x.a = y.b)")));
}

TEST_F(PgObjectsServerTest, ForeignKeysConstraintsAndTriggers)
{
    Exec("create table @.p (x integer, y integer, u integer unique, c integer check (c > 0), primary key (x, y))");
    Exec("create table @.ch (a integer, b integer, foreign key (a, b) references @.p (x, y) on delete cascade)");
    Exec("create table @.other (n integer references @.p (u))");

    const auto fks = Op().CreateFkList(Conn(), S("@.p"), S("@.ch"));
    ASSERT_EQ(fks->Count(), 1);
    const auto fk = fks->GetFkInfo(0);
    EXPECT_EQ(fk->PkSchemaName + u'.' + fk->PkTableName + u' ' + fk->PkColumns, S("@.p x,y"));
    EXPECT_EQ(fk->FkSchemaName + u'.' + fk->FkTableName + u' ' + fk->FkColumns, S("@.ch a,b"));
    EXPECT_EQ(fk->DeleteRule, QStringLiteral("CASCADE"));
    // No update action was declared, and the default is reported as an empty rule.
    EXPECT_EQ(fk->UpdateRule, QString());
    // An empty child name asks for every foreign key pointing at @.p: the one in ch and the one in
    // other.
    EXPECT_EQ(Op().CreateFkList(Conn(), S("@.p"), QString())->Count(), 2);

    const auto constraints = Op().CreateConstraintList(Conn(), S("@.p"));
    QStringList texts;
    for (qsizetype i = 0; i < constraints->Count(); ++i) {
        const auto c = constraints->GetConstraintInfo(i);
        texts << c->ConstraintType + u' ' + c->ConstraintContents;
    }
    // The NOT NULL that the primary key imposes on x and y appears as a check for each. The unique
    // column u may be null and gets none.
    EXPECT_EQ(texts,
        QStringList(
            { "CHECK x IS NOT NULL", "CHECK y IS NOT NULL", "CHECK ((c > 0))", "PRIMARY KEY x,y", "UNIQUE u" }));
    // The bare name does not reach the table in the test's schema.
    EXPECT_EQ(Op().CreateConstraintList(Conn(), QStringLiteral("p"))->Count(), 0);

    Exec("create function @.tf() returns trigger language plpgsql as $$ begin return new; end $$");
    // One entry a trigger, whatever its events, with its WHEN condition.
    Exec("create trigger tr before insert or update on @.p for each row when (new.x is not null) "
         "execute function @.tf()");
    const auto triggers = Op().CreateTriggerList(Conn(), S("@.p"));
    ASSERT_EQ(triggers->Count(), 1);
    const auto trigger = triggers->GetTriggerInfo(0);
    EXPECT_EQ(trigger->TriggerName, QStringLiteral("tr"));
    EXPECT_EQ(trigger->Timing, ttBeforeRow);
    EXPECT_TRUE(trigger->UseInsert && trigger->UseUpdate);
    EXPECT_FALSE(trigger->UseDelete);
    EXPECT_EQ(trigger->WhenExpression, QStringLiteral("(new.x IS NOT NULL)"));

    // An update trigger's column list, in the order written.
    Exec("create trigger tr2 after update of y, x on @.p for each row execute function @.tf()");
    const auto withColumns = Op().CreateTriggerList(Conn(), S("@.p"));
    QStringList events;
    for (qsizetype i = 0; i < withColumns->Count(); ++i)
        events << withColumns->GetTriggerInfo(i)->TriggerName + u' '
                + TriggerEventText(*withColumns->GetTriggerInfo(i));
    // An Update without a list fires for any column. The columns of tr2 stay as written, y before
    // x, not in table order.
    EXPECT_EQ(events, QStringList({ "tr Insert,Update", "tr2 Update(y,x)" }));
    // The dictionary is keyed by the table's name without its schema, and both triggers are under
    // one key.
    EXPECT_EQ(Op().CreateSchemaTriggerListDictionary(Conn(), m_sSchema).value(QStringLiteral("p"))->Count(), 2);
}

TEST_F(PgObjectsServerTest, ObjectListsAndPropertiesForAnOrdinaryUser)
{
    const QString sRole = m_sSchema + QLatin1String("_user");
    // Roles belong to the whole server, not to a schema, so the drops in SetUp do not clear one
    // left by an earlier run.
    Exec("drop role if exists @_user");
    Exec("create role @_user login password 'Secret-1'");
    Exec("create table @.t (id serial primary key, v integer)");
    Exec("create function @.tf() returns trigger language plpgsql as $$ begin return new; end $$");
    Exec("create trigger tr after delete on @.t execute function @.tf()");
    // A copy of the server's details with only the login changed. The new role is granted nothing
    // on the schema, so what it sees below comes from catalogs open to an ordinary user.
    velqtest::TServerInfo user = m_Server;
    user.values.insert(QStringLiteral("user"), sRole);
    user.values.insert(QStringLiteral("password"), QStringLiteral("Secret-1"));
    TKqExConnection &userConn = Connect(PostgresDefinition(user));

    // The key t_pkey appears twice, as a constraint and as the index behind it. The table and the
    // function are not part of this list.
    EXPECT_EQ(ObjectTexts(*Op().CreateObjectList(userConn, m_sSchema)),
        QStringList({ "CONSTRAINT t_pkey", "SEQUENCE t_id_seq", "INDEX t_pkey", "TRIGGER tr" }));
    const QStringList admin = ObjectTexts(*Op().CreateAdminObjectList(userConn));
    // The server may hold other users, databases and languages, so each entry is looked for rather
    // than comparing the whole list.
    for (const QString &sEntry :
        { QStringLiteral("USER velq"), QStringLiteral("ROLE ") + sRole, QStringLiteral("DATABASE velq"),
            QStringLiteral("TABLE SPACE pg_default"), QStringLiteral("LANGUAGE plpgsql") })
        EXPECT_TRUE(admin.contains(sEntry)) << sEntry.toStdString();

    const QStringList role = Op().CreateExtendPropertyList(userConn, sRole, QStringLiteral("ROLE"));
    EXPECT_TRUE(role.contains(QStringLiteral("rolname=") + sRole));
    // The password property must be the mask; "SCRAM" would be the beginning of a stored password
    // hash.
    EXPECT_TRUE(role.contains(QStringLiteral("rolpassword=********")));
    EXPECT_FALSE(role.join(u'\n').contains(QLatin1String("SCRAM")));
    const QStringList table = Op().CreateExtendPropertyList(userConn, S("@.t"), QStringLiteral("TABLE"));
    EXPECT_EQ(table.mid(0, 3), QStringList({ S("schemaname=@"), "tablename=t", "tableowner=velq" }));
    // A missing table still returns the property names with empty values, whereas a constraint,
    // even an existing one, has no properties at all.
    EXPECT_TRUE(
        Op().CreateExtendPropertyList(userConn, S("@.missing"), QStringLiteral("TABLE")).contains("tablename="));
    EXPECT_TRUE(Op().CreateExtendPropertyList(userConn, S("@.t_pkey"), QStringLiteral("CONSTRAINT")).isEmpty());
    const QStringList trigger = Op().CreateExtendPropertyList(userConn, S("@.tr"), QStringLiteral("TRIGGER"));
    EXPECT_TRUE(trigger.contains(QStringLiteral("table name=t"))) << trigger.join(u' ').toStdString();

    Exec("drop schema @ cascade");
    // TearDown drops schemas only, so the role has to be removed here.
    Exec("drop role @_user");
}
