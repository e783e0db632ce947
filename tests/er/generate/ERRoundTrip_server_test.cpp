#include "ERGenerateTestSupport.h"
#include "ERServerTestSupport.h"
#include "db/connection/TableList.h"
#include "db/vendor/DBVendorOp_IB_FB.h"
#include "db/vendor/DBVendorOp_MySQL.h"
#include "db/vendor/DBVendorOp_PostgreSQL.h"
#include "db/vendor/DBVendorOp_SQLite.h"
#include "er/generate/ERReverse.h"
#include "er/model/EREntity.h"
#include "er/model/ERRelation.h"
#include "er/model/ERView.h"
#include "settings/KqOption.h"
#include "support/QtPrinters.h"
#include "support/TestServers.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

// The live model's script runs on a server, the tables come back by reverse
// engineering, and the diagram read back is the model again: names (servers
// fold unquoted names), attribute order, NOT NULL, keys, logical names and
// comments where the server keeps them, indexes, relationships and view
// columns. Types and defaults go through what each catalog reports.

namespace {

// What a server makes of the model.
struct TServerShape
{
    // Model type -> the type the catalog reports.
    QHash<QString, QString> Types;
    // Model default -> the default the catalog reports.
    QHash<QString, QString> Defaults;
    // Table and column comments survive.
    bool bComments = true;
    // Foreign keys come back as relationships.
    bool bRelations = true;
    // Indexes the server adds of its own, as Describe lines.
    QStringList ExtraIndexes;
    // Describe lines of the model -> what the server makes of them.
    QHash<QString, QString> Replaced;
};

class ERRoundTripServerTest : public ERServerTest
{
protected:
    void SetUp() override
    {
        ERServerTest::SetUp();
        // The script writes logical name ":" comment into one database comment.
        m_nSeparator = GlobalOption().TableCommentSeparator;
        GlobalOption().TableCommentSeparator = 4;
    }

    void TearDown() override
    {
        GlobalOption().TableCommentSeparator = m_nSeparator;
        ERServerTest::TearDown();
    }

    static std::unique_ptr<TERDocument> Model(TRDBMSType Type)
    {
        auto Doc = ERGenerateTest::LoadDocument(QStringLiteral("live.kqer"));
        Doc->SetRDBMSType(Type);
        return Doc;
    }

    // The ERG_ tables and views of a schema, read back.
    static std::unique_ptr<TERDocument> ReadBack(TKqExConnection &Connection, const QString &sSchema)
    {
        Connection.ClearTableListCache();
        const std::unique_ptr<TTableList> List = Connection.CreateTableList(QString(), false, true);
        const QStringList Names = ERListupTables(*List, sSchema, QStringLiteral("ERG_"), nullptr, {});
        TERCatalogReader Reader(Connection);
        const std::optional<TERCatalogSnapshot> Snapshot = Reader.Read(*List, Names);
        auto Doc = std::make_unique<TERDocument>();
        if (Snapshot)
            TERReverse().Build(*Snapshot, *Doc);
        return Doc;
    }

