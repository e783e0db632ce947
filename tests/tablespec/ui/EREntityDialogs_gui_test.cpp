/*
 * Drives the two entity definition dialogs, one for Excel, HTML and Markdown and one for CSV,
 * through their real controls, and checks the files, messages and settings that result. The
 * fixture builds a small diagram and replaces the file and folder choosers, the browser and the
 * file manager by functions that record their calls. A test sets the answers, shows the dialog,
 * clicks its button and then reads the output back. Stored settings have to be written before a
 * dialog is constructed, and what a dialog saves is read after it is destroyed.
 */
#include "core/EncodingList.h"
#include "er/model/ERTestSupport.h"
#include "er/model/ERView.h"
#include "settings/Settings.h"
#include "support/FakeShellServices.h"
#include "support/OptionRestorer.h"
#include "support/QtPrinters.h"
#include "support/SettingsSandbox.h"
#include "support/XlsxReadBack.h"
#include "tablespec/ui/frmEREntitySpecification.h"
#include "tablespec/ui/frmEREntitySpecificationCSV.h"
#include "ui/components/ControlRoutines.h"
#include "ui/components/ImageControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Opens a settings key below the sandbox root, so the tests neither read nor change the user's own
// settings. Each call returns a new object that the caller owns; the tests use it for one read or
// write and let it go.
std::unique_ptr<TSettings> Key(const QString &sKey)
{
    return CreateSettings(velqtest::TSettingsSandbox::Root() + sKey);
}

