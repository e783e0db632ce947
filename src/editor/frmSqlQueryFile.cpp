// The SQL editor window's File menu: new and open through the main window,
// recent files, save and save as in an encoding and line break, reload in
// another encoding, print, file associations, close and exit.

#include "editor/frmSqlQuery.h"

#include "core/AppMessageBox.h"
#include "core/EncodingList.h"
#include "core/Logger.h"
#include "core/MessageBoxFlags.h"
#include "core/ShellServices.h"
#include "core/Utils.h"
#include "core/VelqError.h"
#include "editor/SqlPrinter.h"
#include "editor/SqlQueryText.h"
#include "settings/EditorConfig.h"
#include "settings/KqOption.h"
#include "sql/editor/CodeAssistEditor.h"

#include <QActionGroup>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPrintDialog>

namespace {

const QString kEncodingQuestion = QStringLiteral(
    "指定したエンコーディングでは保存できない文字が含まれます。\r現在のエンコーディングで保存してよろしいですか？\r\r"
    "すべての文字を欠損無く保存するにはキャンセルして[ファイル(F)]-\r[SQLに名前を付けて保存(A...]から、UTF-8等のUnicode系\r"
    "エンコーディングを指定して下さい。");

// Maps the file's line break to the editor's mode. Anything other than LF or CR alone counts as
// Windows CR LF.
QsciScintilla::EolMode EolModeOf(TTextFileLineBreak LineBreak)
{
    switch (LineBreak)
    {
    case tflbLf:
        return QsciScintilla::EolUnix;
    case tflbCr:
        return QsciScintilla::EolMac;
    default:
        return QsciScintilla::EolWindows;
    }
}

// Print fonts and tab width for one print; the editor's own come back after.
class TPrintStyleScope
{
public:
    // Saves font and size of each style before overwriting it, so the destructor can put them
    // back. The editor itself is changed, not a copy, and so the scope should span no more than
    // the print.
    explicit TPrintStyleScope(QsciScintilla &Editor)
        : m_Editor(Editor)
    {
        const QByteArray font = QFont(TSqlPrinter::TextFontName()).family().toUtf8();
        // Converts pixels at 96 per inch to points at 72 per inch, in the hundredths of a point
        // Scintilla expects. A 12-pixel font would give 12 * 72 / 96 = 9 points, sent as 900.
        const long nSize = std::lround(TSqlPrinter::kTextPixelSize * 72.0 / 96 * int(QsciScintillaBase::SC_FONT_SIZE_MULTIPLIER));
        for (int nStyle = 0; nStyle <= QsciScintillaBase::STYLE_MAX; ++nStyle)
        {
            // Scintilla writes the name into this buffer with a closing zero. Building a new
            // QByteArray from constData() cuts it at that zero, so the padding is not stored.
            QByteArray name(256, '\0');
            m_Editor.SendScintilla(QsciScintillaBase::SCI_STYLEGETFONT, nStyle, name.data());
            m_Styles.push_back({ QByteArray(name.constData()),
                                 long(m_Editor.SendScintilla(QsciScintillaBase::SCI_STYLEGETSIZEFRACTIONAL, nStyle)) });
            m_Editor.SendScintilla(QsciScintillaBase::SCI_STYLESETFONT, nStyle, font.constData());
            m_Editor.SendScintilla(QsciScintillaBase::SCI_STYLESETSIZEFRACTIONAL, nStyle, nSize);
        }
        m_nTabWidth = m_Editor.tabWidth();
        m_Editor.setTabWidth(8);
        m_Editor.SendScintilla(QsciScintillaBase::SCI_SETPRINTCOLOURMODE, QsciScintillaBase::SC_PRINT_COLOURONWHITEDEFAULTBG);
    }
    ~TPrintStyleScope()
    {
        // The position in m_Styles is the style number, because the constructor pushed the styles
        // in order from 0.
        for (int nStyle = 0; nStyle < int(m_Styles.size()); ++nStyle)
        {
            m_Editor.SendScintilla(QsciScintillaBase::SCI_STYLESETFONT, nStyle, m_Styles[size_t(nStyle)].font.constData());
            m_Editor.SendScintilla(QsciScintillaBase::SCI_STYLESETSIZEFRACTIONAL, nStyle, m_Styles[size_t(nStyle)].nSize);
        }
        m_Editor.setTabWidth(m_nTabWidth);
    }
    // Not copyable, as a second object would restore the same editor again when it is destroyed.
    TPrintStyleScope(const TPrintStyleScope &) = delete;
    TPrintStyleScope &operator=(const TPrintStyleScope &) = delete;

private:
    struct TStyle
    {
        QByteArray font;
        long nSize;
    };
    QsciScintilla &m_Editor;
    std::vector<TStyle> m_Styles;
    int m_nTabWidth = 8;
};

} // namespace

