/*
 * Checks the text handling behind the source page of the stored procedure window, and how a unit's
 * source is fetched. The pure functions run over tables of cases: what a text creates, which drop
 * statement to offer before applying it, where an error's caret belongs, and how line marks
 * survive an edit. The last test uses a fake vendor that records its questions, to show in which
 * order unit types are probed and that the type found is kept in the TProcedureInfo for later
 * reads.
 */
#include "db/connection/DBVendorOp.h"
#include "db/connection/KqExConnection.h"
#include "dbtools/ProcedureInfo.h"
#include "dbtools/StoredProcSource.h"

#include "support/FakeVendorConnection.h"

#include <QHash>

#include <gtest/gtest.h>

#include <mutex>

namespace {

// Answers sources by object type and records each question as "type:name:overload".
class TSourceVendor : public TDBVendorOp
{
public:
    // Keyed by object type. A type without an entry yields an empty text, which the reader takes
    // as "not this type".
    QHash<QString, QString> Sources;
    QStringList Asked() const
    {
        const std::lock_guard lock(m_Mutex);
        return m_ssAsked;
    }
    QString GetSource(TKqExConnection &, const QString &sFullObjectName, const QString &sObjectType,
        const QString &sOverloadId) override
    {
        // Held here and in Asked(), so the list can be read while another thread asks for a
        // source.
        const std::lock_guard lock(m_Mutex);
        m_ssAsked << sObjectType + u':' + sFullObjectName + u':' + sOverloadId;
        return Sources.value(sObjectType);
    }

private:
    // Mutable so that the const Asked() can lock it.
    mutable std::mutex m_Mutex;
    QStringList m_ssAsked;
};

} // namespace

TEST(StoredProcSource, CheckPLSQLReadsWhatTheTextCreates)
{
    // Unquoted names are expected in upper case and quoted ones as written: scott.pkg gives SCOTT
    // and PKG, while scott."Pkg" gives SCOTT and Pkg.
    struct
    {
        const char *pText;
        // Whether a backslash escapes a quote. With it on, 'it\'s' is a single literal, so the
        // text starts with a literal and not with a create, and is refused.
        bool bBackSlash;
        // Also true for an anonymous block, which starts with begin or declare and leaves all
        // three names empty. A create without a name, or of a trigger or view, is false.
        bool bResult;
        // Null where just the result counts and the names are not compared.
        const char *pType;
        const char *pSchema;
        const char *pName;
    } const cases[] = {
        { "-- generated\n/* c */ create or replace package body scott.pkg is", false, true, "PACKAGE BODY", "SCOTT", "PKG" },
        { "create package scott.\"Pkg\" as", false, true, "PACKAGE", "SCOTT", "Pkg" },
        { "CREATE FUNCTION \"My Fn\"(a number)", false, true, "FUNCTION", "", "My Fn" },
        { "create procedure p", false, true, "PROCEDURE", "", "P" },
        { "begin null; end;", false, true, "", "", "" },
        { "  DECLARE x number; begin null; end;", false, true, "", "", "" },
        { "create or x procedure p", false, false, "", "", "" },
        { "create trigger t before insert", false, false, "", "", "" },
        { "create view v as select 1", false, false, "", "", "" },
        { "select 1", false, false, "", "", "" },
        { "create procedure", false, false, "", "", "" },
        // Unclosed quotes and comments end the scan without an error.
        { "create procedure \"abc", false, true, nullptr, nullptr, nullptr },
        { "/* never closed create procedure p", false, false, "", "", "" },
        { "'it\\'s' create procedure p", true, false, "", "", "" },
        { "", false, false, "", "", "" },
    };
    for (const auto &c : cases) {
        // Filled with "x" so that an expected empty string proves the function cleared it, also
        // when it returns false.
        QString sType = QStringLiteral("x"), sSchema = QStringLiteral("x"), sName = QStringLiteral("x");
        EXPECT_EQ(CheckPLSQL(QString::fromUtf8(c.pText), TSqlQuoteRules(c.bBackSlash), sType, sSchema, sName), c.bResult)
            << c.pText;
        if (!c.pType)
            continue;
        EXPECT_EQ(sType, QLatin1String(c.pType)) << c.pText;
        EXPECT_EQ(sSchema, QLatin1String(c.pSchema)) << c.pText;
        EXPECT_EQ(sName, QLatin1String(c.pName)) << c.pText;
    }
}

