/*
 * Runs the diagram window inside the main window: creating, opening, saving, locking, closing,
 * undo, zoom and page order. The tests write a diagram as text to a temporary folder, open it
 * through the main window, change it with Edit and compare captions, history, file bytes and lock
 * state. Scripted file dialogs and the fixture's fake message boxes give the answers a user would,
 * and they have to be in place before the action that asks. A window that may edit its file holds
 * a lock on it, so several tests depend on one holder letting go before the next opens the file. A
 * window left modified asks about saving when it closes, which is why some tests clear Modified
 * first.
 */
#include "er/editor/frmER.h"

#include "core/MessageBoxFlags.h"
#include "core/VelqError.h"
#include "er/editor/ERDocumentFile.h"
#include "er/editor/frmERDocumentProperty.h"
#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"
#include "er/model/ERPage.h"
#include "settings/KqOption.h"
#include "shell/SelectDocumentType.h"
#include "shell/frmSqlEx.h"
#include "ui/components/FileDialog.h"
#include "ui/components/ImageControls.h"

#include "ERLockingChild.h"
#include "ERWindowFixture.h"
#include "support/FileSizeLimit.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QAbstractScrollArea>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

const QString kOlder = QStringLiteral("古いバージョン");
const QString kNewer = QStringLiteral("より新しいバージョン");
// Compared as a whole, so the carriage return between the two sentences counts.
const QString kReadOnlySave = QStringLiteral("このER図は読み取り専用で開かれています。\r"
                                             "保存ダイアログで新しいファイル名をつけて保存してください。");

// A save dialog that answers from the test.
class TScriptedSaveDialog : public TSaveTextFileDialog
{
public:
    // Empty stands for a cancelled dialog: Execute then returns false and leaves FileName as it
    // was.
    QString sAnswer;
    // Counts cancelled runs as well as answered ones.
    int nCalls = 0;
    bool Execute(QWidget *) override
    {
        ++nCalls;
        if (sAnswer.isEmpty())
            return false;
        FileName = sAnswer;
        return true;
    }
};

// An open dialog that answers a file from the test.
class TScriptedOpenDialog : public TOpenTextFileDialog
{
public:
    QString sAnswer;
    bool Execute(QWidget *) override
    {
        FileName = sAnswer;
        return true;
    }
};

// A file that can't be opened gives an empty array, the same as an empty file.
QByteArray ReadBytes(const QString &sPath)
{
    QFile File(sPath);
    return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
}

// A diagram with every kind of object, as this program writes it (laid out
// once, so that drawing changes nothing).
QByteArray Golden()
{
    return ReadBytes(qEnvironmentVariable("VELQ_TEST_SOURCE_DIR") + QStringLiteral("/er/editor/data/golden.kqer"));
}

// A diagram of two entities on the pages named.
QByteArray Diagram(const QString &sHeader, const QStringList &ssPages = {QStringLiteral("Main")})
{
    TERDocument Doc;
    QStringList ssText;
    // The settings come from what the program writes for an empty document, so they follow the
    // writer when it changes. The header, the pages and the two entities are put in by hand.
    Doc.SaveDocument(ssText, smComplate);
    QByteArray Bytes;
    // A null header leaves the line out altogether, which is how a file without a format number is
    // made; an empty but non-null one would write a blank line.
    if (!sHeader.isNull())
        Bytes += sHeader.toUtf8() + "\r\n";
    // The first two lines of the saved text are left out, and the caller's header takes their
    // place.
    for (const QString &sLine : ssText.mid(2)) {
        // The saved page line is replaced by one line for each name in ssPages, in that order,
        // which becomes the order of the tabs.
        if (sLine.startsWith(QLatin1String("PageInfo="))) {
            for (const QString &sPage : ssPages)
                Bytes += QStringLiteral("PageInfo=\"%1\",2,\"A4Landscape\",$FFFFFF\r\n").arg(sPage).toUtf8();
            continue;
        }
        Bytes += sLine.toUtf8() + "\r\n";
    }
    // Both entities are placed on the first page; further pages stay empty.
    const QByteArray Page = ssPages.first().toUtf8();
    Bytes += "[Entity]\r\nPName=CUSTOMER\r\nLName=顧客\r\n"
             "Field=\"ID\",\"ID\",\"integer\",\"NOT NULL\",0,\"\",\"\",$FFFFFFFF,\"\"\r\n"
             "Position=\"" + Page + "\",300,300\r\n"
             "[Entity]\r\nPName=ORDERS\r\nLName=注文\r\nPosition=\"" + Page + "\",1500,900\r\n";
    return Bytes;
}