// Builds the menu bar with its File menu, and the save dialog. CreateExportMenus later adds the
// SQL menu to the same bar, so this has to come first. What depends on the current document or the
// history is left to menuFileClick, which runs whenever the menu is about to open.
QMenuBar *TfrmSqlQuery::CreateMainMenu()
{
    MainMenu = new QMenuBar(this);
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    menuFile = MainMenu->addMenu(QStringLiteral("ファイル(&F)"));
    menuFile->setObjectName(QStringLiteral("menuFile"));
    auto addItem = [this](const char *pName, const QString &sCaption, const QKeySequence &Shortcut, std::function<void()> fnClick) {
        QAction *pAction = menuFile->addAction(sCaption);
        pAction->setObjectName(QLatin1String(pName));
        pAction->setShortcut(Shortcut);
        connect(pAction, &QAction::triggered, this, [this, fnClick] { Guarded(fnClick); });
        return pAction;
    };
    menuFileNewDocument = addItem("menuFileNewDocument", QStringLiteral("新規(&N)..."), QKeySequence(Qt::CTRL | Qt::Key_N),
                                  [this] { m_pHost->NewDocument(); });
    menuFileOpenDocument = addItem("menuFileOpenDocument", QStringLiteral("開く(&O)..."), QKeySequence(Qt::CTRL | Qt::Key_O),
                                   [this] { m_pHost->OpenDocument(); });
    menuFileHistory = menuFile->addMenu(QStringLiteral("最近使ったファイル"));
    menuFileHistory->setObjectName(QStringLiteral("menuFileHistory"));
    // Twenty fixed slots, hidden until menuFileClick gives them a path. The item's text is the
    // path that gets opened, so the text must remain the bare file name, without numbering or
    // shortening.
    for (int i = 0; i < 20; ++i)
    {
        QAction *pItem = menuFileHistory->addAction(QString());
        pItem->setVisible(false);
        connect(pItem, &QAction::triggered, this, [this, pItem] {
            if (!pItem->text().isEmpty())
                Guarded([this, pItem] { m_pHost->OpenFile(pItem->text()); });
        });
    }
    menuFile->addSeparator();
    menuFileSave = addItem("menuFileSave", QStringLiteral("SQLを保存(&S)"), QKeySequence(Qt::CTRL | Qt::Key_S),
                           [this] { menuFileSaveClick(); });
    menuFileSaveAs = addItem("menuFileSaveAs", QStringLiteral("SQLに名前をつけて保存(&A)..."), QKeySequence(),
                             [this] { menuFileSaveAsClick(); });
    menuFileReload = menuFile->addMenu(QStringLiteral("開きなおす"));
    menuFileReload->setObjectName(QStringLiteral("menuFileReload"));
    // The group makes the encodings exclusive: ticking one unticks the one before.
    auto *pReloadGroup = new QActionGroup(menuFileReload);
    const QStringList ssNames = GetEncodingList();
    const QStringList ssDisplayNames = GetEncodingDisplayNames();
    for (int i = 0; i < ssNames.size(); ++i)
    {
        QAction *pItem = menuFileReload->addAction(ssDisplayNames.value(i));
        pItem->setCheckable(true);
        // The tooltip carries the encoding's internal name, while the caption is the display name.
        // menuFileClick compares it to find the current encoding and menuFileReloadItemClick looks
        // the encoding up by it, so changing the tooltip text would break both.
        pItem->setToolTip(ssNames[i]);
        pItem->setStatusTip(ssNames[i]);
        pReloadGroup->addAction(pItem);
        connect(pItem, &QAction::triggered, this, [this, pItem] { Guarded([this, pItem] { menuFileReloadItemClick(pItem); }); });
    }
    menuFile->addSeparator();
    menuFilePrintSql = addItem("menuFilePrintSql", QStringLiteral("SQLの印刷(&P)..."), QKeySequence(Qt::CTRL | Qt::Key_P),
                               [this] { menuFilePrintSqlClick(); });
    menuFile->addSeparator();
    menuFileFileExt = addItem("menuFileFileExt", QStringLiteral("ファイルの関連付け..."), QKeySequence(),
                              [this] { menuFileFileExtClick(); });
    menuFile->addSeparator();
    menuFileClose = addItem("menuFileClose", QStringLiteral("タブを閉じる"), QKeySequence(Qt::CTRL | Qt::Key_W),
                            [this] { menuFileCloseClick(); });
    X1 = addItem("X1", QStringLiteral("終了(&X)"), QKeySequence(), [this] { X1Click(); });
    connect(menuFile, &QMenu::aboutToShow, this, [this] { Guarded([this] { menuFileClick(); }); });

    SqlSaveDialog = new TSaveTextFileDialogEx(this);
    SqlSaveDialog->setObjectName(QStringLiteral("SqlSaveDialog"));
    SqlSaveDialog->DefaultExt = QStringLiteral("sql");
    SqlSaveDialog->Filter = QStringLiteral("SQLファイル|*.sql|DDLファイル|*.ddl|テキストファイル|*.txt|すべてのファイル|*");
    SqlSaveDialog->Options |= ofOverwritePrompt;
    // Must be in the same order as GetEncodingList, since menuFileSaveAsClick uses a position in
    // that list as the dialog's index.
    SqlSaveDialog->Encodings = ssDisplayNames;
    return MainMenu;
}

