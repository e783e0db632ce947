/*
 * Drives the dialog that brings an open diagram in line with a MariaDB database, and checks the
 * diagram, the messages and the undo steps that result. The fixture owns the document and lends it
 * to the dialog, which reaches connections through a fake host. That host's state is shared with
 * the test, so a test can register a connection beforehand or let the connect button obtain it.
 * Synchronising runs inside the button's click, so results are read straight after it. Tests that
 * expect no change compare the document's saved text before and after.
 */
#include "ERBoxOverlap.h"
#include "FakeERGenerateHost.h"
#include "core/MessageBoxFlags.h"
#include "core/Utils.h"
#include "db/vendor/DBVendorOp_MySQL.h"
#include "er/generate/ERServerTestSupport.h"
#include "er/generate/ui/frmERSync.h"
#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"
#include "er/model/ERRelation.h"
#include "support/FakeShellServices.h"
#include "support/QtPrinters.h"
#include "ui/components/ImageControls.h"

#include <QAbstractItemDelegate>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The dialog over a database of its own on the MariaDB server, reached
// through a fake main window that connects it on request.
class frmERSyncTest : public ERServerTest
{
protected:
    void TearDown() override
    {
        // The dialog holds a pointer to m_Doc and a callback into this fixture. Members are
        // destroyed in reverse order of declaration, so without this reset m_Doc would be gone
        // before m_Form.
        m_Form.reset();
        ERServerTest::TearDown();
    }

    // Makes the sample tables and the fake host's two definitions, of which only maria can be
    // opened. The connection is not registered with the host yet; that happens on a successful
    // open, or in the test itself. MariaDB refuses database names over 64 characters, and the
    // longest one built here has 59, so a longer test name may not fit.
    TKqExConnection &OpenSample(const velqtest::TServerInfo &Server, int nExtraTables = 0)
    {
        const QString sName = QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name());
        m_sDatabase = QStringLiteral("erg_syui_") + sName.toLower();
        TKqExConnection &c = OpenNewMariaDb(Server, m_sDatabase, m_VendorOp);
        c.ExecuteSQL("create table sy_a (id int primary key, name varchar(10))");
        // The key is written as a table constraint because MySQL-family servers have long parsed a
        // REFERENCES clause on a column and ignored it, which would leave no relation to find.
        c.ExecuteSQL("create table sy_b (id int primary key, a_id int not null, foreign key (a_id) references sy_a (id))");
        for (int i = 0; i < nExtraTables; ++i)
            c.ExecuteSQL(QStringLiteral("create table sy_x%1 (id int primary key)").arg(i));
        c.ClearTableListCache();
        // Matches the first entry in ssDatabases, which the dialog is then expected to preselect.
        c.SetDatabaseName(QStringLiteral("maria"));
        m_Host->ssDatabases = { QStringLiteral("maria"), QStringLiteral("ODBC/dsn") };
        // Red sits in the low byte, so 0x0000FF is pure red, as the pixel check in the first test
        // confirms.
        m_Host->Colors.insert(QStringLiteral("maria"), 0x0000FF);
        m_Host->OnOpenDatabase = [this, &c](const QString &sName) {
            if (sName != QStringLiteral("maria"))
                return false;
            // Registering the connection is what lets the dialog find it after the open has
            // succeeded.
            m_Host->Connections.insert(sName, &c);
            return true;
        };
        return c;
    }

    // Builds the dialog with a host of its own over the shared m_Host state, so later changes to
    // that state reach it. The callback logs each undo step as its caption, with " modified" added
    // when the flag is set.
    TfrmERSync &Form(TKqExConnection *pConnection)
    {
        m_Form = std::make_unique<TfrmERSync>(nullptr, std::make_unique<TFakeERGenerateHost>(m_Host));
        m_Form->Setup(pConnection, &m_Doc, [this](const QString &sCaption, bool bModified) {
            m_UndoSteps << sCaption + (bModified ? QStringLiteral(" modified") : QString());
        });
        return *m_Form;
    }

    // Serialises the whole document, so two equal results mean that nothing which gets saved has
    // changed.
    QStringList DocumentText()
    {
        QStringList ssText;
        m_Doc.SaveDocument(ssText, smComplate);
        return ssText;
    }

    TFakeShellServices m_Shell;
    TDBVendorOp_MySQL m_VendorOp { true };
    // Shared because the dialog owns its host object, while the test still has to fill in and
    // inspect the state behind it.
    std::shared_ptr<TFakeERGenerateHost::TState> m_Host = std::make_shared<TFakeERGenerateHost::TState>();
    std::unique_ptr<TfrmERSync> m_Form;
    TERDocument m_Doc;
    QStringList m_UndoSteps;
    QString m_sDatabase;
};

} // namespace

