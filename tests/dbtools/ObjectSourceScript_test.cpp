#include "dbtools/ScriptedConnection.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

// The object-source script on laid-down catalog answers: how procedures
// end, how line breaks cut, what an index counts as, and what a failing
// read does.

namespace {

const QString kSep = QString(80, u'-');

// The lines after the header.
QStringList Body(const QStringList &ssScript)
{
    return ssScript.mid(2);
}

} // namespace

TEST(ObjectSourceScript, ProcedureEndsAndLineBreaks)
{
    const struct
    {
        const char *pszSource;
        QStringList ssLines;
    } cases[] = {
        // ";" added on a line of its own, after trailing blanks are cut.
        { "create procedure p() begin end \r\n  \r\n", { "create procedure p() begin end", ";" } },
        // Already ended: nothing added.
        { "create procedure p()\nbegin\nend;\n\n", { "create procedure p()", "begin", "end;" } },
        // Carriage returns, line feeds or both cut lines.
        { "a\rb\r\nc\nd;", { "a", "b", "c", "d;" } },
    };
    TScriptedDatabase db;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pszSource);
        const TObjectSourceEntry proc = db.AddProc(QStringLiteral("p"), QString::fromLatin1(c.pszSource));
        const QStringList ssScript = TObjectSourceScript::Create(db.Connection, { proc }, TObjectSourceOptions());
        EXPECT_EQ(Body(ssScript),
            QStringList({ kSep, "-- Stored Procedure : p" }) + c.ssLines + QStringList({ "/", "", "" }));
    }
}

TEST(ObjectSourceScript, IndexesAndKeysAsTheBoxesSay)
{
    TScriptedDatabase db;
    // Names as the product folds them stay bare; others are quoted.
    const TObjectSourceEntry dept = db.AddTable(QStringLiteral("DEPT"), QStringLiteral("create table DEPT (ID int)"));
    auto indexes = std::make_shared<TIndexList>();
    // Marked as the key's; an expression column stands as it is.
    indexes->AddIndexInfo(QStringLiteral("PK_DEPT"), QStringLiteral("ID"), true, true, false);
    indexes->AddIndexInfo(QStringLiteral("Dept by name"), QStringLiteral("lower(name)"), false, false, false);
    db.Connection.Indexes.insert(QStringLiteral("DEPT"), indexes);
    db.Connection.Keys->AddFkInfo(QStringLiteral("FK_Self"), QString(), QStringLiteral("DEPT"), QStringLiteral("ID"),
        QString(), QStringLiteral("DEPT"), QStringLiteral("Parent Id"), QString(), QString());

    TObjectSourceOptions options;
    options.bCreateIndexPk = true;
    EXPECT_EQ(Body(TObjectSourceScript::Create(db.Connection, { dept }, options)).join(u'\n'),
        QStringList({ kSep, "-- Table : DEPT", "create table DEPT (ID int)", "/", "", "create unique index PK_DEPT",
                        "  on DEPT(ID)", "/", "", "create index \"Dept by name\"", "  on DEPT(lower(name))", "/", "",
                        "", kSep, "-- Foreign Key : FK_Self", "alter table DEPT",
                        "  add constraint \"FK_Self\" foreign key (\"Parent Id\") references DEPT(ID);", "/", "", "" })
            .join(u'\n'));

    // A key list that cannot be read: no keys, the rest as before.
    db.Connection.Failing << QStringLiteral("keys");
    options.bCreateIndex = false;
    options.bCreateIndexPk = false;
    EXPECT_EQ(Body(TObjectSourceScript::Create(db.Connection, { dept }, options)),
        QStringList({ kSep, "-- Table : DEPT", "create table DEPT (ID int)", "/", "", "" }));
}

TEST(ObjectSourceScript, FailingReadsEndTheScript)
{
    for (const char *pszKind : { "source", "index" }) {
        SCOPED_TRACE(pszKind);
        TScriptedDatabase db;
        const TObjectSourceEntry table = db.AddTable(QStringLiteral("t"), QStringLiteral("create table t (a int)"));
        db.Connection.Failing << QLatin1String(pszKind);
        EXPECT_THROW(TObjectSourceScript::Create(db.Connection, { table }, TObjectSourceOptions()), EVelqError);
    }
    // A cancel stops before the next object.
    TScriptedDatabase db;
    const TObjectSourceEntry table = db.AddTable(QStringLiteral("t"), QStringLiteral("create table t (a int)"));
    const std::atomic<bool> bCancel { true };
    EXPECT_THROW(
        TObjectSourceScript::Create(db.Connection, { table }, TObjectSourceOptions(), {}, &bCancel), EVelqAbort);
}
