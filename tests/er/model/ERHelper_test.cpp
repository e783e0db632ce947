/*
 * Checks how TERHelper turns an ER model into the column, index, foreign key and name lists of the
 * database side, and which data types it offers. Documents are built in memory, and connections
 * are never opened: a vendor object is simply set on them. The data type lists are reached in two
 * ways, by RDBMS type and through the vendor of a connection, and the tests hold the two against
 * each other.
 */
#include "ERTestSupport.h"

#include "db/connection/ColumnList.h"
#include "db/connection/CommentDictionary.h"
#include "db/connection/FKList.h"
#include "db/connection/IndexList.h"
#include "db/connection/KqExConnection.h"
#include "db/vendor/DBVendorOp_DB2_AS400.h"
#include "db/vendor/DBVendorOp_IB_FB.h"
#include "db/vendor/DBVendorOp_MSJet.h"
#include "db/vendor/DBVendorOp_MySQL.h"
#include "db/vendor/DBVendorOp_Oracle.h"
#include "db/vendor/DBVendorOp_Redshift.h"
#include "db/vendor/DBVendorOp_SQLServer.h"
#include "db/vendor/DBVendorOp_SQLite.h"
#include "er/model/ERHelper.h"
#include "er/model/ERView.h"

#include <gtest/gtest.h>

namespace {

using namespace ERTest;

QStringList ColumnNames(const TColumnList &List)
{
    QStringList names;
    for (qsizetype i = 0; i < List.Count(); ++i)
        names.append(List.GetColumnInfo(i)->Name());
    return names;
}

TEST(ERHelper, ColumnListWithKeyOrderAndCommonColumns)
{
    TERDocument Doc;
    // The number beside a name is its place in the primary key, counted from 0. A has 1 and B has
    // 0, so the key reads B,A although A is the first column; OFF is not in the key.
    TEREntity *Entity = AddEntity(Doc, "T", {{"A", 1}, {"B", 0}, {"OFF"}});
    Entity->GetAttribute(2)->Enable = false;
    // A leading star refers to a domain of the document, a leading @ to a general type that is
    // translated for the target database.
    Entity->GetAttribute(0)->DataType = QStringLiteral("*MONEY");
    Entity->GetAttribute(1)->DataType = QStringLiteral("@INT");
    auto Common = std::make_unique<TERAttribute>();
    Common->PName = QStringLiteral("UPDATED");
    Doc.CommonAttributes().AddAttribute(std::move(Common));
    Doc.AddDomain(std::make_unique<TERDomain>(TERDomain{QStringLiteral("MONEY"), QString(), QStringLiteral("@DECIMAL(12,2)"), QString()}));

    // With both flags false the entity is listed as it is stored: the disabled column stays in,
    // the common column stays out and types are not resolved.
    auto Own = TERHelper::CreateColumnList(*Entity, Doc, false, false, rtOracle);
    EXPECT_EQ(ColumnNames(*Own), QStringList({"A", "B", "OFF"}));
    EXPECT_EQ(Own->PrimaryKeys(), QStringLiteral("B,A"));
    EXPECT_EQ(Own->GetColumnInfo(0)->DataType(), QStringLiteral("*MONEY"));

    // With both flags true the disabled OFF drops out and the common UPDATED follows the entity's
    // own columns. Types resolve in two steps: *MONEY gives the domain's @DECIMAL(12,2), which
    // PostgreSQL calls numeric(12,2).
    auto Ddl = TERHelper::CreateColumnList(*Entity, Doc, true, true, rtPostgreSQL);
    EXPECT_EQ(ColumnNames(*Ddl), QStringList({"A", "B", "UPDATED"}));
    EXPECT_EQ(Ddl->GetColumnInfo(0)->DataType(), QStringLiteral("numeric(12,2)"));
    EXPECT_EQ(Ddl->GetColumnInfo(1)->DataType(), QStringLiteral("integer"));

    Entity->GetAttribute(0)->DataType = QStringLiteral("*NOPE");
    // An unknown domain is an error, not a type passed through. The message names the domain
    // without its star, and the column that uses it.
    try {
        TERHelper::CreateColumnList(*Entity, Doc, true, true, rtOracle);
        ADD_FAILURE();
    } catch (const EERError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("ユーザー定義ドメイン [NOPE] が見つかりません。: A"));
    }
}