// A file that cannot be opened reads as empty. Each expected CSV text has at least a header line,
// so a missing file cannot match one.
QByteArray ReadAll(const QString &sFile)
{
    QFile file(sFile);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// With VELQ_SHOT_DIR set, the dialog as drawn, saved under that name.
void SaveShot(QWidget &Dialog, const QString &sName)
{
    // A variable that is not set reads as an empty string, so an ordinary run draws and saves no
    // picture.
    const QString sDir = qEnvironmentVariable("VELQ_SHOT_DIR");
    if (!sDir.isEmpty())
        Dialog.grab().save(sDir + u'/' + sName);
}

// Returns the entries in the order shown, whether selected or not. The selection is checked apart
// from this with SelectedNames().
QStringList Listed(const TEREntityDialogBase &Dialog)
{
    QStringList ss;
    for (int i = 0; i < Dialog.lstEntity->count(); ++i)
        ss << Dialog.lstEntity->item(i)->text();
    return ss;
}

// A diagram of two tables joined by FK_ORD, a view, a subtype and a table
// that generates no DDL; the desktop, settings and message boxes are the
// test's own.
class EREntityDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The project name turns up as the catalog column of the CSV files and inside the proposed
        // workbook name.
        doc.SetProjectName(QStringLiteral("P"));
        TEREntity *customer = ERTest::AddEntity(doc, "CUSTOMER", { { "CUSTOMER_ID", 0, true } });
        customer->SetLName(QStringLiteral("顧客"));
        // The tags run against the names: CUSTOMER has "b", ORDERS has "a", the others have none.
        // Sorting by tag therefore gives an order of its own.
        customer->Tag = QStringLiteral("b");
        TEREntity *orders = ERTest::AddEntity(doc, "ORDERS", { { "ORDER_ID", 0, true }, { "CUSTOMER_ID" } });
        orders->SetLName(QStringLiteral("受注"));
        orders->Tag = QStringLiteral("a");
        // The "*" makes this a reference to the domain CODE added below. Depending on the type
        // chosen in the dialog, the reference is written as it stands or has to be decoded.
        orders->GetAttribute(1)->DataType = QStringLiteral("*CODE");
        TERRelation *relation = ERTest::AddRelation(doc, "CUSTOMER", "ORDERS", "CUSTOMER_ID", "CUSTOMER_ID");
        relation->PName = QStringLiteral("FK_ORD");
        // The two ends get different kinds so that they cannot be swapped unnoticed: the CUSTOMER
        // end appears in the CSV as "FIXED(3)", the ORDERS end as "0-*".
        relation->RelationType1 = rtFixedN;
        relation->Cardinarity1 = QStringLiteral("3");
        relation->RelationType2 = rtZeroUpper;
        relation->RelationCaption = QStringLiteral("places");
        // HIST is listed in the dialog but not selected at first, because the first selection
        // takes only entities that generate DDL.
        ERTest::AddEntity(doc, "HIST")->NoDDL = true;
        doc.Add(std::make_unique<TERView>(&doc, QStringLiteral("V_ORD"), QStringLiteral("受注ビュー")));
        doc.Add(std::make_unique<TERSubtype>(&doc, QStringLiteral("SUB"), QString()));
        // On a page, as every object of a real diagram, so the document copies.
        for (int i = 0; i < doc.Count(); ++i) {
            // Objects of other classes are skipped by the cast. The boxes stand side by side, 500
            // apart, so they do not share a position.
            if (auto *pBox = dynamic_cast<TERMultiPageObject *>(doc.GetObj(i)))
                pBox->SetPosition(QStringLiteral("Main"), 100 + 500 * i, 100);
        }
        relation->SetPosition(QStringLiteral("Main"), lmAuto, 5000, 5000, 5000, QStringLiteral("R"), QStringLiteral("L"),
            QString());
        doc.AddDomain(std::make_unique<TERDomain>(
            TERDomain { QStringLiteral("CODE"), QStringLiteral("CD"), QStringLiteral("VARCHAR(8)"), QStringLiteral("コード") }));
        // Records the path and reports success, so a finished workbook opens no window on the
        // desktop.
        SetFileManagerLauncher({ [this](const QUrl &Url) {
                                    ssShown << Url.toLocalFile();
                                    return true;
                                },
            {} });
    }
    // The launcher set above holds a pointer to this fixture, which is gone after the test, so it
    // has to be removed here.
    void TearDown() override { SetFileManagerLauncher({}); }

    // Connects a dialog to the diagram and to the recorders. The tests call it before show(),
    // since showing the dialog fills its list from the document. The save file chooser is not set
    // here; the tests that need it set it themselves.
    void Hook(TEREntityDialogBase &Dialog)
    {
        Dialog.m_Document = &doc;
        Dialog.ChooseFolder = [this](QWidget *, const QString &sStart) {
            ssFolderStarts << sStart;
            // Read at the time of the call, so a test can change the answer between two clicks.
            return sFolderAnswer;
        };
        Dialog.OpenUrl = [this](const QUrl &Url) {
            ssOpened << Url.toLocalFile();
            return true;
        };
    }

    TFakeShellServices fake;
    velqtest::TSettingsSandbox settings;
    // Declared after the sandbox and so destroyed before it: the options are put back while the
    // sandbox still exists.
    TOptionRestorer options;
    TERDocument doc;
    QTemporaryDir dir;
    QString sFolderAnswer;
    QStringList ssFolderStarts;
    QStringList ssOpened;
    QStringList ssShown;
};