    // One line per entity, attribute, index, relationship and view, sorted
    // by entity and kind, attributes numbered; the model's values through the server's shape, the read
    // back ones as they are (Shape null).
    static QStringList Describe(TERDocument &Doc, const TServerShape *Shape)
    {
        QStringList lines;
        const auto Mapped = [](const QHash<QString, QString> *Map, const QString &s) {
            return Map && Map->contains(s) ? Map->value(s) : s;
        };
        const bool bComments = !Shape || Shape->bComments;
        for (TERObject *Object : Doc.Objects()) {
            if (auto *r = dynamic_cast<TERRelation *>(Object)) {
                if (!Shape || Shape->bRelations)
                    lines.append(
                        QStringLiteral("%1 3 rel %2(%3)-%4%5")
                            .arg(r->EntityPName2().toLower(), r->EntityPName1().toLower(), r->Attributes1.toLower(),
                                r->Attributes2.toLower(), r->Dependence ? QStringLiteral(" dep") : QString()));
                continue;
            }
            auto *e = dynamic_cast<TEREntity *>(Object);
            if (!e)
                continue;
            const QString sName = e->PName().toLower();
            if (auto *v = dynamic_cast<TERView *>(e)) {
                v->UpdateAttribute();
                QStringList columns;
                for (const TERAttribute *a : v->Attributes())
                    columns << a->PName.toLower();
                lines.append(QStringLiteral("%1 0 view|%2|%3")
                                 .arg(sName, bComments ? v->LName() : v->PName(), columns.join(QLatin1Char(','))));
                continue;
            }
            lines.append(QStringLiteral("%1 0 table|%2|%3")
                             .arg(sName, bComments ? e->LName() : e->PName(), bComments ? e->Comment : QString()));
            int nOrder = 0;
            for (const TERAttribute *a : e->Attributes())
                lines.append(
                    QStringLiteral("%1 1 %2 %3|%4|%5|%6%7|%8|%9")
                        .arg(sName, QString::number(++nOrder), a->PName.toLower(), bComments ? a->LName : a->PName,
                            Mapped(Shape ? &Shape->Types : nullptr, a->DataType).toLower(), a->NotNull ? "nn" : "",
                            a->KeyIdx >= 0 ? QStringLiteral(" k%1").arg(a->KeyIdx) : QString(),
                            Mapped(Shape ? &Shape->Defaults : nullptr, a->DefaultValue),
                            bComments ? a->Comment : QString()));
            int nUnnamed = 0;
            for (int i = 0; i < e->IndexCount(); ++i) {
                // The script names an unnamed index by the document's pattern.
                QString sIndex = e->GetIndexName(i);
                if (sIndex.isEmpty())
                    sIndex = QStringLiteral("%1_IX%2").arg(e->PName()).arg(++nUnnamed);
                lines.append(QStringLiteral("%1 2 index %2:%3:%4")
                                 .arg(sName, sIndex.toLower(), QString::number(e->GetIndex(i)->Type),
                                     e->GetIndexAttributes(i).toLower()));
            }
        }
        if (Shape) {
            for (QString &sLine : lines)
                sLine = Shape->Replaced.value(sLine, sLine);
            lines += Shape->ExtraIndexes;
        }
        lines.sort();
        return lines;
    }

    quint32 m_nSeparator = 0;
};

TEST_F(ERRoundTripServerTest, PostgreSql)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    TDBVendorOp_PostgreSQL vendorOp;
    TKqExConnection &c = OpenNewPostgres(pg, "velq_erg_trip", vendorOp);
    auto Doc = Model(rtPostgreSQL);
    RunPlain(c, ERGenerateTest::CreateDDL(*Doc));
    ASSERT_FALSE(HasFatalFailure());
    TServerShape Shape;
    Shape.Types = { {"varchar(10)", "character varying(10)"}, {"varchar(40)", "character varying(40)"},
        {"decimal(10,2)", "numeric(10, 2)"} };
    EXPECT_EQ(Describe(*ReadBack(c, "public"), nullptr), Describe(*Doc, &Shape));
}

// The schema only, as PostgreSQL's own dump writes it.
QString PgDumpSchema(const velqtest::TServerInfo &Server, const QString &sDatabase)
{
    QProcess Dump;
    QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
    Environment.insert(QStringLiteral("PGPASSWORD"), Server.Password());
    Dump.setProcessEnvironment(Environment);
    Dump.start(QStringLiteral("/usr/lib/postgresql/15/bin/pg_dump"),
        {QStringLiteral("-s"), QStringLiteral("-h"), Server.Host(), QStringLiteral("-p"), QString::number(Server.Port()),
            QStringLiteral("-U"), Server.User(), QStringLiteral("-d"), sDatabase});
    if (!Dump.waitForFinished(60000) || Dump.exitCode() != 0)
        return QStringLiteral("pg_dump failed: ") + QString::fromUtf8(Dump.readAllStandardError());
    // The dump fences itself with a key of its own, new on every run.
    QStringList lines = QString::fromUtf8(Dump.readAllStandardOutput()).split(u'\n');
    lines.removeIf([](const QString &sLine) {
        return sLine.startsWith(QLatin1String("\\restrict ")) || sLine.startsWith(QLatin1String("\\unrestrict "));
    });
    return lines.join(u'\n');
}