QList<QMenu *> TfrmSqlQuery::DocumentMenus() const
{
    return { menuFile, menuEdit, menuSql };
}

// Refreshes the menu just before it shows. With 3 files in the history, slots 0 to 2 get their
// paths and the other 17 are emptied and hidden; entries beyond the number of slots are not shown.
void TfrmSqlQuery::menuFileClick()
{
    const QStringList ssHistory = m_pHost->FileHistory();
    const QList<QAction *> items = menuFileHistory->actions();
    for (int i = 0; i < items.size(); ++i)
    {
        items[i]->setText(ssHistory.value(i));
        items[i]->setToolTip(ssHistory.value(i));
        items[i]->setVisible(i < ssHistory.size() && !ssHistory[i].isEmpty());
    }
    // A document without a file has nothing to read again.
    menuFileReload->setEnabled(!m_sFileName.isEmpty());
    const QString sEncoding = GetEncodingName(m_Encoding);
    for (QAction *pItem : menuFileReload->actions())
        if (pItem->toolTip() == sEncoding)
            pItem->setChecked(true);
    menuFileFileExt->setEnabled(!m_pHost->IsStoreAppMode());
}

void TfrmSqlQuery::Save()
{
    menuFileSaveClick();
}

// Writes the text to m_sFileName in the current encoding and line break. It returns false only
// when the user declines to lose characters, and throws on a failed write. The name, encoding and
// line break must be in the members beforehand; the document's state is updated after the write,
// so a failure leaves the text marked as modified.
bool TfrmSqlQuery::SaveToFile()
{
    // No encoding set means the default one, which then becomes the document's encoding once the
    // save has worked.
    const TEncoding *pEncoding = m_Encoding ? m_Encoding : GetDefaultEncoding();
    // The order of the tests decides when the user is asked: an encoding with UTF in its display
    // name skips the character check, and the question appears only if that check fails.
    if (!GetEncodingDisplayName(pEncoding).contains(QLatin1String("UTF")) && !CheckEncoding(pEncoding) &&
        AppMessageBox(kEncodingQuestion, MB_OKCANCEL | MB_ICONWARNING) != IDOK)
        return false;
    // The text as the editor holds it: a file without a final line break
    // keeps it that way.
    const QString sLineBreak = LineBreakString(m_FileLineBreak);
    // In UTF-8 mode the editor's own buffer is handed over, which spares converting the text to a
    // QString and back. The pointer is good only until the editor's content changes, so it is used
    // at once and not kept.
    if (memoSql->isUtf8())
        SaveUtf8TextWithEncoding(m_sFileName,
                                 QByteArrayView(reinterpret_cast<const char *>(memoSql->SendScintilla(QsciScintillaBase::SCI_GETCHARACTERPOINTER)),
                                                qsizetype(memoSql->SendScintilla(QsciScintillaBase::SCI_GETLENGTH))),
                                 pEncoding, sLineBreak);
    else
        SaveTextWithEncoding(m_sFileName, memoSql->text(), pEncoding, sLineBreak);
    // Read after the write, so that it is the time of the file just saved.
    m_dtFileTS = GetFileTimeStamp(m_sFileName);
    m_Encoding = pEncoding;
    // Affects line ends typed from now on; it does not convert those already in the text.
    memoSql->setEolMode(EolModeOf(m_FileLineBreak));
    memoSql->setModified(false);
    memoSql->viewport()->update();
    SetFileCaption();
    m_pHost->EntryFileHistory(m_sFileName);
    return true;
}

// Saves under the known name, or turns to Save As when there is none or the write fails. If the
// user declines the encoding question, nothing more happens and the document remains modified.
void TfrmSqlQuery::menuFileSaveClick()
{
    if (m_sFileName.isEmpty())
    {
        menuFileSaveAsClick();
        return;
    }
    try
    {
        SaveToFile();
    }
    catch (const EVelqAbort &)
    {
        throw;
    }
    catch (const std::exception &e)
    {
        // The document stays as it is; the user picks another file or
        // encoding.
        const auto *pVelq = dynamic_cast<const EVelqError *>(&e);
        const QString sMessage = pVelq ? pVelq->Message() : QString::fromUtf8(e.what());
        GlobalLogger().WriteError(sMessage);
        AppMessageBox(sMessage, MB_OK | MB_ICONSTOP);
        menuFileSaveAsClick();
    }
}