TEST(ERHelper, DictionariesNameListsIndexesAndForeignKeys)
{
    TERDocument Doc;
    TEREntity *Entity = AddEntity(Doc, "T", {{"A"}});
    Entity->GetAttribute(0)->LName = QStringLiteral("Alpha");
    Entity->GetAttribute(0)->Comment = QStringLiteral("first");
    Entity->SetLName(QStringLiteral("Table"));
    auto *View = Doc.Add(std::make_unique<TERView>(&Doc, QStringLiteral("V"), QStringLiteral("View")));
    View->Comment = QStringLiteral("a view");
    // A subtype without a logical name still gets its entry, with nothing after the equals sign.
    Doc.Add(std::make_unique<TERSubtype>(&Doc, QStringLiteral("S"), QString()));
    // Type 0 is a plain index and type 2 a unique constraint. The entity has no column B: index
    // columns are taken from the text and are not checked against the attributes.
    Entity->AddIndex(QStringLiteral("IX"), 0, QStringLiteral("A,B"), QString());
    Entity->AddIndex(QStringLiteral("UQ"), 2, QStringLiteral("A"), QString());
    Entity->AddIndex(QStringLiteral("IXD"), 0, QStringLiteral("B DESC, A asc"), QStringLiteral("tablespace T1"));

    EXPECT_EQ(TERHelper::CreateColumnLNameList(*Entity, false)->Get(QStringLiteral("A")), QStringLiteral("Alpha"));
    EXPECT_EQ(TERHelper::CreateColumnCommentList(*Entity, true)->Get(QStringLiteral("A")), QStringLiteral("first"));
    EXPECT_EQ(TERHelper::CreateTableLNameList(Doc), QStringList({"T=Table", "V=View", "S="}));
    // The lists follow the order in which the objects were added, and T shows an empty comment
    // because only its column was given one.
    EXPECT_EQ(TERHelper::CreateTableCommentList(Doc), QStringList({"T=", "V=a view", "S="}));

    auto Indexes = TERHelper::CreateIndexList(*Entity);
    ASSERT_EQ(Indexes->Count(), 3);
    EXPECT_FALSE(Indexes->GetIndexInfo(0)->IsUnique());
    EXPECT_TRUE(Indexes->GetIndexInfo(1)->IsUnique());
    EXPECT_TRUE(Indexes->GetIndexInfo(1)->IsUniqueConstraint());
    // A sort word belongs to its column, and the option is carried over.
    EXPECT_EQ(Indexes->GetIndexInfo(2)->ColumnNameAndPropertyList(), QStringLiteral("B desc,A"));
    EXPECT_EQ(Indexes->GetIndexInfo(2)->ColumnNameList(), QStringLiteral("B,A"));
    EXPECT_EQ(Indexes->GetIndexInfo(2)->Option(), QStringLiteral("tablespace T1"));

    TERRelation *Relation = AddRelation(Doc, "P", "T", "ID", "A");
    Relation->PName = QStringLiteral("FK1");
    Relation->RelationCaption = QStringLiteral("has");
    // The two options are spelled differently on purpose: the words "on delete" and the extra
    // blanks are stripped to leave CASCADE, while a bare rule such as SET NULL is kept.
    Relation->FkOnDeleteOption = QStringLiteral("on delete  CASCADE ");
    Relation->FkOnUpdateOption = QStringLiteral("SET NULL");
    auto Fks = TERHelper::CreateFkList(Doc);
    ASSERT_EQ(Fks->Count(), 1);
    const auto Fk = Fks->GetFkInfo(0);
    EXPECT_EQ(Fk->FkName, QStringLiteral("FK1"));
    EXPECT_TRUE(Fk->PkSchemaName.isEmpty());
    EXPECT_EQ(Fk->PkTableName, QStringLiteral("P"));
    EXPECT_EQ(Fk->DeleteRule, QStringLiteral("CASCADE"));
    EXPECT_EQ(Fk->UpdateRule, QStringLiteral("SET NULL"));
}