// Names a catalog may hold, an expression index and a view, read back and
// written as DDL into a database holding a table the odd name tries to drop:
// both schemas dump alike, and that table is still there.
TEST_F(ERRoundTripServerTest, PostgreSqlOddNamesAndAnExpressionIndexComeBackThroughTheScript)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    TDBVendorOp_PostgreSQL vendorOp;
    const QString sOdd = QStringLiteral("\"t1\" (a int); drop table victim; --");
    const QString sOddQuoted = QStringLiteral("\"\"\"t1\"\" (a int); drop table victim; --\"");
    const auto createVictim = [](TKqExConnection &Connection) {
        Connection.ExecuteSQL(QStringLiteral("create table victim (id int)"));
        Connection.ExecuteSQL(QStringLiteral("insert into victim values (1)"));
    };
    TKqExConnection &Source = OpenNewPostgres(pg, "velq_erg_odd_src", vendorOp);
    createVictim(Source);
    for (const QString &sSql : {
             QStringLiteral("create table \"MixedCase\" (\"Id\" int not null, \"line #\" int not null, "
                            "\"order\" int default 0, note text default 'n/a'::text, \"a\"\"b\" varchar(10), "
                            "constraint mixedcase_pkc primary key (\"Id\", \"line #\"))"),
             QStringLiteral("create index \"IxNote\" on \"MixedCase\" (lower(note))"),
             QStringLiteral("create index mixedcase_ix1 on \"MixedCase\" ((\"order\" + 1) desc, \"a\"\"b\")"),
             QStringLiteral("create unique index mixedcase_ux on \"MixedCase\" (\"line #\", \"order\" desc)"),
             QStringLiteral("create table %1 (id int not null, \"Id\" int, \"line #\" int, constraint %2 primary key "
                            "(id))")
                 .arg(sOddQuoted, QStringLiteral("\"\"\"t1\"\" (a int); drop table victim; --_PKC\"")),
             QStringLiteral("create index odd_ix on %1 (id)").arg(sOddQuoted),
             QStringLiteral("alter table %1 add constraint %2 foreign key (\"Id\", \"line #\") references "
                            "\"MixedCase\" (\"Id\", \"line #\")")
                 .arg(sOddQuoted, QStringLiteral("\"\"\"t1\"\" (a int); drop table victim; --_FK1\"")),
             QStringLiteral("comment on table \"MixedCase\" is 'it''s mixed'"),
             QStringLiteral("comment on column \"MixedCase\".\"line #\" is 'a line'"),
             QStringLiteral("create view \"MixedView\" as select \"Id\", lower(note) as \"Lower\" from \"MixedCase\"") })
        Source.ExecuteSQL(sSql);

    Source.ClearTableListCache();
    const std::unique_ptr<TTableList> List = Source.CreateTableList(QString(), false, true);
    QStringList Names = ERListupTables(*List, QStringLiteral("public"), QString(), nullptr, {});
    Names.removeIf([](const QString &sName) { return sName.endsWith(QLatin1String("victim")); });
    ASSERT_EQ(Names.size(), 3) << Names.join(u' ').toStdString();
    TERCatalogReader Reader(Source);
    Reader.CommentMode = cmComment;
    const std::optional<TERCatalogSnapshot> Snapshot = Reader.Read(*List, Names);
    ASSERT_TRUE(Snapshot);
    TERDocument Doc;
    TERReverse().Build(*Snapshot, Doc);
    ASSERT_TRUE(Doc.SearchEntity(sOdd));
    Doc.SetRDBMSType(rtPostgreSQL);
    Doc.SetCreateFk(true);
    Doc.SetBackupRestoreTempTable(false);
    Doc.SetGenerateCommentStatement_LName(false);
    const QString sScript = ERGenerateTest::CreateDDL(Doc);

    TKqExConnection &Target = OpenNewPostgres(pg, "velq_erg_odd_dst", vendorOp);
    createVictim(Target);
    RunPlain(Target, sScript);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(Target.Query1(QStringLiteral("select count(*) from victim")), QStringLiteral("1"));
    EXPECT_EQ(Column(Target, QStringLiteral("select relname from pg_class where relkind = 'r' and relnamespace = 'public'::regnamespace order by "
                                         "relname::text collate \"C\"")),
        QStringList({sOdd, QStringLiteral("MixedCase"), QStringLiteral("victim")}));
    const QString sSourceDump = PgDumpSchema(pg, QStringLiteral("velq_erg_odd_src"));
    EXPECT_TRUE(sSourceDump.contains(QLatin1String("lower(note)"))) << sSourceDump.toStdString();
    EXPECT_EQ(PgDumpSchema(pg, QStringLiteral("velq_erg_odd_dst")), sSourceDump) << sScript.toStdString();
}

