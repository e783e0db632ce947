/*
 * Checks the CSV writer without a server, on canned lists from a fake vendor operation. A test
 * first sets the fake's public members, which decide whether lists fail and what the trigger's
 * condition is, then calls one writer function or the whole set, and finally looks at the files in
 * the test folder. The first test uses the base fixture's connection; the others use the one built
 * over TFkVendorOp, with its foreign keys and trigger.
 */
#include "core/EncodingList.h"
#include "core/VelqError.h"
#include "db/connection/FKList.h"
#include "db/connection/TriggerList.h"
#include "support/FakeVendorConnection.h"
#include "support/QtPrinters.h"
#include "tablespec/TableSpecificationCsv.h"
#include "tablespec/TableSpecificationFake.h"

#include <QDir>
#include <QFile>

namespace {

using velqtest::TableSpecificationFakeTest;

// The fake's schema in lower case, its column details failing on demand, with one foreign
// key from s.t2 to a table not chosen, counting how often the keys are read.
class TFkVendorOp : public velqtest::TSchemaVendorOp
{
public:
    TFkVendorOp() { m_ciCaseIdentifier = ciLower; }
    std::unique_ptr<TColumnList> CreateTableColumnDetailList(
        TKqExConnection &Connection, const QString &sFullTableName) override
    {
        if (bFailDetails)
            throw EVelqError(QStringLiteral("no column details"));
        return TSchemaVendorOp::CreateTableColumnDetailList(Connection, sFullTableName);
    }
    // The same two keys come back whatever table is asked for, so leaving out keys of tables not
    // chosen is up to the writer.
    std::unique_ptr<TFKList> CreateFkList(TKqExConnection &, const QString &, const QString &) override
    {
        ++nFkLists;
        auto keys = std::make_unique<TFKList>();
        // The referenced end comes first (s.other.id), then the referencing one (s.t2.other_id).
        // The CSV row has the ends the other way round, and the two rules as well.
        keys->AddFkInfo(QStringLiteral("t2_other_fk"), QStringLiteral("s"), QStringLiteral("other"),
            QStringLiteral("id"), QStringLiteral("s"), QStringLiteral("t2"), QStringLiteral("other_id"),
            QStringLiteral("CASCADE"), QStringLiteral("NO ACTION"));
        // Neither end of this key is ever chosen, so it must not show up in the file.
        keys->AddFkInfo(QStringLiteral("x_y_fk"), QStringLiteral("s"), QStringLiteral("y"), QStringLiteral("id"),
            QStringLiteral("s"), QStringLiteral("x"), QStringLiteral("y_id"), QString(), QString());
        return keys;
    }
    // One trigger of s.t1 on insert and on update of two columns.
    std::unique_ptr<TTriggerList> CreateTriggerList(TKqExConnection &, const QString &sFullTableName) override
    {
        // Tables other than s.t1 get an empty list, not null, so they add no rows.
        auto triggers = std::make_unique<TTriggerList>();
        if (sFullTableName == QLatin1String("s.t1"))
            triggers->AddTrigger(QStringLiteral("s.t1_tr"), QStringLiteral("s"), QStringLiteral("t1_tr"),
                QStringLiteral("s"), QStringLiteral("t1"), QStringLiteral("TABLE"), QStringLiteral("a,b"), true, true,
                false, ttInsteadOf, true, true, sWhen, false);
        return triggers;
    }

    // Read when the trigger list is created, so a test must change it before calling the writer.
    QString sWhen = QStringLiteral("new.a > 0");
    int nFkLists = 0;
    bool bFailDetails = false;
};

class TableSpecificationCsvTest : public TableSpecificationFakeTest
{
protected:
    // Element 0 is the heading, and the last element is empty because the file ends in \r\n. The
    // bytes are taken as UTF-8, so a Shift_JIS file has to be decoded by the test itself. A file
    // that cannot be opened gives one marker line.
    QStringList Lines(const char *pName) const
    {
        QFile file(File(pName));
        if (!file.open(QIODevice::ReadOnly))
            return { QStringLiteral("(missing)") };
        return QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
    }
    QStringList Written() const { return QDir(m_Dir.path()).entryList(QDir::Files); }

