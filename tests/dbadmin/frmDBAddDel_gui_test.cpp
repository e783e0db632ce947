/*
 * Tests the window that lists the registered databases, the chooser for the connection type, and
 * the functions that create the matching definition dialog. The modal dialogs are not run: the
 * window hands each one to a callback, which answers it with the next queued step and notes its
 * name and title. A test therefore queues its steps first, clicks a button, and then looks at the
 * leftover steps, the message boxes, the stored definitions and the list. Stored definitions go
 * through the settings prepared by the base fixture, and the data source cache and global option
 * are reset before each window test.
 */
#include "core/MessageBoxFlags.h"
#include "core/VelqError.h"
#include "db/connection/DataSourceStore.h"
#include "dbadmin/dialogs/DefinitionDialogs.h"
#include "dbadmin/dialogs/frmDBAddDel_FileProperty.h"
#include "dbadmin/dialogs/frmDBAddDel_OdbcAdoProperty.h"
#include "dbadmin/dialogs/frmDBAddDel_OracleProperty.h"
#include "dbadmin/dialogs/frmDBAddDel_SQLServerProperty.h"
#include "dbadmin/list/frmDBAddDel.h"
#include "dbadmin/list/frmDBAddDel_SelectType.h"
#include "settings/KqOption.h"
#include "settings/Settings.h"
#include "settings/SettingsFixture.h"
#include "support/FakeShellServices.h"
#include "support/QtPrinters.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalResult.h"
#include "ui/components/frmInputBox.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include <deque>
#include <functional>

namespace {

using TDialogStep = std::function<int(QDialog &)>;

// Holds the queue of dialog answers and the fake shell that records message boxes. The callback
// set in Open captures this fixture, so a window must not outlive the test that opened it.
class frmDBAddDelTest : public SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        // The cache and the option are global state that would carry over from an earlier test, so
        // both are put back before a window is opened.
        ClearDataSourceCache();
        GlobalOption().GenDBTreeUsingSubTree = false;
    }

    // The window with its modal dialogs answered by the queued steps, in
    // order; a dialog with no step left is cancelled.
    std::unique_ptr<TfrmDBAddDel> Open()
    {
        auto window = std::make_unique<TfrmDBAddDel>();
        window->OnExecDialog = [this](QDialog &Dialog) {
            // Noted before the queue is looked at, so a dialog that gets cancelled for want of a
            // step is listed as well. An entry reads "object name:window title".
            m_ssDialogs << Dialog.objectName() + u':' + Dialog.windowTitle();
            if (m_Steps.empty())
                return int(mrCancel);
            // The step is copied and taken off the queue before it runs, so a dialog opened from
            // inside a step would get the next one and not the same again.
            const TDialogStep step = m_Steps.front();
            m_Steps.pop_front();
            return step(Dialog);
        };
        window->show();
        return window;
    }
    // Makes a step that types a name and accepts. The cast is to a reference, so any dialog other
    // than the input box throws std::bad_cast instead of passing unnoticed.
    static TDialogStep Name(const QString &sName)
    {
        return [sName](QDialog &Dialog) {
            auto &box = dynamic_cast<TfrmInputBox &>(Dialog);
            box.SetText(sName);
            return int(mrOk);
        };
    }
    // Makes the named row current, which the edit, rename and delete commands work on. The match
    // is exact and must be unique.
    static void Select(TfrmDBAddDel &Window, const QString &sName)
    {
        const auto items = Window.lstDatabase->findItems(sName, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1);
        Window.lstDatabase->setCurrentItem(items.first());
    }

    TFakeShellServices m_Shell;
    // Consumed from the front, one step per dialog. Tests check that it is empty afterwards, which
    // proves that every expected dialog was opened.
    std::deque<TDialogStep> m_Steps;
    QStringList m_ssDialogs;
};

