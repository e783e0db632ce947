/*
 * Shows geometries on a web map in one shared window, to view or to edit. Show writes an HTML page
 * into the map folder and the embedded browser loads it. A geometry edited on the map comes back
 * as a navigation to a velq: address, which BrowserBeforeNavigate reads into m_ssWKT and then
 * refuses, so the page stays. Text typed in the editor goes the other way: on losing the focus it
 * replaces m_ssWKT and the page is written and loaded again. After OK, Show hands m_ssWKT to the
 * caller.
 */
#include "dbtools/frmMap.h"

#include "core/HandlerGuard.h"
#include "core/Logger.h"
#include "core/ShellServices.h"
#include "dbtools/MapPage.h"
#include "dbtools/TileServerList.h"
#include "settings/KqOption.h"
#include "settings/OptionTypes.h"
#include "settings/ui/frmOption.h"
#include "ui/components/ModalResult.h"
#include "ui/components/SmallDialog.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

namespace {

const QString kWktUpdatePrefix = QStringLiteral("velq://wkt-update/");
// A link counts as the user's click only this soon after a click or key
// press in the browser.
constexpr qint64 kUserInputMs = 1500;

// The browser must know the page's private scheme, and share the program's
// OpenGL contexts, before the application object exists.
const bool g_bMapBrowserSetUp = [] {
    QWebEngineUrlScheme scheme("velq");
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    QWebEngineUrlScheme::registerScheme(scheme);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The value has no meaning; the variable exists so that its initializer runs with the
    // program's other globals, ahead of main().
    return true;
}();

// Becomes null by itself when the window is deleted, so Show then makes a new one and no caller
// gets a dangling pointer.
QPointer<TfrmMap> g_pMapWindow;

// The browser goes to the private scheme only through the page's rules,
// which never let a navigation there go ahead; a request that comes anyway
// (a picture or a frame of the page) is refused.
class TMapSchemeHandler : public QWebEngineUrlSchemeHandler
{
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob *pJob) override
    {
        pJob->fail(QWebEngineUrlRequestJob::RequestDenied);
    }
};

} // namespace

// Hands every navigation of the map page to the window's rules and logs the
// page's script errors instead of showing them.
class TMapWebPage : public QWebEnginePage
{
public:
    TMapWebPage(QWebEngineProfile *pProfile, TfrmMap *pForm)
        : QWebEnginePage(pProfile, pForm)
        , m_pForm(pForm)
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl &Url, NavigationType Type, bool bIsMainFrame) override
    {
        // True lets the browser go on, which the rules grant only to the load the window started
        // itself.
        return m_pForm->BrowserBeforeNavigate(Url, Type == NavigationTypeLinkClicked, bIsMainFrame);
    }
    // A link that asks for a new window goes through the same rules and
    // never opens one.
    QWebEnginePage *createWindow(WebWindowType) override { return new TMapWindowCatcher(profile(), m_pForm); }
    // The page's scripts never put up a dialog.
    void javaScriptAlert(const QUrl &, const QString &) override { }
    // The script gets the answer a user's Cancel would give and goes on without waiting.
    bool javaScriptConfirm(const QUrl &, const QString &) override { return false; }
    bool javaScriptPrompt(const QUrl &, const QString &, const QString &, QString *) override { return false; }
    void javaScriptConsoleMessage(
        JavaScriptConsoleMessageLevel Level, const QString &sMessage, int nLine, const QString &sSource) override
    {
        if (Level != ErrorMessageLevel)
            return;
        // The errors pile up until the next load starts, which empties the list.
        m_pForm->m_ssScriptErrors << sMessage;
        GlobalLogger().WriteDebug(QStringLiteral("Map page: %1 (%2:%3)").arg(sMessage, sSource).arg(nLine));
    }

private:
    // A throwaway page that stands in for the new window. Its navigation request goes through the
    // rules as a non-main frame, so it can neither load the map file nor change the geometry. If
    // no request comes, it lives until its parent, the map window, is deleted.
    class TMapWindowCatcher : public QWebEnginePage
    {
    public:
        TMapWindowCatcher(QWebEngineProfile *pProfile, TfrmMap *pForm)
            : QWebEnginePage(pProfile, pForm)
            , m_pForm(pForm)
        {
        }

    protected:
        bool acceptNavigationRequest(const QUrl &Url, NavigationType Type, bool) override
        {
            // Not the page's own frame: at most the system browser.
            m_pForm->BrowserBeforeNavigate(Url, Type == NavigationTypeLinkClicked, false);
            // The page is still inside its own call here, so it must not be deleted at once.
            deleteLater();
            return false;
        }

    private:
        TfrmMap *m_pForm;
    };

    TfrmMap *m_pForm;
};