    // Declared before the fake connection, which takes its address on construction and is
    // destroyed first.
    TFkVendorOp m_FkVendorOp;
    TFakeVendorConnection m_FkFake { &m_FkVendorOp };
};

// The table file: a materialized view counts as a base table, an entry
// without table information has no type; the trigger-less fake still gives
// a header-only file.
TEST_F(TableSpecificationCsvTest, TableTypesAndTheDefaultEncoding)
{
    // Code page 932 makes Shift_JIS the default encoding, which the writer is to use when given a
    // null one.
    BuildEncodingList(932, QString());
    m_Tables.AddObject(QStringLiteral("s.bare"), nullptr);
    TTableSpecificationCsv::OutputTableTableInfoCSV(
        m_Fake.Connection(), m_Tables, File("t.csv"), cmLNameAndComment, nullptr);
    QFile file(File("t.csv"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const QString sDb = m_Fake.Connection().DatabaseName();
    EXPECT_EQ(GetDefaultEncoding()->GetString(bytes).split(QStringLiteral("\r\n")),
        (QStringList { QStringLiteral("TABLE_CATALOG,TABLE_SCHEMA,TABLE_NAME,LOGICAL_NAME,TABLE_TYPE,DESCRIPTION,TAG"),
            sDb + QStringLiteral(",s,t1,表一,BASE TABLE,,"), sDb + QStringLiteral(",s,t2,,BASE TABLE,,"),
            sDb + QStringLiteral(",s,mv,,BASE TABLE,,"), sDb + QStringLiteral(",s,bare,,,,"), QString() }));
    // The decoded text includes 表一, whose bytes differ between Shift_JIS and UTF-8, so equal bytes
    // here prove that the null encoding led to Shift_JIS.
    EXPECT_EQ(bytes, GetEncodingByName(QStringLiteral("Shift_JIS"))->GetBytes(GetDefaultEncoding()->GetString(bytes)));
}

// Without column details the probe's columns are listed; an unreadable
// index list ends its file unwritten.
TEST_F(TableSpecificationCsvTest, FailingListsFallBackOrLeaveNoFile)
{
    // Both switches are needed: one makes the column details throw, the other the index list.
    m_FkVendorOp.bFailLists = m_FkVendorOp.bFailDetails = true;
    // The canned answer gives the probe one integer column, the only source left for the column
    // file.
    m_FkFake.Server().AnswerQuery(QStringLiteral("s.t1"), TCannedResult().Column(QStringLiteral("probed"), ftInteger));
    TNamedList one;
    one.AddObject(m_Tables.Strings(0), m_Tables.Objects(0));
    const TEncoding *utf8n = GetEncodingByName(QStringLiteral("UTF-8N"));
    TTableSpecificationCsv::OutputTableColumnInfoCSV(m_FkFake.Connection(), one, File("c.csv"), cmNone, utf8n);
    // The type stands in parentheses, the column counts as nullable and its key position stays
    // empty.
    EXPECT_EQ(Lines("c.csv").value(1),
        m_FkFake.Connection().DatabaseName() + QStringLiteral(",s,t1,probed,,1,,YES,(Integer),,"));
    EXPECT_THROW(
        TTableSpecificationCsv::OutputTableIndexInfoCSV(m_FkFake.Connection(), one, File("i.csv"), cmNone, utf8n),
        EVelqError);
    EXPECT_EQ(Written(), QStringList { QStringLiteral("c.csv") });
}

// Keys are read once per file and listed when either end is chosen.
TEST_F(TableSpecificationCsvTest, ForeignKeysOfChosenTablesReadOnce)
{
    TNamedList chosen;
    chosen.AddObject(QStringLiteral("s.t1"), nullptr);
    // Upper case on purpose: the key belongs to s.t2, and since s.other is not chosen, its row
    // appears only if names match regardless of case.
    chosen.AddObject(QStringLiteral("S.T2"), nullptr);
    TTableSpecificationCsv::OutputTableFkInfoCSV(
        m_FkFake.Connection(), chosen, File("fk.csv"), cmNone, GetEncodingByName(QStringLiteral("UTF-8N")));
    // Two tables are chosen, so reading the keys per table would give 2.
    EXPECT_EQ(m_FkVendorOp.nFkLists, 1);
    EXPECT_EQ(Lines("fk.csv").mid(1),
        (QStringList { m_FkFake.Connection().DatabaseName() + QStringLiteral(",,t2_other_fk,s,t2,other_id,,s,other,id,"
                                                                           "NO ACTION,CASCADE"),
            QString() }));
}

// Events of a trigger on insert and update of two columns make one quoted
// field.
TEST_F(TableSpecificationCsvTest, TriggerEventsInOneField)
{
    TTableSpecificationCsv::OutputTableTriggerInfoCSV(
        m_FkFake.Connection(), m_Tables, File("tr.csv"), cmNone, GetEncodingByName(QStringLiteral("UTF-8N")));
    const QString sDb = m_FkFake.Connection().DatabaseName();
    // Three tables are passed but only s.t1 has a trigger, hence one row. The database name stands
    // in it twice, for the trigger and for its table. The events contain commas, so the field is
    // quoted; Delete is absent because its flag is false.
    EXPECT_EQ(Lines("tr.csv").mid(1),
        (QStringList { sDb + QStringLiteral(",s,t1_tr,\"Insert,Update(a,b)\",") + sDb
                + QStringLiteral(",s,t1,,new.a > 0,,INSTEAD,,,,,,\"a,b\""),
            QString() }));
}

// A value the chosen encoding cannot hold is named before its file is
// written, instead of coming out as "?".
TEST_F(TableSpecificationCsvTest, UnwritableValueIsRefusedBeforeTheFile)
{
    // Shift_JIS has no code for ü.
    m_FkVendorOp.sWhen = QStringLiteral("new.a <> 'Müller'");
    // A plain try block, because the message is checked as well as the type.
    try {
        TTableSpecificationCsv::OutputTableTriggerInfoCSV(
            m_FkFake.Connection(), m_Tables, File("tr.csv"), cmNone, GetEncodingByName(QStringLiteral("Shift_JIS")));
        ADD_FAILURE() << "written with a lost character";
    } catch (const EVelqError &e) {
        // The message must name the character in corner brackets and the full value, and begin
        // with the file's name without its folder.
        EXPECT_TRUE(e.Message().contains(QStringLiteral("「ü」"))) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(QStringLiteral(": new.a <> 'Müller'"))) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("tr.csv "))) << e.Message().toStdString();
    }
    EXPECT_TRUE(Written().isEmpty());
    // The same value goes through in UTF-8, so the refusal came from the encoding and not from the
    // trigger.
    TTableSpecificationCsv::OutputTableTriggerInfoCSV(
        m_FkFake.Connection(), m_Tables, File("tr.csv"), cmNone, GetEncodingByName(QStringLiteral("UTF-8")));
    EXPECT_TRUE(Lines("tr.csv").value(1).contains(QStringLiteral("Müller")));
}