TEST_F(frmDBAddDelTest, AddGoesThroughChooserDialogAndName)
{
    // This entry takes the name a.db, so the new definition further down cannot be offered under
    // its plain file name.
    WriteDataSource(
        QStringLiteral("a.db"), QStringLiteral("__ConnectionType=Internal;ProviderName=SQLite;Database=a.db"));
    auto window = Open();
    QString sOkCaption;
    // Five dialogs are expected: the chooser, the SQLite dialog, and the name box three times,
    // because a refused name brings the box back.
    m_Steps = {
        [](QDialog &Dialog) {
            auto &chooser = dynamic_cast<TfrmDBAddDel_SelectType &>(Dialog);
            chooser.show();
            QTest::mouseClick(chooser.btSQLite, Qt::LeftButton);
            return chooser.result();
        },
        [](QDialog &Dialog) {
            auto &sqlite = dynamic_cast<TfrmDBAddDel_SQLiteProperty &>(Dialog);
            sqlite.show();
            // The path mixes both separators. The name offered next is built on a.db, so the
            // backslash counts as a separator too; cutting only at the slash would leave
            // data\a.db.
            sqlite.txDatabase->setText(QStringLiteral("/data\\a.db"));
            QTest::mouseClick(sqlite.btOk, Qt::LeftButton);
            return sqlite.result();
        },
        [&](QDialog &Dialog) {
            auto &box = dynamic_cast<TfrmInputBox &>(Dialog);
            EXPECT_EQ(box.Text(), QStringLiteral("a.db_2")) << "the file name, taken, numbered";
            sOkCaption = box.OkCaption();
            // A backslash in the name is refused with the first message. The next answer, A.DB, is
            // refused with the second, as it differs from the stored a.db only in case; "new" is
            // accepted.
            box.SetText(QStringLiteral("x\\y"));
            return int(mrOk);
        },
        Name(QStringLiteral("A.DB")),
        Name(QStringLiteral("new")),
    };
    QTest::mouseClick(window->btAdd, Qt::LeftButton);
    EXPECT_TRUE(m_Steps.empty());
    ASSERT_EQ(m_Shell.MessageBoxCalls.size(), 2u);
    EXPECT_EQ(
        m_Shell.MessageBoxCalls[0].sText, QStringLiteral("登録するデータベース名には \\ を使うことはできません。"));
    EXPECT_EQ(m_Shell.MessageBoxCalls[1].sText, QStringLiteral("同じ名前のデータベースがすでに登録されています。"));
    // The path is stored exactly as typed, with its mixed separators.
    EXPECT_EQ(ReadDataSource(QStringLiteral("new"), false, false),
        QStringLiteral("__ConnectionType=Internal;ProviderName=SQLite;Database=/data\\a.db"));
    EXPECT_EQ(window->lstDatabase->count(), 2);
    // Index 2 is the first showing of the name box, after the chooser and the SQLite dialog.
    EXPECT_EQ(m_ssDialogs.value(2), QStringLiteral("frmInputBox:Kq:SQL Dv-4 で識別するデータベース別名を入力"));

    // Cancelling the chooser opens nothing more.
    m_ssDialogs.clear();
    // No step is queued now, so the callback answers the chooser with mrCancel.
    QTest::mouseClick(window->btAdd, Qt::LeftButton);
    EXPECT_EQ(
        m_ssDialogs, QStringList { QStringLiteral("frmDBAddDel_SelectType:追加するデータベースの接続タイプを選択") });
    EXPECT_EQ(StoredDatabaseNames().size(), 2);
}

