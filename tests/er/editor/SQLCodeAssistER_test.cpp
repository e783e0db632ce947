/*
 * Runs the SQL code-assist engine against a diagram loaded from a data file and checks its answers
 * about tables, columns, keys, schemas and name splitting. SetUp fills the document and hands the
 * engine a pointer to it; the helpers then put a question to the engine and flatten the answer
 * into string lists that are easy to compare. Several tests rename an entity in the document and
 * ask again with no refresh in between, so they rely on the engine reading the live document at
 * each request.
 */
#include "er/editor/SQLCodeAssistER.h"

#include "db/connection/TableList.h"
#include "er/model/ERDocument.h"
#include "er/model/ERView.h"
#include "support/TestData.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// The engine over a diagram of two tables whose names differ in case only,
// a view and a subtype symbol, with one common attribute.
class SQLCodeAssistERTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QFile File(velqtest::TestDataPath(QStringLiteral("er/editor/data/assist.kqer")));
        ASSERT_TRUE(File.open(QIODevice::ReadOnly));
        m_Doc.OpenDocument(File, File.fileName());
        // The views rebuild their attributes while the two customer tables still have distinct
        // names; the rename that makes them clash comes afterwards.
        for (TERObject *Object : m_Doc.Objects())
            if (auto *View = dynamic_cast<TERView *>(Object))
                View->UpdateAttribute();
        // The file refuses two names differing in case only; an edit makes them.
        Entity(QStringLiteral("CUSTOMER_DUP")).SetPName(QStringLiteral("Customer"));
        m_Engine.m_Document = &m_Doc;
    }
    // The comparison is case-sensitive, so CUSTOMER and Customer are told apart here although the
    // engine treats them as one. A name that is not in the diagram throws, which ends the test as
    // failed instead of handing back a null.
    TEREntity &Entity(const QString &sPName)
    {
        for (TERObject *Object : m_Doc.Objects())
            if (auto *Found = dynamic_cast<TEREntity *>(Object); Found && Found->PName() == sPName)
                return *Found;
        throw std::runtime_error("no such entity");
    }
    // The front-most of the two tables whose names differ in case only.
    const TEREntity &FrontCustomer() const
    {
        // The first match in Objects() order counts as the front-most, so the helper depends on
        // that list running from front to back.
        for (TERObject *Object : m_Doc.Objects())
            if (auto *Found = dynamic_cast<TEREntity *>(Object);
                Found && Found->PName().compare(u"customer", Qt::CaseInsensitive) == 0)
                return *Found;
        throw std::runtime_error("no customer");
    }
    // Lists the tables with no schema given. The comments are appended in the order of the keys,
    // so the same index in both lists belongs to the same table.
    QStringList Tables(QStringList *ssComments = nullptr)
    {
        TAssistNameList List;
        TCommentDictionary Comments;
        m_Engine.EnumTable(QString(), List, Comments);
        if (ssComments)
            for (const QString &sKey : List.Keys())
                ssComments->append(Comments.Get(sKey));
        return List.Keys();
    }
    // The codes of a request at the end of the text; ssPrefixes nearest first.
    QStringList Candidates(const QString &sText, const QString &sPrefix, const QStringList &ssPrefixes)
    {
        TCodeListupList List;
        // The position is one past the length of the text: "select * from " has 14 characters and
        // is asked about at 15.
        m_Engine.CodeListup(sText, int(sText.size()) + 1, mmPrefixMatch, List, sPrefix, ssPrefixes);
        QStringList ssCodes;
        for (int i = 0; i < List.Count(); ++i)
            ssCodes.append(List.Item(i).Code);
        return ssCodes;
    }

    // The engine keeps a plain pointer to the document. Declared first, the document is destroyed
    // last and so outlives the engine.
    TERDocument m_Doc;
    TSQLCodeAssistER m_Engine;
};

} // namespace

