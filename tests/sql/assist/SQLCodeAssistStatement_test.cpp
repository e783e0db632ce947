#include "AssistTestSupport.h"
#include "CannedCodeAssist.h"
#include "sql/assist/SQLCodeAssist.h"

#include <vector>

namespace {

struct TExpect
{
    const char *pszCode;
    int nImageIdx;
    const char *pszComment; // null: not checked
};

struct TCase
{
    const char *pszText; // '|' marks the caret
    std::vector<TExpect> offered;
    std::vector<const char *> absent;
};

// Column types and logical names are what the options make of them; the
// statement tests start with types on and comments off.
class StatementAnalysisTest : public AssistOptionsTest
{
protected:
    void SetUp() override
    {
        AssistOptionsTest::SetUp();
        m_bColumnType = GlobalOption().SqlAssistEnumColumnType;
        m_bColumnComment = GlobalOption().SqlAssistEnumColumnComment;
        GlobalOption().SqlAssistEnumColumnType = true;
        GlobalOption().SqlAssistEnumColumnComment = false;
    }
    void TearDown() override
    {
        GlobalOption().SqlAssistEnumColumnType = m_bColumnType;
        GlobalOption().SqlAssistEnumColumnComment = m_bColumnComment;
        AssistOptionsTest::TearDown();
    }

    std::unique_ptr<TCodeListupList> Run(const QString &sText, TMatchMode mode = mmPrefixMatch)
    {
        return RunAssist(m_Engine, sText, mode);
    }

    void Check(const std::vector<TCase> &cases)
    {
        for (const TCase &c : cases) {
            const auto list = Run(QString::fromUtf8(c.pszText));
            for (const TExpect &e : c.offered) {
                const TCodeListupItem *item = Find(*list, QString::fromUtf8(e.pszCode));
                if (!item) {
                    ADD_FAILURE() << c.pszText << ": " << e.pszCode << " not offered";
                    continue;
                }
                EXPECT_EQ(item->ImageIdx, e.nImageIdx) << c.pszText << ": " << e.pszCode;
                if (e.pszComment) {
                    EXPECT_EQ(item->Comment, QString::fromUtf8(e.pszComment)) << c.pszText << ": " << e.pszCode;
                }
            }
            for (const char *psz : c.absent)
                EXPECT_EQ(Find(*list, QString::fromUtf8(psz)), nullptr) << c.pszText << ": " << psz << " offered";
        }
    }