TEST(StoredProcSource, OnlyAPlainCreateOfAProcedureOrFunctionOffersTheDrop)
{
    // Between "create" and the kind of object the reader has to step over a definer clause, whose
    // name may stand in backticks, in single quotes, bare or as a call, and over "aggregate".
    struct
    {
        const char *pText;
        // True as soon as the text starts with create after its comments, even if the rest is
        // malformed, as in "create or x function f".
        bool bCreate;
        // Empty where no drop is offered: for "or replace", which overwrites by itself, for a
        // package, and for a text that could not be read further.
        const char *pDrop;
    } const cases[] = {
        { "CREATE OR REPLACE FUNCTION f() returns int", true, "" },
        { "-- note\ncreate function f() returns int", true, "drop function s.f" },
        { "Create Procedure p()", true, "drop procedure s.f" },
        { "create package pkg as end;", true, "" },
        { "create or x function f", true, "" },
        { "alter function f", false, "" },
        // MySQL's source as the page shows it.
        { "CREATE DEFINER=`velq`@`%` PROCEDURE `p`(in a int)", true, "drop procedure s.f" },
        { "CREATE DEFINER='app'@'10.0.0.%' FUNCTION f() returns int", true, "drop function s.f" },
        { "create definer = current_user() aggregate function f() returns int", true, "drop function s.f" },
        { "create or replace definer=app@localhost procedure p()", true, "" },
        { "/* create function", false, "" },
    };
    for (const auto &c : cases) {
        const TSourceApplyStatement statement = ReadApplyStatement(QString::fromUtf8(c.pText), TSqlQuoteRules());
        EXPECT_EQ(statement.bCreate, c.bCreate) << c.pText;
        // The drop names the object passed in, not the one in the text: "Create Procedure p()"
        // gives "drop procedure s.f".
        EXPECT_EQ(SourceDropStatement(statement, QStringLiteral("s.f")), QLatin1String(c.pDrop)) << c.pText;
    }
}

TEST(StoredProcSource, AnErrorsCaretComesFromItsPositionOrLine)
{
    // CR LF is two characters but one break, and a lone CR is a break too. Counted from 1, "begin"
    // starts at character 11, "bad" at 19 and "end" at 24.
    const QString sText = QStringLiteral("create x\r\nbegin\n  bad;\rend");
    // Position, line and column count from 1, and -1 means not given.
    const auto error = [](int nPosition, int nLine, int nCol) {
        TSqlErrorInfo info;
        info.Position = nPosition;
        info.Line = nLine;
        info.Col = nCol;
        return info;
    };
    struct
    {
        const char *pWhat;
        TSqlErrorInfo Error;
        std::optional<std::pair<int, int>> Caret;
    } const cases[] = {
        { "first character", error(1, -1, -1), std::make_pair(0, 0) },
        // "bad" after CR LF, LF and two blanks.
        { "after mixed line breaks", error(19, -1, -1), std::make_pair(2, 2) },
        { "after a lone CR", error(24, -1, -1), std::make_pair(3, 0) },
        { "the position wins over the line", error(1, 3, 1), std::make_pair(0, 0) },
        { "a line alone", error(-1, 3, -1), std::make_pair(2, 0) },
        { "a line and column", error(-1, 2, 4), std::make_pair(1, 3) },
        { "nothing named", error(-1, -1, -1), std::nullopt },
    };
    for (const auto &c : cases) {
        const std::optional<TSourceCaret> caret = SourceErrorCaret(sText, c.Error);
        // An assert, since the comparison below reads c.Caret, which must hold a value by then.
        ASSERT_EQ(caret.has_value(), c.Caret.has_value()) << c.pWhat;
        if (caret) {
            EXPECT_EQ(std::make_pair(caret->nLine, caret->nColumn), *c.Caret) << c.pWhat;
        }
    }
    // The server's whole text, and the line a position falls on marked.
    TSqlErrorInfo info = error(19, -1, -1);
    info.ErrorMessage = QStringLiteral("syntax error");
    info.ServerText = QStringLiteral("ERROR:  syntax error at character 19\nHINT:  look");
    EXPECT_EQ(SourceErrorText(sText, info),
        QStringLiteral("ERROR:  syntax error at character 19\nHINT:  look\nLINE 3:   bad;\n          ^"));
    // Without a server text the plain message is used, and a line number without a position adds
    // no marked line.
    info.ServerText.clear();
    info.Position = -1;
    info.Line = 2;
    EXPECT_EQ(SourceErrorText(sText, info), QStringLiteral("syntax error"));
}