TEST_F(SQLCodeAssistERTest, TablesWithoutSchemasListEveryEntityViewAndSubtypeOnce)
{
    EXPECT_EQ(m_Engine.CreateSchemaList()->Count(), 0);
    QStringList ssComments;
    const QStringList ssTables = Tables(&ssComments);
    // Four objects give three names, since the two customer tables fall together. The first name
    // is compared in upper case because the order in the file decides which spelling is listed.
    ASSERT_EQ(ssTables.size(), 3) << ssTables.join(u' ').toStdString();
    EXPECT_EQ(ssTables.at(0).toUpper(), QStringLiteral("CUSTOMER"));
    EXPECT_EQ(ssTables.at(1), QStringLiteral("S_CUSTOMER"));
    EXPECT_EQ(ssTables.at(2), QStringLiteral("V_CUSTOMER"));
    EXPECT_EQ(ssComments.at(0), FrontCustomer().LName()) << "the front-most of two names differing in case";
    EXPECT_EQ(ssComments.at(2), QStringLiteral("顧客ビュー"));

    TAssistNameList List;
    TCommentDictionary Comments;
    // No table carries a schema here, and asking for one that does not exist still lists the
    // tables: the argument does not filter them out.
    m_Engine.EnumTable(QStringLiteral("ANY"), List, Comments);
    const auto Info = [&List](const QString &sKey) {
        return std::dynamic_pointer_cast<TTableInfo>(List.Objects(List.IndexOf(sKey)));
    };
    EXPECT_TRUE(Info(QStringLiteral("V_CUSTOMER"))->IsView());
    EXPECT_FALSE(Info(QStringLiteral("S_CUSTOMER"))->IsView());
    EXPECT_TRUE(Info(QStringLiteral("S_CUSTOMER"))->IsValid());
    EXPECT_EQ(Info(QStringLiteral("V_CUSTOMER"))->TableName, QStringLiteral("V_CUSTOMER"));

    const QStringList ssCodes = Candidates(QStringLiteral("select * from "), QString(),
        { QStringLiteral("from"), QStringLiteral("*"), QStringLiteral("select") });
    for (const char *pName : { "V_CUSTOMER", "S_CUSTOMER" })
        EXPECT_TRUE(ssCodes.contains(QLatin1String(pName))) << pName;
}

TEST_F(SQLCodeAssistERTest, TableLookupsAnswerFromTheFrontMostEntity)
{
    const TEREntity &Front = FrontCustomer();
    // The expected answers follow the order in the file. If CUSTOMER is in front, its columns and
    // its key are expected; otherwise those of the renamed duplicate, which has no key.
    const bool bUpperFirst = Front.PName() == u"CUSTOMER";
    // The lower-case "customer" matches neither spelling exactly, so it exercises the
    // case-insensitive lookup. An unknown table gives no columns and an empty key, and its name
    // comes back unchanged.
    const struct
    {
        const char *pTable;
        QStringList ssColumns;
        const char *pKey;
        const char *pNormalized;
    } Cases[] = {
        { "customer",
            bUpperFirst ? QStringList { "REGION_CD", "CUST_NO", "BALANCE", "MEMO", "CREATED_AT" }
                        : QStringList { "OTHER", "CREATED_AT" },
            bUpperFirst ? "REGION_CD,CUST_NO" : "", bUpperFirst ? "CUSTOMER" : "Customer" },
        { "V_CUSTOMER", { "CUST_NO", "BALANCE" }, "", "V_CUSTOMER" },
        { "NO_SUCH_TABLE", {}, "", "NO_SUCH_TABLE" },
    };
    for (const auto &Case : Cases) {
        const QString sTable = QLatin1String(Case.pTable);
        const std::unique_ptr<TColumnList> Columns = m_Engine.CreateTableColumnList(sTable);
        QStringList ssNames;
        for (qsizetype i = 0; i < Columns->Count(); ++i)
            ssNames.append(Columns->GetColumnInfo(i)->Name());
        EXPECT_EQ(ssNames, Case.ssColumns) << Case.pTable;
        EXPECT_EQ(m_Engine.CreateTableColumnDetailList(sTable)->Count(), Columns->Count()) << Case.pTable;
        EXPECT_EQ(m_Engine.GetTablePrimaryKey(sTable), QLatin1String(Case.pKey)) << Case.pTable;
        EXPECT_EQ(m_Engine.NormalizeTableName(sTable), QLatin1String(Case.pNormalized)) << Case.pTable;
    }
    // An unknown table yields an empty dictionary, not a null pointer, so callers can use the
    // result directly.
    EXPECT_EQ(m_Engine.CreateTableColumnLName(QStringLiteral("NO_SUCH_TABLE"))->Count(), 0);
}

TEST_F(SQLCodeAssistERTest, ColumnsKeepTheDiagramsTypesAndOnlyOwnAttributesHaveLogicalNames)
{
    // Whichever case comes first, the upper-case table is asked for by its
    // exact name once the other is renamed away.
    Entity(QStringLiteral("Customer")).SetPName(QStringLiteral("OTHER_TABLE"));
    const std::unique_ptr<TColumnList> Columns = m_Engine.CreateTableColumnList(QStringLiteral("CUSTOMER"));
    const std::shared_ptr<TColumnInfo> Balance = Columns->GetColumnInfo(QStringLiteral("BALANCE"));
    ASSERT_NE(Balance, nullptr);
    // The declared type stays as written, while size and scale are taken out of it: NUMBER(10,2)
    // gives 10 and 2.
    EXPECT_EQ(Balance->DataType(), QStringLiteral("NUMBER(10,2)"));
    EXPECT_EQ(Balance->nSize(), 10);
    EXPECT_EQ(Balance->nScale(), 2);
    EXPECT_EQ(Balance->DefalutValue(), QStringLiteral("0"));
    EXPECT_FALSE(Balance->IsNotNull());
    const std::shared_ptr<TColumnInfo> Created = Columns->GetColumnInfo(QStringLiteral("CREATED_AT"));
    ASSERT_NE(Created, nullptr) << "a common attribute is a column";
    EXPECT_TRUE(Created->IsNotNull());
    EXPECT_EQ(Columns->GetColumnInfo(QStringLiteral("CUST_NO"))->nSize(), 8);
    EXPECT_EQ(m_Engine.GetTablePrimaryKey(QStringLiteral("CUSTOMER")), QStringLiteral("REGION_CD,CUST_NO"))
        << "key attributes in attribute order, the common one never";

    const std::unique_ptr<TCommentDictionary> LNames = m_Engine.CreateTableColumnLName(QStringLiteral("CUSTOMER"));
    EXPECT_EQ(LNames->Get(QStringLiteral("CUST_NO")), QStringLiteral("顧客番号"));
    EXPECT_TRUE(LNames->ContainsKey(QStringLiteral("MEMO"))) << "an empty logical name is kept";
    EXPECT_FALSE(LNames->ContainsKey(QStringLiteral("CREATED_AT")));
}

