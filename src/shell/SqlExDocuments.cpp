// The main window's document commands: making and opening document windows,
// the recent-file list, the File menu and the documentation viewer.

#include "shell/frmFileExt.h"
#include "shell/frmSqlEx.h"

#include "core/EncodingList.h"
#include "core/Logger.h"
#include "core/VelqError.h"
#include "settings/KqOption.h"
#include "settings/Settings.h"
#include "shell/DocumentStub.h"
#include "shell/RecentFiles.h"
#include "shell/SelectDocumentType.h"
#include "ui/components/FileDialog.h"
#include "ui/components/TabInterface.h"

#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// These names are the keys of the factory map, and the ER one is also compared with GetWindowType.
// A factory registered under any other spelling is not found, and MakeDocument then falls back to
// the stub window.
const QString kSqlEditor = QStringLiteral("sql editor");
const QString kEREditor = QStringLiteral("er editor");
const QString kScriptEditor = QStringLiteral("script editor");
const QString kTableEditor = QStringLiteral("table editor");
const QString kDesignTable = QStringLiteral("design table");
const QString kFileHistoryKey = QStringLiteral("SqlHistory");

// Only a file that cannot be opened throws, with Qt's reason in the text. Bytes that are not valid
// UTF-8 become replacement characters.
QString ReadUtf8(const QString &sFileName)
{
    QFile file(sFileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("The file cannot be read: ") + sFileName + QStringLiteral(": ") + file.errorString());
    return QString::fromUtf8(file.readAll());
}

} // namespace

void TfrmSqlEx::ShowFileAssociations(QWidget *pOwner)
{
    TfrmFileExt dialog(pOwner);
    // The hook takes the place of the modal run. The dialog lives on the stack, so the hook must
    // not keep it after returning.
    if (OnShowFileAssociations)
        OnShowFileAssociations(dialog);
    else
        dialog.exec();
}

void TfrmSqlEx::CreateFileMenu(QMenu *menuFile)
{
    menuFile->setObjectName(QStringLiteral("menuFile"));
    // Gives each command the same error handling: an exception must not escape from a slot into
    // Qt's event loop, so it is shown here. The action is returned for callers that change it
    // later.
    auto addItem = [&](const char *pName, const QString &sCaption, const QKeySequence &shortcut, auto onClick) {
        QAction *pAction = menuFile->addAction(sCaption);
        pAction->setObjectName(QLatin1String(pName));
        pAction->setShortcut(shortcut);
        // The slot holds its own copy of onClick, because the locals of this function are gone by
        // the time the menu is used.
        connect(pAction, &QAction::triggered, this, [this, onClick] {
            try
            {
                onClick();
            }
            catch (const std::exception &e)
            {
                Show_AppException(e);
            }
        });
        return pAction;
    };
    addItem("menuFileNewDocument", QStringLiteral("新規(&N)..."), QKeySequence(Qt::CTRL | Qt::Key_N), [this] { NewDocument(); });
    addItem("menuFileOpenDocument", QStringLiteral("開く(&O)..."), QKeySequence(Qt::CTRL | Qt::Key_O), [this] { OpenDocument(); });
    menuFileHistory = menuFile->addMenu(QStringLiteral("最近使ったファイル"));
    menuFileHistory->setObjectName(QStringLiteral("menuFileHistory"));
    // The items are made once, hidden and without text. LoadFileHistory later fills them by
    // position, so their number and order must stay as built here.
    for (int i = 0; i < TRecentFiles::kCount; ++i)
    {
        QAction *pItem = menuFileHistory->addAction(QString());
        pItem->setVisible(false);
        connect(pItem, &QAction::triggered, this, [this, pItem] {
            // The path is taken from the item's text at the time of the click, so the item opens
            // the file it shows; one that was never filled does nothing.
            if (pItem->text().isEmpty())
                return;
            try
            {
                OpenFile(pItem->text(), nullptr);
            }
            catch (const std::exception &e)
            {
                Show_AppException(e);
            }
        });
    }
    menuFile->addSeparator();
    QAction *pFileExt = addItem("menuFileFileExt", QStringLiteral("ファイルの関連付け..."), QKeySequence(),
        [this] { ShowFileAssociations(this); });
    menuFile->addSeparator();
    addItem("menuFileTabClose", QStringLiteral("タブを閉じる"), QKeySequence(Qt::CTRL | Qt::Key_W), [this] { MDIClient->closeActiveSubWindow(); });
    addItem("menuFileExit", QStringLiteral("終了(&X)"), QKeySequence(), [this] { close(); });
    // Runs each time the menu is about to open, so files entered since the last time appear
    // without a separate refresh.
    connect(menuFile, &QMenu::aboutToShow, this, [this, pFileExt] {
        // A store-installed program leaves associations to the store.
        pFileExt->setEnabled(!m_bStoreAppMode);
        try
        {
            LoadFileHistory();
        }
        catch (const std::exception &e)
        {
            Show_AppException(e);
        }
    });

    connect(MDIClient, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *pSub) {
        // Qt passes null when no sub-window is active. MergeDocumentMenus then gets null as well
        // and puts the plain main menus back.
        auto *pDocument = pSub ? qobject_cast<TfrmKqMdiClientBase *>(pSub->widget()) : nullptr;
        if (pDocument)
            pDocument->ChildActivated();
        MergeDocumentMenus(pDocument);
        SetupTabControl();
        m_nLastTabClickTime = 0;
    });
    CreateOpenDialogs();
}