// The set in its order with progress over files and tables; a cancel ends
// it between tables, keeping the files already written; no file chosen
// writes nothing.
TEST_F(TableSpecificationCsvTest, SetOrderProgressCancelAndNothingChosen)
{
    TTableSpecificationCsvFiles files;
    files.bTrigger = false;
    std::vector<std::pair<int, int>> progress;
    TTableSpecificationCsv::CreateTableSpecificationCSV(m_FkFake.Connection(), m_Tables, m_Dir.path(), nullptr,
        cmLNameAndComment, files, [&](int nPosition, int nMax) { progress.emplace_back(nPosition, nMax); });
    QStringList expected = TTableSpecificationCsv::FileNames();
    // The trigger file is the sixth in the set's order, so it must be removed before sorting. The
    // sort then matches the folder listing, which is by name.
    expected.removeAt(5);
    expected.sort();
    EXPECT_EQ(Written(), expected);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front(), std::make_pair(0, 16));
    EXPECT_EQ(progress.back(), std::make_pair(16, 16));
    // Positions 0 to 16 make 17 calls, one for each position.
    EXPECT_EQ(progress.size(), 17u);

    // Written() is evaluated once, so deleting files does not disturb the loop.
    for (const QString &sFile : Written())
        QFile::remove(m_Dir.filePath(sFile));
    std::atomic<bool> cancel { false };
    EXPECT_THROW(TTableSpecificationCsv::CreateTableSpecificationCSV(m_FkFake.Connection(), m_Tables, m_Dir.path(),
                     nullptr, cmNone, files,
                     [&](int nPosition, int) {
                         // The callback itself raises the flag. At position 4 the table file is
                         // complete, and the file after it must leave nothing behind.
                         if (nPosition == 4)
                             cancel = true;
                     },
                     &cancel),
        EVelqAbort);
    EXPECT_EQ(Written(), QStringList { QStringLiteral("velq_TABLES.csv") });

    // Removed so that the last check sees only what the next call writes.
    QFile::remove(m_Dir.filePath(QStringLiteral("velq_TABLES.csv")));
    TTableSpecificationCsvFiles none;
    // The set above came from the defaults with only bTrigger changed, so every switch has to be
    // cleared here.
    none.bTable = none.bColumn = none.bIndex = none.bConstraints = none.bFK = none.bTrigger = none.bRDBMSInfo = false;
    TTableSpecificationCsv::CreateTableSpecificationCSV(
        m_FkFake.Connection(), m_Tables, m_Dir.path(), nullptr, cmNone, none);
    EXPECT_TRUE(Written().isEmpty());
}

} // namespace