TEST(ERHelper, DataTypeListsPerType)
{
    const struct
    {
        TRDBMSType Type;
        qsizetype nCount;
    } sizes[] = {{rtOracle, 17}, {rtDB2, 18}, {rtSQLServer2000, 28}, {rtSQLServer2005, 28}, {rtSQLServer2008, 35},
        {rtSQLServer2016, 35}, {rtMySQL, 27}, {rtPostgreSQL, 37}};
    for (const auto &s : sizes) {
        const QStringList list = TERHelper::CreateDataTypes(s.Type);
        EXPECT_EQ(list.size(), s.nCount) << int(s.Type);
        for (qsizetype i = 1; i < list.size(); ++i)
            EXPECT_LE(list.at(i - 1).compare(list.at(i), Qt::CaseInsensitive), 0) << list.at(i).toStdString();
    }
    EXPECT_EQ(TERHelper::CreateDataTypes(rtSQLServer2016), TERHelper::CreateDataTypes(rtSQLServer2008));
    // A type name of two words has to stay one entry; splitting the names at blanks would leave
    // "varying" on its own.
    EXPECT_TRUE(TERHelper::CreateDataTypes(rtPostgreSQL).contains(QStringLiteral("bit varying")));
    EXPECT_FALSE(TERHelper::CreateDataTypes(rtPostgreSQL).contains(QStringLiteral("varying")));
    // A type value without a list gives an empty list, not an error.
    EXPECT_TRUE(TERHelper::CreateDataTypes(static_cast<TRDBMSType>(8)).isEmpty());
}

// A SQL Server whose version text the test chooses.
class TVersionedSQLServer : public TDBVendorOp_SQLServer
{
public:
    explicit TVersionedSQLServer(QString sMajor)
        : m_sMajor(std::move(sMajor))
    {
    }
    // The connection is ignored, so the version can be asked for without a server.
    QString GetRDBMSMajorVersion(TKqExConnection &) override { return m_sMajor; }

private:
    QString m_sMajor;
};

TEST(ERHelper, DataTypesOfAConnectionFollowTheVendorClass)
{
    // The major version picks the list. "x1" is not a number and falls back to the oldest one, and
    // since the 2008 and 2016 lists are equal, "10" and "11" end in the same types.
    const struct
    {
        const char *pszMajor;
        TRDBMSType Type;
    } versions[] = {{"8", rtSQLServer2000}, {"9", rtSQLServer2005}, {"10", rtSQLServer2008}, {"11", rtSQLServer2016},
        {"x1", rtSQLServer2000}};
    for (const auto &v : versions) {
        // The vendor is declared before the connection that points to it, so it is destroyed after
        // it.
        TVersionedSQLServer Vendor{QString::fromLatin1(v.pszMajor)};
        TKqExConnection Connection;
        Connection.SetVendorOp(&Vendor);
        EXPECT_EQ(TERHelper::CreateDataTypes(Connection), TERHelper::CreateDataTypes(v.Type)) << v.pszMajor;
    }
    TDBVendorOp_Oracle Oracle;
    TDBVendorOp_DB2_AS400 Db2;
    TDBVendorOp_MySQL MySQL(true);
    TDBVendorOp_Redshift Redshift;
    TDBVendorOp_SQLite SQLite;
    TDBVendorOp_IB_FB Firebird;
    // Redshift offers as many types as PostgreSQL. A vendor without a list and a connection with
    // no vendor at all both give an empty list.
    const struct
    {
        TDBVendorOp *Vendor;
        qsizetype nCount;
    } vendors[] = {{&Oracle, 17}, {&Db2, 18}, {&MySQL, 27}, {&Redshift, 37}, {&SQLite, 0}, {&Firebird, 0}, {nullptr, 0}};
    for (const auto &v : vendors) {
        TKqExConnection Connection;
        Connection.SetVendorOp(v.Vendor);
        EXPECT_EQ(TERHelper::CreateDataTypes(Connection).size(), v.nCount);
    }
}

} // namespace