TEST_F(EREntityDialogTest, ListOrdersSelectionAndTypePreselection)
{
    TfrmEREntitySpecification dialog;
    Hook(dialog);
    doc.SetRDBMSType(rtPostgreSQL);
    dialog.show();
    EXPECT_EQ(dialog.cbRDBMSType->count(), 9);
    EXPECT_EQ(dialog.cbRDBMSType->currentIndex(), 8) << "an empty type name keeps the type's entry";
    EXPECT_EQ(Listed(dialog), (QStringList { "CUSTOMER", "HIST", "ORDERS", "V_ORD" })) << "no subtype";
    // The selection leaves out HIST alone, whose NoDDL is set. The view counts as a DDL target
    // although it is no table.
    EXPECT_EQ(dialog.SelectedNames(), (QStringList { "CUSTOMER", "ORDERS", "V_ORD" })) << "DDL targets";
    EXPECT_EQ(dialog.lstEntity->visualItemRect(dialog.lstEntity->item(0)).height(), 20);

    // Cleared first so that the four names can come only from the button, which also takes HIST.
    dialog.lstEntity->clearSelection();
    dialog.btnSelectAll->click();
    EXPECT_EQ(dialog.SelectedNames().size(), 4);
    // Order 1 goes by logical name, order 2 by tag with the untagged HIST and V_ORD in front,
    // order 0 by physical name. Index 0 comes last because a combo box signals only a real change,
    // and the list opens in that order.
    const struct
    {
        int nOrder;
        QStringList names;
    } orders[] = {
        { 1, { "HIST", "ORDERS", "V_ORD", "CUSTOMER" } },
        { 2, { "HIST", "V_ORD", "ORDERS", "CUSTOMER" } },
        { 0, { "CUSTOMER", "HIST", "ORDERS", "V_ORD" } },
    };
    for (const auto &o : orders) {
        // Without this the three names could be left over from the step before and would prove
        // nothing about the order change.
        dialog.lstEntity->clearSelection();
        dialog.cmbOrder->setCurrentIndex(o.nOrder);
        EXPECT_EQ(Listed(dialog), o.names) << o.nOrder;
        EXPECT_EQ(dialog.SelectedNames().size(), 3) << "an order change selects the DDL targets again";
    }
    dialog.hide();

    // A type name matching an entry wins over the type; none matching keeps it.
    doc.SetRDBMSTypeName(QStringLiteral("mssql"));
    // The type deliberately contradicts the name, so an SQL Server entry can come only from the
    // name "mssql".
    doc.SetRDBMSType(rtMySQL);
    // Showing the dialog again reads the document anew; the changes made while it was hidden have
    // no effect before that.
    dialog.show();
    EXPECT_EQ(dialog.cbRDBMSType->currentText(), QStringLiteral("Microsoft SQL Server 2016"));
}

TEST_F(EREntityDialogTest, OutputKindsEnableTheirOptionsAndAreKept)
{
    // Written before the dialog is constructed, because the constructor reads it: the dialog is
    // never shown in this test. The lower-case "html" must still select the HTML kind.
    Key(QStringLiteral("Option\\TableSpecification"))->WriteString(QStringLiteral("TableSpecification_Type"), "html");
    Key(QStringLiteral("Option\\TableSpecification"))->WriteBool(QStringLiteral("OutputRelation"), false);
    {
        // The inner block destroys the dialog before the settings are read back, so the values
        // checked below are those it had when it was closed.
        TfrmEREntitySpecification dialog;
        EXPECT_TRUE(dialog.rbOutputHtml->isChecked());
        EXPECT_FALSE(dialog.ckOutputRelation->isChecked());
        // This option and the tag caption have no stored value, so these lines check the defaults:
        // checked, and "タグ".
        EXPECT_TRUE(dialog.ckOutputCommonColumn->isChecked());
        EXPECT_EQ(dialog.txTagText->text(), QStringLiteral("タグ"));
        // The cell fit and the logical sheet names apply to workbooks only, the column alignment
        // to Markdown only, and HTML has neither. Markdown is last in the table, so it is the kind
        // saved at the end.
        const struct
        {
            QRadioButton *pKind;
            bool bExcelOptions, bArrange;
        } kinds[] = { { dialog.rbOutputExcel, true, false }, { dialog.rbOutputHtml, false, false },
            { dialog.rbOutputMarkdown, false, true } };
        for (const auto &k : kinds) {
            k.pKind->setChecked(true);
            EXPECT_EQ(dialog.ckSheetLogicalName->isEnabled(), k.bExcelOptions) << k.pKind->text().toStdString();
            EXPECT_EQ(dialog.cbCellFit->isEnabled(), k.bExcelOptions);
            EXPECT_EQ(dialog.lbCellFit->isEnabled(), k.bExcelOptions);
            EXPECT_EQ(dialog.ckColumnArrange->isEnabled(), k.bArrange);
        }
        // The box is disabled at this point, since Markdown is selected, yet its value must still
        // be saved.
        dialog.cbCellFit->setCurrentIndex(2);
    }
    EXPECT_EQ(Key(QStringLiteral("Option\\TableSpecification"))->ReadString(QStringLiteral("TableSpecification_Type"), {}),
        QStringLiteral("Markdown"));
    EXPECT_EQ(Key(QStringLiteral("Option\\TableSpecification"))->ReadInteger(QStringLiteral("CellFit"), 0), 2);
    // The slash cannot stand in a file name and becomes "_". An empty project name leaves out the
    // brackets too.
    EXPECT_EQ(TfrmEREntitySpecification::DefaultFileName(QStringLiteral("a/b")),
        QStringLiteral("エンティティ定義書(a_b).xlsx"));
    EXPECT_EQ(TfrmEREntitySpecification::DefaultFileName(QString()), QStringLiteral("エンティティ定義書.xlsx"));
}