void TfrmSqlEx::MergeDocumentMenus(TfrmKqMdiClientBase *pDocument)
{
    // A replaced main menu leaves the bar, not only the view: its shortcuts
    // would otherwise clash with the document's.
    QMenuBar *pBar = menuBar();
    // actions() returns a list of its own, so taking actions off the bar does not disturb the
    // walk.
    for (QAction *pAction : pBar->actions())
        pBar->removeAction(pAction);
    const QList<QMenu *> documentMenus = pDocument ? pDocument->DocumentMenus() : QList<QMenu *>();
    // Menus are matched by object name, not by caption, so a document's menu must carry the name
    // of the main menu it replaces. Null means that the main menu stays.
    auto documentMenuNamed = [&](const QAction *pMain) -> QMenu * {
        for (QMenu *pMenu : documentMenus)
            if (pMain->menu() && pMenu->objectName() == pMain->menu()->objectName())
                return pMenu;
        return nullptr;
    };
    // Rebuilds the bar in the order of the main menus. With File, Edit and Window in the main
    // window and Edit and Query in the document, the bar becomes File, the document's Edit, Query,
    // Window.
    for (QAction *pMain : m_MainMenuActions)
    {
        // Document menus that replace no main menu are placed just before the Window menu, in the
        // document's own order.
        if (pMain->menu() == menuWindow)
            for (QMenu *pMenu : documentMenus)
                if (std::none_of(m_MainMenuActions.begin(), m_MainMenuActions.end(),
                                 [&](const QAction *p) { return documentMenuNamed(p) == pMenu; }))
                    pBar->addAction(pMenu->menuAction());
        QMenu *pReplacement = documentMenuNamed(pMain);
        pBar->addAction(pReplacement ? pReplacement->menuAction() : pMain);
    }
}

void TfrmSqlEx::CreateOpenDialogs()
{
    auto make = [this](const QString &sTitle, const QString &sExt, const QString &sFilter) {
        auto dialog = std::make_unique<TOpenTextFileDialog>();
        dialog->Title = sTitle;
        dialog->DefaultExt = sExt;
        dialog->Filter = sFilter;
        dialog->Options = ofHideReadOnly | ofFileMustExist | ofEnableSizing;
        return dialog;
    };
    FileOpenDialog = make(QStringLiteral("ドキュメントを開く"), QStringLiteral("sql"),
                          QStringLiteral("対応するすべての形式|*.sql;*.ddl;*.kqer;*.dms|SQLファイル|*.sql|DDLファイル|*.ddl|"
                                         "ER図ファイル|*.kqer|スクリプトファイル|*.dms|テキストファイル|*.txt|すべてのファイル|*"));
    SqlOpenDialog = make(QStringLiteral("SQLを開く"), QStringLiteral("sql"),
                         QStringLiteral("SQLファイル|*.sql|DDLファイル|*.ddl|テキストファイル|*.txt|すべてのファイル|*"));
    EROpenDialog = make(QStringLiteral("ER図を開く"), QStringLiteral("kqer"), QStringLiteral("ER図|*.kqer"));
    // A diagram is read in its own format and OpenEREditor passes no encoding, so there is nothing
    // to choose.
    EROpenDialog->ShowEncodingList = false;
}