    TCannedCodeAssist m_Engine;

private:
    bool m_bColumnType = false;
    bool m_bColumnComment = false;
};

TEST_F(StatementAnalysisTest, TablesAliasesSubqueriesAndColumns)
{
    Check({
        // An alias used in the select list before its FROM; key and NOT NULL columns.
        { "select e.| from emp e",
            { { "EMPNO", 0, "integer" }, { "ENAME", 10, "varchar(40)" }, { "DEPTNO", -1, "integer" } },
            { "e", "DNAME" } },
        // Two aliases: the aliases only; one alias: its columns too.
        { "select | from emp e, bumon b", { { "e", 5, "<Alias> (emp)" }, { "b", 5, "<Alias> (bumon)" } },
            { "EMPNO", "DNAME" } },
        { "select | from emp e", { { "e", 5, "<Alias> (emp)" }, { "EMPNO", 0, nullptr } }, {} },
        // The target of a data-changing statement without typing its alias.
        { "update emp e set | from bumon b", { { "EMPNO", 0, nullptr }, { "ENAME", 10, nullptr } }, { "DNAME" } },
        // A WITH name and the output columns of its body.
        { "with w as (select empno, ename nm, 1 from emp) select | from w",
            { { "w", 7, "<Common table> " }, { "empno", -1, "<Column>" }, { "nm", -1, "<Column>" } },
            { "ENAME", "1" } },
        { "with w (a, b) as (select empno, ename from emp) select w.| from w",
            { { "a", -1, nullptr }, { "b", -1, nullptr } }, { "EMPNO" } },
        // Caret in a WITH body: the body's own tables.
        { "with w as (select | from bumon) select * from w", { { "DNAME", -1, nullptr } }, { "EMPNO" } },
        // Derived tables, with an alias after a dot, without one unqualified.
        { "select d.| from (select empno, ename from emp) d", { { "empno", -1, "<Column>" }, { "ename", -1, nullptr } },
            { "DEPTNO" } },
        { "select | from (select dname from bumon)", { { "dname", -1, nullptr } }, { "DEPTNO" } },
        { "select | from (select dname from bumon) x, emp e", { { "x", 5, "<Alias> (Subquery)" } }, { "dname" } },
        // A subquery in WHERE: its own candidates and the outer ones.
        { "select * from emp e where e.deptno in (select | from bumon b)",
            { { "b", 5, nullptr }, { "DNAME", -1, nullptr }, { "e", 5, nullptr }, { "ENAME", 10, nullptr } }, {} },
        // Unclosed parentheses run to the statement end.
        { "select * from emp e where e.deptno in (select b.| from bumon b",
            { { "DEPTNO", 0, nullptr }, { "DNAME", -1, nullptr } }, { "ENAME" } },
        // Column aliases in ORDER BY, none when the only table has no alias.
        { "select empno, ename as nm from emp e order by |", { { "nm", -1, "<Column alias>" } }, {} },
        { "select empno, ename as nm from emp order by |", {}, { "nm" } },
        // A table written with its schema, among others, is offered as such.
        { "select | from sales.orders, emp e", { { "sales.orders", 2, "<Table>" }, { "AMOUNT", -1, nullptr } }, {} },
        // A failing column read ends that reference's columns only.
        { "select * from sales.items, emp where |", { { "ENAME", 10, nullptr } }, {} },
    });
}

TEST_F(StatementAnalysisTest, CommentsFollowTheColumnTypeOption)
{
    GlobalOption().SqlAssistEnumColumnType = false;
    Check({ { "select e.| from emp e", { { "EMPNO", -1, "<Column>" }, { "ENAME", -1, "<Column>" } }, {} } });
}

TEST_F(StatementAnalysisTest, OutputColumnsOfASelect)
{
    const struct
    {
        const char *pszSql;
        const char *pszColumns;
    } cases[] = {
        { "select e.*, b.dname from emp e, bumon b", "EMPNO,ENAME,DEPTNO,dname" },
        { "select * from emp e, (select dname from bumon) s", "EMPNO,ENAME,DEPTNO,dname" },
        { "select x.* from (select 1 one, ename from emp) x (p, q)", "p,q" },
        { "SELECT a,b", "a,b" },
        { "select 1, count(*), 'x', empno, e.ename \"Name\" from emp e", "empno,Name" },
        { "select nothing.* from emp", "" },
        { "insert into emp (empno) values (1) returning empno, ename", "empno,ename" },
    };
    for (const auto &c : cases) {
        const QString sSql = QString::fromUtf8(c.pszSql);
        EXPECT_EQ(m_Engine.parseSqlColumn(sSql, 1, int(sSql.size()) + 1, m_Engine.TalbeSortedList()),
            QString::fromUtf8(c.pszColumns))
            << c.pszSql;
    }
}

TEST(StripIdentifierQuotes, OnePairOfAnyKind)
{
    EXPECT_EQ(StripIdentifierQuotes("\"a b\""), "a b");
    EXPECT_EQ(StripIdentifierQuotes("[x]"), "x");
    EXPECT_EQ(StripIdentifierQuotes("`y`"), "y");
    EXPECT_EQ(StripIdentifierQuotes("\"z"), "\"z");
    EXPECT_EQ(StripIdentifierQuotes("'s'"), "'s'");
    EXPECT_EQ(StripIdentifierQuotes("\""), "\"");
}

// PL/SQL sources run with the slash separator, as the procedure mode does.
class PlsqlVariablesTest : public StatementAnalysisTest
{
protected:
    void SetUp() override
    {
        StatementAnalysisTest::SetUp();
        m_Engine.SetIsProcedure(true);
        m_Engine.SetSqlSeparator(mssSlash);
    }
};

TEST_F(PlsqlVariablesTest, DeclarationsAtTheCaret)
{
    Check({
        { "declare v_a number; v_b varchar2(10) := 'x'; begin | end;",
            { { "v_a", 11, "number" }, { "v_b", 11, "varchar2(10) := 'x'" } }, {} },
        // Arguments; a stand-alone head lists no name of its own.
        { "create procedure p(a_id in number, a_nm varchar2 default 'z') is begin | end;",
            { { "a_id", 12, "<Argument> in number" }, { "a_nm", 12, "<Argument> varchar2 default 'z'" } }, { "p" } },
        // A head inside an existing scope is listed there, a closed one's arguments are not.
        { "declare x number; procedure sub(a number) is begin null; end; begin | end;",
            { { "x", 11, nullptr }, { "sub", 9, "<Procedure>" } }, { "a" } },
        { "declare function f(n number) return varchar2 is begin | end; begin null; end;",
            { { "f", 9, "<Function>: varchar2" }, { "n", 12, "<Argument> number" } }, {} },
        { "declare a, b number; begin |", { { "a", 11, "number" }, { "b", 11, "number" } }, {} },
        // Nothing declared after the caret.
        { "declare a number; | b number; begin null; end;", { { "a", 11, nullptr } }, { "b" } },
        // END and a name keeps the block's scope; END and a semicolon closes it.
        { "declare a number; begin null; end blk; |", { { "a", 11, nullptr } }, {} },
        { "declare a number; begin null; end; |", {}, { "a" } },
        // Declarations that go on after the scope closed land in an outer one.
        { "declare a number; end; b number; |", { { "b", 11, "number" } }, { "a" } },
        { "create package body pk as g_n number; procedure q is begin | end; end;",
            { { "g_n", 11, "number" }, { "q", 9, "<Procedure>" } }, {} },
    });
}

TEST_F(PlsqlVariablesTest, MembersAfterADot)
{
    Check({
        { "declare cursor c1 is select empno, e.ename from emp e; r c1%rowtype; begin r.| end;",
            { { "empno", -1, "<Column of c1>" }, { "ename", -1, "<Column of c1>" } }, { "r", "c1" } },
        { "declare r emp%rowtype; begin r.| end;", { { "EMPNO", -1, "integer" }, { "ENAME", -1, "varchar(40)" } }, {} },
        { "declare type rec_t is record (id emp.empno%TYPE, name varchar2(20)); r rec_t; begin r.| end;",
            { { "id", -1, "emp.empno%TYPE" }, { "name", -1, "varchar2" } }, {} },
        { "declare n number; begin n.| end;", {}, { "n" } },
    });
}

TEST_F(PlsqlVariablesTest, VarOnlyLeavesOutCursorsTypesAndHeads)
{
    const QString sSql = QStringLiteral("declare cursor c is select 1 x from dual; type t is record (x number);"
                                        " v number; procedure p(a number) is begin null; ");
    const auto names = [&](bool bVarOnly) {
        QStringList list;
        const auto scopes = m_Engine.CreatePlsqlVars(sSql, 1, int(sSql.size()), int(sSql.size()) + 1, bVarOnly);
        for (const TPLSQLVar *var : scopes->GetVariableList())
            list << var->VariableName;
        list.sort();
        return list;
    };
    EXPECT_EQ(names(true), QStringList({ "a", "v" }));
    EXPECT_EQ(names(false), QStringList({ "a", "c", "p", "t", "v" }));
}

} // namespace

namespace {

// Every caret position of statements with nesting, open groups and PL/SQL
// gives candidates without failing.
TEST_F(PlsqlVariablesTest, AnyCaretPositionIsRead)
{
    const QString texts[] = {
        QStringLiteral("with w (a) as (select empno from emp e where e.x in (select 1 from bumon)) "
                       "select w.*, (select max(dname) from bumon b) m from w, (select * from sales.orders o) s "
                       "where s.amount > 1 union select 1 from dual order by 1"),
        QStringLiteral("declare cursor c is select * from emp; type r is record (a emp.empno%TYPE, b number(3,1)); "
                       "v c%rowtype; function f(x in out number := 3) return number is begin return 1; end; "
                       "begin select e.ename into v from emp e where e.empno = (select max(empno from emp; end"),
    };
    for (const QString &sText : texts) {
        for (qsizetype n = 0; n <= sText.size(); ++n)
            EXPECT_NO_THROW(Run(QString(sText).insert(n, u'|'))) << n;
    }
}

} // namespace