TfrmMap::TfrmMap(QWidget *pParent)
    : QDialog(pParent, Qt::Window | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmMap"));
    setWindowTitle(QStringLiteral("Map"));
    resize(800, 600);

    // A profile of its own without a storage name keeps nothing on disk.
    m_pProfile = new QWebEngineProfile(this);
    m_pProfile->installUrlSchemeHandler("velq", new TMapSchemeHandler(m_pProfile));
    Browser = new QWebEngineView(this);
    Browser->setObjectName(QStringLiteral("Browser"));
    auto *pPage = new TMapWebPage(m_pProfile, this);
    QWebEngineSettings *pSettings = pPage->settings();
    pSettings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    pSettings->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    // The page is a local file; its tiles come from the tile server.
    pSettings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    pSettings->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
    Browser->setPage(pPage);
    Browser->setContextMenuPolicy(Qt::NoContextMenu);
    Browser->installEventFilter(this);

    pnlWktEditor = new QWidget(this);
    pnlWktEditor->setObjectName(QStringLiteral("pnlWktEditor"));
    memoWkt = new QPlainTextEdit(pnlWktEditor);
    memoWkt->setObjectName(QStringLiteral("memoWkt"));
    memoWkt->setLineWrapMode(QPlainTextEdit::NoWrap);
    memoWkt->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memoWkt->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The filter waits for the editor to lose the focus, which is when typed text is applied.
    memoWkt->installEventFilter(this);
    auto *pWktLayout = new QVBoxLayout(pnlWktEditor);
    pWktLayout->setContentsMargins(0, 0, 0, 0);
    pWktLayout->addWidget(memoWkt);
    pnlWktEditor->hide();

    m_pSplitter = new QSplitter(Qt::Vertical, this);
    m_pSplitter->addWidget(Browser);
    m_pSplitter->addWidget(pnlWktEditor);
    // Extra height goes to the map, and the text editor keeps its size.
    m_pSplitter->setStretchFactor(0, 1);
    m_pSplitter->setStretchFactor(1, 0);

    auto *pCaption = new QLabel(QStringLiteral("タイルサーバー : "), this);
    lbTileServerName = new QLabel(this);
    lbTileServerName->setObjectName(QStringLiteral("lbTileServerName"));
    btChangeTileServer = new QPushButton(QStringLiteral("タイルサーバーの変更"), this);
    btChangeTileServer->setObjectName(QStringLiteral("btChangeTileServer"));
    btOk = new QPushButton(QStringLiteral("OK"), this);
    btOk->setObjectName(QStringLiteral("btOk"));
    btOk->setDefault(true);
    btCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btClose = new QPushButton(QStringLiteral("閉じる(&C)"), this);
    btClose->setObjectName(QStringLiteral("btClose"));
    auto *pStrip = new QHBoxLayout;
    pStrip->addWidget(pCaption);
    pStrip->addWidget(lbTileServerName, 1);
    pStrip->addWidget(btChangeTileServer);
    pStrip->addSpacing(16);
    pStrip->addWidget(btOk);
    pStrip->addWidget(btCancel);
    pStrip->addWidget(btClose);
    auto *pLayout = new QVBoxLayout(this);
    pLayout->addWidget(m_pSplitter, 1);
    pLayout->addLayout(pStrip);

    connect(btOk, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(btCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(btClose, &QPushButton::clicked, this, [this] { done(mrClose); });
    connect(btChangeTileServer, &QPushButton::clicked, this,
        [this] { GuardHandler([this] { btChangeTileServerClick(); }); });
    // Typing enables OK. Code that fills the editor blocks this signal and sets the button itself.
    connect(memoWkt, &QPlainTextEdit::textChanged, this, [this] { btOk->setEnabled(true); });
    connect(Browser, &QWebEngineView::loadStarted, this, [this] { m_ssScriptErrors.clear(); });
}

// Page and profile are both children of the window, and Qt deletes children in the order they were
// added, which would take the profile first.
TfrmMap::~TfrmMap()
{
    // The page goes before the profile it was made with.
    delete Browser->page();
}

// Null before the first Show and after the window has been deleted.
TfrmMap *TfrmMap::Instance()
{
    return g_pMapWindow;
}

// Deleting a null pointer does nothing, so this may be called without a window and more than once.
void TfrmMap::FreeInstance()
{
    delete g_pMapWindow.data();
}

bool TfrmMap::CreateHtmlFile(const QString &sFileName, const QStringList &ssWKT, const QStringList &ssTips,
    const QString &sEPSG, bool bEditable)
{
    // The chosen tile server is read from the options at each call, so a page written after an
    // options change uses the new one.
    return MapPage::CreateHtmlFile(
        sFileName, ssWKT, ssTips, sEPSG, bEditable, TileServerRegistry(), GlobalOption().GeomTileServer);
}

int TfrmMap::Show(QStringList &ssWKT, const QStringList &ssTips, bool bEditMode, const QString &sEPSG)
{
    // The page and its scripts first: a failure leaves the window as it was.
    const QString sFolder = MapPage::MapFolder();
    MapPage::CopyScripts(sFolder, bEditMode);
    const QString sFileName = sFolder + u'/' + QLatin1String(MapPage::kPageFileName);
    CreateHtmlFile(sFileName, ssWKT, ssTips, sEPSG, bEditMode);
    if (!g_pMapWindow) {
        g_pMapWindow = new TfrmMap();
        // The window has no parent to delete it, and its browser must go while the application
        // object still exists.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { FreeInstance(); });
    }
    TfrmMap &window = *g_pMapWindow;
    // An edit takes an open view over: the window is shown anew, modally.
    if (bEditMode && window.isVisible())
        window.hide();
    // Must be set before Prepare, which loads this file.
    window.m_sTempFileName = sFileName;
    window.Prepare(ssWKT, ssTips, bEditMode, sEPSG);
    if (!bEditMode) {
        // Only a hidden window is centred; an open view stays where the user put it.
        if (!window.isVisible())
            CenterDialog(window, ShellServices().MainWindow().MainWindow(), false);
        window.show();
        window.raise();
        window.activateWindow();
        // A view is not modal: the call returns at once and the caller's list stays unchanged.
        return 0;
    }
    CenterDialog(window, ShellServices().MainWindow().MainWindow(), false);
    // Anything but OK counts as Cancel: Escape ends exec() with 0, for example, and becomes
    // mrCancel.
    const int nResult = window.exec() == mrOk ? mrOk : mrCancel;
    if (nResult == mrOk)
        ssWKT = window.m_ssWKT;
    return nResult;
}

int TfrmMap::Show(QString &sWKT, const QString &sJsonMemo, bool bEditMode, const QString &sEPSG)
{
    QStringList ssWKT { sWKT };
    const int nResult = Show(ssWKT, { sJsonMemo }, bEditMode, sEPSG);
    // value(0) takes the first geometry and gives an empty string if the list is empty.
    if (bEditMode && nResult == mrOk)
        sWKT = ssWKT.value(0);
    return nResult;
}

void TfrmMap::Prepare(const QStringList &ssWKT, const QStringList &ssTips, bool bEditMode, const QString &sEPSG)
{
    m_ssWKT = ssWKT;
    m_ssTips = ssTips;
    m_sEPSG = sEPSG;
    m_bEditable = bEditMode;
    LoadPage();
    ShowTileServerName();
    btOk->setVisible(bEditMode);
    btCancel->setVisible(bEditMode);
    btClose->setVisible(!bEditMode);
    pnlWktEditor->setVisible(bEditMode);
    if (bEditMode) {
        // The map keeps most of the height (the sizes are weights until the
        // window is laid out).
        m_pSplitter->setSizes({ 4, 1 });
        {
            const QSignalBlocker blocker(memoWkt);
            // One geometry per line, the form RenderWktEditor reads back.
            memoWkt->setPlainText(m_ssWKT.join(u'\n'));
        }
        // OK stays off until the geometry is changed on the map or in the text.
        btOk->setEnabled(false);
    }
}

void TfrmMap::LoadPage()
{
    // A permit for one navigation, given before setUrl because BrowserBeforeNavigate refuses the
    // file without it.
    m_bOwnLoad = true;
    Browser->setUrl(QUrl::fromLocalFile(m_sTempFileName));
}

void TfrmMap::RewritePage()
{
    // If no file was written, the page on display stays.
    if (CreateHtmlFile(m_sTempFileName, m_ssWKT, m_ssTips, m_sEPSG, m_bEditable))
        LoadPage();
}

void TfrmMap::ShowTileServerName()
{
    lbTileServerName->setText(GlobalOption().GeomTileServer);
}

bool TfrmMap::RecentUserInput() const
{
    // A negative time means no input yet. The limit is inclusive: a click at 10000 ms counts up to
    // 11500 ms.
    return m_nLastInputMs >= 0 && QDateTime::currentMSecsSinceEpoch() - m_nLastInputMs <= kUserInputMs;
}

// Decides on each navigation in a fixed order: the window's own load, a geometry update, a clicked
// web link, and a refusal for the rest. Only the first returns true.
bool TfrmMap::BrowserBeforeNavigate(const QUrl &Url, bool bLinkClicked, bool bMainFrame)
{
    if (m_bOwnLoad && bMainFrame && Url == QUrl::fromLocalFile(m_sTempFileName)) {
        // The permit is used up here, so the page cannot later navigate to its own file again.
        m_bOwnLoad = false;
        return true;
    }
    const QString sUrl = QString::fromLatin1(Url.toEncoded());
    if (sUrl.startsWith(kWktUpdatePrefix, Qt::CaseInsensitive)) {
        if (bMainFrame && m_bEditable)
            ApplyWktUpdate(QUrl::fromPercentEncoding(sUrl.mid(kWktUpdatePrefix.size()).toLatin1()));
        else
            GlobalLogger().Write(QStringLiteral("Map page: geometry update refused from a link or another frame"));
        // Accepted or not, the address is not loaded, so the map stays on display.
        return false;
    }
    const QString sScheme = Url.scheme().toLower();
    if ((sScheme == QLatin1String("http") || sScheme == QLatin1String("https")) && bLinkClicked
        && RecentUserInput()) {
        // The link opens outside the program, and the map window keeps its page.
        QDesktopServices::openUrl(Url);
        return false;
    }
    // An address can carry a whole geometry, so the log gets only its first 200 characters.
    GlobalLogger().Write(QStringLiteral("Map page: refused ") + sUrl.left(200));
    return false;
}

void TfrmMap::ApplyWktUpdate(const QString &sWkt)
{
    // The text comes from the map, so writing it into the editor must not count as typing.
    const QSignalBlocker blocker(memoWkt);
    if (sWkt == QLatin1String("EMPTY")) {
        // "EMPTY" means the geometry was removed on the map. The first entry becomes an empty
        // string but is not taken out, so the list keeps its length.
        if (!m_ssWKT.isEmpty())
            m_ssWKT[0].clear();
        memoWkt->clear();
    } else {
        if (m_ssWKT.isEmpty())
            m_ssWKT << sWkt;
        else
            m_ssWKT[0] = sWkt;
        if (pnlWktEditor->isVisible())
            memoWkt->setPlainText(sWkt);
    }
    // Needed here because the blocked textChanged signal cannot enable the button.
    btOk->setEnabled(true);
}

// Takes the editor's lines as the new geometries, trimmed and without blank ones: " POINT(1 2) "
// followed by an empty line gives the single entry "POINT(1 2)".
void TfrmMap::RenderWktEditor()
{
    QStringList ssLines;
    for (const QString &sLine : memoWkt->toPlainText().split(u'\n')) {
        if (!sLine.trimmed().isEmpty())
            ssLines << sLine.trimmed();
    }
    // With only blank lines the stored geometries and the page stay as they are.
    if (ssLines.isEmpty())
        return;
    m_ssWKT = ssLines;
    // The old tips belonged to the old geometries; one empty tip for each new one keeps the two
    // lists equally long.
    m_ssTips = QStringList(ssLines.size(), QString());
    RewritePage();
}

void TfrmMap::btChangeTileServerClick()
{
    if (TfrmOption *pOption = frmOption()) {
        pOption->PageControl()->setCurrentWidget(pOption->Sheet(opGeometry));
        // As the main window's options button does, so the main window
        // applies what changed.
        QWidget *pMain = ShellServices().MainWindow().MainWindow();
        auto *pButton = pMain ? pMain->findChild<QAbstractButton *>(QStringLiteral("btnOption")) : nullptr;
        if (pButton)
            pButton->click();
        else
            pOption->exec();
    }
    // Runs whatever the user did in the options; the page then takes the server that is set now.
    RewritePage();
    ShowTileServerName();
}

bool TfrmMap::eventFilter(QObject *pWatched, QEvent *pEvent)
{
    switch (pEvent->type()) {
    case QEvent::ChildAdded:
        // The browser draws into a child widget that gets the input.
        if (pWatched == Browser)
            static_cast<QChildEvent *>(pEvent)->child()->installEventFilter(this);
        break;
    case QEvent::MouseButtonRelease:
    case QEvent::KeyRelease:
        // Keys released in the text editor are not input to the map, so they must not make a page
        // link count as clicked.
        if (pWatched != memoWkt)
            m_nLastInputMs = QDateTime::currentMSecsSinceEpoch();
        break;
    // A button that takes the focus on a mouse press triggers this before its clicked signal, so
    // typed text is already in m_ssWKT when OK closes the window.
    case QEvent::FocusOut:
        if (pWatched == memoWkt)
            GuardHandler([this] { RenderWktEditor(); });
        break;
    default:
        break;
    }
    // The events are only watched here; whether one is swallowed is left to QDialog.
    return QDialog::eventFilter(pWatched, pEvent);
}