void TfrmSqlEx::RegisterDocumentFactory(const QString &sWindowType, TDocumentFactory factory)
{
    // A second registration for the same type replaces the first.
    m_DocumentFactories[sWindowType] = std::move(factory);
}

TfrmKqMdiClientBase *TfrmSqlEx::MakeDocument(const QString &sWindowType)
{
    const auto it = m_DocumentFactories.find(sWindowType);
    // A type without a usable factory still gets a window, the stub, so callers never have to test
    // for null.
    if (it == m_DocumentFactories.end() || !it->second)
        return AddDocument(new TfrmDocumentStub(sWindowType, this));
    // Holds the widget until the cast has proved its class; if the throw below is reached, the
    // widget is freed on the way out.
    std::unique_ptr<QWidget> pWidget(it->second());
    auto *pDocument = qobject_cast<TfrmKqMdiClientBase *>(pWidget.get());
    if (!pDocument)
        throw EVelqError(QStringLiteral("The maker of \"%1\" made no document window").arg(sWindowType));
    // Given up just before AddDocument, where the sub-window becomes the owner. Two owners would
    // free the document twice.
    pWidget.release();
    return AddDocument(pDocument);
}

TfrmKqMdiClientBase *TfrmSqlEx::AddDocument(TfrmKqMdiClientBase *pDocument)
{
    // In tab mode a document has no frame and is maximised below; otherwise it is an ordinary
    // window within the area.
    QMdiSubWindow *pSub = MDIClient->addSubWindow(pDocument, TabMode() ? Qt::FramelessWindowHint : Qt::SubWindow);
    // Closing the sub-window frees it and the document inside it. A pointer held across a call
    // that may close the window therefore needs a guard, such as the QPointer in OpenTable.
    pSub->setAttribute(Qt::WA_DeleteOnClose);
    pSub->setWindowTitle(pDocument->ShortCaption());
    if (TabMode())
        pSub->setWindowState(Qt::WindowMaximized);
    // The tab goes with the window at once: the tab list never holds a
    // window that is gone.
    connect(pDocument, &QObject::destroyed, this, [this](QObject *pGone) { RemoveTabOf(pGone); });
    // Queued, so the tabs are set up from the event loop once the destruction is over, not in the
    // middle of it.
    connect(pDocument, &TfrmKqMdiClientBase::DocumentDestroyed, this, [this] { SetupTabControl(); }, Qt::QueuedConnection);
    // With the document as the context object, Qt drops this link when the document dies, so the
    // lambda cannot run on a freed pointer.
    connect(pSub, &QMdiSubWindow::windowStateChanged, pDocument,
            [pDocument](Qt::WindowStates OldState, Qt::WindowStates NewState) { pDocument->HandleTabModeState(OldState, NewState); });
    return pDocument;
}

// The window of a load that failed is freed with its sub-window before the
// error goes on: a never-shown document must not stay for the whole run.
void TfrmSqlEx::FreeDocument(TfrmKqMdiClientBase *pDocument)
{
    // Deleting the sub-window takes the document along as its child, so deleting both would free
    // it twice. The caller's pointer is dead after either branch.
    if (auto *pSub = qobject_cast<QMdiSubWindow *>(pDocument->parentWidget()))
        delete pSub;
    else
        delete pDocument;
}

