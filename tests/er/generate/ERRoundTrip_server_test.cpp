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