TEST_F(frmDBAddDelTest, EditDeleteAndRenameFromTheList)
{
    // One definition has a dialog of its own; the other has a connection type the program does not
    // know.
    WriteDataSource(QStringLiteral("odbc"), QStringLiteral("__ConnectionType=ODBC;SavePassword=False"));
    WriteDataSource(QStringLiteral("odd"), QStringLiteral("__ConnectionType=Strange;X=1"));
    auto window = Open();
    ASSERT_EQ(window->lstDatabase->count(), 2);
    EXPECT_FALSE(window->btEdit->isEnabled());

    // An unknown type can still be selected and leaves the edit button enabled; the refusal comes
    // as a message on the click, and no dialog is opened.
    Select(*window, QStringLiteral("odd"));
    EXPECT_TRUE(window->btEdit->isEnabled());
    QTest::mouseClick(window->btEdit, Qt::LeftButton);
    ASSERT_EQ(m_Shell.MessageBoxCalls.size(), 1u);
    EXPECT_EQ(m_Shell.MessageBoxCalls[0].sText, QStringLiteral("対応していない形式のデータベース情報です。"));
    EXPECT_TRUE(m_ssDialogs.isEmpty());

    Select(*window, QStringLiteral("odbc"));
    // The text shown under the list leaves out __ConnectionType and keeps the ordinary key.
    EXPECT_EQ(window->txConnectionString->text(), QStringLiteral("SavePassword=False"));
    m_Steps = { [](QDialog &Dialog) {
        auto &odbc = dynamic_cast<TfrmDBAddDel_ODBCProperty &>(Dialog);
        odbc.show();
        odbc.txDescription->setText(QStringLiteral("edited"));
        QTest::mouseClick(odbc.btOk, Qt::LeftButton);
        return odbc.result();
    } };
    // The signal is emitted directly, which tests that a double click is wired to editing without
    // having to aim the mouse at a row.
    emit window->lstDatabase->itemDoubleClicked(window->lstDatabase->currentItem());
    EXPECT_TRUE(m_Steps.empty());
    EXPECT_EQ(ReadDataSource(QStringLiteral("odbc"), false, false),
        QStringLiteral("__ConnectionType=ODBC;__Description=edited;SavePassword=False"));
    // Row 0 is odbc, since it sorts before odd. The edited description must show up as the row's
    // comment without reopening the window.
    EXPECT_EQ(window->Rows().at(0).sComment, QStringLiteral("edited"));

    // F2 with Shift does nothing; alone it renames.
    QTest::keyClick(window->lstDatabase, Qt::Key_F2, Qt::ShiftModifier);
    // The single entry is the ODBC dialog from the double click, so Shift+F2 has opened nothing.
    EXPECT_EQ(m_ssDialogs.size(), 1);
    m_Steps = { [](QDialog &Dialog) {
        auto &box = dynamic_cast<TfrmInputBox &>(Dialog);
        EXPECT_EQ(box.OkCaption(), QStringLiteral("リネーム"));
        box.SetText(QStringLiteral("renamed"));
        return int(mrOk);
    } };
    // The odbc row is still current after the edit, so no new selection is needed before renaming.
    QTest::keyClick(window->lstDatabase, Qt::Key_F2);
    EXPECT_EQ(StoredDatabaseNames(), (QStringList { "odd", "renamed" }));

    // No to the question keeps the definition.
    Select(*window, QStringLiteral("renamed"));
    // The answer is queued before the click, because the question is asked and answered within it.
    m_Shell.Answers = { IDNO };
    QTest::mouseClick(window->btDel, Qt::LeftButton);
    EXPECT_EQ(m_Shell.MessageBoxCalls.back().sText,
        QStringLiteral("データベース \"renamed\" の登録を削除してよろしいですか？"));
    EXPECT_EQ(StoredDatabaseNames().size(), 2);
    m_Shell.Answers = { IDYES };
    // The row stays selected after the refusal, so the second click asks about the same database.
    QTest::mouseClick(window->btDel, Qt::LeftButton);
    EXPECT_EQ(StoredDatabaseNames(), QStringList { QStringLiteral("odd") });
    EXPECT_EQ(window->lstDatabase->count(), 1);
}