TfrmKqMdiClientBase *TfrmSqlEx::NewSqlEditor(TKqExConnection *pConnection, const QString &sSql)
{
    TfrmKqMdiClientBase *pDocument = MakeDocument(kSqlEditor);
    // One counter serves the three editors: if it stands at 4, this window is "Query-4" and a
    // diagram made next is "ER-5".
    pDocument->SetCaption(QStringLiteral("Query-") + QString::number(m_nNewDocumentNo++));
    pDocument->ShowNew(pConnection, sSql);
    SetupTabControl();
    return pDocument;
}

TfrmKqMdiClientBase *TfrmSqlEx::NewEREditor(bool bShowDocumentProperty)
{
    TfrmKqMdiClientBase *pDocument = MakeDocument(kEREditor);
    pDocument->SetCaption(QStringLiteral("ER-") + QString::number(m_nNewDocumentNo++));
    // The ER window reads the template and asks for the document's
    // properties itself; the flag travels as its starting text.
    pDocument->ShowNew(nullptr, bShowDocumentProperty ? QStringLiteral("property") : QString());
    SetupTabControl();
    return pDocument;
}

TfrmKqMdiClientBase *TfrmSqlEx::NewScriptEditor()
{
    TfrmKqMdiClientBase *pDocument = MakeDocument(kScriptEditor);
    pDocument->SetCaption(QStringLiteral("Script-") + QString::number(m_nNewDocumentNo++));
    pDocument->ShowNew(nullptr, QString());
    SetupTabControl();
    return pDocument;
}

TfrmSelectDocumentType *TfrmSqlEx::SelectDocumentTypeDialog()
{
    // Made on first use and then kept, with this window as its parent to free it.
    if (!m_pSelectDocumentType)
        m_pSelectDocumentType = new TfrmSelectDocumentType([this] { return NewSqlEditor(); },
                                                           [this] { return NewEREditor(true); },
                                                           [this] { return NewScriptEditor(); }, this);
    return m_pSelectDocumentType;
}

TfrmKqMdiClientBase *TfrmSqlEx::NewDocument()
{
    TfrmSelectDocumentType *pDialog = SelectDocumentTypeDialog();
    // The dialog is reused, so the document of the previous run must be forgotten; otherwise a
    // cancel could hand it out again.
    pDialog->ClearDocument();
    pDialog->exec();
    // An error raised while the dialog was running is kept there and thrown again only now, so it
    // reaches the caller without crossing the dialog's event loop.
    if (pDialog->Error())
        std::rethrow_exception(pDialog->Error());
    return pDialog->Document();
}

QString TfrmSqlEx::DocumentKindOfFile(const QString &sFileName)
{
    // Cut down to the file name first, so that a dot in a folder name is not taken for an
    // extension: "/a.dms/readme" has none.
    const QString sName = QFileInfo(sFileName).fileName();
    const int nDot = sName.lastIndexOf(QLatin1Char('.'));
    // Keeps the dot and ignores case: "Plan.v2.kqer" gives ".KQER" and opens in the ER editor. A
    // name without a dot gives an empty text and, like an unknown extension, ends at the SQL
    // editor.
    const QString sExt = nDot < 0 ? QString() : sName.mid(nDot).toUpper();
    if (sExt == QLatin1String(".KQER") || sExt == QLatin1String(".KQE") || sExt == QLatin1String(".KQERC") ||
        sExt == QLatin1String(".KQERX"))
        return kEREditor;
    if (sExt == QLatin1String(".DMS"))
        return kScriptEditor;
    return kSqlEditor;
}