TEST_F(SQLCodeAssistERTest, QualifiedNamesListTablesOnlyOnceTheTextNamesTheirSchema)
{
    Entity(QStringLiteral("CUSTOMER")).SetPName(QStringLiteral("SALES.ORDERS"));
    const std::unique_ptr<TAssistNameList> Schemas = m_Engine.CreateSchemaList();
    // The schema is the part of the physical name before the dot. The other tables have no dot and
    // add no empty entry.
    EXPECT_EQ(Schemas->Keys(), QStringList { QStringLiteral("SALES") });
    {
        TAssistNameList List;
        TCommentDictionary Comments;
        m_Engine.EnumTable(QStringLiteral("SALES"), List, Comments);
        // The list is keyed by the full name, dot included; only the table info holds schema and
        // table apart.
        const qsizetype nIdx = List.IndexOf(QStringLiteral("SALES.ORDERS"));
        ASSERT_GE(nIdx, 0);
        const auto Info = std::dynamic_pointer_cast<TTableInfo>(List.Objects(nIdx));
        EXPECT_EQ(Info->SchemaName, QStringLiteral("SALES"));
        EXPECT_EQ(Info->TableName, QStringLiteral("ORDERS"));
        EXPECT_EQ(Comments.Get(QStringLiteral("SALES.ORDERS")), QStringLiteral("顧客"));
    }
    EXPECT_EQ(m_Engine.GetTablePrimaryKey(QStringLiteral("sales.orders")), QStringLiteral("REGION_CD,CUST_NO"));

    // With a schema in the diagram, a bare "from" no longer offers V_CUSTOMER. After "SALES." the
    // table appears without its schema, and once SALES stands anywhere in the statement, as in the
    // third text, the unqualified view is offered too.
    const struct
    {
        const char *pText;
        QStringList ssPrefixes;
        const char *pOffered;
        bool bOffered;
    } Cases[] = {
        { "select * from ", { "from", "*", "select" }, "V_CUSTOMER", false },
        { "select * from SALES.", { ".", "SALES", "from", "*", "select" }, "ORDERS", true },
        { "select * from SALES.ORDERS, ", { ",", "ORDERS", ".", "SALES", "from", "*", "select" }, "V_CUSTOMER",
            true },
    };
    for (const auto &Case : Cases)
        EXPECT_EQ(Candidates(QLatin1String(Case.pText), QString(), Case.ssPrefixes).contains(QLatin1String(Case.pOffered)),
            Case.bOffered)
            << Case.pText;

    // Nothing is kept between requests: a table renamed meanwhile is offered
    // under its new name.
    Entity(QStringLiteral("SALES.ORDERS")).SetPName(QStringLiteral("SALES.INVOICES"));
    const QStringList ssCodes
        = Candidates(QStringLiteral("select * from SALES."), QString(), Cases[1].ssPrefixes);
    EXPECT_TRUE(ssCodes.contains(QStringLiteral("INVOICES")));
    EXPECT_FALSE(ssCodes.contains(QStringLiteral("ORDERS")));
}

TEST_F(SQLCodeAssistERTest, QuotedNamesSplitAtTheDotOutsideDoubleQuotes)
{
    QString sSchema, sObject;
    // The dot inside the first pair of quotes does not split, the blanks around the outer dot are
    // dropped, and a doubled quote becomes a single one.
    m_Engine.SepalateFullObjectName(QStringLiteral("\"My.Schema\" . \"Order \"\"Lines\"\"\""), sSchema, sObject);
    EXPECT_EQ(sSchema, QStringLiteral("My.Schema"));
    EXPECT_EQ(sObject, QStringLiteral("Order \"Lines\""));
    // sSchema still holds My.Schema from the call before, so the empty result shows that the
    // output is cleared when the name has no schema.
    m_Engine.SepalateFullObjectName(QStringLiteral("PLAIN"), sSchema, sObject);
    EXPECT_TRUE(sSchema.isEmpty());
    EXPECT_EQ(sObject, QStringLiteral("PLAIN"));
    EXPECT_TRUE(m_Engine.CreateParameterList()->isEmpty());
}