// Offers the steps the tests share: writing a file, opening it, scripting the save dialog and
// making an edit that can be undone.
class frmERTest : public ERWindowFixture
{
protected:
    QString Write(const QString &sName, const QByteArray &Bytes)
    {
        const QString sPath = m_Files.filePath(sName);
        QFile File(sPath);
        File.open(QIODevice::WriteOnly);
        File.write(Bytes);
        return sPath;
    }
    // A function that returns a value can't use ASSERT, so the failure is noted here and null is
    // returned; callers check for it before going on.
    TfrmER *Open(const QString &sPath)
    {
        auto *frmER = qobject_cast<TfrmER *>(m_Window->OpenFile(sPath, nullptr));
        EXPECT_NE(frmER, nullptr);
        return frmER;
    }
    // The diagram window owns the dialog. The returned reference is good until the window goes or
    // another ScriptSave replaces the dialog, so nCalls has to be read before that.
    TScriptedSaveDialog &ScriptSave(TfrmER &frmER, const QString &sAnswer)
    {
        auto Dialog = std::make_unique<TScriptedSaveDialog>();
        Dialog->sAnswer = sAnswer;
        TScriptedSaveDialog &Result = *Dialog;
        frmER.SaveDialog = std::move(Dialog);
        return Result;
    }
    // Does by hand what an edit in the window amounts to: change the document, mark it modified,
    // then register the step. The step comes last so that it is taken from the changed document;
    // its caption is "add " and the entity's name.
    static void Edit(TfrmER &frmER, const QString &sName)
    {
        TERDocument &Doc = frmER.Document();
        auto *Entity = Doc.Add(std::make_unique<TEREntity>(&Doc, sName, QString()));
        Entity->SetPosition(Doc.CurrentPage(), 200, 200);
        Doc.Modified = true;
        frmER.UndoManager().RegistUndo(QStringLiteral("add ") + sName, true);
    }
    // Names come in document order, with objects of other kinds passed over, so a newly added
    // entity is last.
    static QStringList Entities(TfrmER &frmER)
    {
        QStringList ssNames;
        for (const TERObject *Object : frmER.Document().Objects())
            if (const auto *Entity = dynamic_cast<const TEREntity *>(Object))
                ssNames << Entity->PName();
        return ssNames;
    }
    // The diagram sits in a sub-window, and that is what gets closed. False means the close was
    // refused, as after Cancel.
    static bool Closes(TfrmER &frmER) { return frmER.parentWidget()->close(); }
    // Asks whether the widget itself is hidden within its parent, so the answer doesn't depend on
    // the main window being on screen.
    static bool Shown(QWidget *pWidget) { return pWidget->isVisibleTo(pWidget->parentWidget()); }

};

} // namespace

TEST_F(frmERTest, NewAndOpenFromTheMainWindowDrawAndSurviveBackup)
{
    // The document property dialog is shown over the new diagram; Cancel.
    // It follows the type choice, so it is watched for until it shows.
    bool bAsked = false;
    QTimer Watch;
    QObject::connect(&Watch, &QTimer::timeout, [&] {
        // While the type dialog is still the active one the cast gives null, and the timer tries
        // again 10 milliseconds later.
        if (auto *frm = qobject_cast<TfrmERDocumentProperty *>(QApplication::activeModalWidget())) {
            bAsked = true;
            Watch.stop();
            frm->btCancel->click();
        }
    });
    Watch.start(10);
    TfrmSelectDocumentType *pDialog = m_Window->SelectDocumentTypeDialog();
    // Queued before NewDocument is called, so it fires inside the event loop of the type dialog,
    // which would otherwise wait for a user.
    QTimer::singleShot(0, pDialog->BitBtn2, &QPushButton::click);
    auto *frmNew = qobject_cast<TfrmER *>(m_Window->NewDocument());
    ASSERT_NE(frmNew, nullptr);
    EXPECT_TRUE(bAsked);
    EXPECT_TRUE(frmNew->Caption().startsWith(QStringLiteral("ER-")));
    EXPECT_EQ(frmNew->DefaultCaption(), frmNew->Caption());
    EXPECT_EQ(frmNew->GetWindowType(), QStringLiteral("er editor"));
    EXPECT_EQ(frmNew->Document().Pages().Count(), 1);
    // Cancelling the property dialog keeps the new diagram, with one step in its history and
    // nothing to save.
    EXPECT_EQ(frmNew->UndoManager().Count(), 1);
    EXPECT_FALSE(frmNew->GetModified());

    // 開く of a .kqer.
    auto OpenDialog = std::make_unique<TScriptedOpenDialog>();
    OpenDialog->sAnswer = Write(QStringLiteral("a.kqer"), Diagram(QStringLiteral("# Kq:ER FORMAT:21")));
    m_Window->FileOpenDialog = std::move(OpenDialog);
    auto *frmER = qobject_cast<TfrmER *>(m_Window->OpenDocument());
    ASSERT_NE(frmER, nullptr);
    EXPECT_EQ(m_Window->FileHistory().value(0), m_Files.filePath(QStringLiteral("a.kqer")));
    EXPECT_EQ(Entities(*frmER), QStringList({QStringLiteral("CUSTOMER"), QStringLiteral("ORDERS")}));
    EXPECT_EQ(frmER->Caption(), m_Files.filePath(QStringLiteral("a.kqer")));
    EXPECT_TRUE(frmER->IsFileLocked());
    // The state as opened is step 0, the floor that undo can go back to.
    EXPECT_EQ(frmER->UndoManager().Data(0).sCaption, QStringLiteral("Open"));
    // The page is drawn: the background, the grid and the entities differ.
    const QImage &Bitmap = frmER->Bitmap();
    EXPECT_EQ(Bitmap.size(), QSize(1085, 756));
    EXPECT_NE(Bitmap.pixelColor(10, 10), Bitmap.pixelColor(0, 0));
    // Every second pixel in both directions is looked at, 543 by 378 samples. More than 20 dark
    // ones show that outlines or text were drawn and not just a pale background.
    int nDark = 0;
    for (int y = 0; y < Bitmap.height(); y += 2)
        for (int x = 0; x < Bitmap.width(); x += 2)
            nDark += Bitmap.pixelColor(x, y).lightness() < 100;
    EXPECT_GT(nDark, 20);

    // A modified diagram comes back from the session backup as it was.
    Edit(*frmER, QStringLiteral("NEW_ONE"));
    // Taken while the diagram is still open and modified, so the record holds the added entity,
    // which the file on disk does not have.
    TDocumentSessionRecord Record;
    ASSERT_TRUE(frmER->GetSessionRecord(Record));
    EXPECT_EQ(Record.sType, QStringLiteral("ER"));
    EXPECT_TRUE(Record.bModified);
    // Unmodified, the window closes without asking; the record keeps its own modified flag.
    frmER->Document().Modified = false;
    frmER->parentWidget()->close();
    QApplication::processEvents();
    auto *frmRestored = qobject_cast<TfrmER *>(m_Window->NewEREditor(false));
    ASSERT_NE(frmRestored, nullptr);
    // Restoring goes into an empty window made beforehand. It also takes the file's lock, which
    // works because the earlier window has been closed.
    frmRestored->SetSessionRecord(Record);
    EXPECT_EQ(Entities(*frmRestored), QStringList({QStringLiteral("CUSTOMER"), QStringLiteral("ORDERS"), QStringLiteral("NEW_ONE")}));
    EXPECT_TRUE(frmRestored->GetModified());
    EXPECT_EQ(frmRestored->GetFileName(), Record.sFileName);
    EXPECT_EQ(frmRestored->Caption(), Record.sFileName + QStringLiteral(" *"));
    EXPECT_TRUE(frmRestored->IsFileLocked());
    frmRestored->Document().Modified = false;
}