TfrmKqMdiClientBase *TfrmSqlEx::OpenFile(const QString &sFileName, const TEncoding *pEncoding)
{
    const QString sKind = DocumentKindOfFile(sFileName);
    if (sKind == kEREditor) {
        // A diagram is edited in one window: the window that has the file
        // comes forward, where a second would open read-only behind its lock.
        const QString sPath = QFileInfo(sFileName).canonicalFilePath();
        // The canonical path resolves links and relative parts, so one file reached by two routes
        // compares equal. It is empty for a file that does not exist; the search is then skipped
        // and the load below reports the problem.
        for (int i = 0; i < TabWindowCount() && !sPath.isEmpty(); ++i) {
            TfrmKqMdiClientBase *pOpen = TabWindow(i);
            // A diagram that has no file yet is passed over, as it cannot be the one asked for.
            if (pOpen->GetWindowType() == kEREditor && !pOpen->GetFileName().isEmpty()
                && QFileInfo(pOpen->GetFileName()).canonicalFilePath() == sPath) {
                ActiveTabIndex(i, false);
                // Entered here too, because the return skips the entry made after a load.
                EntryFileHistory(sFileName);
                return pOpen;
            }
        }
    }
    TfrmKqMdiClientBase *pDocument = MakeDocument(sKind);
    try
    {
        // The ER editor reads its own format and ignores the encoding.
        pDocument->OpenAndShow(nullptr, sFileName, sKind == kEREditor ? nullptr : pEncoding);
    }
    catch (...)
    {
        FreeDocument(pDocument);
        throw;
    }
    // Comes after the load, so a diagram that could not be opened does not get into the list.
    if (sKind == kEREditor)
        EntryFileHistory(sFileName);
    SetupTabControl();
    return pDocument;
}

QWidget *TfrmSqlEx::OpenDocumentFile(const QString &sFileName, const TEncoding *pEncoding)
{
    return OpenFile(sFileName, pEncoding);
}

const TEncoding *TfrmSqlEx::EncodingOfDialogIndex(int nIndex)
{
    // Index 0 is the automatic detection that FillEncodings puts first, answered with null. The
    // others are shifted by one: index 3 is encoding 2.
    return nIndex > 0 ? GetEncodingByIndex(nIndex - 1) : nullptr;
}

static void FillEncodings(TOpenTextFileDialog &dialog)
{
    // The extra first entry is what EncodingOfDialogIndex subtracts again; the two must change
    // together.
    dialog.Encodings = QStringList { QStringLiteral("(自動検出)") } + GetEncodingDisplayNames();
}

TfrmKqMdiClientBase *TfrmSqlEx::OpenDocument()
{
    FillEncodings(*FileOpenDialog);
    if (!FileOpenDialog->Execute(this))
        return nullptr;
    return OpenFile(FileOpenDialog->FileName, EncodingOfDialogIndex(FileOpenDialog->EncodingIndex));
}

TfrmKqMdiClientBase *TfrmSqlEx::OpenSqlEditor()
{
    FillEncodings(*SqlOpenDialog);
    if (!SqlOpenDialog->Execute(this))
        return nullptr;
    // Made directly and not through OpenFile, so the chosen file opens as SQL whatever its
    // extension: a ".dms" file picked under the all-files filter also lands in the SQL editor.
    TfrmKqMdiClientBase *pDocument = MakeDocument(kSqlEditor);
    try
    {
        pDocument->OpenAndShow(nullptr, SqlOpenDialog->FileName, EncodingOfDialogIndex(SqlOpenDialog->EncodingIndex));
    }
    catch (...)
    {
        FreeDocument(pDocument);
        throw;
    }
    SetupTabControl();
    return pDocument;
}

TfrmKqMdiClientBase *TfrmSqlEx::OpenEREditor()
{
    if (!EROpenDialog->Execute(this))
        return nullptr;
    return OpenFile(EROpenDialog->FileName, nullptr);
}

TfrmKqMdiClientBase *TfrmSqlEx::OpenTable(TKqExConnection *pConnection, const QString &sFullTableName,
    const QString &sObjectType, const QString &sLName, int nMaxRecords, bool bShowConditionWindow)
{
    TfrmKqMdiClientBase *pDocument = MakeDocument(kTableEditor);
    // Cancel in a condition dialog shown first closes the window at once.
    const QPointer<TfrmKqMdiClientBase> pOpened(pDocument);
    try {
        pDocument->ShowTableEx(pConnection, sFullTableName, sObjectType, sLName, nMaxRecords, bShowConditionWindow);
    } catch (...) {
        // The window may have closed and freed itself before the error arrived. The guard is then
        // null, and freeing through the plain pointer would be a double delete.
        if (pOpened)
            FreeDocument(pDocument);
        SetupTabControl();
        throw;
    }
    SetupTabControl();
    // Returns the guard and not pDocument, so a window that closed itself during the call is
    // answered as null.
    return pOpened;
}

