/*
 * Builds throw-away objects on a live PostgreSQL or MariaDB server, has
 * TObjectSourceScript::Create script them, and compares the result with lines put together here. A
 * test connects, registers its drops with CleanUp, creates its objects and then lists them, in
 * that order, because the script's entries carry catalog information taken from those lists. In
 * the PostgreSQL test the object bodies are read back over the same connection, so what is pinned
 * down is the frame around them: headings, terminators, empty lines, block order, indexes and
 * keys.
 */
#include "db/connection/ProcList.h"
#include "db/connection/TableList.h"
#include "dbtools/ObjectSourceScript.h"
#include "settings/KqOption.h"
#include "support/LiveConnectionFixture.h"
#include "support/OptionRestorer.h"
#include "support/QtPrinters.h"
#include "support/TestServers.h"

#include <QRandomGenerator>

// The object-source script over live databases: tables with their indexes
// as the boxes say, views after the tables, keys only between chosen
// tables, procedures last; names that need quoting are quoted.

namespace {

// Turns object names into the entries the script takes. The lists are local to the lookups and
// gone when these return, so the information placed in an entry has to outlive its list.
class ObjectSourceScriptLive : public velqtest::LiveConnectionTest
{
protected:
    void Exec(const QString &sSql) { m_Connection->ExecuteSQL(sSql); }

    // The catalog entry of a listed object.
    TObjectSourceEntry Table(const QString &sName)
    {
        // The match is on the list's display text, so the caller passes the name with its schema,
        // such as "hr_1234567.emp".
        const std::unique_ptr<TTableList> list = m_Connection->CreateTableList(QString(), false, true);
        for (qsizetype i = 0; i < list->Count(); ++i)
            if (list->TableList().Strings(i) == sName)
                return { sName, list->GetTableInfo(i), nullptr };
        // ADD_FAILURE marks the test as failed without leaving the function; the caller goes on
        // with an entry that has no table information.
        ADD_FAILURE() << "not listed: " << sName.toStdString();
        return { sName, nullptr, nullptr };
    }
    TObjectSourceEntry Proc(const QString &sSchema, const QString &sName)
    {
        // Here the bare procedure name is compared, while the entry takes the display text of the
        // list. The first match wins, so an overloaded name would give its first listed overload.
        const std::unique_ptr<TProcList> list = m_Connection->CreateProcedureList(sSchema);
        for (qsizetype i = 0; i < list->Count(); ++i)
            if (list->GetProcInfo(i)->ProcName() == sName)
                return { list->ProcList().Strings(i), nullptr, list->GetProcInfo(i) };
        ADD_FAILURE() << "not listed: " << sName.toStdString();
        return {};
    }
    // The vendor's source of an object, as the script holds it.
    QStringList Source(const QString &sName, const QString &sType, const QString &sOverloadId = QString())
    {
        // Cut with the script's own splitter, so both sides of a comparison treat line breaks
        // alike.
        return TObjectSourceScript::SplitLines(m_Connection->GetSource(sName, sType, sOverloadId));
    }
};

// The rule of 80 dashes that stands above the heading of a block.
const QString kSep = QString(80, u'-');
const QString kHead = QStringLiteral("-- 生成されたソースは元のソースとは完全に一致しない場合があります。");

} // namespace