// An older or newer format number warns but still loads, while the current one or no header at all
// loads silently. A number that can't be read throws instead of warning.
TEST_F(frmERTest, FormatNumberWarnsAndLoadsOrClosesTheWindow)
{
    const struct
    {
        const char *pszHeader;
        bool bBom;
        QString sWarning;
        bool bLoads;
    } cases[] = {
        {"# Kq:ER FORMAT:20", false, kOlder, true},
        {"# Kq:ER FORMAT:22", false, kNewer, true},
        {"# Kq:ER FORMAT:21", false, QString(), true},
        {nullptr, false, QString(), true},
        {"# Kq:ER FORMAT:20", true, kOlder, true},
        {"# Kq:ER FORMAT:xx", false, QString(), false},
    };
    int nFile = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pszHeader ? c.pszHeader : "none");
        m_Fake.MessageBoxCalls.clear();
        QByteArray Bytes = Diagram(c.pszHeader ? QString::fromUtf8(c.pszHeader) : QString());
        if (c.bBom)
            Bytes.prepend("\xEF\xBB\xBF");
        // Each case gets its own file, because opening a path that is already open would bring
        // back the earlier window and read nothing.
        const QString sPath = Write(QStringLiteral("f%1.kqer").arg(++nFile), Bytes);
        const int nWindows = m_Window->TabWindowCount();
        if (!c.bLoads) {
            // The throw must leave nothing behind: no window, no message box and no lock on the
            // file.
            EXPECT_THROW(m_Window->OpenFile(sPath, nullptr), EVelqError);
            EXPECT_EQ(m_Window->TabWindowCount(), nWindows);
            EXPECT_TRUE(m_Fake.MessageBoxCalls.empty());
            EXPECT_FALSE(TERDocumentFile::IsLockedElsewhere(sPath));
            continue;
        }
        TfrmER *frmER = Open(sPath);
        ASSERT_NE(frmER, nullptr);
        EXPECT_EQ(Entities(*frmER).size(), 2);
        if (c.sWarning.isEmpty())
            EXPECT_TRUE(m_Fake.MessageBoxCalls.empty());
        else {
            ASSERT_EQ(m_Fake.MessageBoxCalls.size(), 1u);
            EXPECT_TRUE(m_Fake.MessageBoxCalls[0].sText.contains(c.sWarning));
            // The warning names the file, so the user can tell which one it is about.
            EXPECT_TRUE(m_Fake.MessageBoxCalls[0].sText.endsWith(sPath));
        }
    }
    EXPECT_THROW(m_Window->OpenFile(m_Files.filePath(QStringLiteral("missing.kqer")), nullptr), EFileError);
}