// Repeats the dialog until a save succeeds or the user backs out, by cancelling the dialog or by
// declining the encoding question. The steps after the loop run in each of these cases.
void TfrmSqlQuery::menuFileSaveAsClick()
{
    SqlSaveDialog->Title = QStringLiteral("SQLの保存 - ") + WithoutModifiedMark(ShortCaption());
    for (;;)
    {
        SqlSaveDialog->FileName = m_sFileName;
        // A document with no file yet is offered the encoding from the options, one with a file
        // its own.
        const TEncoding *pOffered = m_sFileName.isEmpty() ? GetEncodingByName(GlobalOption().SqlDefaultEncodingName) : m_Encoding;
        // An encoding missing from the list gives -1, and the dialog then keeps the index it had.
        if (const int nIndex = int(GetEncodingList().indexOf(GetEncodingName(pOffered))); nIndex >= 0)
            SqlSaveDialog->EncodingIndex = nIndex;
        SqlSaveDialog->LineBreak = m_FileLineBreak;
        if (!SqlSaveDialog->Execute(this))
            break;
        // SaveToFile works from the members, so the new choice has to be stored in them before it
        // is known to work. The old name and encoding are kept to go back to when the save is
        // declined or throws.
        const QString sOldFileName = m_sFileName;
        const TEncoding *pOldEncoding = m_Encoding;
        m_sFileName = SqlSaveDialog->FileName;
        m_Encoding = GetEncodingByIndex(SqlSaveDialog->EncodingIndex);
        m_FileLineBreak = SqlSaveDialog->LineBreak;
        try
        {
            if (!SaveToFile())
            {
                m_sFileName = sOldFileName;
                m_Encoding = pOldEncoding;
            }
            break;
        }
        catch (const EVelqAbort &)
        {
            m_sFileName = sOldFileName;
            m_Encoding = pOldEncoding;
            throw;
        }
        catch (const std::exception &e)
        {
            // The window keeps naming the file it holds; the dialog comes
            // again for another choice.
            m_sFileName = sOldFileName;
            m_Encoding = pOldEncoding;
            const auto *pVelq = dynamic_cast<const EVelqError *>(&e);
            const QString sMessage = pVelq ? pVelq->Message() : QString::fromUtf8(e.what());
            GlobalLogger().WriteError(sMessage);
            AppMessageBox(sMessage, MB_OK | MB_ICONSTOP);
        }
    }
    UpdateEncodingLabel();
    if (!m_sFileName.isEmpty())
        m_pHost->EntryFileHistory(m_sFileName);
    // The editor settings depend on the file name, so they are made anew after a possible rename.
    // The new object has to be in m_EditorConfig before ApplyEditor is given its pointer.
    m_EditorConfig = TEditorConfig::CreateEditorConfig(m_sFileName);
    ShellServices().FormAppearance().ApplyEditor(memoSql, m_EditorConfig.get());
}

// Reads the file again in the encoding picked from the menu. The question comes only if there are
// unsaved edits, and cancelling it leaves the document as it was.
void TfrmSqlQuery::menuFileReloadItemClick(QAction *pItem)
{
    if (GetModified() && AppMessageBox(QStringLiteral("ファイルは編集されていますがよろしいですか？"), MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return;
    // An unknown name lets the loader detect the encoding.
    OpenSqlAndShow(nullptr, m_sFileName, GetEncodingByName(pItem->toolTip()));
}

// Prints the whole text to a printer that is already set up; asking the user is left to
// menuFilePrintSqlClick. The style scope ends with this method, so the editor gets its fonts back
// even when the failed print throws.
void TfrmSqlQuery::PrintSql(TSqlPrinter &Printer)
{
    Printer.Title = WithoutModifiedMark(Caption());
    const TPrintStyleScope scope(*memoSql);
    if (!Printer.printRange(memoSql))
        throw EVelqError(QStringLiteral("The SQL could not be printed."));
}

void TfrmSqlQuery::menuFilePrintSqlClick()
{
    TSqlPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
    if (dialog.exec() != QDialog::Accepted)
        return;
    PrintSql(printer);
}

void TfrmSqlQuery::menuFileFileExtClick()
{
    ShellServices().MainWindow().ShowFileAssociations(this);
}

// Inside the MDI area the editor sits in a subwindow, and closing that takes the frame along with
// the editor. A window standing on its own is closed directly.
void TfrmSqlQuery::menuFileCloseClick()
{
    if (auto *pSub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        pSub->close();
    else
        close();
}

// Closes the main window, not just this editor; if there is no main window, nothing happens.
void TfrmSqlQuery::X1Click()
{
    if (QWidget *pMain = ShellServices().MainWindow().MainWindow())
        pMain->close();
}