TfrmKqMdiClientBase *TfrmSqlEx::OpenDesignTable(TKqExConnection *pConnection, const QString &sFullTableName)
{
    TfrmKqMdiClientBase *pDocument = MakeDocument(kDesignTable);
    // A table whose definition cannot be read leaves no window behind.
    const QPointer<TfrmKqMdiClientBase> pOpened(pDocument);
    try {
        pDocument->ShowTable(pConnection, sFullTableName, QString());
    } catch (...) {
        if (pOpened)
            FreeDocument(pDocument);
        SetupTabControl();
        throw;
    }
    // The caption below may be touched only while the window still exists.
    if (!pOpened)
        return nullptr;
    // A caption "Design" with the table "dbo.Item" becomes "Design - dbo.Item"; an empty name adds
    // nothing.
    if (!sFullTableName.isEmpty())
        pDocument->SetCaption(pDocument->Caption() + QStringLiteral(" - ") + sFullTableName);
    SetupTabControl();
    return pDocument;
}

void TfrmSqlEx::EntryFileHistory(const QString &sFileName)
{
    TRecentFiles files;
    // The settings object is a temporary that lasts until the end of this statement, so the
    // history is not held open between calls.
    files.EntryFile(*CreateSettings(m_sSettingsRoot + kFileHistoryKey, true), sFileName);
}

QStringList TfrmSqlEx::FileHistory() const
{
    TRecentFiles files;
    files.Load(*CreateSettings(m_sSettingsRoot + kFileHistoryKey, true));
    return files.Visible();
}

void TfrmSqlEx::LoadFileHistory()
{
    TRecentFiles files;
    files.Load(*CreateSettings(m_sSettingsRoot + kFileHistoryKey, true));
    const QList<QAction *> items = menuFileHistory->actions();
    // Stops at the shorter of the two lists. Entry i belongs to item i, which relies on the
    // submenu holding just the items CreateFileMenu made.
    for (int i = 0; i < TRecentFiles::kCount && i < items.size(); ++i)
    {
        const TRecentFiles::TEntry &entry = files.Entry(i);
        items[i]->setText(entry.sFileName);
        items[i]->setToolTip(entry.sFileName);
        items[i]->setVisible(entry.bVisible);
    }
}

std::unique_ptr<QDialog> TfrmSqlEx::CreateDocumentViewer(const QString &sCaption, const QString &sFileName)
{
    // Read before a widget is made, so an unreadable file throws with nothing to undo.
    const QString sText = ReadUtf8(sFileName);
    auto pForm = std::make_unique<QDialog>();
    pForm->setWindowTitle(sCaption);
    auto *pLayout = new QVBoxLayout(pForm.get());
    pLayout->setContentsMargins(0, 0, 0, 0);
    // Only a lower-case ".md" is rendered, and never as an HTML file on disk.
    if (sFileName.endsWith(QLatin1String(".md")) && !ShellServices().MainWindow().IsWine())
    {
        auto *pBrowser = new QTextBrowser(pForm.get());
        pBrowser->setObjectName(QStringLiteral("Browser"));
        pBrowser->setOpenExternalLinks(true);
        // Relative links and images in the text are looked up in the document's own folder.
        pBrowser->setSearchPaths({ QFileInfo(sFileName).absolutePath() });
        pBrowser->setMarkdown(sText);
        pLayout->addWidget(pBrowser);
    }
    else
    {
        auto *pMemo = new QPlainTextEdit(pForm.get());
        pMemo->setObjectName(QStringLiteral("Memo"));
        pMemo->setReadOnly(true);
        pMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
        QPalette palette = pMemo->palette();
        // Background and text colour are set as a pair: with the light background alone, the light
        // text of a dark theme would be hard to read.
        palette.setColor(QPalette::Base, QColor(0xFF, 0xFB, 0xF0));
        palette.setColor(QPalette::Text, Qt::black);
        pMemo->setPalette(palette);
        QFont font(GlobalOption().GenFormFontName);
        // Qt accepts only point sizes above zero, so any other setting keeps the default size.
        if (GlobalOption().GenFormFontSize > 0)
            font.setPointSize(GlobalOption().GenFormFontSize);
        // If the named font is missing, these two settings steer Qt towards a monospaced
        // substitute, which keeps columns aligned.
        font.setFixedPitch(true);
        font.setStyleHint(QFont::Monospace);
        pMemo->setFont(font);
        pMemo->setPlainText(sText);
        pLayout->addWidget(pMemo);
    }
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Half the screen each way and centred: on 1920 by 1080 the viewer is 960 by 540, and its
    // corner lies 480 to the left of the centre and 270 above it.
    pForm->resize(screen.width() / 2, screen.height() / 2);
    pForm->move(screen.center() - QPoint(screen.width() / 4, screen.height() / 4));
    ShellServices().FormAppearance().ApplyForm(pForm.get());
    return pForm;
}