// A file that is no diagram, and diagrams damaged inside, are refused with
// the reading error, open no window, and stay as they were.
TEST_F(frmERTest, DamagedFilesAreRefusedAndKeptAsTheyWere)
{
    QByteArray Binary;
    quint32 nSeed = 20261228;
    // A fixed seed makes the same 4096 bytes on each run. The unsigned arithmetic wraps at 32
    // bits, and the top eight bits of each value are taken.
    for (int i = 0; i < 4096; ++i) {
        nSeed = nSeed * 1103515245 + 12345;
        Binary += char(nSeed >> 24);
    }
    const QByteArray Good = Diagram(QStringLiteral("# Kq:ER FORMAT:21"));
    QByteArray RowsPast = Good;
    // 1e308 still fits a double but no integer, so the reading fails at the conversion, inside a
    // file that is otherwise well formed.
    RowsPast.replace("MaxEntityRowShow=1000", "MaxEntityRowShow=1e308");
    const struct
    {
        const char *pszCase;
        QByteArray Bytes;
        QString sReason;
    } cases[] = {
        {"random bytes", Binary, QStringLiteral("ER図のデータではありません。")},
        {"a picture", QByteArray("\x89PNG\r\n\x1A\n", 8) + Binary, QStringLiteral("ER図のデータではありません。")},
        {"row count beyond an integer", RowsPast, QStringLiteral("'1e308' は有効な整数値ではありません。")},
    };
    int nFile = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pszCase);
        // Proves that the replacement above found its text. Had the setting's line changed, the
        // case would be an undamaged file.
        ASSERT_NE(c.Bytes, Good);
        const QString sPath = Write(QStringLiteral("damaged%1.kqer").arg(++nFile), c.Bytes);
        const int nWindows = m_Window->TabWindowCount();
        try {
            m_Window->OpenFile(sPath, nullptr);
            // Reached when no exception came. It only notes the failure, so the checks after the
            // try still run.
            ADD_FAILURE() << "opened";
        } catch (const EVelqError &e) {
            // The message has a general opening and ends with the cause, so both ends are checked
            // and the middle is left free.
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("ER図ファイルの読み込みでエラーが発生しました。")))
                << e.Message().toStdString();
            EXPECT_TRUE(e.Message().endsWith(c.sReason)) << e.Message().toStdString();
        }
        EXPECT_EQ(m_Window->TabWindowCount(), nWindows);
        EXPECT_FALSE(TERDocumentFile::IsLockedElsewhere(sPath));
        EXPECT_EQ(ReadBytes(sPath), c.Bytes);
    }
}

TEST_F(frmERTest, AFileHeldElsewhereOpensReadOnly)
{
    const QString sPath = Write(QStringLiteral("a.kqer"), Diagram(QStringLiteral("# Kq:ER FORMAT:21")));
    TfrmER *frmFirst = Open(sPath);
    ASSERT_NE(frmFirst, nullptr);
    EXPECT_TRUE(frmFirst->IsFileLocked());
    EXPECT_FALSE(Shown(frmFirst->btUnlockEdit));

    // The whole look of a read-only window: its caption ends in " <R>", the unlock button shows,
    // and it holds no lock. The tools that add objects are hidden, while undo, redo and the
    // clipboard buttons stay in view but disabled.
    const auto ExpectReadOnly = [&](TfrmER &frmER) {
        EXPECT_TRUE(frmER.GetReadOnly());
        EXPECT_EQ(frmER.Caption(), sPath + QStringLiteral(" <R>"));
        EXPECT_TRUE(Shown(frmER.btUnlockEdit));
        for (QToolButton *pButton : {frmER.btModeAddEntity, frmER.btModeAddRelation, frmER.btModeAddComment,
                 frmER.btModeAddView, frmER.btModeAddLine, frmER.btModeAddShape, frmER.btModeAddImage})
            EXPECT_FALSE(Shown(pButton)) << pButton->objectName().toStdString();
        for (QToolButton *pButton : {frmER.btUndo, frmER.btRedo, frmER.btCut, frmER.btCopy, frmER.btPaste})
            EXPECT_FALSE(pButton->isEnabled()) << pButton->objectName().toStdString();
        EXPECT_FALSE(frmER.IsFileLocked());
    };
    // Opening the file again brings its window forward.
    const int nWindows = m_Window->TabWindowCount();
    // The same pointer comes back, and the window keeps its lock and stays editable.
    EXPECT_EQ(Open(sPath), frmFirst);
    EXPECT_EQ(m_Window->TabWindowCount(), nWindows);
    EXPECT_FALSE(frmFirst->GetReadOnly());
    // Another window of this program that reads the file.
    auto *frmSecond = qobject_cast<TfrmER *>(m_Window->NewEREditor(false));
    ASSERT_NE(frmSecond, nullptr);
    // Reads straight into a second window, going round the main window, which would bring the
    // first one forward.
    TfrmER::OpenDocument(sPath, frmSecond->Document(), frmSecond, false);
    ExpectReadOnly(*frmSecond);
    // Opening read-only because the file is held elsewhere asks and warns about nothing.
    EXPECT_TRUE(m_Fake.MessageBoxCalls.empty());
    EXPECT_EQ(Entities(*frmSecond).size(), 2);
    // Unlocking while the first holds the file: an error, still read-only.
    try {
        frmSecond->SetReadOnly(false);
        ADD_FAILURE() << "unlocked";
    } catch (const EFileError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("このファイルは他のウィンドウまたはプログラムで編集中です。: ") + sPath);
    }
    // A failed unlock must change nothing, so the same checks have to pass a second time.
    ExpectReadOnly(*frmSecond);

    // Once the first lets go, unlocking takes the lock and re-reads the file.
    frmFirst->parentWidget()->close();
    // Lets the close finish before the second window tries for the lock.
    QApplication::processEvents();
    frmSecond->SetReadOnly(false);
    EXPECT_FALSE(frmSecond->GetReadOnly());
    EXPECT_TRUE(frmSecond->IsFileLocked());
    EXPECT_EQ(frmSecond->Caption(), sPath);
    EXPECT_TRUE(Shown(frmSecond->btModeAddEntity));
    EXPECT_TRUE(frmSecond->btUndo->isEnabled());
    // This window holds the lock now and has to give it up before the child process can take it.
    frmSecond->parentWidget()->close();
    QApplication::processEvents();

    // Another process of the program.
    TLockingChild Child(sPath);
    ASSERT_TRUE(Child.Locked());
    TfrmER *frmThird = Open(sPath);
    ASSERT_NE(frmThird, nullptr);
    ExpectReadOnly(*frmThird);
}