// Each kind end to end from the selected entities, then a failing run that
// leaves the dialog open with its buttons back.
TEST_F(EREntityDialogTest, EachKindEndToEnd)
{
    doc.SetProjectName(QStringLiteral("a/b"));
    TfrmEREntitySpecification dialog;
    Hook(dialog);
    QStringList ssProposed;
    QString sSaveAnswer;
    // Stands in for the save dialog: it notes the proposed name and returns whatever sSaveAnswer
    // holds at that moment. The empty string of the first click counts as cancelled.
    dialog.ChooseSaveFile = [&](QWidget *, const QString &sProposed) {
        ssProposed << sProposed;
        return sSaveAnswer;
    };
    dialog.show();
    SaveShot(dialog, QStringLiteral("entity_definitions.png"));
    // The first entry means no decoding, so the workbook must show "*CODE" as entered. The failing
    // run further down picks entry 8 to switch decoding on.
    dialog.cbRDBMSType->setCurrentIndex(0);
    dialog.rbOutputExcel->setChecked(true);
    dialog.btCreateTableSpecification->click();
    EXPECT_EQ(ssProposed, QStringList { "エンティティ定義書(a_b).xlsx" });
    EXPECT_TRUE(ssShown.isEmpty()) << "cancelled: nothing written";

    sSaveAnswer = dir.filePath(QStringLiteral("book.xlsx"));
    dialog.btCreateTableSpecification->click();
    EXPECT_EQ(ssShown, QStringList { sSaveAnswer });
    // Reads the fifth sheet, 受注, which belongs to ORDERS and holds the column of type "*CODE".
    // HIST has no sheet because it was not selected.
    const velqtest::TXlsxReadBack book(sSaveAnswer, 5);
    EXPECT_EQ(book.sheetNames, (QStringList { "サマリ", "エンティティ一覧", "ドメイン一覧", "顧客", "受注", "受注ビュー" }));
    EXPECT_EQ(book.cells.value(QStringLiteral("D15")).sValue, QStringLiteral("*CODE")) << "not decoded";
    // Six steps for six sheets: the summary, the two lists and one sheet for each of the three
    // selected entities.
    EXPECT_EQ(dialog.ProgressBar->maximum(), 6);
    EXPECT_EQ(dialog.ProgressBar->value(), 6);
    EXPECT_TRUE(dialog.btCreateTableSpecification->isEnabled());

    const QString sSite = dir.filePath(QStringLiteral("site"));
    QDir().mkpath(sSite);
    sFolderAnswer = sSite;
    dialog.rbOutputHtml->setChecked(true);
    dialog.btCreateTableSpecification->click();
    // For HTML the start page is opened, whereas Markdown below opens the folder itself, having no
    // index.
    EXPECT_EQ(ssOpened, QStringList { QDir(sSite).filePath(QStringLiteral("index.html")) });
    EXPECT_TRUE(QFile::exists(QDir(sSite).filePath(QStringLiteral("entities/ORDERS.html"))));
    // HTML and Markdown remember their folders under separate names, so the one does not change
    // the start folder of the other.
    EXPECT_EQ(Key(QStringLiteral("Option\\Etc"))->ReadString(QStringLiteral("TableSpecification_HtmlFolder"), {}), sSite);

    const QString sMarkdown = dir.filePath(QStringLiteral("md"));
    QDir().mkpath(sMarkdown);
    sFolderAnswer = sMarkdown;
    dialog.rbOutputMarkdown->setChecked(true);
    dialog.btCreateTableSpecification->click();
    // The list keeps growing through the test and still holds the HTML entry, so only the last one
    // is compared.
    EXPECT_EQ(ssOpened.last(), sMarkdown);
    EXPECT_TRUE(QFile::exists(QDir(sMarkdown).filePath(QStringLiteral("ORDERS.md"))));
    EXPECT_EQ(
        Key(QStringLiteral("Option\\Etc"))->ReadString(QStringLiteral("TableSpecification_MarkdownFolder"), {}), sMarkdown);
    // Checked before the failing run on purpose: the exact comparison of the message list below
    // counts on it being empty up to here.
    EXPECT_TRUE(fake.MessageTexts().isEmpty());

    // Decoding a domain the diagram lacks: its message, no file, the dialog
    // open with its buttons enabled.
    doc.SearchEntity(QStringLiteral("ORDERS"))->GetAttribute(1)->DataType = QStringLiteral("*NOPE");
    dialog.cbRDBMSType->setCurrentIndex(8);
    dialog.rbOutputExcel->setChecked(true);
    sSaveAnswer = dir.filePath(QStringLiteral("failed.xlsx"));
    dialog.btCreateTableSpecification->click();
    // The message names the missing domain and, by its logical name, the entity that uses it, so
    // the user can find the column in the diagram.
    EXPECT_EQ(fake.MessageTexts(), QStringList { "ユーザー定義ドメイン [NOPE] が見つかりません。: 受注." });
    EXPECT_FALSE(QFile::exists(sSaveAnswer));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.btCreateTableSpecification->isEnabled());
    EXPECT_TRUE(dialog.btClose->isEnabled());
    EXPECT_TRUE(dialog.lstEntity->isEnabled());
}

