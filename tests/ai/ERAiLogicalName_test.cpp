/*
 * Follows AI-proposed logical names through an ER diagram: the request and prompt that are sent,
 * the parsing of the Markdown tables in the answer, and the writing of accepted names into the
 * document. The fixture builds one small diagram whose entities cover names that are set, empty or
 * equal to the physical name. Parsing only produces rows of proposals; the document changes when
 * these are applied, and callbacks decide what happens to names it does not know.
 */
#include "AiTestSupport.h"
#include "ai/ERAiLogicalName.h"
#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"
#include "er/model/ERView.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

// GoogleTest finds PrintTo() by argument-dependent lookup, so it has to stand in the namespace of
// the row type; inside the unnamed namespace below it would not be found.
void PrintTo(const TERAiEntityNameRow &Row, std::ostream *pOut)
{
    *pOut << (Row.sEntity + u'|' + Row.sLogicalName).toStdString();
}

void PrintTo(const TERAiAttributeNameRow &Row, std::ostream *pOut)
{
    *pOut << (Row.sEntity + u'|' + Row.sAttribute + u'|' + Row.sLogicalName).toStdString();
}

namespace {

// A MySQL diagram: EMP with a logical name of its own, a user domain, a
// logical name equal to the physical one and an empty one; DEPT with a
// two-column key and its physical name as logical name; a view and a
// subtype that are never offered.
class ERAiLogicalNameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Doc.SetRDBMSType(rtMySQL);
        // A data type starting with "*" refers to a domain and one starting with "@" is the type
        // itself. The "*ID" of an attribute thus leads to "@INT" and is written as INT.
        m_Doc.NewDomain(QStringLiteral("ID"), QStringLiteral("@INT"));
        m_pEmp = AddEntity(QStringLiteral("EMP"), QStringLiteral("社員"),
            { { "ID", "*ID", true, 0, "社員ID" }, { "NAME", "@VARCHAR(20)", false, -1, "NAME" },
                { "SALARY", "@DECIMAL(10,2)", false, -1, "" } });
        m_Doc.Add(std::make_unique<TERView>(&m_Doc, QStringLiteral("V_EMP"), QString()));
        m_Doc.Add(std::make_unique<TERSubtype>(&m_Doc, QStringLiteral("SUB1"), QString()));
        m_pDept = AddEntity(QStringLiteral("DEPT"), QStringLiteral("DEPT"),
            { { "CODE", "@CHAR(3)", true, 0, "" }, { "BRANCH", "*ID", true, 1, "" } });
    }

    // nKey is the column's place in the primary key, counted from 0, or -1 for a column outside
    // it. DEPT has CODE at 0 and BRANCH at 1, which gives "primary key (CODE,BRANCH)".
    struct TAttr
    {
        const char *pName;
        const char *pType;
        bool bNotNull;
        int nKey;
        const char *pLogical;
    };
    // The document takes over the entity; the pointer returned is only for access and is valid as
    // long as the document keeps it.
    TEREntity *AddEntity(const QString &sName, const QString &sLogical, std::initializer_list<TAttr> Attributes)
    {
        auto *pEntity = m_Doc.Add(std::make_unique<TEREntity>(&m_Doc, sName, sLogical));
        for (const TAttr &a : Attributes) {
            auto attribute = std::make_unique<TERAttribute>();
            attribute->PName = QString::fromUtf8(a.pName);
            attribute->DataType = QString::fromUtf8(a.pType);
            attribute->NotNull = a.bNotNull;
            attribute->KeyIdx = a.nKey;
            attribute->LName = QString::fromUtf8(a.pLogical);
            pEntity->Attributes().AddAttribute(std::move(attribute));
        }
        return pEntity;
    }

    TERDocument m_Doc;
    TEREntity *m_pEmp = nullptr;
    TEREntity *m_pDept = nullptr;
};

const QString kEntityHeader = QStringLiteral("| table name | logical name |\n|---|---|\n");
const QString kAttributeHeader = QStringLiteral("| table name | column name | logical name |\n|---|---|---|\n");

} // namespace