void TfrmSqlEx::ShowDocument(const QString &sCaption, const QString &sFileName)
{
    // The viewer is freed on return, so a hook may use it only during the call.
    const std::unique_ptr<QDialog> viewer = CreateDocumentViewer(sCaption, sFileName);
    if (OnShowDocumentViewer)
        OnShowDocumentViewer(*viewer);
    else
        viewer->exec();
}

void TfrmSqlEx::DestroyDocuments()
{
    // Must come first: freeing the windows makes the area report activations, whose handler would
    // rebuild menus and tabs in the middle of the teardown.
    MDIClient->disconnect(this);
    // The tabs would otherwise hold the windows freed below.
    while (tabMDI->TabCount() > 0)
        tabMDI->DeleteTab(tabMDI->TabCount() - 1);
    // Every sub-window still here, with those closed but not yet deleted,
    // which the area no longer lists: their windows' links to this window
    // would otherwise fire into it while its base class frees them.
    QList<QPointer<QMdiSubWindow>> Subs;
    for (QMdiSubWindow *pSub : MDIClient->findChildren<QMdiSubWindow *>()) {
        // Cuts the links AddDocument made from the document to this window, among them the one
        // that removes its tab.
        if (auto *pDocument = qobject_cast<TfrmKqMdiClientBase *>(pSub->widget()))
            pDocument->disconnect(this);
        // The guarded pointer turns null if the window is freed along with another, and deleting
        // null does nothing.
        Subs << pSub;
    }
    // One sub-window may go with another it holds.
    for (const QPointer<QMdiSubWindow> &pSub : std::as_const(Subs))
        delete pSub.data();
}

QWidget *TfrmSqlEx::OpenControlPanel(const QString &sProduct, TKqExConnection &Connection, QWidget *)
{
    const auto it = m_ControlPanelFactories.find(sProduct);
    // Unlike MakeDocument, a product without a factory gets no stub window; the caller receives
    // null and must allow for it.
    if (it == m_ControlPanelFactories.end() || !it->second) {
        GlobalLogger().Write(QStringLiteral("No administration window for ") + sProduct);
        return nullptr;
    }
    std::unique_ptr<QWidget> pWidget(it->second());
    auto *pPanel = qobject_cast<TfrmKqMdiClientBase *>(pWidget.get());
    if (!pPanel)
        throw EVelqError(
            QStringLiteral("The maker of the %1 administration window made no document window").arg(sProduct));
    pWidget.release();
    // The panel is placed in the area before ShowNew, so it already has its sub-window when it
    // shows itself. A failure after this point must therefore remove both, which FreeDocument
    // does.
    AddDocument(pPanel);
    try {
        // The panel takes the connection, reads the server and shows itself.
        pPanel->ShowNew(&Connection, QString());
    } catch (...) {
        FreeDocument(pPanel);
        SetupTabControl();
        throw;
    }
    SetupTabControl();
    return pPanel;
}