TEST_F(frmDBAddDelTest, OracleIsAddedAndSQLServerEditedFromTheList)
{
    // A definition in the older dbExpress form, with key names such as HostName and User_Name that
    // the dialog has to translate.
    const QString sLegacy = QStringLiteral("__ConnectionType=dbExpress;__DriverName=DevartSQLServer;HostName=srv;"
                                           "Authentication=auServer;User_Name=u;Database=sales");
    WriteDataSource(QStringLiteral("mssql"), sLegacy);
    auto window = Open();
    m_Steps = {
        [](QDialog &Dialog) {
            auto &chooser = dynamic_cast<TfrmDBAddDel_SelectType &>(Dialog);
            chooser.show();
            QTest::mouseClick(chooser.btOracleDirect, Qt::LeftButton);
            return chooser.result();
        },
        [](QDialog &Dialog) {
            auto &oracle = dynamic_cast<TfrmDBAddDel_OracleProperty &>(Dialog);
            // Replaces the detection of an OCI file before the dialog is shown, so the result does
            // not depend on what is installed on the machine.
            oracle.Definition().OnDetectOCIFileName = [] { return QString(); };
            oracle.show();
            oracle.txHostname->setText(QStringLiteral("dbhost"));
            QTest::mouseClick(oracle.btOk, Qt::LeftButton);
            return oracle.result();
        },
        [](QDialog &Dialog) {
            auto &box = dynamic_cast<TfrmInputBox &>(Dialog);
            // The name is made from the host and the default service, and is accepted unchanged.
            // Its slash is allowed; the name check in the first test refuses a backslash.
            EXPECT_EQ(box.Text(), QStringLiteral("dbhost/ORCL(Direct)"));
            return int(mrOk);
        },
    };
    QTest::mouseClick(window->btAdd, Qt::LeftButton);
    EXPECT_TRUE(m_Steps.empty());
    EXPECT_EQ(ReadDataSource(QStringLiteral("dbhost/ORCL(Direct)"), false, false),
        QStringLiteral("__ConnectionType=Internal;ProviderName=Oracle;Direct=True;ServerName=dbhost;Port=1521;"
                       "Database=SN=ORCL;SavePassword=False;UserName=system"));

    Select(*window, QStringLiteral("mssql"));
    // Nothing is changed in the dialog. Pressing OK is enough to rewrite the old definition in the
    // current form.
    m_Steps = { [](QDialog &Dialog) {
        auto &sqlServer = dynamic_cast<TfrmDBAddDel_SQLServerProperty &>(Dialog);
        sqlServer.show();
        EXPECT_TRUE(sqlServer.rbSQLServerAuth->isChecked());
        QTest::mouseClick(sqlServer.btOk, Qt::LeftButton);
        return sqlServer.result();
    } };
    QTest::mouseClick(window->btEdit, Qt::LeftButton);
    EXPECT_TRUE(m_Steps.empty());
    // HostName became ServerName, User_Name became UserName, and auServer became Server. The three
    // size values were not in the old string and come from the dialog's defaults.
    EXPECT_EQ(ReadDataSource(QStringLiteral("mssql"), false, false),
        QStringLiteral("__ConnectionType=Internal;ProviderName=SQL Server;ServerName=srv;Database=sales;"
                       "Authentication=Server;UserName=u;SavePassword=False;MaxDatabaseSize=128;MaxBufferSize=640;"
                       "PacketSize=4096"));
}

TEST_F(frmDBAddDelTest, TreeSettingsAreSavedOnClosing)
{
    auto window = Open();
    EXPECT_FALSE(window->ckEnumOdbc_Sys->isChecked());
    window->ckEnumOdbc_Sys->setChecked(true);
    window->ckDBTreeUsingSubTree->setChecked(true);
    QTest::mouseClick(window->btClose, Qt::LeftButton);
    const auto odbc = CreateSettings(DataSourcesKeyPath() + QStringLiteral("\\ODBC"));
    // Each default passed here is the opposite of the expected value, so a key that was never
    // written fails the check.
    EXPECT_TRUE(odbc->ReadBool(QStringLiteral("EnumOdbc_Sys"), false));
    EXPECT_FALSE(odbc->ReadBool(QStringLiteral("EnumOdbc_User"), true));
    EXPECT_TRUE(GlobalOption().GenDBTreeUsingSubTree);
    EXPECT_EQ(
        CreateSettings(Root() + QStringLiteral("Option"))->ReadInteger(QStringLiteral("GenDBTreeUsingSubTree")), 1);
    // The option is global and was switched on by closing the window, so it is switched off again
    // for whatever runs next.
    GlobalOption().GenDBTreeUsingSubTree = false;
}