TEST_F(ERAiLogicalNameTest, RequestTextAndPrompt)
{
    EXPECT_EQ(AiERLogicalNameRequestText(QStringLiteral("English")),
        QStringLiteral("Please give logical names to all tables and their columns in English.\r\n\r\n"
                       "Tables are in tabular format of \"table name\", \"logical name\",\r\n"
                       "For columns, please answer in table format with \"table name\", \"column name\", "
                       "\"logical name\".\r\n"
                       "If there are consecutive lines with the same \"table name\", leave \"table name\" blank "
                       "from the second line onwards.\r\n"
                       "Table content should be written in plain text, without any bold or italic font."));

    // The view and the subtype were added between EMP and DEPT, so the result shows both that they
    // are left out and that the document's order is kept.
    const QList<TEREntity *> entities = AiERLogicalNameEntities(m_Doc);
    ASSERT_EQ(entities, (QList<TEREntity *> { m_pEmp, m_pDept }));
    // A logical name becomes a "--" comment only if it says something new. 社員 and 社員ID are
    // written; DEPT and NAME, equal to their physical names, and the empty ones are not.
    EXPECT_EQ(BuildAiERLogicalNameSystemText(m_Doc, entities),
        QStringLiteral("You are a SQL specialist.\r\n"
                       "Please reply answer markdown format.\r\n"
                       "Please reply answer only.\r\n"
                       "\r\n"
                       "Below are the table definitions.\r\n"
                       "\r\n"
                       "```\r\n"
                       "-- 社員\r\n"
                       "CREATE TABLE EMP(\r\n"
                       "  ID INT NOT NULL -- 社員ID\r\n"
                       "  , NAME VARCHAR(20)\r\n"
                       "  , SALARY DECIMAL(10,2)\r\n"
                       "  , primary key (ID)\r\n"
                       ");\r\n"
                       "\r\n"
                       "CREATE TABLE DEPT(\r\n"
                       "  CODE CHAR(3) NOT NULL\r\n"
                       "  , BRANCH INT NOT NULL\r\n"
                       "  , primary key (CODE,BRANCH)\r\n"
                       ");\r\n"
                       "\r\n"
                       "```\r\n"));

    // Attribute 2 is SALARY. No domain MONEY exists, so the build raises an error that gives the
    // domain and the entity by its logical name. This comes last because it spoils the diagram for
    // the comparison above.
    m_pEmp->GetAttribute(2)->DataType = QStringLiteral("*MONEY");
    EXPECT_EQ(velqtest::AiErrorOf([&] { BuildAiERLogicalNameSystemText(m_Doc, entities); }),
        QStringLiteral("ユーザー定義ドメイン [MONEY] が見つかりません。: 社員."));
}