TEST_F(frmERTest, SaveWritesTheFileAndKeepsItLocked)
{
    // The golden diagram is written back byte for byte.
    const QString sGolden = Write(QStringLiteral("golden.kqer"), Golden());
    // Opening asks a question for this diagram, so the answer has to be waiting before Open is
    // called.
    m_Fake.Answers = {IDNO}; // not read-only, though the diagram recommends it
    TfrmER *frmGolden = Open(sGolden);
    ASSERT_NE(frmGolden, nullptr);
    frmGolden->menuFileSaveClick();
    // Any change in line ends, order of lines or number format when writing would show here.
    EXPECT_EQ(ReadBytes(sGolden), Golden());
    EXPECT_TRUE(frmGolden->IsFileLocked());

    // A new diagram: Save asks for a name, then the file is locked and the
    // history is the one step "Save".
    auto *frmNew = qobject_cast<TfrmER *>(m_Window->NewEREditor(false));
    ASSERT_NE(frmNew, nullptr);
    Edit(*frmNew, QStringLiteral("T1"));
    const QString sNew = m_Files.filePath(QStringLiteral("new.kqer"));
    TScriptedSaveDialog &Dialog = ScriptSave(*frmNew, sNew);
    frmNew->menuFileSaveClick();
    EXPECT_EQ(Dialog.nCalls, 1);
    EXPECT_TRUE(Dialog.Title.startsWith(QStringLiteral("ER図の保存 - ") + frmNew->DefaultCaption()));
    // A diagram is written with a byte order mark, the current format number and CRLF line ends.
    EXPECT_TRUE(ReadBytes(sNew).startsWith("\xEF\xBB\xBF# Kq:ER FORMAT:21\r\n"));
    EXPECT_TRUE(frmNew->IsFileLocked());
    EXPECT_EQ(frmNew->Caption(), sNew);
    EXPECT_FALSE(frmNew->GetModified());
    // Saving under a new name leaves a single step, so undo can't go back to before the save.
    ASSERT_EQ(frmNew->UndoManager().Count(), 1);
    EXPECT_EQ(frmNew->UndoManager().Data(0).sCaption, QStringLiteral("Save"));

    // A write that fails half-way: the error, the old file whole and still locked.
    const QByteArray Old = ReadBytes(sNew);
    // Forty more entities make the text far more than 100 bytes longer, so the limit below is met
    // in the middle of the write.
    for (int i = 0; i < 40; ++i)
        Edit(*frmNew, QStringLiteral("BIG_%1").arg(i));
    {
        // The limit ends with this block, so the checks and the later tests write files without
        // it.
        TFileSizeLimit Limit(Old.size() + 100);
        EXPECT_THROW(frmNew->menuFileSaveClick(), EFileError);
    }
    EXPECT_EQ(ReadBytes(sNew), Old);
    EXPECT_TRUE(frmNew->IsFileLocked());
    // The edits are still unsaved, so the diagram must go on counting as modified.
    EXPECT_TRUE(frmNew->GetModified());
    frmNew->Document().Modified = false;
}

// The save dialog shows the one encoding a diagram is written in.
TEST_F(frmERTest, TheSaveDialogShowsUtf8)
{
    auto *frmER = qobject_cast<TfrmER *>(m_Window->NewEREditor(false));
    ASSERT_NE(frmER, nullptr);
    // The starting values are the failing ones: if the dialog or its combo box isn't found, both
    // checks below fail.
    QString sShown;
    bool bEnabled = true;
    // No scripted dialog is set in this test, so the real one opens; the handler has to be ready
    // before the command that shows it.
    WhenModal<QFileDialog>([&](QFileDialog &Dialog) {
        if (auto *pCombo = Dialog.findChild<QComboBox *>(QStringLiteral("EncodingCombo"))) {
            sShown = pCombo->currentText();
            bEnabled = pCombo->isEnabled();
        }
    });
    frmER->menuFileSaveAsClick();
    EXPECT_EQ(sShown, QStringLiteral("UTF-8"));
    EXPECT_FALSE(bEnabled);
}