TEST_F(ObjectSourceScriptLive, PostgreSQLScriptsFollowTheIndexBoxes)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    Connect(velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), pg));
    // The upper bound is exclusive, so the number has seven digits. With the lower-case prefix the
    // name needs no quoting, and PostgreSQL does not fold it into something the lists would show
    // differently.
    const QString s = QStringLiteral("hr_") + QString::number(QRandomGenerator::global()->bounded(1000000, 9999999));
    // Registered before anything is created; "if exists" lets it run even when the creation fails,
    // and "cascade" takes the tables, view and function along.
    CleanUp(QStringLiteral("drop schema if exists %1 cascade").arg(s));
    // The order matters: dept and loc exist before emp refers to them, and emp before its indexes
    // and view. A single arg() fills all the %1 markers of a statement.
    for (const QString &sSql : {
             QStringLiteral("create schema %1"),
             QStringLiteral("create table %1.dept (id integer primary key, name text)"),
             QStringLiteral("create table %1.loc (id integer primary key)"),
             QStringLiteral("create table %1.emp (id integer primary key, dept_id integer, loc_id integer"
                            " references %1.loc (id), \"Name\" text,"
                            " constraint \"Emp_Dept\" foreign key (dept_id) references %1.dept (id))"),
             // Unmarked, on the key's columns: it counts as the key's index.
             QStringLiteral("create unique index emp_id_copy on %1.emp (id)"),
             QStringLiteral("create index \"EmpName\" on %1.emp (\"Name\" desc, dept_id)"),
             QStringLiteral("create view %1.emp_names as select id, \"Name\" from %1.emp"),
             QStringLiteral("create function %1.add_one(i integer) returns integer language sql as 'select i + 1'"),
         })
        Exec(sSql.arg(s));

    // loc is deliberately not among the entries, so emp has one key to a chosen table and one to a
    // table outside the script.
    const std::vector<TObjectSourceEntry> entries { Table(s + QStringLiteral(".dept")),
        Table(s + QStringLiteral(".emp")), Table(s + QStringLiteral(".emp_names")),
        Proc(s, QStringLiteral("add_one")) };
    const QString sDept = s + QStringLiteral(".dept");
    const QString sEmp = s + QStringLiteral(".emp");
    // An index takes four lines: the create line, the indented "on" line, "/" and an empty line.
    const QStringList ssKey = { QStringLiteral("create unique index emp_pkey"),
        QStringLiteral("  on ") + sEmp + QStringLiteral("(id)"), "/", "" };
    const QStringList ssCopy = { QStringLiteral("create unique index emp_id_copy"),
        QStringLiteral("  on ") + sEmp + QStringLiteral("(id)"), "/", "" };
    // Just the mixed-case names are quoted; "desc" follows its column, and the columns are joined
    // by a comma without a blank.
    const QStringList ssName = { QStringLiteral("create index \"EmpName\""),
        QStringLiteral("  on ") + sEmp + QStringLiteral("(\"Name\" desc,dept_id)"), "/", "" };
    const QStringList ssDeptKey = { QStringLiteral("create unique index dept_pkey"),
        QStringLiteral("  on ") + sDept + QStringLiteral("(id)"), "/", "" };
    // Repeats by hand what the script does to a procedure's end: trailing blank lines go, then ";"
    // is added on a line of its own.
    QStringList ssProc = Source(entries[3].sName, QStringLiteral("PROCEDURE"), entries[3].Proc->OverloadId());
    while (!ssProc.isEmpty() && ssProc.last().trimmed().isEmpty())
        ssProc.removeLast();
    ASSERT_FALSE(ssProc.isEmpty());
    // The added ";" is right only while the server's text does not end in one; a source already
    // ended would get nothing added, and the expected lines would be wrong.
    ASSERT_FALSE(ssProc.last().endsWith(u';'));
    ssProc << QStringLiteral(";");

    // One flag governs ordinary indexes, the other those that count as the key's. With both on,
    // EmpName stands between emp_pkey and emp_id_copy, so the two kinds are not grouped.
    const struct
    {
        bool bIndex;
        bool bIndexPk;
        QStringList ssDeptIndexes;
        QStringList ssEmpIndexes;
    } cases[] = {
        { true, true, ssDeptKey, ssKey + ssName + ssCopy },
        { true, false, {}, ssName },
        { false, true, ssDeptKey, ssKey + ssCopy },
        // Both off: "/", then two empty lines end each table block.
        { false, false, {}, {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.bIndex << c.bIndexPk);
        TObjectSourceOptions options;
        options.bCreateIndex = c.bIndex;
        options.bCreateIndexPk = c.bIndexPk;
        std::vector<std::pair<int, int>> progress;
        const QStringList ssScript = TObjectSourceScript::Create(
            *m_Connection, entries, options, [&progress](int n, int nMax) { progress.emplace_back(n, nMax); });
        QStringList ssExpected { kHead, "" };
        // Streaming a list appends its elements, so an empty index list adds nothing and leaves
        // the two empty lines after "/".
        ssExpected << kSep << QStringLiteral("-- Table : ") + sDept << Source(sDept, QStringLiteral("TABLE")) << "/"
                   << "" << c.ssDeptIndexes << "";
        ssExpected << kSep << QStringLiteral("-- Table : ") + sEmp << Source(sEmp, QStringLiteral("TABLE")) << "/"
                   << "" << c.ssEmpIndexes << "";
        ssExpected << kSep << QStringLiteral("-- View : ") + s + QStringLiteral(".emp_names")
                   << Source(s + QStringLiteral(".emp_names"), QStringLiteral("VIEW")) << "/"
                   << ""
                   << "";
        // The key to the unchosen loc is left out; the mixed-case key name
        // is quoted.
        ssExpected << kSep << QStringLiteral("-- Foreign Key : Emp_Dept") << QStringLiteral("alter table ") + sEmp
                   << QStringLiteral("  add constraint \"Emp_Dept\" foreign key (dept_id) references ") + sDept
                + QStringLiteral("(id);")
                   << "/"
                   << ""
                   << "";
        // Procedures follow the foreign keys, so the key block sits between the view and the
        // function although it has no entry of its own.
        ssExpected << kSep << QStringLiteral("-- Stored Procedure : ") + entries[3].sName << ssProc << "/"
                   << ""
                   << "";
        EXPECT_EQ(ssScript, ssExpected);
        // Progress counts the chosen entries and not the key block: four entries give five
        // reports, from 0 of 4 before the first to 4 of 4 at the end.
        EXPECT_EQ(progress, (std::vector<std::pair<int, int>> { { 0, 4 }, { 1, 4 }, { 2, 4 }, { 3, 4 }, { 4, 4 } }));
    }
}