// Close during a run stops it before its next sheet: no file, no message,
// the dialog open with its controls back.
TEST_F(EREntityDialogTest, CloseCancelsARun)
{
    // Three hundred extra tables make the run long enough to be still going on when the timer
    // below fires. Each is put on a page as well, like the objects of the fixture.
    for (int i = 0; i < 300; ++i) {
        TEREntity *entity = ERTest::AddEntity(doc, QStringLiteral("T%1").arg(i).toUtf8().constData(),
            { { "A", 0, true }, { "B" }, { "C" }, { "D" }, { "E" }, { "F" }, { "G" }, { "H" } });
        entity->SetPosition(QStringLiteral("Main"), 100, 100);
    }
    TfrmEREntitySpecification dialog;
    Hook(dialog);
    const QString sFile = dir.filePath(QStringLiteral("cancelled.xlsx"));
    dialog.ChooseSaveFile = [&](QWidget *, const QString &) { return sFile; };
    dialog.show();
    dialog.rbOutputExcel->setChecked(true);
    // Both flags start as false and are set only inside the timer. If it does not fire during the
    // run, the checks after the click fail.
    bool bWasRunning = false;
    bool bCloseLive = false;
    // Queued before the click, the timer can fire only once the run itself processes events, which
    // places the second click in the middle of the run. Create has to be disabled by then while
    // Close still answers.
    QTimer::singleShot(0, &dialog, [&] {
        bWasRunning = dialog.IsRunning() && !dialog.btCreateTableSpecification->isEnabled();
        bCloseLive = dialog.btClose->isEnabled();
        dialog.btClose->click();
    });
    // Returns only when the run has ended, so the state can be checked right after it without
    // waiting.
    dialog.btCreateTableSpecification->click();
    EXPECT_TRUE(bWasRunning);
    EXPECT_TRUE(bCloseLive);
    EXPECT_FALSE(QFile::exists(sFile));
    EXPECT_TRUE(ssShown.isEmpty());
    EXPECT_TRUE(fake.MessageTexts().isEmpty());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.IsRunning());
    EXPECT_TRUE(dialog.btCreateTableSpecification->isEnabled());
    EXPECT_TRUE(dialog.lstEntity->isEnabled());
}