// On a screen 1,024 pixels wide the zoom and the page-list button stay in the
// window, whatever room the tool buttons and the tabs take.
TEST_F(frmERTest, ANarrowWindowKeepsTheZoomAndThePageListInView)
{
    // Sized before the diagram opens, so the window is laid out for the narrow width from the
    // start.
    m_Window->resize(1024, 700);
    TfrmER *frmER = Open(Write(QStringLiteral("narrow.kqer"),
        Diagram(QStringLiteral("# Kq:ER FORMAT:21"),
            {QStringLiteral("Main"), QStringLiteral("P2"), QStringLiteral("P3"), QStringLiteral("P4"),
                QStringLiteral("P5"), QStringLiteral("P6"), QStringLiteral("P7"), QStringLiteral("P8")})));
    ASSERT_NE(frmER, nullptr);
    frmER->parentWidget()->showMaximized();
    QApplication::processEvents();
    // What the document area of the main window shows of the diagram window.
    QWidget *pArea = frmER->parentWidget()->parentWidget();
    ASSERT_NE(pArea, nullptr);
    for (QWidget *pWidget : std::initializer_list<QWidget *>{frmER->lbScale, frmER->trScale, frmER->btTabList}) {
        // A widget pushed past the edge still counts as visible, so its rectangle is mapped to the
        // area and has to lie wholly inside it.
        const QRect InArea(pWidget->mapTo(pArea, QPoint(0, 0)), pWidget->size());
        EXPECT_TRUE(pWidget->isVisible()) << pWidget->objectName().toStdString();
        EXPECT_TRUE(pArea->rect().contains(InArea)) << pWidget->objectName().toStdString();
    }
    Shoot(*m_Window, QStringLiteral("er-narrow-window.png"));
}

TEST_F(frmERTest, SavingAReadOnlyDiagramAsksForANewNameAndLeavesReadOnly)
{
    const QString sPath = Write(QStringLiteral("a.kqer"), Diagram(QStringLiteral("# Kq:ER FORMAT:21")));
    // Holds the file from outside any window until the test ends, so the diagram opens read-only
    // and the file can't be overwritten at the end.
    TERDocumentFile Holder;
    ASSERT_TRUE(Holder.Open(sPath));
    TfrmER *frmER = Open(sPath);
    ASSERT_NE(frmER, nullptr);
    ASSERT_TRUE(frmER->GetReadOnly());

    // Cancelling the dialog saves nothing.
    TScriptedSaveDialog &Cancelled = ScriptSave(*frmER, QString());
    frmER->menuFileSaveClick();
    // The notice comes even though the dialog is cancelled afterwards, as it is shown first to
    // explain why a name is asked for.
    EXPECT_EQ(m_Fake.MessageTexts(), QStringList {kReadOnlySave});
    EXPECT_EQ(Cancelled.nCalls, 1);
    EXPECT_TRUE(frmER->GetReadOnly());

    const QString sCopy = m_Files.filePath(QStringLiteral("copy.kqer"));
    ScriptSave(*frmER, sCopy);
    frmER->menuFileSaveClick();
    // Saving under a free name turns the window into an editable one that holds the lock of the
    // copy.
    EXPECT_FALSE(frmER->GetReadOnly());
    EXPECT_TRUE(frmER->IsFileLocked());
    EXPECT_EQ(frmER->Caption(), sCopy);
    EXPECT_EQ(Entities(*frmER).size(), 2);
    EXPECT_TRUE(TERDocumentFile::IsLockedElsewhere(sCopy));
    // The held file is refused as a target, and stays as it was.
    const QByteArray Held = ReadBytes(sPath);
    ScriptSave(*frmER, sPath);
    // The target's lock is tested on Save As too. The refusal must leave the held file unwritten
    // and the window still holding its copy.
    EXPECT_THROW(frmER->menuFileSaveAsClick(), EFileError);
    EXPECT_EQ(ReadBytes(sPath), Held);
    EXPECT_TRUE(frmER->IsFileLocked());
}

TEST_F(frmERTest, CloseAsksAboutAModifiedDiagram)
{
    auto *frmER = qobject_cast<TfrmER *>(m_Window->NewEREditor(false));
    ASSERT_NE(frmER, nullptr);
    Edit(*frmER, QStringLiteral("T1"));

    // Set anew before each close, as each close puts the question again.
    m_Fake.Answers = {IDCANCEL};
    EXPECT_FALSE(Closes(*frmER));
    ASSERT_EQ(m_Fake.MessageBoxCalls.size(), 1u);
    EXPECT_EQ(m_Fake.MessageBoxCalls[0].sText, QStringLiteral("ER図は変更されています。保存しますか - ") + frmER->DefaultCaption());

    // Yes on a diagram never saved, then the save dialog cancelled: kept.
    m_Fake.Answers = {IDYES};
    // The null answer cancels the dialog. Nothing was saved, so the close has to be refused
    // although the user said Yes.
    TScriptedSaveDialog &Dialog = ScriptSave(*frmER, QString());
    EXPECT_FALSE(Closes(*frmER));
    EXPECT_EQ(Dialog.nCalls, 1);
    EXPECT_TRUE(frmER->GetModified());

    // Shift held with the option on: closed unasked.
    GlobalOption().GenShiftKeyDisposeClose = true;
    // Stands in for the keyboard, as the test can't hold a key down.
    frmER->m_ShiftDown = [] { return true; };
    m_Fake.MessageBoxCalls.clear();
    EXPECT_TRUE(Closes(*frmER));
    EXPECT_TRUE(m_Fake.MessageBoxCalls.empty());
}