TEST(StoredProcSource, MarksStayWithTheLinesThatRemain)
{
    // Marks go by line index: a shorter text drops those past its end, and a longer one gets 0 for
    // its new lines.
    EXPECT_EQ(CarryLineMarks({ 1, 0, 2, 1 }, 2), (QList<int> { 1, 0 }));
    EXPECT_EQ(CarryLineMarks({ 1, 2 }, 4), (QList<int> { 1, 2, 0, 0 }));
    EXPECT_EQ(CarryLineMarks({}, 2), (QList<int> { 0, 0 }));
    // A break at the end leaves a last empty line, and an empty text still counts as one line, so
    // the result has at least one entry.
    EXPECT_EQ(SourceLines(QStringLiteral("a\r\nb\rc\n")), (QStringList { "a", "b", "c", "" }));
    EXPECT_EQ(SourceLines(QString()), QStringList { QString() });
}

// An unknown unit is probed type by type and then read by the type found;
// a unit that gives no text at all ends as a package body.
TEST(StoredProcSource, AUnitsTypeIsProbedOnceAndKept)
{
    struct
    {
        const char *pName;
        QHash<QString, QString> Sources;
        const char *pType;
        const char *pText;
        // The questions expected, in order. Probing stops at the first type that gives a text, and
        // that text is returned without asking again. The part after the last colon is empty, as
        // probes carry no overload.
        QStringList ssAsked;
    } const cases[] = {
        { "procedure", { { "PROCEDURE", "create procedure p" } }, "PROCEDURE", "create procedure p",
            { "PROCEDURE:s.p:" } },
        { "function", { { "FUNCTION", "create function p" } }, "FUNCTION", "create function p",
            { "PROCEDURE:s.p:", "FUNCTION:s.p:" } },
        { "none", {}, "PACKAGE BODY", "", { "PROCEDURE:s.p:", "FUNCTION:s.p:", "PACKAGE BODY:s.p:" } },
    };
    for (const auto &c : cases) {
        // New for each case, so that Asked() starts empty, and declared before the connection that
        // holds its address, so that it outlives it.
        TSourceVendor vendor;
        vendor.Sources = c.Sources;
        TFakeVendorConnection fake(&vendor);
        TProcedureInfo unit(QStringLiteral("s.p"), QString(), QStringLiteral("7"));
        EXPECT_EQ(ReadUnitSource(fake.Connection(), unit), QLatin1String(c.pText)) << c.pName;
        EXPECT_EQ(unit.ObjectType, QLatin1String(c.pType)) << c.pName;
        EXPECT_EQ(vendor.Asked(), c.ssAsked) << c.pName;
        // Later reads ask the type found, with the unit's overload (a fresh
        // connection cache would answer otherwise).
        fake.Connection().ClearTableListCache();
        ReadUnitSource(fake.Connection(), unit);
        // The second read goes straight to the stored type, now with overload 7. Even the unit
        // without a source asks for PACKAGE BODY alone.
        EXPECT_EQ(vendor.Asked().last(), QLatin1String(c.pType) + QStringLiteral(":s.p:7")) << c.pName;
    }
}