TEST_F(frmDBAddDelTest, ChooserExplainsTheButtonUnderTheMouseOrWithTheFocus)
{
    TfrmDBAddDel_SelectType chooser;
    chooser.show();
    EXPECT_TRUE(chooser.lbDescription->text().isEmpty());
    QTest::mouseMove(chooser.btPostgreSQLDirect);
    EXPECT_EQ(chooser.lbDescription->text(), chooser.btPostgreSQLDirect->sHint);
    QTest::mouseMove(chooser.btODBC);
    EXPECT_TRUE(chooser.lbDescription->text().startsWith(QStringLiteral("　OSに登録された ODBC データソース")));
    chooser.btOracleDirect->setFocus();
    // Moving the focus with the keyboard changes the text as the mouse does: Tab goes from the
    // Oracle button to the DB2 one, and the text follows.
    QTest::keyClick(&chooser, Qt::Key_Tab);
    EXPECT_EQ(chooser.lbDescription->text(), chooser.btDB2->sHint);

    QTest::keyClick(&chooser, Qt::Key_Escape);
    EXPECT_EQ(chooser.result(), int(mrCancel));
    // The same object is shown a second time, so the result of the cancelled showing must be
    // replaced by the new one.
    chooser.show();
    QTest::mouseClick(chooser.btMySQLDirect, Qt::LeftButton);
    EXPECT_EQ(chooser.result(), int(mrOk));
    EXPECT_EQ(chooser.m_ConnectionType, ctInternal);
    EXPECT_EQ(chooser.m_InternalDBProviderType, iptMySQL);
}

} // namespace

namespace {

// Checks that adding by type and editing from a stored string lead to the same dialog class for a
// product, and that combinations without a dialog throw.
TEST(DefinitionDialogFactory, EveryProductOpensItsDialogToAddAndEdit)
{
    // The two older driver names have to be recognised as Oracle and SQL Server, and a string
    // without __ConnectionType, such as Provider=MSDASQL, counts as ADO.
    const struct
    {
        TConnectionType Type;
        TInternalDBProviderType Product;
        const char *pStored;
        const char *pForm;
    } cases[] = {
        { ctInternal, iptOracle, "__ConnectionType=dbExpress;__DriverName=DevartOracleDirect",
            "frmDBAddDel_OracleProperty" },
        { ctInternal, iptSQLServer, "__ConnectionType=dbExpress;__DriverName=DevartSQLServerCompact",
            "frmDBAddDel_SQLServerProperty" },
        { ctInternal, iptDB2, "__ConnectionType=Internal;ProviderName=DB2", "frmDBAddDel_DB2Property" },
        { ctInternal, iptMongoDB, "__ConnectionType=Internal;ProviderName=MongoDB", "frmDBAddDel_MongoDBProperty" },
        { ctInternal, iptInterbase, "__ConnectionType=Internal;ProviderName=Interbase",
            "frmDBAddDel_InterbaseProperty" },
        { ctODBC, iptUnknown, "__ConnectionType=ODBC", "frmDBAddDel_ODBCProperty" },
        { ctADO, iptUnknown, "Provider=MSDASQL", "frmDBAddDel_ADOProperty" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pForm);
        const auto added = CreateNewDefinitionDialog(c.Type, c.Product, nullptr);
        ASSERT_TRUE(added);
        EXPECT_EQ(added->objectName(), QLatin1String(c.pForm));
        const auto edited = CreateEditDefinitionDialog(QString::fromUtf8(c.pStored), nullptr);
        EXPECT_EQ(edited->objectName(), QLatin1String(c.pForm));
    }
    // No new dbExpress definition can be made, although stored ones are opened in the table above
    // through their product's dialog.
    EXPECT_THROW(CreateNewDefinitionDialog(ctDBExpress, iptUnknown, nullptr), EVelqError);
    EXPECT_THROW(CreateEditDefinitionDialog(QStringLiteral("__ConnectionType=Internal;ProviderName=Informix"), nullptr),
        EVelqError);
}

} // namespace