// The five files in both UTF-8 forms, the header-only files of an empty
// choice, and the folder errors.
TEST_F(EREntityDialogTest, CsvFilesAndFolderErrors)
{
    // Stored before the dialog exists, so the folder field must show it at the start.
    Key(QStringLiteral("TableSpecificationCSV"))->WriteString(QStringLiteral("Folder"), dir.path());
    {
        TfrmEREntitySpecificationCSV dialog;
        Hook(dialog);
        dialog.show();
        SaveShot(dialog, QStringLiteral("entity_definition_csv.png"));
        EXPECT_EQ(dialog.txFolder->text(), dir.path());
        // The type box stays disabled in this dialog: the CSV files give the types as the diagram
        // has them.
        EXPECT_FALSE(dialog.cbRDBMSType->isEnabled());
        EXPECT_EQ(dialog.cmbEncoding->currentIndex(), 0);
        dialog.lstEntity->clearSelection();
        dialog.lstEntity->item(0)->setSelected(true); // CUSTOMER
        // The index is looked up by name, which works because the box lists the encodings in the
        // order of GetEncodingDisplayNames().
        dialog.cmbEncoding->setCurrentIndex(GetEncodingDisplayNames().indexOf(QStringLiteral("UTF-8 (Non BOM)")));
        dialog.btCreateTableSpecification->click();
        EXPECT_EQ(fake.MessageTexts(), QStringList { "エンティティ定義CSVを出力しました。" });
        // Only CUSTOMER is selected, yet FK_ORD is expected although its own table ORDERS is not:
        // a relationship is written when its referenced table is chosen. The domains do not depend
        // on the selection. No index is defined, so that file has its header line only.
        const struct
        {
            const char *pFile;
            const char *pText;
        } goldens[] = {
            { "velq_TABLES.csv", "TABLE_CATALOG,TABLE_SCHEMA,TABLE_NAME,LOGICAL_NAME,TABLE_TYPE,DESCRIPTION,TAG\r\n"
                                 "P,,CUSTOMER,顧客,BASE TABLE,,b\r\n" },
            { "velq_COLUMNS.csv",
                "TABLE_CATALOG,TABLE_SCHEMA,TABLE_NAME,COLUMN_NAME,LOGICAL_NAME,ORDINAL_POSITION,COLUMN_DEFAULT,"
                "IS_NULLABLE,DATA_TYPE,KEY_POSITION,DESCRIPTION\r\nP,,CUSTOMER,CUSTOMER_ID,,1,,NO,,1,\r\n" },
            { "velq_INDEXES.csv",
                "TABLE_CATALOG,TABLE_SCHEMA,TABLE_NAME,INDEX_NAME,COLUMNS,IS_PRIMARY_KEY,UNIQUE,CREATE_OPTION\r\n" },
            { "velq_FOREIGN_KEYS.csv",
                "CONSTRAINT_CATALOG,CONSTRAINT_SCHEMA,CONSTRAINT_NAME,TABLE_SCHEMA,TABLE_NAME,COLUMNS,CARDINARITY,"
                "REFERENCED_TABLE_SCHEMA,REFERENCED_TABLE_NAME,REFERENCED_COLUMNS,REFERENCED_CARDINARITY,CAPTION,"
                "UPDATE_RULE,DELETE_RULE\r\nP,,FK_ORD,,ORDERS,CUSTOMER_ID,0-*,,CUSTOMER,CUSTOMER_ID,FIXED(3),places,,\r\n" },
            { "velq_DOMAINS.csv", "DOMAIN_CATALOG,DOMAIN_SCHEMA,DOMAIN_NAME,COLUMN_NAME,DATA_TYPE,DESCRIPTION\r\n"
                                  "P,,CODE,CD,VARCHAR(8),コード\r\n" },
        };
        for (const auto &g : goldens)
            EXPECT_EQ(ReadAll(dir.filePath(QLatin1String(g.pFile))), QByteArray(g.pText)) << g.pFile;

        // With BOM, nothing selected: header lines only but every domain.
        dialog.lstEntity->clearSelection();
        dialog.cmbEncoding->setCurrentIndex(GetEncodingDisplayNames().indexOf(QStringLiteral("UTF-8")));
        dialog.btCreateTableSpecification->click();
        for (const auto &g : goldens) {
            const QByteArray bytes = ReadAll(dir.filePath(QLatin1String(g.pFile)));
            EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF")) << g.pFile;
            // Cuts the text behind its first CRLF; the 2 keeps the line end itself. For
            // velq_INDEXES.csv this is already the whole text.
            const QByteArray header = QByteArray(g.pText).left(QByteArray(g.pText).indexOf("\r\n") + 2);
            // Skips the three BOM bytes checked above. Only the domain file is compared in full,
            // the others with their header line.
            EXPECT_EQ(bytes.mid(3), QLatin1String(g.pFile) == QLatin1String("velq_DOMAINS.csv") ? QByteArray(g.pText)
                                                                                                   : header)
                << g.pFile;
        }

        // Messages add up in the fake, so they are cleared before each case that compares the
        // list.
        fake.MessageBoxCalls.clear();
        dialog.txFolder->clear();
        dialog.btCreateTableSpecification->click();
        EXPECT_EQ(fake.MessageTexts(), QStringList { "フォルダを選択してください。" });

        // A missing folder: the file's error and no completion message.
        fake.MessageBoxCalls.clear();
        dialog.txFolder->setText(dir.filePath(QStringLiteral("missing")));
        dialog.btCreateTableSpecification->click();
        // An ASSERT, because the next line takes the first message and must not be reached with an
        // empty list.
        ASSERT_EQ(fake.MessageTexts().size(), 1);
        EXPECT_NE(fake.MessageTexts().first(), QStringLiteral("エンティティ定義CSVを出力しました。"));
        // The dialog reports the missing folder and does not create it.
        EXPECT_FALSE(QDir(dir.filePath(QStringLiteral("missing"))).exists());
        EXPECT_TRUE(dialog.isVisible());

        // A file that cannot be written ends the set there: the files
        // before it stay, the later ones are not written.
        const QString sBlocked = dir.filePath(QStringLiteral("blocked"));
        // A folder with the name of the third file prevents that file from being opened. Tables
        // and columns are written before it, foreign keys and domains would come after it, so two
        // files remain. The Files filter leaves the folder out of the list.
        ASSERT_TRUE(QDir().mkpath(sBlocked + QStringLiteral("/velq_INDEXES.csv")));
        fake.MessageBoxCalls.clear();
        dialog.txFolder->setText(sBlocked);
        dialog.btCreateTableSpecification->click();
        EXPECT_EQ(fake.MessageTexts().size(), 1);
        EXPECT_FALSE(fake.MessageTexts().contains(QStringLiteral("エンティティ定義CSVを出力しました。")));
        EXPECT_EQ(QDir(sBlocked).entryList(QDir::Files, QDir::Name),
            (QStringList { "velq_COLUMNS.csv", "velq_TABLES.csv" }));

        // The chosen folder does not exist on disk. The button only puts the answer into the field
        // and checks nothing.
        sFolderAnswer = dir.filePath(QStringLiteral("chosen"));
        dialog.SpeedButton1->click();
        EXPECT_EQ(dialog.txFolder->text(), sFolderAnswer);
    }
    // The folder is saved from the field when the dialog goes, so the last choice is kept even
    // though no run used it.
    EXPECT_EQ(Key(QStringLiteral("TableSpecificationCSV"))->ReadString(QStringLiteral("Folder"), {}),
        dir.filePath(QStringLiteral("chosen")));
}

} // namespace