TEST_F(ERAiLogicalNameTest, ParsesAnswers)
{
    using E = TERAiEntityNameRow;
    using A = TERAiAttributeNameRow;
    struct TCase
    {
        const char *pName;
        QString sAnswer;
        bool bOverride;
        std::vector<E> Entities;
        std::vector<A> Attributes;
    };
    // The answer mixes prose with two tables, told apart by their headers. An empty table cell
    // takes the name from the row above, so NAME and SALARY belong to EMP. The last row has four
    // cells, fits neither table and is ignored.
    const QString sAnswer = QStringLiteral("Sure.\n\n") + kEntityHeader
        + QStringLiteral("| EMP | 従業員 |\n| dept | 部門 |\n| NOSUCH | 何か |\n\nColumns:\n") + kAttributeHeader
        + QStringLiteral(
            "| EMP | id | 従業員番号 |\n| | NAME | 氏名 |\n|  | SALARY | 給与 |\n| DEPT | CODE | コード |\n"
            "| a | b | c | d |\n");
    // Without override, a logical name already in the document replaces the proposed one, with
    // names looked up regardless of case: "id" yields 社員ID. An empty name or one equal to the
    // physical name does not count as set, so "dept" still gets 部門. NOSUCH stays in the rows, as
    // parsing does not reject unknown names.
    const TCase cases[] = {
        { "override: every proposal, entities spelled as answered", sAnswer, true,
            { E { "EMP", "従業員" }, E { "dept", "部門" }, E { "NOSUCH", "何か" } },
            { A { "EMP", "id", "従業員番号" }, A { "EMP", "NAME", "氏名" }, A { "EMP", "SALARY", "給与" },
                A { "DEPT", "CODE", "コード" } } },
        { "no override: own logical names stay", sAnswer, false,
            { E { "EMP", "社員" }, E { "dept", "部門" }, E { "NOSUCH", "何か" } },
            { A { "EMP", "id", "社員ID" }, A { "EMP", "NAME", "氏名" }, A { "EMP", "SALARY", "給与" },
                A { "DEPT", "CODE", "コード" } } },
        { "adjacent tables: neither the header nor its separator is a proposal",
            kEntityHeader + QStringLiteral("| EMP | 従業員 |\n") + kAttributeHeader
                + QStringLiteral("| EMP | ID | 番号 |\n| | NAME | 氏名 |\n"),
            true, { E { "EMP", "従業員" } }, { A { "EMP", "ID", "番号" }, A { "EMP", "NAME", "氏名" } } },
        { "no table lines", QStringLiteral("No."), true, {}, {} },
    };
    const TERDocumentLogicalNameLookup lookup(m_Doc);
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.pName);
        const TERAiLogicalNameProposals proposals = ParseAiERLogicalNameAnswer(c.sAnswer, c.bOverride, lookup);
        EXPECT_EQ(proposals.Entities, c.Entities);
        EXPECT_EQ(proposals.Attributes, c.Attributes);
    }
}

TEST_F(ERAiLogicalNameTest, AppliesNamesAndAsksOnUnknownOnes)
{
    // In both lists the entry at index 1 is unknown to the diagram, and some of the others differ
    // from it in case.
    const TERAiLogicalNameProposals proposals { { { "emp", "従業員" }, { "NOSUCH", "x" }, { "DEPT", "部門" } },
        { { "EMP", "id", "番号" }, { "EMP", "nosuch", "y" }, { "dept", "CODE", "コード" } } };
    std::vector<qsizetype> entityErrors;
    std::vector<qsizetype> attributeErrors;
    // Cleared first, so that the check at the end shows the flag was set by applying the names and
    // not by building the diagram.
    m_Doc.Modified = false;
    // A callback receives the index of the unknown proposal within its own list; returning true
    // skips that entry and goes on. DEPT, after the unknown entity, is therefore still renamed.
    EXPECT_TRUE(ApplyAiERLogicalNames(
        m_Doc, proposals,
        [&](qsizetype n) {
            entityErrors.push_back(n);
            return true;
        },
        [&](qsizetype n) {
            attributeErrors.push_back(n);
            return true;
        }));
    EXPECT_EQ(entityErrors, std::vector<qsizetype> { 1 });
    EXPECT_EQ(attributeErrors, std::vector<qsizetype> { 1 });
    EXPECT_EQ(m_pEmp->LName(), QStringLiteral("従業員"));
    EXPECT_EQ(m_pDept->LName(), QStringLiteral("部門"));
    EXPECT_EQ(m_pEmp->GetAttribute(0)->LName, QStringLiteral("番号"));
    EXPECT_EQ(m_pDept->GetAttribute(0)->LName, QStringLiteral("コード"));
    EXPECT_TRUE(m_Doc.Modified);

    // Declining stops at once; what was written stays.
    m_pDept->SetLName(QStringLiteral("DEPT"));
    // The entities come first and in order: "emp" is written, NOSUCH at index 1 is declined, and
    // DEPT at index 2 is not reached, so it keeps the name just set.
    EXPECT_FALSE(ApplyAiERLogicalNames(
        m_Doc, proposals, [](qsizetype) { return false; }, [](qsizetype) { return true; }));
    EXPECT_EQ(m_pDept->LName(), QStringLiteral("DEPT"));
}