// Each step keeps the page, zoom and scroll position along with the document. The history becomes
// Open, E1 on Main, E2 on P2 at 150 percent, and E3 on Main at 100 percent.
TEST_F(frmERTest, UndoRestoresDocumentViewAndPage)
{
    TfrmER *frmER = Open(Write(QStringLiteral("a.kqer"),
        Diagram(QStringLiteral("# Kq:ER FORMAT:21"), {QStringLiteral("Main"), QStringLiteral("P2")})));
    ASSERT_NE(frmER, nullptr);
    Edit(*frmER, QStringLiteral("E1"));
    frmER->SetCurrentPage(QStringLiteral("P2"));
    frmER->SetScale(150);
    frmER->SetScrollPosH(40);
    Edit(*frmER, QStringLiteral("E2"));
    frmER->SetCurrentPage(QStringLiteral("Main"));
    frmER->SetScale(100);
    Edit(*frmER, QStringLiteral("E3"));

    // Undoing E3 goes back to the state as E2 was registered, so P2 returns with its zoom of 150
    // and scroll of 40, though Main was on view.
    frmER->menuEditUndoClick();
    EXPECT_EQ(frmER->GetCurrentPage(), QStringLiteral("P2"));
    EXPECT_EQ(frmER->GetScale(), 150);
    EXPECT_EQ(frmER->GetScrollPosH(), 40);
    EXPECT_EQ(frmER->TabInterface->currentIndex(), 1);
    // Drawn after the whole restore: the image is the restored page's (the
    // outermost row and column darken with each draw, so they are left out).
    const QRect Inner = frmER->Bitmap().rect().adjusted(0, 0, -1, -1);
    const QImage Shown = frmER->Bitmap().copy(Inner);
    // Draws the restored page afresh to compare with. If undo had drawn before page, zoom and
    // scroll were all back, the two images would differ.
    frmER->Fit();
    frmER->Draw(false, true);
    EXPECT_EQ(Shown, frmER->Bitmap().copy(Inner));
    frmER->menuEditUndoClick();
    EXPECT_EQ(Entities(*frmER).last(), QStringLiteral("E1"));
    EXPECT_EQ(frmER->UndoManager().RedoCaption(), QStringLiteral("add E2"));
    EXPECT_EQ(frmER->GetCurrentPage(), QStringLiteral("Main"));

    // The step made on P2 redoes to P2 while Main is shown.
    frmER->menuEditRedoClick();
    EXPECT_EQ(frmER->GetCurrentPage(), QStringLiteral("P2"));
    // From the E2 step, two undos pass E1 and reach Open, where the diagram matches its file and
    // no longer counts as modified.
    frmER->menuEditUndoClick();
    frmER->menuEditUndoClick();
    EXPECT_FALSE(frmER->GetModified());
    EXPECT_EQ(frmER->Caption(), frmER->GetFileName());
    // At step 0 there is nothing left to undo, so the caption is empty.
    EXPECT_EQ(frmER->UndoManager().UndoCaption(), QString());
}

