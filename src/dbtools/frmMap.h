#pragma once

#include <QDialog>
#include <QStringList>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QUrl;
class QWebEngineProfile;
class QWebEngineView;

// The map viewer: geometries as well-known text on a tile map in the
// embedded browser, either a view of several with their popups or the
// editor of one. The page is a file in the private map folder; it reports
// edits by navigating to "velq://wkt-update/", which the window catches.
// One window serves the whole program.
class TfrmMap : public QDialog
{
    Q_OBJECT
public:
    // Modal results besides OK (1) and Cancel (2).
    static constexpr int mrClose = 8;

    explicit TfrmMap(QWidget *pParent = nullptr);
    ~TfrmMap() override;

    // Shows the geometries with one popup text each in the projection sEPSG
    // (a Leaflet name such as "EPSG3857"). A view answers 0 at once and
    // stays open; an edit is modal, answers 1 (OK) or 2 (Cancel) and on OK
    // leaves the window's WKT in ssWKT. An edit asked while a view is open
    // takes the window over. A missing script resource or an unwritable map
    // folder raises before the window shows or changes.
    static int Show(QStringList &ssWKT, const QStringList &ssTips, bool bEditMode, const QString &sEPSG);
    // The same for one geometry; on OK sWKT becomes the first line of the
    // result, empty when there is none.
    static int Show(QString &sWKT, const QString &sJsonMemo, bool bEditMode, const QString &sEPSG);
    // Writes the page for the program's tile servers and the option
    // GeomTileServer (see MapPage::CreateHtmlFile): false when the server is
    // not set correctly (the message was shown, nothing written).
    static bool CreateHtmlFile(const QString &sFileName, const QStringList &ssWKT, const QStringList &ssTips,
        const QString &sEPSG, bool bEditable);
    // The program's map window; none before the first Show.
    static TfrmMap *Instance();
    // Frees the window (at the program's end, and between tests).
    static void FreeInstance();

    const QStringList &WKT() const { return m_ssWKT; }
    const QStringList &Tips() const { return m_ssTips; }
    const QString &EPSG() const { return m_sEPSG; }
    void SetEPSG(const QString &sEPSG) { m_sEPSG = sEPSG; }
    bool Editable() const { return m_bEditable; }
    const QString &TempFileName() const { return m_sTempFileName; }
    // Error messages of the page's scripts since the page was last loaded
    // (they are logged, never shown).
    const QStringList &ScriptErrors() const { return m_ssScriptErrors; }

    // Whether the browser may go to the address: the page file when the
    // window loads it; "velq://wkt-update/..." from the edit page's own frame
    // updates the geometry; an http(s) link the user clicked opens in the
    // desktop's browser. Everything else stays where it is.
    bool BrowserBeforeNavigate(const QUrl &Url, bool bLinkClicked, bool bMainFrame);
    // The WKT box's lines, trimmed and without blank ones, become the
    // geometries and the page is drawn anew; a box without any keeps them.
    void RenderWktEditor();
    // Opens the options on their geometry page and draws the page anew with
    // the chosen tile server.
    void btChangeTileServerClick();

    QWebEngineView *Browser;
    QLabel *lbTileServerName;
    QPushButton *btChangeTileServer;
    QPushButton *btOk;
    QPushButton *btCancel;
    QPushButton *btClose;
    QWidget *pnlWktEditor;
    QPlainTextEdit *memoWkt;

protected:
    bool eventFilter(QObject *pWatched, QEvent *pEvent) override;

private:
    friend class TMapWebPage;
    // Steps of Show up to showing: the page and its scripts, the fields and
    // the controls of the mode.
    void Prepare(const QStringList &ssWKT, const QStringList &ssTips, bool bEditMode, const QString &sEPSG);
    void LoadPage();
    void RewritePage();
    void ShowTileServerName();
    void ApplyWktUpdate(const QString &sWkt);
    bool RecentUserInput() const;

    QStringList m_ssWKT;
    QStringList m_ssTips;
    QString m_sEPSG = QStringLiteral("EPSG3857");
    bool m_bEditable = false;
    QString m_sTempFileName;
    QWebEngineProfile *m_pProfile = nullptr;
    QSplitter *m_pSplitter = nullptr;
    QStringList m_ssScriptErrors;
    bool m_bOwnLoad = false;
    qint64 m_nLastInputMs = -1;
};