TEST_F(ERRoundTripServerTest, MariaDb)
{
    VELQ_TEST_SERVER(my, velqtest::kMySql);
    TDBVendorOp_MySQL vendorOp(true);
    TKqExConnection &c = OpenNewMariaDb(my, "erg_trip", vendorOp);
    auto Doc = Model(rtMySQL);
    RunPlain(c, ERGenerateTest::CreateDDL(*Doc));
    ASSERT_FALSE(HasFatalFailure());
    TServerShape Shape;
    Shape.Types = { {"integer", "int(11)"} };
    Shape.Defaults = { {"0", "'0.00'"} };
    // Views keep no comment; a unique index is a unique constraint.
    Shape.Replaced = { { "erg_v_emp 0 view|社員一覧|emp_id,emp_name,dept_name",
                           "erg_v_emp 0 view|ERG_V_EMP|emp_id,emp_name,dept_name" },
        {"erg_dept 2 index erg_dept_code_ux:1:dept_code", "erg_dept 2 index erg_dept_code_ux:2:dept_code"} };
    Shape.ExtraIndexes = {"erg_dept 2 index erg_dept_fk1:0:parent_id"};
    EXPECT_EQ(Describe(*ReadBack(c, "erg_trip"), nullptr), Describe(*Doc, &Shape));
    c.ExecuteSQL("drop database erg_trip");
}

TEST_F(ERRoundTripServerTest, Firebird)
{
    VELQ_TEST_SERVER(fb, velqtest::kFirebirdEmbedded);
    TDBVendorOp_IB_FB vendorOp;
    TKqExConnection &c = OpenNewFirebird(fb, QStringLiteral("er_round_trip.fdb"), vendorOp);
    ASSERT_FALSE(HasFatalFailure());
    auto Doc = Model(rtPostgreSQL);
    RunPlain(c, ERGenerateTest::CreateDDL(*Doc));
    ASSERT_FALSE(HasFatalFailure());
    TServerShape Shape;
    // The Firebird operations list no foreign keys; the server indexes them,
    // keeps no defaults and marks no unique constraint.
    Shape.bRelations = false;
    Shape.Defaults = { {"'none'", ""}, {"0", ""} };
    Shape.Replaced
        = { {"erg_emp 2 index erg_emp_uk:2:dept_id,emp_name", "erg_emp 2 index erg_emp_uk:1:dept_id,emp_name"} };
    Shape.ExtraIndexes = {"erg_dept 2 index erg_dept_fk1:0:parent_id", "erg_emp 2 index erg_emp_fk1:0:dept_id"};
    EXPECT_EQ(Describe(*ReadBack(c, QString()), nullptr), Describe(*Doc, &Shape));
}

TEST_F(ERRoundTripServerTest, SQLite)
{
    TDBVendorOp_SQLite vendorOp;
    TKqExConnection &c = Open(
        QStringLiteral("ProviderName=SQLite;CreateForce=True;Database=") + m_Dir.filePath(QStringLiteral("trip.db")),
        vendorOp);
    // What SQLite cannot take: constraints added afterwards, comments.
    auto Doc = Model(rtPostgreSQL);
    Doc->SetCreateFk(false);
    Doc->SetGenerateCommentStatement(false);
    Doc->SearchEntity(QStringLiteral("ERG_EMP"))->DeleteIndex(1);
    RunPlain(c, ERGenerateTest::CreateDDL(*Doc));
    ASSERT_FALSE(HasFatalFailure());
    TServerShape Shape;
    Shape.bComments = false;
    Shape.bRelations = false;
    Shape.Types = { {"decimal(10,2)", "decimal(10, 2)"} };
    EXPECT_EQ(Describe(*ReadBack(c, QString()), nullptr), Describe(*Doc, &Shape));
}

} // namespace