TEST_F(frmERTest, ZoomWheelPinchAndTabs)
{
    TfrmER *frmER = Open(Write(QStringLiteral("a.kqer"),
        Diagram(QStringLiteral("# Kq:ER FORMAT:21"),
            {QStringLiteral("P1"), QStringLiteral("P2"), QStringLiteral("P3"), QStringLiteral("P4"), QStringLiteral("P5")})));
    ASSERT_NE(frmER, nullptr);
    const struct
    {
        int nScale;
        int nShown;
    } scales[] = {{300, 200}, {5, 20}, {22, 25}, {100, 100}};
    // The zoom is kept between 20 and 200 and set to multiples of 5. The rounding isn't to the
    // nearest: 21 goes down to 20, but 22 goes up to 25. The slider and the label follow the value
    // that results.
    for (const auto &c : scales) {
        frmER->SetScale(c.nScale);
        EXPECT_EQ(frmER->GetScale(), c.nShown) << c.nScale;
        EXPECT_EQ(frmER->trScale->value(), c.nShown);
        EXPECT_EQ(frmER->lbScale->text(), QString::number(c.nShown) + QLatin1Char('%'));
    }
    const struct
    {
        int nPosition;
        int nScale;
    } track[] = {{22, 25}, {21, 20}, {24, 25}};
    for (const auto &c : track) {
        // Here the slider is the source: a position between two steps is corrected on the slider
        // itself, not just in the zoom.
        frmER->trScale->setValue(c.nPosition);
        EXPECT_EQ(frmER->GetScale(), c.nScale) << c.nPosition;
        EXPECT_EQ(frmER->trScale->value(), c.nScale);
    }

    // Zooming in keeps the entity at the view centre where it stays.
    frmER->SetScale(100);
    QWidget *pView = frmER->ERScrollBox->viewport();
    const auto CentreOf = [&](const char *pszName) {
        // Gives the entity's centre within the view: the middle of its rectangle, plus 100, less
        // the scroll position. A middle of 400 at a scroll of 40 gives 460. Rectangle and scroll
        // are read on each call, so it has to be called again after a zoom.
        const TRect Rect = frmER->Document().SearchEntity(QString::fromUtf8(pszName))->GetPRect();
        return QPoint((Rect.Left + Rect.Right) / 2 + 100 - frmER->GetScrollPosH(),
            (Rect.Top + Rect.Bottom) / 2 + 100 - frmER->GetScrollPosV());
    };
    const QPoint Entity = CentreOf("ORDERS");
    // Scrolls by the distance from the view's middle: an entity at 700 in a view 600 wide needs
    // 400 more.
    frmER->SetScrollPosH(frmER->GetScrollPosH() + Entity.x() - pView->width() / 2);
    frmER->SetScrollPosV(frmER->GetScrollPosV() + Entity.y() - pView->height() / 2);
    // Measured again, because a scroll bar may stop at its end before the entity reaches the
    // middle.
    const QPoint Before = CentreOf("ORDERS");
    frmER->SetScale(200);
    const QPoint After = CentreOf("ORDERS");
    // Allows 4 pixels, across and down together, for rounding in the scaled sizes and the scroll
    // position.
    EXPECT_LE((After - Before).manhattanLength(), 4) << After.x() << "," << After.y();

    // The wheel: zoom by 10 without the option, else 32 pixels of scroll a notch.
    const auto Wheel = [&](Qt::KeyboardModifiers Keys, int nDelta) {
        // Qt counts 120 for one notch of a wheel, positive when turned away from the user.
        QWheelEvent Event(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, nDelta), Qt::NoButton, Keys,
            Qt::NoScrollPhase, false);
        QApplication::sendEvent(pView, &Event);
    };
    frmER->SetScale(100);
    // Leaves room to scroll up as well as down, so that no row is cut short at the top.
    frmER->SetScrollPosV(200);
    const struct
    {
        bool bWheelScroll;
        Qt::KeyboardModifiers Keys;
        int nDelta;
        int nScale;
        // The expected change in scroll position, or -1 where it isn't compared.
        int nScrollV;
    } wheel[] = {
        {false, Qt::NoModifier, 120, 110, -1},
        {false, Qt::NoModifier, -120, 100, -1},
        {false, Qt::ControlModifier, -120, 100, 32},
        {true, Qt::NoModifier, 120, 100, -32},
        {true, Qt::ControlModifier, 120, 110, 0},
    };
    // The option chooses what the plain wheel does, and Control gives the other. The rows run in
    // order and each starts from the zoom the last one left: 100, 110, then 100 again.
    for (const auto &c : wheel) {
        GlobalOption().ERWheelScroll = c.bWheelScroll;
        const int nV = frmER->GetScrollPosV();
        Wheel(c.Keys, c.nDelta);
        EXPECT_EQ(frmER->GetScale(), c.nScale);
        // A zoom moves the scroll position by itself to keep the centre, so the change is compared
        // only in rows that end at 100 percent.
        if (c.nScrollV != -1 && c.nScale == 100) {
            EXPECT_EQ(frmER->GetScrollPosV() - nV, c.nScrollV);
        }
    }

    const struct
    {
        double dFactor;
        int nScale;
    } pinch[] = {{2.0, 200}, {1.23, 125}};
    for (const auto &c : pinch) {
        frmER->SetScale(100);
        // The factor applies to the zoom at the start of the gesture: from 100, a factor of 1.23
        // gives 123, which becomes 125.
        frmER->PinchGesture(Qt::GestureStarted, 1.0);
        frmER->PinchGesture(Qt::GestureUpdated, c.dFactor);
        frmER->PinchGesture(Qt::GestureFinished, c.dFactor);
        EXPECT_EQ(frmER->GetScale(), c.nScale) << c.dFactor;
    }
    // An update without a start changes nothing.
    frmER->PinchGesture(Qt::GestureUpdated, 0.5);
    // Had the start of the finished gesture still counted, half of its 100 percent would show 50
    // here.
    EXPECT_EQ(frmER->GetScale(), 125);

    // The third of five tabs dragged to the front becomes page 1, one step.
    frmER->TabInterface->moveTab(2, 0);
    EXPECT_EQ(frmER->Document().Pages().Name(0), QStringLiteral("P3"));
    EXPECT_EQ(frmER->Document().Pages().Name(1), QStringLiteral("P1"));
    EXPECT_TRUE(frmER->GetModified());
    EXPECT_EQ(frmER->UndoManager().UndoCaption(), QStringLiteral("ページの順序変更"));
    frmER->menuEditUndoClick();
    EXPECT_EQ(frmER->Document().Pages().Name(0), QStringLiteral("P1"));
    // The undo has to put back the tabs as well as the pages, or the two orders would no longer
    // match.
    EXPECT_EQ(frmER->TabInterface->tabText(0), QStringLiteral("P1"));
    EXPECT_FALSE(frmER->GetModified());
}

TEST_F(frmERTest, PicturePathsFollowTheDiagramFolder)
{
    auto *frmER = qobject_cast<TfrmER *>(m_Window->NewEREditor(false));
    ASSERT_NE(frmER, nullptr);
    const QString sPicture = m_Files.filePath(QStringLiteral("img/a.png"));
    // A diagram that has no file yet has no folder to be relative to, so the path stays as given.
    EXPECT_EQ(frmER->PathToRelative(sPicture), sPicture);
    ScriptSave(*frmER, m_Files.filePath(QStringLiteral("d.kqer")));
    frmER->menuFileSaveAsClick();
    EXPECT_EQ(frmER->PathToRelative(sPicture), QStringLiteral("img/a.png"));
    // A picture outside the diagram's folder keeps its full path.
    EXPECT_EQ(frmER->PathToRelative(QStringLiteral("/elsewhere/img/a.png")), QStringLiteral("/elsewhere/img/a.png"));
    // Turning the relative path back has to give the path it started from.
    EXPECT_EQ(frmER->PathToAbsolute(QStringLiteral("img/a.png")), sPicture);
}