TEST_F(ObjectSourceScriptLive, MariaDBTablesAndTheirKey)
{
    VELQ_TEST_SERVER(my, velqtest::kMySql);
    // Stands ahead of the change below, because the option is global and a value left behind would
    // reach later tests.
    TOptionRestorer options;
    // The key list is read only where the option asks for it.
    GlobalOption().MySqlUsingForeignKey = true;
    Connect(velqtest::NativeServerDefinition(QStringLiteral("MySQL"), my));
    const QString sSuffix = QString::number(QRandomGenerator::global()->bounded(1000000, 9999999));
    const QString sDept = QStringLiteral("os_dept_") + sSuffix;
    const QString sEmp = QStringLiteral("os_emp_") + sSuffix;
    // The referring table is registered first, since the server refuses to drop a table that a
    // foreign key still points to.
    CleanUp(QStringLiteral("drop table if exists ") + sEmp);
    CleanUp(QStringLiteral("drop table if exists ") + sDept);
    Exec(QStringLiteral("create table %1 (id int primary key, name varchar(20))").arg(sDept));
    Exec(QStringLiteral("create table %1 (id int primary key, dept_id int, constraint fk_%1 foreign key (dept_id)"
                        " references %2 (id))")
             .arg(sEmp, sDept));

    const std::unique_ptr<TTableList> list = m_Connection->CreateTableList(QString(), false, true);
    std::vector<TObjectSourceEntry> entries;
    // The outer loop runs over the wanted names, so entries[0] is dept and entries[1] is emp
    // whatever order the list has. The match is on the bare TableName; the display text goes into
    // the entry.
    for (const QString &sName : { sDept, sEmp })
        for (qsizetype i = 0; i < list->Count(); ++i)
            if (list->GetTableInfo(i)->TableName == sName)
                entries.push_back({ list->TableList().Strings(i), list->GetTableInfo(i), nullptr });
    // Guards the indexing below, and also catches a name that was found twice.
    ASSERT_EQ(entries.size(), 2u);
    const QStringList ssScript = TObjectSourceScript::Create(*m_Connection, entries, TObjectSourceOptions());
    const QString sText = ssScript.join(u'\n');
    EXPECT_TRUE(sText.contains(QStringLiteral("-- Table : ") + entries[0].sName)) << sText.toStdString();
    EXPECT_TRUE(sText.contains(QStringLiteral("-- Table : ") + entries[1].sName));
    // indexOf compares whole lines and gives -1 when the heading is missing, which the assertion
    // below turns into a failure showing the script.
    const qsizetype nKey = ssScript.indexOf(QStringLiteral("-- Foreign Key : fk_") + sEmp);
    ASSERT_GT(nKey, 0) << sText.toStdString();
    // The five lines after the heading are the whole rest of the key's block; the lower-case names
    // stay unquoted.
    EXPECT_EQ(ssScript.mid(nKey + 1, 5),
        (QStringList { QStringLiteral("alter table ") + entries[1].sName,
            QStringLiteral("  add constraint fk_%1 foreign key (dept_id) references %2(id);")
                .arg(sEmp, entries[0].sName),
            "/", "", "" }));
}