TEST_F(frmERSyncTest, ConnectingEnablesTheRunWhichBringsTheDiagramInLine)
{
    VELQ_TEST_SERVER(my, velqtest::kMySql);
    TKqExConnection &c = OpenSample(my);
    // The database has no table of this name, so the run has to remove the entity.
    m_Doc.AddObj(std::make_unique<TEREntity>(&m_Doc, QStringLiteral("gone"), QStringLiteral("gone")));
    TfrmERSync &Dialog = Form(&c);
    EXPECT_EQ(Dialog.cmbDatabase->count(), 2);
    EXPECT_EQ(Dialog.cmbDatabase->currentText(), QStringLiteral("maria"));
    // Passing a connection to Setup is not enough: the run stays disabled until the host has one
    // registered for the chosen definition.
    EXPECT_FALSE(Dialog.btSync->isEnabled());

    // The definition's colour stands as a bar at the entry's left.
    QImage Image(200, 20, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so the background must be filled before a white pixel can
    // prove anything.
    Image.fill(Qt::white);
    {
        QPainter Painter(&Image);
        QStyleOptionViewItem Option;
        Option.rect = Image.rect();
        Option.state = QStyle::State_Enabled;
        Option.palette = Dialog.palette();
        // Calls the delegate directly for row 0, so no popup has to be opened. The row is 20
        // pixels high, and the checks below sample its middle: x = 3 lies within the bar and x = 1
        // in the margin to its left.
        Dialog.cmbDatabase->itemDelegate()->paint(&Painter, Option, Dialog.cmbDatabase->model()->index(0, 0));
    }
    EXPECT_EQ(Image.pixelColor(3, 10), QColor(Qt::red));
    EXPECT_EQ(Image.pixelColor(1, 10), QColor(Qt::white));

    // A failed connect changes nothing.
    Dialog.cmbDatabase->setCurrentIndex(1);
    Dialog.btConnect->click();
    // The attempt is recorded although the open failed, which shows that the click did reach the
    // host.
    EXPECT_EQ(m_Host->OpenDatabaseCalls, QStringList({ QStringLiteral("ODBC/dsn") }));
    EXPECT_FALSE(Dialog.btSync->isEnabled());

    Dialog.cmbDatabase->setCurrentIndex(0);
    Dialog.btConnect->click();
    ASSERT_TRUE(Dialog.btSync->isEnabled());
    EXPECT_EQ(Dialog.cmbSchema->currentText(), m_sDatabase);
    Dialog.btSync->click();

    // The first message is the question about deleting "gone", and the second reports completion.
    ASSERT_EQ(m_Shell.MessageBoxCalls.size(), 2u);
    EXPECT_EQ(m_Shell.MessageBoxCalls[1].sText, QStringLiteral("同期処理が完了しました"));
    // The whole run counts as a single undo step, however many entities it adds or removes.
    EXPECT_EQ(m_UndoSteps, QStringList({ QStringLiteral("同期処理(DB→ER図) modified") }));
    EXPECT_FALSE(m_Doc.SearchEntity(QStringLiteral("gone")));
    EXPECT_TRUE(m_Doc.SearchEntity(QStringLiteral("sy_a")));
    EXPECT_TRUE(m_Doc.SearchEntity(QStringLiteral("sy_b")));
    int nRelations = 0;
    for (const TERObject *Object : m_Doc.Objects())
        nRelations += dynamic_cast<const TERRelation *>(Object) ? 1 : 0;
    EXPECT_EQ(nRelations, 1);
    // The dialog stays for another run.
    EXPECT_TRUE(Dialog.isEnabled());
    EXPECT_TRUE(Dialog.btSync->isEnabled());
    c.ExecuteSQL(QStringLiteral("drop database ") + m_sDatabase);
}

// A run that would delete entities says how many and waits for Yes; No
// leaves the diagram as it was.
TEST_F(frmERSyncTest, ARunThatDeletesEntitiesAsksFirst)
{
    VELQ_TEST_SERVER(my, velqtest::kMySql);
    TKqExConnection &c = OpenSample(my);
    // Registering the connection before the dialog is built makes the run available without a
    // click on connect.
    m_Host->Connections.insert(QStringLiteral("maria"), &c);
    // Of these three entities only sy_a has a table, which gives the 2 in the expected question.
    // sy_b is left out of the diagram, so the confirmed run also has something to add.
    for (const char *pszName : {"sy_a", "gone", "gone_too"})
        m_Doc.Add(std::make_unique<TEREntity>(&m_Doc, QString::fromUtf8(pszName), QString::fromUtf8(pszName)))
            ->SetPosition(QStringLiteral("Main"), 100, 100);
    const QStringList ssBefore = DocumentText();
    TfrmERSync &Dialog = Form(&c);
    m_Shell.Answers = {IDNO};
    Dialog.btSync->click();
    ASSERT_EQ(m_Shell.MessageBoxCalls.size(), 1u);
    EXPECT_EQ(m_Shell.MessageBoxCalls[0].sText,
        QStringLiteral("データベースにない 2 個のエンティティがER図から削除されます。\r同期処理を続けますか？"));
    // Compared as a whole, so an added default-button flag would fail here too.
    EXPECT_EQ(m_Shell.MessageBoxCalls[0].nFlags, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(DocumentText(), ssBefore);
    EXPECT_TRUE(m_UndoSteps.isEmpty());

    m_Shell.MessageBoxCalls.clear();
    m_Shell.Answers = {IDYES};
    Dialog.btSync->click();
    ASSERT_EQ(m_Shell.MessageBoxCalls.size(), 2u);
    EXPECT_EQ(m_Shell.MessageBoxCalls[1].sText, QStringLiteral("同期処理が完了しました"));
    EXPECT_FALSE(m_Doc.SearchEntity(QStringLiteral("gone")));
    EXPECT_TRUE(m_Doc.SearchEntity(QStringLiteral("sy_b")));
    // Nothing to delete: no question.
    m_Shell.MessageBoxCalls.clear();
    // The diagram now matches the database, so a further run has only its completion to report.
    Dialog.btSync->click();
    ASSERT_EQ(m_Shell.MessageBoxCalls.size(), 1u);
    EXPECT_EQ(m_Shell.MessageBoxCalls[0].sText, QStringLiteral("同期処理が完了しました"));
    c.ExecuteSQL(QStringLiteral("drop database ") + m_sDatabase);
}

// The schema offered is the one the diagram's tables are in, not the one the
// connection stands in; new tables go below the diagram and overlap nothing.
TEST_F(frmERSyncTest, TheDiagramsSchemaAndNewTablesBelowIt)
{
    VELQ_TEST_SERVER(my, velqtest::kMySql);
    TKqExConnection &c = OpenSample(my);
    const QString sOther = m_sDatabase + QStringLiteral("_read");
    // A failed ASSERT leaves a test before its closing drop statements, so a database from such a
    // run may still exist.
    c.ExecuteSQL(QStringLiteral("drop database if exists ") + sOther);
    c.ExecuteSQL(QStringLiteral("create database ") + sOther);
    c.ExecuteSQL(QStringLiteral("create table %1.sy_kept (id int primary key)").arg(sOther));
    for (int i = 0; i < 6; ++i) {
        QStringList columns;
        // Twelve long columns make each new box tall and wide, so spacing that ignored the drawn
        // size would show up as overlaps.
        for (int j = 0; j < 12; ++j)
            columns << QStringLiteral("a_rather_long_column_name_%1 int").arg(j);
        c.ExecuteSQL(QStringLiteral("create table %1.sy_new_table_with_a_long_name_%2 (%3)")
                         .arg(sOther)
                         .arg(i)
                         .arg(columns.join(u',')));
    }
    c.ClearTableListCache();
    m_Host->Connections.insert(QStringLiteral("maria"), &c);
    // The document takes ownership; the returned pointer is used only to place and fill the
    // entity.
    TEREntity *Kept = m_Doc.Add(std::make_unique<TEREntity>(&m_Doc, QStringLiteral("sy_kept"), QStringLiteral("k")));
    Kept->SetPosition(QStringLiteral("Main"), 50, 600);
    auto Attribute = std::make_unique<TERAttribute>();
    Attribute->PName = QStringLiteral("id");
    Attribute->DataType = QStringLiteral("int");
    Kept->Attributes().AddAttribute(std::move(Attribute));
    TfrmERSync &Dialog = Form(&c);
    // The connection still stands in the test's first database, so the schema offered below can
    // only come from the diagram: sy_kept exists in the other one.
    EXPECT_EQ(c.GetCurrentSchema(), m_sDatabase);
    EXPECT_EQ(Dialog.cmbSchema->currentText(), sOther);

    Dialog.btSync->click();
    // A single message means that no deletion was asked about. Against the wrong schema sy_kept
    // would have counted as missing.
    ASSERT_EQ(m_Shell.MessageBoxCalls.size(), 1u);
    EXPECT_EQ(m_Shell.MessageBoxCalls[0].sText, QStringLiteral("同期処理が完了しました"));
    const QList<QPair<QString, QRect>> Boxes = ERBoxTest::DrawnBoxes(m_Doc);
    // The kept entity and the six new tables.
    ASSERT_EQ(Boxes.size(), 7);
    // Found in a pass of its own, because the new tables may come before sy_kept in the list.
    int nKeptBottom = 0;
    for (const auto &[sName, Rect] : Boxes) {
        if (sName == QLatin1String("sy_kept"))
            nKeptBottom = Rect.bottom();
    }
    for (const auto &[sName, Rect] : Boxes) {
        if (sName != QLatin1String("sy_kept")) {
            // QRect::bottom() is the last row inside the box, so a strictly greater top means the
            // two share no row.
            EXPECT_GT(Rect.top(), nKeptBottom) << sName.toStdString();
        }
    }
    EXPECT_EQ(ERBoxTest::Overlaps(m_Doc), QStringList());
    c.ExecuteSQL(QStringLiteral("drop database ") + sOther);
    c.ExecuteSQL(QStringLiteral("drop database ") + m_sDatabase);
}

TEST_F(frmERSyncTest, CancelledRunLeavesTheDiagram)
{
    VELQ_TEST_SERVER(my, velqtest::kMySql);
    TKqExConnection &c = OpenSample(my, 20);
    m_Host->Connections.insert(QStringLiteral("maria"), &c);
    m_Doc.AddObj(std::make_unique<TEREntity>(&m_Doc, QStringLiteral("gone"), QStringLiteral("gone")));
    const QStringList ssBefore = DocumentText();
    TfrmERSync &Dialog = Form(&c);
    // Clicking a disabled button does nothing, which would let the unchanged-diagram checks below
    // pass without any run.
    ASSERT_TRUE(Dialog.btSync->isEnabled());
    // Queued before the run starts and delivered when the run processes events, so the cancel
    // lands in the middle of it.
    QTimer::singleShot(0, Dialog.btCancelRun, [&Dialog] { Dialog.btCancelRun->click(); });
    Dialog.btSync->click();
    EXPECT_EQ(DocumentText(), ssBefore);
    EXPECT_TRUE(m_UndoSteps.isEmpty());
    // Not even the question about deleting "gone" appears, so the cancel took effect before that
    // point.
    EXPECT_TRUE(m_Shell.MessageBoxCalls.empty());
    EXPECT_TRUE(Dialog.btSync->isEnabled());
    c.ExecuteSQL(QStringLiteral("drop database ") + m_sDatabase);
}
