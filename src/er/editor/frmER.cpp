/*
 * Runs the window of one ER diagram: creating, loading, saving, locking, undoing, zooming and
 * painting it. m_Document holds the model, m_Bitmap the current page at the current scale, and
 * m_FileStream the open file, whose lock decides between editing and read-only mode. Drawing goes
 * into m_Bitmap, and the scroll box only copies that image to the screen. New content requires the
 * old objects to be freed first, then the load, and the image must have the page's size before it
 * is drawn. SetScale with the present scale serves throughout as the full refresh.
 */
#include "er/editor/frmER.h"

#include "core/AppMessageBox.h"
#include "core/HandlerGuard.h"
#include "core/ShellServices.h"
#include "core/VelqError.h"
#include "er/editor/ERAiModify.h"
#include "er/editor/frmERDocumentProperty.h"
#include "er/editor/frmERFileAction.h"
#include "er/editor/ERObjectCommands.h"
#include "er/editor/ERViewMath.h"
#include "er/editor/frmProperty.h"
#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"
#include "er/model/ERGraphics.h"
#include "er/model/ERPage.h"
#include "settings/KqOption.h"
#include "shell/DocumentFileMenu.h"
#include "shell/frmSqlEx.h"
#include "ui/components/FileDialog.h"
#include "ui/components/GDIPlusHelper.h"

#include <QAbstractScrollArea>
#include <QBuffer>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileInfo>
#include <QGestureEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPinchGesture>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

const QString kNewCaption = QStringLiteral("新規");
const QString kReadOnlyMark = QStringLiteral("<R>");

// The scroll box of the diagram: its viewport is the paint box, showing the
// window's image with a margin of 100 pixels around the page.
class TERScrollBox : public QAbstractScrollArea
{
public:
    // The callback runs at each paint event, so whatever it captures must live as long as the
    // scroll box.
    TERScrollBox(std::function<void(QPainter &)> Paint, QWidget *pParent)
        : QAbstractScrollArea(pParent), m_Paint(std::move(Paint))
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter Painter(viewport());
        m_Paint(Painter);
    }
    // Nothing is shifted on the screen: the image is drawn again at its new offset, which
    // PaintArea reads from the scroll bars.
    void scrollContentsBy(int, int) override { viewport()->update(); }

private:
    std::function<void(QPainter &)> m_Paint;
};

// A painter on the window's image that the document draws through while it lives.
class TCanvasScope
{
public:
    // With a null image no painter is begun and the document gets no canvas; the destructor copes
    // with both cases.
    TCanvasScope(TERDocument &Document, QImage &Image) : m_Document(Document)
    {
        if (Image.isNull())
            return;
        m_Painter.begin(&Image);
        m_Document.SetCanvas(&m_Painter);
    }
    // The document loses the canvas before the painter ends, so it never holds an ended one. The
    // canvas goes back to null and not to an earlier one, so two of these scopes must not be
    // nested.
    ~TCanvasScope()
    {
        m_Document.SetCanvas(nullptr);
        if (m_Painter.isActive())
            m_Painter.end();
    }
    QPainter &Painter() { return m_Painter; }

private:
    TERDocument &m_Document;
    QPainter m_Painter;
};

// Holds back the drawing of a window while it lives.
class TUpdatesHeld
{
public:
    // The earlier state is put back rather than true, so holders can be nested: when
    // RestoreUndoStep holds the window and SetScale holds it again, the inner one finds false and
    // restores false.
    explicit TUpdatesHeld(QWidget *pWidget) : m_pWidget(pWidget), m_bWas(pWidget->updatesEnabled())
    {
        m_pWidget->setUpdatesEnabled(false);
    }
    ~TUpdatesHeld() { m_pWidget->setUpdatesEnabled(m_bWas); }

private:
    QWidget *m_pWidget;
    bool m_bWas;
};

QToolButton *MakeButton(QWidget *pParent, const char *pName, const QString &sHint, const QString &sText)
{
    auto *pButton = new QToolButton(pParent);
    pButton->setObjectName(QLatin1String(pName));
    pButton->setToolTip(sHint);
    pButton->setText(sText);
    pButton->setAutoRaise(true);
    return pButton;
}

// Empties a document before it is loaded anew. The model's Clear takes every
// entity out with the relationships that name it, one search of the whole
// list per entity; the whole list goes at once here.
void ClearObjects(TERDocument &Document, TfrmProperty *pProperty = nullptr)
{
    // The property window must not keep an object that is freed here.
    if (pProperty)
        pProperty->ReleaseERObj();
    // The list is taken before the document lets go of its objects; afterwards these pointers are
    // what is left to free them by.
    const TERObjectList Objects = Document.CreateObjectList();
    Document.ClearNotFreeObj();
    for (TERObject *Object : Objects)
        delete Object;
    // Emptying counts as a change. Callers that load an unchanged diagram reset the flag after the
    // load.
    Document.Modified = true;
}

// Takes apart the text that GetSessionRecord joined, accepting both kinds of line end. One empty
// entry at the end is dropped, as it only stands for the final line break: "a\r\nb\r\n" gives a
// and b, "a\n\n" gives a and an empty line, and an empty text gives no lines.
QStringList SplitLines(const QString &sText)
{
    QString s = sText;
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList ssLines = s.split(QLatin1Char('\n'));
    if (!ssLines.isEmpty() && ssLines.last().isEmpty())
        ssLines.removeLast();
    return ssLines;
}

} // namespace

TfrmER::TfrmER(IDocumentHost *pHost, QWidget *pParent) : TfrmKqMdiClientBase(pHost, pParent)
{
    setObjectName(QStringLiteral("frmER"));
    m_Document = std::make_unique<TERDocument>();
    m_Document->SetIsWine(ShellServices().MainWindow().IsWine());
    m_Document->SetDPI(PixelsPerInch());
    m_Document->SetScreenPixelsPerInch(PixelsPerInch());
    m_ERUndoManager = std::make_unique<TERUndoManager>(*this);
    m_frmProperty = new TfrmProperty(this, this);
    m_frmProperty->hide();
    m_sDefaultCaption = kNewCaption;
    SetSerializable(true);
    CreateControls();
    CreateMouseEditor();
    CreateMenus();
    SaveDialog = std::make_unique<TSaveTextFileDialog>();
    SaveDialog->Filter = QStringLiteral("Kq:ERダイアグラム|*.kqer");
    SaveDialog->DefaultExt = QStringLiteral("kqer");
    SaveDialog->Options |= ofOverwritePrompt;
    // A diagram is always written as UTF-8 with its byte-order mark: the
    // list shows that, not a choice.
    SaveDialog->Encodings = { QStringLiteral("UTF-8") };
    SaveDialog->EncodingIndex = 0;
    SaveDialog->ShowEncodingList = false;
    // Last, since it uses the document, the property window, the undo manager, the tabs, the track
    // bar and the scroll box made above.
    NewDocument();
}

TfrmER::~TfrmER()
{
    // The image's painter must not outlive the document's drawing state.
    m_Document->SetCanvas(nullptr);
}

// Null when the main window is of another class, so the result has to be tested before use.
TfrmSqlEx *TfrmER::Main() const
{
    return dynamic_cast<TfrmSqlEx *>(ShellServices().MainWindow().MainWindow());
}

int TfrmER::PixelsPerInch() const
{
    // Sizes are in logical pixels at 96 per inch; the screen scale is Qt's.
    return 96;
}

void TfrmER::CreateControls()
{
    auto *pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->setSpacing(0);

    pnlToolbar = new QWidget(this);
    pnlToolbar->setObjectName(QStringLiteral("pnlToolbar"));
    pnlToolbar->setFixedHeight(57);
    auto *pRows = new QVBoxLayout(pnlToolbar);
    pRows->setContentsMargins(2, 2, 2, 0);
    pRows->setSpacing(1);
    auto *pTools = new QHBoxLayout;
    pTools->setSpacing(1);
    pRows->addLayout(pTools);

    btModeNormal = MakeButton(pnlToolbar, "btModeNormal", QStringLiteral("通常モード"), QStringLiteral("↖"));
    btModeSelect = MakeButton(pnlToolbar, "btModeSelect",
        QStringLiteral("範囲選択モード (Shiftキーを押しながらドラッグでも範囲選択できます)"), QStringLiteral("⬚"));
    btModeAddEntity = MakeButton(pnlToolbar, "btModeAddEntity", QStringLiteral("エンティティの追加"), QStringLiteral("▤"));
    btModeAddRelation
        = MakeButton(pnlToolbar, "btModeAddRelation", QStringLiteral("リレーションシップの追加"), QStringLiteral("⟜"));
    btModeAddComment = MakeButton(pnlToolbar, "btModeAddComment", QStringLiteral("コメントの追加"), QStringLiteral("✎"));
    btModeAddView = MakeButton(pnlToolbar, "btModeAddView", QStringLiteral("ビューの追加"), QStringLiteral("▦"));
    btModeAddSubtype = MakeButton(pnlToolbar, "btModeAddSubtype",
        QStringLiteral("サブタイプの追加　（サブタイプとエンティティはリレーションシップで接続して下さい）"),
        QStringLiteral("⊖"));
    btModeAddLine = MakeButton(pnlToolbar, "btModeAddLine", QStringLiteral("線分の追加"), QStringLiteral("╱"));
    btModeAddShape = MakeButton(pnlToolbar, "btModeAddShape", QStringLiteral("シェイプの追加"), QStringLiteral("◇"));
    btModeAddImage
        = MakeButton(pnlToolbar, "btModeAddImage", QStringLiteral("画像の追加(四角シェイプ)"), QStringLiteral("▣"));
    // The group keeps one mode button down at a time.
    auto *pModes = new QButtonGroup(this);
    for (QToolButton *pButton : {btModeNormal, btModeSelect, btModeAddEntity, btModeAddRelation, btModeAddComment,
             btModeAddView, btModeAddSubtype, btModeAddLine, btModeAddShape, btModeAddImage}) {
        pButton->setCheckable(true);
        pModes->addButton(pButton);
        pTools->addWidget(pButton);
    }
    // The shape button opens the palette; a shape chosen there leaves the
    // buttons as they are.
    pModes->removeButton(btModeAddShape);
    btModeAddShape->setCheckable(false);
    btModeNormal->setChecked(true);
    // Other methods leave a mode by calling click() on this button. That works even when it is
    // already down, because clicked is raised again and the mode is reset.
    connect(btModeNormal, &QToolButton::clicked, this, [this] {
        m_nMode = emNormal;
        ShowModeMessage(QString());
    });
    connect(btModeAddShape, &QToolButton::clicked, this,
        [this] { GuardHandler([this] { menuEditAddShapeRectangleClick(btModeAddShape); }); });
    connect(btModeSelect, &QToolButton::clicked, this, [this] { m_nMode = emSelect; });

    btUnlockEdit = new QPushButton(QStringLiteral("読み取り専用を解除"), pnlToolbar);
    btUnlockEdit->setObjectName(QStringLiteral("btUnlockEdit"));
    btUnlockEdit->hide();
    pTools->addWidget(btUnlockEdit);
    connect(btUnlockEdit, &QPushButton::clicked, this, [this] { GuardHandler([this] { SetReadOnly(false); }); });

    pTools->addSpacing(8);
    SpeedButton5 = MakeButton(pnlToolbar, "SpeedButton5", QStringLiteral("ER図を保存 (Ctrl+S)"), QString());
    SpeedButton5->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    btCut = MakeButton(pnlToolbar, "btCut", QStringLiteral("切り取り (Ctrl+X)"), QStringLiteral("切取"));
    btCopy = MakeButton(pnlToolbar, "btCopy", QStringLiteral("コピー (Ctrl+C)"), QStringLiteral("複写"));
    btPaste = MakeButton(pnlToolbar, "btPaste", QStringLiteral("貼り付け (Ctrl+V)"), QStringLiteral("貼付"));
    btUndo = MakeButton(pnlToolbar, "btUndo", QStringLiteral("取り消し (Ctrl+Z)"), QStringLiteral("↶"));
    btRedo = MakeButton(pnlToolbar, "btRedo", QStringLiteral("やり直し (Ctrl+Y)"), QStringLiteral("↷"));
    btListEntity = MakeButton(pnlToolbar, "btListEntity", QStringLiteral("エンティティ一覧"), QStringLiteral("☰"));
    for (QToolButton *pButton : {SpeedButton5, btCut, btCopy, btPaste, btUndo, btRedo, btListEntity})
        pTools->addWidget(pButton);
    connect(btListEntity, &QToolButton::clicked, this, [this] { GuardHandler([this] { menuEditListEntityClick(); }); });
    connect(SpeedButton5, &QToolButton::clicked, this, [this] { GuardHandler([this] { menuFileSaveClick(); }); });
    connect(btUndo, &QToolButton::clicked, this, [this] { GuardHandler([this] { menuEditUndoClick(); }); });
    connect(btRedo, &QToolButton::clicked, this, [this] { GuardHandler([this] { menuEditRedoClick(); }); });

    pTools->addStretch(1);
    Label1 = new QLabel(QStringLiteral("縮尺"), pnlToolbar);
    Label1->setObjectName(QStringLiteral("Label1"));
    trScale = new QSlider(Qt::Horizontal, pnlToolbar);
    trScale->setObjectName(QStringLiteral("trScale"));
    trScale->setRange(TERViewMath::kMinScale, TERViewMath::kMaxScale);
    trScale->setSingleStep(5);
    trScale->setPageStep(5);
    trScale->setTickInterval(20);
    trScale->setTickPosition(QSlider::TicksBelow);
    trScale->setValue(100);
    // Narrow windows take the room from the track bar first.
    trScale->setMinimumWidth(50);
    trScale->setMaximumWidth(150);
    // Keys always reach the diagram.
    trScale->setFocusPolicy(Qt::NoFocus);
    lbScale = new QLabel(QStringLiteral("100%"), pnlToolbar);
    lbScale->setObjectName(QStringLiteral("lbScale"));
    lbScale->setMinimumWidth(40);
    pTools->addWidget(Label1);
    pTools->addWidget(trScale, 1);
    pTools->addWidget(lbScale);
    // A drag can stop between two steps. If the step differs from the present scale, SetScale
    // applies it and moves the handle; if only the handle is off, it is put back. Say the scale is
    // 100 and the handle at 102 steps to 100: the page is not drawn again, the handle just returns
    // to 100. m_bScaleUpdating keeps out the changes SetScale makes itself.
    connect(trScale, &QSlider::valueChanged, this, [this](int nPosition) {
        if (m_bScaleUpdating)
            return;
        GuardHandler([this, nPosition] {
            const int nStep = TERViewMath::TrackBarStep(nPosition);
            if (nStep != m_Document->Scale())
                SetScale(nStep);
            else if (nStep != nPosition) {
                // Blocked, or setValue would come straight back into this handler.
                const QSignalBlocker Blocker(trScale);
                trScale->setValue(nStep);
            }
        });
    });

    auto *pTabs = new QHBoxLayout;
    pTabs->setSpacing(0);
    pRows->addLayout(pTabs);
    TabInterface = new TERPageTabBar(pnlToolbar);
    TabInterface->setObjectName(QStringLiteral("TabInterface"));
    TabInterface->setMovable(true);
    TabInterface->setExpanding(false);
    TabInterface->setDrawBase(false);
    TabInterface->setElideMode(Qt::ElideRight);
    // The tabs share the room the strip gets (ResizeTabInterface): they never
    // push the page-list button out of the window.
    TabInterface->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    btTabList = MakeButton(pnlToolbar, "btTabList", QStringLiteral("タブ切り替え"), QStringLiteral("▾"));
    pTabs->addWidget(TabInterface, 1);
    pTabs->addWidget(btTabList);
    // The tab bar and the tab list ask by index, and while tabs are rebuilt that index may not
    // match a page; clNone answers then.
    const auto PageColor = [this](int nIdx) {
        return nIdx >= 0 && nIdx < m_Document->Pages().Count() ? m_Document->Pages().Page(nIdx)->Color() : clNone;
    };
    TabInterface->PageColor = PageColor;
    lstTabList = new TERPageTabList(this);
    lstTabList->PageColor = PageColor;
    // A preview shows the page without moving the selected tab, so tab and page may differ until a
    // choice is made.
    lstTabList->OnPreview = [this](int nIdx) { ShowTabPage(nIdx); };
    // setCurrentIndex raises currentChanged only when the index changes. If the chosen tab is
    // already selected, the page must be shown directly, because a preview may have left another
    // one on view.
    lstTabList->OnChoose = [this](int nIdx) {
        GuardHandler([this, nIdx] {
            if (TabInterface->currentIndex() != nIdx)
                TabInterface->setCurrentIndex(nIdx);
            else
                TabInterfaceChange();
        });
    };
    connect(btTabList, &QToolButton::clicked, this, [this] { GuardHandler([this] { btTabListClick(); }); });
    // Removing and adding tabs moves the current index as well. While m_bTabUpdating is set, those
    // moves must not switch the document's page.
    connect(TabInterface, &QTabBar::currentChanged, this, [this] {
        if (!m_bTabUpdating)
            GuardHandler([this] { TabInterfaceChange(); });
    });
    connect(TabInterface, &QTabBar::tabMoved, this, [this](int nFrom, int nTo) {
        if (!m_bTabUpdating)
            GuardHandler([this, nFrom, nTo] { TabInterfaceTabMove(nFrom, nTo); });
    });
    pLayout->addWidget(pnlToolbar);

    auto *pScrollBox = new TERScrollBox([this](QPainter &Painter) { PaintArea(Painter); }, this);
    ERScrollBox = pScrollBox;
    ERScrollBox->setObjectName(QStringLiteral("ERScrollBox"));
    ERScrollBox->horizontalScrollBar()->setSingleStep(32);
    ERScrollBox->verticalScrollBar()->setSingleStep(32);
    ERScrollBox->setFocusPolicy(Qt::StrongFocus);
    imgERArea = ERScrollBox->viewport();
    imgERArea->setObjectName(QStringLiteral("imgERArea"));
    imgERArea->grabGesture(Qt::PinchGesture);
    imgERArea->installEventFilter(this);
    // This colour fills the viewport before PaintArea copies the image over it, so it is what
    // shows in the margin around the page.
    QPalette palette = imgERArea->palette();
    palette.setColor(QPalette::Window, QColor(0xFF, 0xFB, 0xF0));
    imgERArea->setPalette(palette);
    imgERArea->setAutoFillBackground(true);
    pLayout->addWidget(ERScrollBox, 1);
    // A child of the scroll box and not of its viewport, so the message stays in place while the
    // diagram scrolls.
    pnlMessage = new QLabel(ERScrollBox);
    pnlMessage->setObjectName(QStringLiteral("pnlMessage"));
    pnlMessage->setAutoFillBackground(true);
    pnlMessage->setBackgroundRole(QPalette::ToolTipBase);
    pnlMessage->setForegroundRole(QPalette::ToolTipText);
    pnlMessage->setAlignment(Qt::AlignCenter);
    pnlMessage->hide();

    ModifiedCheckTimer = new QTimer(this);
    ModifiedCheckTimer->setObjectName(QStringLiteral("ModifiedCheckTimer"));
    // Modified is a plain field that raises no signal, so the caption's mark is polled. A change
    // shows after about half a second at the latest.
    ModifiedCheckTimer->setInterval(500);
    connect(ModifiedCheckTimer, &QTimer::timeout, this, [this] { ModifiedCheckTimerTimer(); });
    ModifiedCheckTimer->start();
}

void TfrmER::CreateMenus()
{
    const TAddDocumentCommand addCommand = [this](QMenu *pMenu, const char *pName, const QString &sCaption,
                                               const QKeySequence &Shortcut, std::function<void()> fnClick) {
        return AddCommand(pMenu, pName, sCaption, Shortcut, std::move(fnClick));
    };
    menuFile = NewDocumentFileMenu(this, addCommand);
    menuFileSave = AddCommand(menuFile, "menuFileSave", QStringLiteral("保存(&S)"), QKeySequence(Qt::CTRL | Qt::Key_S),
        [this] { menuFileSaveClick(); });
    menuFileSaveAs = AddCommand(
        menuFile, "menuFileSaveAs", QStringLiteral("名前をつけて保存(&A)..."), QKeySequence(), [this] { menuFileSaveAsClick(); });
    menuFileFileExt = AddDocumentFileMenuEnd(menuFile, this, addCommand);

    menuER = new QMenu(QStringLiteral("ER図(&D)"), this);
    menuER->setObjectName(QStringLiteral("menuER"));
    menuEREditDmain = AddCommand(menuER, "menuEREditDmain", QStringLiteral("ドメインを編集する(&E)..."),
        QKeySequence(Qt::CTRL | Qt::Key_E), [this] { menuEREditDmainClick(); });
    menuEREditCommonAttributes = AddCommand(menuER, "menuEREditCommonAttributes", QStringLiteral("共通列の定義(&F)..."),
        QKeySequence(), [this] { menuEREditCommonAttributesClick(); });
    menuER->addSeparator();
    menuERSetWallpaper = AddCommand(menuER, "menuERSetWallpaper", QStringLiteral("現在のページを壁紙に設定 ..."),
        QKeySequence(), [this] { menuERSetWallpaperClick(); });
    CreateCommandMenus();
    CreatePageMenus();
    CreateERMenu();
}

QList<QMenu *> TfrmER::DocumentMenus() const
{
    return {menuFile, menuEdit, menuER};
}

bool TfrmER::GetModified() const
{
    return m_Document->Modified;
}

void TfrmER::Save()
{
    menuFileSaveClick();
}

// ---- Document ----

void TfrmER::NewDocument()
{
    // The text of a document just made: one page "Main" and the default settings.
    QStringList ssEmpty;
    TERDocument().SaveDocument(ssEmpty, smComplate);
    ClearObjects(*m_Document, m_frmProperty);
    m_Document->OpenDocument(ssEmpty, QString());
    m_Document->SetIsReadOnly(false);
    m_Document->Modified = false;
    m_nSelectedIdx = -1;
    // The property window starts without an object, so it shows nothing from the diagram that was
    // replaced.
    m_frmProperty->SetERObj(nullptr);
    RebuildTabInterface();
    SettingBitmapSize();
    Fit();
    Draw(false, true);
    m_sFileName.clear();
    m_FileStream.Close();
    CaptionSetting();
    // The history always restarts with one entry holding the present state, which is the furthest
    // an undo can go back. The second argument matches the Modified flag that belongs to that
    // state.
    m_ERUndoManager->Clear();
    m_ERUndoManager->RegistUndo(QStringLiteral("New"), false);
}

void TfrmER::ShowNew(TKqExConnection *, const QString &sText)
{
    // The main window has captioned the new window with its running number.
    if (!Caption().isEmpty())
        m_sDefaultCaption = Caption();
    CaptionSetting();
    show();
    // The template is read through a file object of its own that is closed at once, so no lock on
    // it is kept. m_sFileName stays empty, and the first save therefore asks for a name instead of
    // writing over the template.
    const QString sTemplate = GlobalOption().ERTemplateFile;
    if (!sTemplate.isEmpty() && QFileInfo(sTemplate).isFile()) {
        TERDocumentFile File;
        File.Open(sTemplate);
        QBuffer Buffer;
        Buffer.setData(File.ReadAll());
        File.Close();
        Buffer.open(QIODevice::ReadOnly);
        ClearObjects(*m_Document, m_frmProperty);
        m_Document->OpenDocument(Buffer, QString());
        m_Document->Modified = false;
        RebuildTabInterface();
        // The history starts from the template, not from an empty diagram.
        m_ERUndoManager->Clear();
        m_ERUndoManager->RegistUndo(QStringLiteral("New"), false);
    }
    if (sText == QLatin1String("property"))
        ShowModalERPoperty();
    // The scale does not change here. The call sizes the image and scroll ranges for the window as
    // it is now shown, then fits and draws.
    SetScale(GetScale());
}

void TfrmER::OpenAndShow(TKqExConnection *, const QString &sFileName, const TEncoding *)
{
    OpenDocument(sFileName, *m_Document, this, false);
    show();
    SetScale(GetScale());
}

// Loads a text into a document without emptying it first: the caller frees the old objects with
// ClearObjects. For a document that is not this window's own, the work ends after the load, since
// tabs, scale and read-only mode belong to the window. The tabs are not rebuilt here either; a
// caller whose text may bring other pages does that afterwards.
void TfrmER::OpenDocument(const QStringList &ssContents, TERDocument &Document, const QString &sFileNameOptional,
    bool bShowMessage)
{
    const bool bOwn = &Document == m_Document.get();
    if (bOwn) {
        // A window already read-only keeps its add buttons hidden.
        ApplyReadOnlyButtons();
    }
    if (bShowMessage && !ssContents.isEmpty()) {
        const QString sWarning
            = TERDocumentFile::FormatWarning(TERDocumentFile::FormatNumber(ssContents.first()), sFileNameOptional);
        if (!sWarning.isEmpty())
            AppMessageBox(sWarning, MB_OK | MB_ICONWARNING);
    }
    Document.OpenDocument(ssContents, sFileNameOptional);
    if (!bOwn)
        return;
    // The page on show may be missing from the loaded text, for instance after undoing the step
    // that added it. The first page takes its place.
    if (Document.Pages().IndexOf(Document.CurrentPage()) < 0 && Document.Pages().Count() > 0)
        Document.SetCurrentPage(Document.Pages().Name(0));
    ShowPaperSize();
    SettingBitmapSize();
    SetScale(GetScale());
    if (bShowMessage && Document.ReadOnlyRecommend()
        && AppMessageBox(QStringLiteral("このER図は読み取り専用で開くことが推奨されています。\r読み取り専用で開きますか？\r\r%1")
                             .arg(sFileNameOptional),
               MB_YESNO | MB_ICONQUESTION)
            == IDYES)
        SetReadOnly(true);
    ResizeTabInterface();
}

void TfrmER::LoadSourceLines(const QStringList &ssLines)
{
    // A half-made relationship or selection box refers to the objects about
    // to go.
    btModeNormal->click();
    m_nSelectedIdx = -1;
    ClearObjects(*m_Document, m_frmProperty);
    OpenDocument(ssLines, *m_Document, QString(), true);
    // The text came from no file, so the diagram counts as changed until it is saved.
    m_Document->Modified = true;
    // The tabs follow the pages the text brought.
    RebuildTabInterface();
    Fit();
    Draw(false, true);
}

// Reads a file into a document. With a window, the window's own stream is used, so the lock
// outlasts this call and guards the file during editing; without one, the file is a local object.
// An error is passed on to the caller after the stream is closed and the window, if there is one,
// has been emptied.
void TfrmER::OpenDocument(const QString &sFileName, TERDocument &Document, TfrmER *frmER, bool bRegistReacent)
{
    TERDocumentFile OwnFile;
    TERDocumentFile &File = frmER ? frmER->m_FileStream : OwnFile;
    if (frmER) {
        // The old name and lock go before the new file is tried, so a failed load cannot leave the
        // window tied to a file it no longer shows.
        frmER->m_sFileName.clear();
        File.Close();
    }
    try {
        // The file can be read without the lock too; the result only decides further down whether
        // the window may edit it.
        const bool bLocked = File.Open(sFileName);
        const QByteArray Bytes = File.ReadAll();
        const QString sWarning = TERDocumentFile::FormatWarning(TERDocumentFile::FormatNumber(Bytes), sFileName);
        if (!sWarning.isEmpty())
            AppMessageBox(sWarning, MB_OK | MB_ICONWARNING);
        QBuffer Buffer;
        Buffer.setData(Bytes);
        Buffer.open(QIODevice::ReadOnly);
        // The property window is told to let go only when the objects about to be freed are those
        // of its own diagram.
        ClearObjects(Document, frmER && &Document == frmER->m_Document.get() ? frmER->m_frmProperty : nullptr);
        Document.OpenDocument(Buffer, sFileName);
        if (Document.Pages().Count() > 0)
            Document.SetCurrentPage(Document.Pages().Name(0));
        Document.Modified = false;
        if (frmER) {
            frmER->m_sFileName = sFileName;
            frmER->m_dtFileTS = QFileInfo(sFileName).lastModified();
            frmER->RebuildTabInterface();
            // Without the lock there is no choice and no question: the window goes read-only. With
            // it, the user is asked only if the diagram recommends read-only mode.
            bool bReadOnly = !bLocked;
            if (!bReadOnly && Document.ReadOnlyRecommend()
                && AppMessageBox(
                       QStringLiteral("このER図は読み取り専用で開くことが推奨されています。\r読み取り専用で開きますか？\r\r%1")
                           .arg(sFileName),
                       MB_YESNO | MB_ICONQUESTION)
                    == IDYES)
                bReadOnly = true;
            // The mode is the file's: SetReadOnly acts on a change only.
            Document.SetIsReadOnly(false);
            frmER->ApplyReadOnlyButtons();
            if (bReadOnly) {
                // A read-only window holds no lock.
                File.Close();
                frmER->SetReadOnly(true);
            }
            frmER->CaptionSetting();
            if (GlobalOption().ERLoadTimeValidation)
                Document.Validation();
            frmER->m_ERUndoManager->Clear();
            frmER->m_ERUndoManager->RegistUndo(QStringLiteral("Open"), false);
            frmER->SetScale(frmER->GetScale());
            frmER->ResizeTabInterface();
            if (bRegistReacent)
                if (TfrmSqlEx *pMain = frmER->Main())
                    pMain->EntryFileHistory(sFileName);
            frmER->ShowPaperSize();
        }
    } catch (...) {
        // Closed before anything else, so the file is free for others even if the window stays a
        // moment longer.
        File.Close();
        if (frmER)
            frmER->CloseAfterLoadError();
        throw;
    }
    // Set again at the end, so nothing done after the load leaves a freshly opened diagram marked
    // as changed.
    Document.Modified = false;
}

void TfrmER::CloseAfterLoadError()
{
    // A half-read document may lack even the page the window shows: the
    // window closes on an empty one.
    QStringList ssEmpty;
    TERDocument().SaveDocument(ssEmpty, smComplate);
    ClearObjects(*m_Document, m_frmProperty);
    m_Document->OpenDocument(ssEmpty, QString());
    m_Document->Modified = false;
    m_sFileName.clear();
    // A window on show closes now; one never shown is freed by its maker.
    if (isVisible()) {
        // What is left is an empty diagram, so there is nothing to ask about. The parent is closed
        // where there is one, rather than leaving it behind without its content.
        RemoveCloseQuery();
        if (QWidget *pSub = parentWidget())
            pSub->close();
        else
            close();
    }
}

void TfrmER::SaveDocument(QStringList &ssContents, TERDocument &Document, TERSaveMode SaveMode)
{
    Document.SaveDocument(ssContents, SaveMode);
}

// Writes the whole document and then brings the window in line with the file. Without a window the
// stream is closed and only the document's name and flag are updated. If the save throws, neither
// has changed yet, so the diagram still counts as unsaved.
void TfrmER::SaveDocument(const QString &sFileName, TERDocument &Document, TfrmER *frmER)
{
    QStringList ssContents;
    Document.SaveDocument(ssContents, smComplate);
    TERDocumentFile OwnFile;
    TERDocumentFile &File = frmER ? frmER->m_FileStream : OwnFile;
    const bool bLocked = File.Save(sFileName, ssContents);
    Document.SetFileName(sFileName);
    if (!frmER) {
        File.Close();
        Document.Modified = false;
        return;
    }
    // The text is written either way; a stream that did not get the lock is just not kept open.
    if (!bLocked)
        File.Close();
    frmER->m_sFileName = sFileName;
    frmER->m_dtFileTS = QFileInfo(sFileName).lastModified();
    // A read-only diagram saved under a new name becomes editable. m_sFileName must hold the new
    // name by now, because SetReadOnly reloads the file through the stream, which is already
    // locked.
    if (frmER->GetReadOnly() && bLocked)
        frmER->SetReadOnly(false);
    Document.Modified = false;
    frmER->CaptionSetting();
    // Saving starts the history anew, so steps made before the save can no longer be undone.
    frmER->m_ERUndoManager->Clear();
    frmER->m_ERUndoManager->RegistUndo(QStringLiteral("Save"), false);
}

bool TfrmER::GetReadOnly() const
{
    return m_Document->IsReadOnly();
}

// Acts on a change only. Entering read-only mode gives up the lock; leaving it needs the lock and
// loads the file again, since another program may have written it meanwhile. If the lock cannot be
// had, the exception leaves before the mode is switched, and the window stays read-only. A diagram
// without a file only switches the mode.
void TfrmER::SetReadOnly(bool bReadOnly)
{
    if (bReadOnly == m_Document->IsReadOnly())
        return;
    // First, because the reload below frees the objects the property window may be showing.
    m_frmProperty->SetERObj(nullptr);
    if (!m_sFileName.isEmpty()) {
        if (bReadOnly)
            m_FileStream.Close();
        else {
            // Leaving read-only mode takes the lock and shows the file as it is now.
            if (!m_FileStream.IsLocked() && !m_FileStream.Open(m_sFileName)) {
                m_FileStream.Close();
                throw EFileError(
                    QStringLiteral("このファイルは他のウィンドウまたはプログラムで編集中です。: %1").arg(m_sFileName));
            }
            ReloadFromFile();
        }
    }
    m_Document->SetIsReadOnly(bReadOnly);
    CaptionSetting();
    ApplyReadOnlyButtons();
}

void TfrmER::ReloadFromFile()
{
    QBuffer Buffer;
    Buffer.setData(m_FileStream.ReadAll());
    Buffer.open(QIODevice::ReadOnly);
    // Remembered by name, since the pages are replaced. If the file no longer has that page, the
    // first one is shown.
    const QString sPage = m_Document->CurrentPage();
    ClearObjects(*m_Document, m_frmProperty);
    m_Document->OpenDocument(Buffer, m_sFileName);
    if (m_Document->Pages().IndexOf(sPage) >= 0)
        m_Document->SetCurrentPage(sPage);
    else if (m_Document->Pages().Count() > 0)
        m_Document->SetCurrentPage(m_Document->Pages().Name(0));
    // The document's page leads here and the selected tab follows it.
    UpdateTabInterface();
    m_Document->Modified = false;
    SettingBitmapSize();
    Fit();
    Draw(false, false);
}

// Hides what adds objects and disables what edits them. The tabs are fixed as well, because
// dragging one changes the page order and thus the document.
void TfrmER::ApplyReadOnlyButtons()
{
    const bool bReadOnly = m_Document->IsReadOnly();
    btUnlockEdit->setVisible(bReadOnly);
    for (QToolButton *pButton : {btModeAddEntity, btModeAddRelation, btModeAddComment, btModeAddView,
             btModeAddSubtype, btModeAddLine, btModeAddShape, btModeAddImage})
        pButton->setVisible(!bReadOnly);
    for (QToolButton *pButton : {btUndo, btRedo, btCut, btCopy, btPaste})
        pButton->setEnabled(!bReadOnly);
    TabInterface->setMovable(!bReadOnly);
}

void TfrmER::CaptionSetting()
{
    QString sCaption = m_sFileName.isEmpty() ? m_sDefaultCaption : m_sFileName;
    if (m_Document->IsReadOnly())
        sCaption += QLatin1Char(' ') + kReadOnlyMark;
    SetCaption(sCaption);
    // SetCaption has just replaced the whole text, mark included. Calling the timer's method at
    // once puts the mark back without waiting for the next tick.
    ModifiedCheckTimerTimer();
}

// The caption itself tells whether the mark is shown, so a tick changes something only when mark
// and flag disagree. The mark is two characters, a space and a star: "a.kqer *" goes back to
// "a.kqer".
void TfrmER::ModifiedCheckTimerTimer()
{
    const QString sCaption = Caption();
    const bool bMarked = sCaption.endsWith(QLatin1Char('*'));
    if (m_Document->Modified && !bMarked)
        SetCaption(sCaption + QStringLiteral(" *"));
    else if (!m_Document->Modified && bMarked)
        SetCaption(sCaption.left(sCaption.size() - 2));
}

void TfrmER::ShowModalERPoperty()
{
    {
        // The inner block destroys the dialog before the diagram is fitted and drawn with the new
        // settings.
        TfrmERDocumentProperty frmERDocumentProperty(this);
        frmERDocumentProperty.ShowModalEx(*m_Document);
    }
    Fit();
    Draw(false, true);
}

bool TfrmER::IsAbsolutePath(const QString &sPath) const
{
    return TERViewMath::IsAbsolutePath(sPath);
}

QString TfrmER::PathToRelative(const QString &sPath) const
{
    // Relative to the folder of this window's file, so the result depends on m_sFileName being
    // set.
    return TERViewMath::PathToRelative(m_sFileName, sPath);
}

QString TfrmER::PathToAbsolute(const QString &sPath) const
{
    return TERViewMath::PathToAbsolute(m_sFileName, sPath);
}

// ---- Session backup ----

bool TfrmER::GetSessionRecord(TDocumentSessionRecord &Record) const
{
    // The full text goes into the record even when the diagram has a file, so changes not yet
    // saved survive the session. The file name goes along so that the file can be locked again on
    // return.
    Record.sType = QStringLiteral("ER");
    QStringList ssContents;
    m_Document->SaveDocument(ssContents, smComplate);
    Record.sText = ssContents.join(QStringLiteral("\r\n"));
    Record.sFileName = m_sFileName;
    Record.bModified = GetModified();
    Record.sTitle = Title();
    Record.TitleColor = TitleColor();
    Record.nUseIndex = UseIndex();
    return true;
}

void TfrmER::SetSessionRecord(const TDocumentSessionRecord &Record)
{
    // Three cases: bKeepText leaves the diagram as it is; a record marked as from a file, or with
    // a name but no text, is opened from that file; otherwise the record's text is loaded. Title,
    // colour and display follow in all three.
    if (!Record.bKeepText) {
        if (Record.bFromFile || (Record.sText.isEmpty() && !Record.sFileName.isEmpty()))
            OpenDocument(Record.sFileName, *m_Document, this, false);
        else {
            ClearObjects(*m_Document, m_frmProperty);
            OpenDocument(SplitLines(Record.sText), *m_Document, QString(), false);
            if (!Record.sFileName.isEmpty()) {
                // The file the restored diagram belongs to is taken again.
                m_sFileName = Record.sFileName;
                m_Document->SetFileName(m_sFileName);
                if (!m_FileStream.Open(m_sFileName)) {
                    m_FileStream.Close();
                    SetReadOnly(true);
                }
            }
            RebuildTabInterface();
            // Set after the load, because ClearObjects turned the flag on. The history's first
            // entry gets the same value, so undoing back to it brings back the right state.
            m_Document->Modified = Record.bModified;
            m_ERUndoManager->Clear();
            m_ERUndoManager->RegistUndo(QStringLiteral("Restore"), Record.bModified);
        }
        CaptionSetting();
    }
    if (!Record.sTitle.isEmpty())
        SetTitle(Record.sTitle);
    if (Record.TitleColor != clNone)
        SetTitleColor(Record.TitleColor);
    show();
    SetScale(GetScale());
}

// ---- Commands ----

void TfrmER::menuFileSaveClick()
{
    // A diagram with no file or in read-only mode has nothing it may write to directly, so both
    // cases go to the save dialog. After a cancelled dialog Modified stays as it was, which
    // FormCloseQuery relies on.
    if (m_sFileName.isEmpty() || GetReadOnly()) {
        if (GetReadOnly())
            AppMessageBox(QStringLiteral("このER図は読み取り専用で開かれています。\r"
                                         "保存ダイアログで新しいファイル名をつけて保存してください。"),
                MB_OK);
        menuFileSaveAsClick();
        return;
    }
    SaveDocument(m_sFileName, *m_Document, this);
    if (TfrmSqlEx *pMain = Main())
        pMain->EntryFileHistory(m_sFileName);
}

void TfrmER::menuFileSaveAsClick()
{
    SaveDialog->Title = QStringLiteral("ER図の保存") + QStringLiteral(" - ") + ShortCaption();
    SaveDialog->FileName = m_sFileName;
    if (!SaveDialog->Execute(this))
        return;
    SaveDocument(SaveDialog->FileName, *m_Document, this);
}

void TfrmER::menuEditUndoClick()
{
    if (GetReadOnly())
        return;
    // Back to the normal mode first: a half-made relationship or selection box could still refer
    // to objects that the undo frees.
    btModeNormal->click();
    if (!m_ERUndoManager->CanUndo())
        return;
    m_frmProperty->SetERObj(nullptr);
    if (m_frmProperty->isVisible()) {
        m_frmProperty->hide();
        m_frmProperty->m_bModified = false;
    }
    // Read before the step, because afterwards UndoCaption names the next candidate, which the
    // second half of the message needs.
    const QString sCaption = m_ERUndoManager->UndoCaption();
    // The selection holds pointers to objects, and restoring a step replaces every object of the
    // document.
    m_Document->SelectedObjects().clear();
    RestoreUndoStep(&TERUndoManager::Undo);
    const QString sNext = m_ERUndoManager->UndoCaption();
    SetStatusText(0, sNext.isEmpty() || !m_ERUndoManager->CanUndo()
                         ? QStringLiteral("「%1」を元に戻しました。これ以上元に戻せる動作はありません。").arg(sCaption)
                         : QStringLiteral("「%1」を元に戻しました。次の元に戻す動作の候補は「%2」です。").arg(sCaption, sNext));
}

void TfrmER::menuEditRedoClick()
{
    if (GetReadOnly() || !m_ERUndoManager->CanRedo())
        return;
    const QString sCaption = m_ERUndoManager->RedoCaption();
    RestoreUndoStep(&TERUndoManager::Redo);
    const QString sNext = m_ERUndoManager->RedoCaption();
    SetStatusText(0, sNext.isEmpty()
                         ? QStringLiteral("「%1」をやり直しました。これ以上やり直せる動作はありません。").arg(sCaption)
                         : QStringLiteral("「%1」をやり直しました。次のやり直し動作の候補は「%2」です。").arg(sCaption, sNext));
    m_frmProperty->SetERObj(nullptr);
    m_frmProperty->hide();
}

// Runs one step of the history, Undo or Redo, without showing the stages between. The step loads a
// whole text through ReloadUndoText, which would fit and draw the page on its way; with
// m_nDrawHeld raised, Fit and Draw return at once. The single Fit and Draw after the block then do
// the work, once the hold is gone.
void TfrmER::RestoreUndoStep(void (TERUndoManager::*Step)())
{
    {
        const TUpdatesHeld Held(this);
        ++m_nDrawHeld;
        // The guard lowers the counter even when the step throws; otherwise the window would never
        // draw again.
        const auto Release = qScopeGuard([this] { --m_nDrawHeld; });
        ((*m_ERUndoManager).*Step)();
    }
    Fit();
    Draw(false, true);
}

// ---- Undo view ----

QStringList TfrmER::UndoDocumentText()
{
    QStringList ssContents;
    m_Document->SaveDocument(ssContents, smComplate);
    return ssContents;
}

void TfrmER::ReloadUndoText(const QStringList &ssText)
{
    // All objects are new after this call, so a pointer to an object kept from before is no longer
    // valid.
    ClearObjects(*m_Document, m_frmProperty);
    // The window's file name, so pictures keep their folder.
    OpenDocument(ssText, *m_Document, m_sFileName, false);
}

void TfrmER::SetUndoModified(bool bModified)
{
    m_Document->Modified = bModified;
}

// ---- Close ----

bool TfrmER::ShiftDown() const
{
    // m_ShiftDown, when set, answers in place of the keyboard. queryKeyboardModifiers asks for the
    // keys as they are now, not as they were at the last event.
    return m_ShiftDown ? m_ShiftDown() : QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}

bool TfrmER::FormCloseQuery()
{
    // True lets the window close. An unchanged diagram, or one whose question was removed after a
    // failed load, closes without asking; with the option set, so does one closed with Shift held
    // down, and its changes are dropped.
    if (CloseQueryRemoved() || !GetModified())
        return true;
    if (GlobalOption().GenShiftKeyDisposeClose && ShiftDown())
        return true;
    const QString sName = m_sFileName.isEmpty() ? m_sDefaultCaption : m_sFileName;
    switch (AppMessageBox(QStringLiteral("ER図は変更されています。保存しますか - %1").arg(sName), MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES:
        menuFileSaveClick();
        // Still modified means the save dialog was cancelled, so the window stays open.
        return !GetModified();
    case IDNO:
        return true;
    default:
        return false;
    }
}

void TfrmER::closeEvent(QCloseEvent *pEvent)
{
    // Stays false unless FormCloseQuery reaches an answer, so an error while saving does not close
    // the window and lose the changes.
    bool bCanClose = false;
    GuardHandler([&] { bCanClose = FormCloseQuery(); });
    // The base goes first and ignore() comes after it, since the event's last state decides
    // whether the window closes.
    TfrmKqMdiClientBase::closeEvent(pEvent);
    if (!bCanClose) {
        pEvent->ignore();
        return;
    }
    // An answer still on its way must not reach a closed window.
    m_AiModify->Detach();
    // The question has been answered, so a later look at the flag must not bring it up again.
    m_Document->Modified = false;
}

void TfrmER::FormActivate()
{
    // Theme, key and drawing options may have changed while another window was in front, so they
    // are applied again here and the whole page is drawn.
    const TColor ThemeColor = ShellServices().FormAppearance().GetThemeColor();
    QPalette palette = pnlToolbar->palette();
    palette.setColor(QPalette::Window, ColorToQColor(ThemeColor));
    pnlToolbar->setPalette(palette);
    pnlToolbar->setAutoFillBackground(true);
    RestoreEditKeys();
    m_Document->SetTextAntiAlies(GlobalOption().ERTextAntiAlias);
    Fit();
    Draw(false, true);
    ShowPaperSize();
    // The status bar is shared by the document windows; these panels are emptied so that no text
    // of another window remains.
    SetStatusText(2, QString());
    SetStatusText(3, QString());
}

void TfrmER::ShowModeMessage(const QString &sText)
{
    if (sText.isEmpty()) {
        pnlMessage->hide();
        return;
    }
    pnlMessage->setText(sText);
    // Leaves 10 pixels around the text and keeps the right edge 30 pixels inside the box. In a box
    // 800 wide, a text of 190 gives a label of 200 at x 570, ending at 770.
    const int nWidth = pnlMessage->fontMetrics().horizontalAdvance(sText) + 10;
    pnlMessage->setGeometry(ERScrollBox->width() - nWidth - 30, 0, nWidth, pnlMessage->fontMetrics().height() + 6);
    pnlMessage->show();
    pnlMessage->raise();
}

void TfrmER::SetStatusText(int nPanel, const QString &sText)
{
    if (TfrmSqlEx *pMain = Main())
        pMain->SetStatusBarText(nPanel, sText);
}

void TfrmER::ShowPaperSize()
{
    if (const TERPage *Page = m_Document->GetCurrentPageInfo())
        SetStatusText(1, Page->PaperSizeCaption());
}

// ---- View ----

void TfrmER::SettingBitmapSize()
{
    // Gives the image the size of the current page at the track bar's scale, so the track bar must
    // already show the new value. Without a page a default size is used, and a side is never less
    // than one pixel, as an empty image could not be painted on.
    const TERPage *Page = m_Document->GetCurrentPageInfo();
    const int nLogicalW = Page ? Page->Width() : 2870;
    const int nLogicalH = Page ? Page->Height() : 2000;
    const int nScale = trScale->value();
    const QSize Size(std::max(1, TERViewMath::PagePixels(nLogicalW, PixelsPerInch(), nScale)),
        std::max(1, TERViewMath::PagePixels(nLogicalH, PixelsPerInch(), nScale)));
    // The raster engine's own format: a 16-bit image makes every
    // anti-aliased text and line several times slower to draw.
    if (m_Bitmap.size() != Size) {
        m_Bitmap = QImage(Size, QImage::Format_RGB32);
        // The layer was copied from the old image and no longer fits the new size.
        m_DragLayer = QImage();
    }
    const QSize View = ERScrollBox->viewport()->size();
    // The range covers the page and a margin on both sides, less what the view shows. With a page
    // of 2000 pixels, margins of 100 and a view of 800 the last position is 2000 + 200 - 800 =
    // 1400; a page that fits gives 0 and cannot be scrolled.
    ERScrollBox->horizontalScrollBar()->setRange(0, std::max(0, Size.width() + 2 * TERViewMath::kMargin - View.width()));
    ERScrollBox->verticalScrollBar()->setRange(0, std::max(0, Size.height() + 2 * TERViewMath::kMargin - View.height()));
    ERScrollBox->horizontalScrollBar()->setPageStep(View.width());
    ERScrollBox->verticalScrollBar()->setPageStep(View.height());
}

void TfrmER::Fit()
{
    // While drawing is held this does nothing, and nothing is made up for later: whoever raises
    // m_nDrawHeld has to call Fit and Draw after lowering it.
    if (m_nDrawHeld > 0)
        return;
    TCanvasScope Canvas(*m_Document, m_Bitmap);
    m_Document->SetDPI(PixelsPerInch());
}

void TfrmER::FitObjects(const QList<TERObject *> &Objects)
{
    if (m_nDrawHeld > 0)
        return;
    // The objects measure themselves with a painter on the image as the document's canvas. This is
    // the smaller step when only a few objects have changed.
    TCanvasScope Canvas(*m_Document, m_Bitmap);
    for (TERObject *Object : Objects)
        Object->Fit();
}

// The visible part in the image's own coordinates. With a margin of 100, scroll position 0 gives a
// left edge of -100, which lies outside the image; DrawArea therefore cuts the result to the
// image.
QRect TfrmER::VisibleArea() const
{
    const QSize View = ERScrollBox->viewport()->size();
    return QRect(GetScrollPosH() - TERViewMath::kMargin, GetScrollPosV() - TERViewMath::kMargin, View.width(),
        View.height());
}

void TfrmER::Draw(bool bDraftMode, bool bDrawFullArea)
{
    if (m_Bitmap.isNull() || m_nDrawHeld > 0)
        return;
    // Only the part of the page the scroll box shows, unless the whole.
    const QRect Area = bDrawFullArea ? m_Bitmap.rect() : VisibleArea();
    // No clip means the whole page, which also spares PaintPage its test of which shadows reach
    // the drawn part.
    PaintPage(bDraftMode, bDrawFullArea ? std::nullopt : std::optional<QRect>(Area));
    m_bDrawnInDraft = bDraftMode;
    // The layer shows the page as it was before this drawing; the next DrawArea has to build it
    // afresh.
    m_DragLayer = QImage();
}

// The quick redraw for moving objects. The first call for a set of objects, a view or a mode
// paints the page without them, keeps that as m_DragLayer and paints them on top. Later calls put
// the layer back inside Area and paint the moving objects again. Area must cover both their old
// and new places, or traces of the old place remain. An object that changes without moving is not
// seen until Draw drops the layer.
void TfrmER::DrawArea(bool bDraftMode, const QRect &Area, const QList<TERObject *> &Moving)
{
    if (m_Bitmap.isNull() || m_nDrawHeld > 0)
        return;
    const QRect Visible = VisibleArea() & m_Bitmap.rect();
    const QSet<const TERObject *> Objects(Moving.begin(), Moving.end());
    if (m_DragLayer.isNull() || m_DragLayerArea != Visible || bDraftMode != m_bDrawnInDraft
        || Objects != m_DragLayerObjects) {
        // The view without the moving objects, kept for the steps to come.
        PaintPage(bDraftMode, Visible, [&Objects](const TERObject &Object) { return !Objects.contains(&Object); });
        m_DragLayer = m_Bitmap.copy(Visible);
        m_DragLayerArea = Visible;
        m_DragLayerObjects = Objects;
        m_bDrawnInDraft = bDraftMode;
        PaintObjects(bDraftMode, Visible, Objects);
        return;
    }
    const QRect Clip = Area & Visible;
    if (Clip.isEmpty())
        return;
    {
        QPainter Painter(&m_Bitmap);
        // Copies the pixels as they are instead of blending them with what is there.
        Painter.setCompositionMode(QPainter::CompositionMode_Source);
        // The layer's origin is the corner of the visible part, so the source is shifted by it:
        // with the view at (300, 200), a clip at (350, 260) is taken from (50, 60) of the layer.
        Painter.drawImage(Clip.topLeft(), m_DragLayer, Clip.translated(-Visible.topLeft()));
    }
    PaintObjects(bDraftMode, Clip, Objects);
}

void TfrmER::PaintObjects(bool bDraftMode, const QRect &Clip, const QSet<const TERObject *> &Objects)
{
    TCanvasScope Canvas(*m_Document, m_Bitmap);
    QPainter &Painter = Canvas.Painter();
    Painter.setClipRect(Clip);
    Painter.setRenderHint(QPainter::Antialiasing, GlobalOption().ERLineAntiAlias);
    m_Document->RenewGraphics();
    // All shadows come before any object, so no shadow falls across a neighbour. The filter keeps
    // out objects already contained in the layer.
    for (int i = m_Document->Count() - 1; i >= 0; --i)
        if (auto *Entity = dynamic_cast<TEREntity *>(m_Document->GetObj(i)); Entity && Objects.contains(Entity))
            Entity->DrawShadow();
    m_Document->DrawObjects(true, true, bDraftMode, [&Objects](const TERObject &Object) { return Objects.contains(&Object); });
    imgERArea->update();
}

// Paints the page from back to front: paper, grid, header and footer, shadows, objects and the
// selection band. An empty Clip means the whole page and an empty Drawn means every object;
// DrawArea passes a filter to leave out what is moving.
void TfrmER::PaintPage(bool bDraftMode, const std::optional<QRect> &Clip, const std::function<bool(const TERObject &)> &Drawn)
{
    TCanvasScope Canvas(*m_Document, m_Bitmap);
    QPainter &Painter = Canvas.Painter();
    const TERPage *Page = m_Document->GetCurrentPageInfo();
    const QColor Silver(0xC0, 0xC0, 0xC0);
    if (Clip)
        Painter.setClipRect(*Clip);
    Painter.setPen(QPen(Silver, 0, Qt::SolidLine));
    Painter.setBrush(Page ? ColorToQColor(Page->Color()) : QColor(Qt::white));
    // An outline reaches one pixel beyond the rectangle's size. In an image 100 wide, a rectangle
    // of 99 puts its right edge on column 99, the last one.
    Painter.drawRect(QRect(0, 0, m_Bitmap.width() - 1, m_Bitmap.height() - 1));
    if (Page) {
        const int nColumns = TERViewMath::GridLineCount(Page->Width());
        const int nRows = TERViewMath::GridLineCount(Page->Height());
        for (int a = 0; a < nColumns; ++a) {
            Painter.setPen(QPen(Silver, 0, TERViewMath::GridLineSolid(a) ? Qt::SolidLine : Qt::DotLine));
            const int x = TERViewMath::Round(m_Document->L2P(a * 100));
            Painter.drawLine(x, 0, x, m_Bitmap.height());
        }
        for (int b = 0; b < nRows; ++b) {
            Painter.setPen(QPen(Silver, 0, TERViewMath::GridLineSolid(b) ? Qt::SolidLine : Qt::DotLine));
            const int y = TERViewMath::Round(m_Document->L2P(b * 100));
            Painter.drawLine(0, y, m_Bitmap.width(), y);
        }
    }
    // Switched on after the grid, whose lines are drawn without it.
    Painter.setRenderHint(QPainter::Antialiasing, GlobalOption().ERLineAntiAlias);
    m_Document->RenewGraphics();
    m_Document->DrawHeaderAndFooter(QFileInfo(m_sFileName).fileName(), 0);
    // Only the shadows that reach the drawn part.
    for (int i = m_Document->Count() - 1; i >= 0; --i)
        if (auto *Entity = dynamic_cast<TEREntity *>(m_Document->GetObj(i)); Entity && (!Drawn || Drawn(*Entity))) {
            // A shadow reaches beyond its entity, so the rectangle is widened by 16 pixels on each
            // side before the test. An entity just outside the clip then still casts its shadow
            // into it.
            const TRect R = Entity->GetPRect();
            if (!Clip || Clip->intersects(QRect(QPoint(R.Left, R.Top), QPoint(R.Right, R.Bottom)).adjusted(-16, -16, 16, 16)))
                Entity->DrawShadow();
        }
    m_Document->DrawObjects(true, true, bDraftMode, Drawn);
    // -1 in m_nSelectX means that no selection box is being drawn.
    if (m_nSelectX != -1) {
        // Normalized, because the mouse may have moved up or to the left of the starting point,
        // which would give a negative size.
        const QRect Band = QRect(QPoint(m_nSelectX, m_nSelectY), QPoint(m_nLastMouseX, m_nLastMouseY)).normalized();
        const QColor Blue(0, 65, 255);
        Painter.fillRect(Band, QColor(0, 65, 255, 30));
        Painter.setPen(QPen(Blue, 0, Qt::SolidLine));
        Painter.setBrush(Qt::NoBrush);
        Painter.drawRect(Band);
    }
    imgERArea->update();
}

void TfrmER::PaintArea(QPainter &Painter)
{
    // The counterpart of VisibleArea: with a margin of 100 the image starts at 100 when unscrolled
    // and at -150 when scrolled by 250. Changing the offset in one of the two needs the same
    // change in the other.
    Painter.drawImage(QPoint(TERViewMath::kMargin - GetScrollPosH(), TERViewMath::kMargin - GetScrollPosV()), m_Bitmap);
}

int TfrmER::GetScale() const
{
    return m_Document->Scale();
}

void TfrmER::SetScale(int nScale)
{
    // Takes any value, bringing it into the allowed range and onto a step of the track bar. No
    // early return is made for an unchanged scale, because many callers use this method as a
    // refresh after a load or a page change.
    nScale = TERViewMath::ClampScale(nScale);
    // The track bar holds multiples of 5 only.
    if (nScale % 5 != 0)
        nScale = TERViewMath::ClampScale(TERViewMath::TrackBarStep(nScale));
    // The old scale and both positions are read before SettingBitmapSize sets new ranges, which
    // would cut the positions off. The new positions are set after it, since a larger page may
    // need values the old range does not allow.
    const int nOldScale = std::max(1, m_Document->Scale());
    const int nPosH = GetScrollPosH();
    const int nPosV = GetScrollPosV();
    const QSize View = ERScrollBox->viewport()->size();
    m_Document->SetScale(nScale);
    {
        // Tells the track bar's handler that this change is not the user's, so it does not call
        // SetScale again.
        m_bScaleUpdating = true;
        trScale->setValue(nScale);
        m_bScaleUpdating = false;
    }
    lbScale->setText(QString::number(nScale) + QLatin1Char('%'));
    // Resizing and scrolling would each show a picture half way; the screen is updated once this
    // goes out of scope.
    const TUpdatesHeld Held(this);
    SettingBitmapSize();
    SetScrollPosH(TERViewMath::ScrollAfterZoom(nPosH, View.width(), nOldScale, nScale));
    SetScrollPosV(TERViewMath::ScrollAfterZoom(nPosV, View.height(), nOldScale, nScale));
    Fit();
    Draw(false, true);
}

void TfrmER::ScrollBy(int nDeltaX, int nDeltaY)
{
    // The deltas say how the picture moves, so the position goes the other way: from 300, a delta
    // of 40 leads to 260 and moves the picture right. The scroll bars keep the result within their
    // range.
    SetScrollPosH(GetScrollPosH() - nDeltaX);
    SetScrollPosV(GetScrollPosV() - nDeltaY);
    imgERArea->update();
}

int TfrmER::GetScrollPosH() const
{
    return ERScrollBox->horizontalScrollBar()->value();
}

void TfrmER::SetScrollPosH(int nPos)
{
    ERScrollBox->horizontalScrollBar()->setValue(nPos);
}

int TfrmER::GetScrollPosV() const
{
    return ERScrollBox->verticalScrollBar()->value();
}

void TfrmER::SetScrollPosV(int nPos)
{
    ERScrollBox->verticalScrollBar()->setValue(nPos);
}

QString TfrmER::GetCurrentPage() const
{
    return m_Document->CurrentPage();
}

void TfrmER::SetCurrentPage(const QString &sPage)
{
    m_Document->SetCurrentPage(sPage);
    const int nIdx = m_Document->Pages().IndexOf(sPage);
    // The tab's own signal is silenced and the page shown by hand, so this works even if the tab
    // was already selected. For an unknown page QTabBar ignores index -1, and TabInterfaceChange
    // then sets the document back to the selected tab's page.
    m_bTabUpdating = true;
    TabInterface->setCurrentIndex(nIdx);
    m_bTabUpdating = false;
    TabInterfaceChange();
}

void TfrmER::UpdateTabInterface()
{
    // Brings the tabs in line with the document, whose current page decides the selected tab. The
    // tabs are made anew only if a name or the order differs. If the current page is not in the
    // list, the first page becomes current in both.
    const TERPageList &Pages = m_Document->Pages();
    bool bSame = TabInterface->count() == Pages.Count();
    for (int i = 0; bSame && i < Pages.Count(); ++i)
        bSame = TabInterface->tabText(i) == Pages.Name(i);
    m_bTabUpdating = true;
    if (!bSame) {
        while (TabInterface->count() > 0)
            TabInterface->removeTab(0);
        for (int i = 0; i < Pages.Count(); ++i)
            TabInterface->addTab(Pages.Name(i));
    }
    const int nIdx = Pages.IndexOf(m_Document->CurrentPage());
    if (nIdx >= 0)
        TabInterface->setCurrentIndex(nIdx);
    else if (Pages.Count() > 0) {
        TabInterface->setCurrentIndex(0);
        m_Document->SetCurrentPage(Pages.Name(0));
    }
    m_bTabUpdating = false;
}

void TfrmER::RebuildTabInterface()
{
    // Unlike UpdateTabInterface, the tab selected so far has the first say here: if the new pages
    // include its name, the document is switched to it. Otherwise the document's current page is
    // selected. The name must be read before the tabs are removed.
    const QString sSelected = TabInterface->currentIndex() >= 0 ? TabInterface->tabText(TabInterface->currentIndex()) : QString();
    const TERPageList &Pages = m_Document->Pages();
    m_bTabUpdating = true;
    while (TabInterface->count() > 0)
        TabInterface->removeTab(0);
    for (int i = 0; i < Pages.Count(); ++i)
        TabInterface->addTab(Pages.Name(i));
    int nIdx = sSelected.isEmpty() ? -1 : Pages.IndexOf(sSelected);
    if (nIdx < 0)
        nIdx = Pages.IndexOf(m_Document->CurrentPage());
    if (nIdx >= 0) {
        TabInterface->setCurrentIndex(nIdx);
        m_Document->SetCurrentPage(Pages.Name(nIdx));
    }
    m_bTabUpdating = false;
    ResizeTabInterface();
}

void TfrmER::ResizeTabInterface()
{
    const int nWidth = TERViewMath::TabWidth(TabInterface->width(), TabInterface->count(), PixelsPerInch());
    // 8 pixels come off the computed share, but a tab is never narrower than 20: a share of 150
    // gives 142, and one of 25 gives 20 instead of 17.
    TabInterface->SetTabWidth(std::max(20, nWidth - 8));
}

void TfrmER::TabInterfaceChange()
{
    ShowTabPage(TabInterface->currentIndex());
}

void TfrmER::ShowTabPage(int nIdx)
{
    // A negative index stands for the selected tab, which brings its page back after a preview.
    // The document may have fewer pages than there are tabs, so the index is checked against the
    // pages.
    if (nIdx < 0)
        nIdx = TabInterface->currentIndex();
    if (nIdx < 0 || nIdx >= m_Document->Pages().Count())
        return;
    m_Document->SetCurrentPage(m_Document->Pages().Name(nIdx));
    // Pages differ in size, so the image and the scroll ranges are set up again, not just drawn.
    SetScale(GetScale());
    ShowPaperSize();
}

void TfrmER::btTabListClick()
{
    // A second click on the button closes the list again.
    if (lstTabList->isVisible()) {
        lstTabList->Close();
        return;
    }
    QStringList ssTabs;
    for (int i = 0; i < TabInterface->count(); ++i)
        ssTabs << TabInterface->tabText(i);
    lstTabList->Open(ssTabs, TabInterface->currentIndex(), *btTabList);
}

void TfrmER::TabInterfaceTabMove(int nFrom, int nTo)
{
    // The tab bar has already moved its tab by the time it reports it, so only the document's list
    // is changed here and no tabs are rebuilt.
    m_Document->Pages().MoveTo(nFrom, nTo);
    m_Document->Modified = true;
    m_ERUndoManager->RegistUndo(QStringLiteral("ページの順序変更"), true);
}

void TfrmER::ERScrollBoxMouseWheel(Qt::KeyboardModifiers Shift, Qt::MouseButtons Buttons, int nWheelDelta)
{
    const int nStep = TERViewMath::WheelScrollStep(PixelsPerInch());
    // Only the direction of the wheel counts, and each event is one step whatever its delta.
    // Positive zooms in or moves towards the start: at 100% one zoom event of 120 asks for 110%.
    const int nSign = nWheelDelta < 0 ? -1 : 1;
    switch (TERViewMath::WheelAction(GlobalOption().ERWheelScroll, Shift.testFlag(Qt::ControlModifier),
        Shift.testFlag(Qt::ShiftModifier), Buttons.testFlag(Qt::RightButton))) {
    case TERViewMath::waZoom:
        SetScale(GetScale() + nSign * 10);
        break;
    case TERViewMath::waScrollV:
        SetScrollPosV(GetScrollPosV() - nSign * nStep);
        break;
    case TERViewMath::waScrollH:
        SetScrollPosH(GetScrollPosH() - nSign * nStep);
        break;
    }
}

void TfrmER::HorizontalWheel(int nDelta)
{
    // The product is formed before the division, as 96 / 384 alone would be 0 in whole numbers. A
    // delta of 120 moves the view by 120 * 96 / 384 = 30 pixels.
    SetScrollPosH(GetScrollPosH() + nDelta * PixelsPerInch() / 384);
}

void TfrmER::PinchGesture(Qt::GestureState State, double dTotalScaleFactor)
{
    // The scale at the start is kept and each update is computed from it, because the total factor
    // counts from the beginning of the gesture; applying it to the present scale would multiply it
    // again and again. m_dGestureArg is above 0 only during a gesture, so updates without a start
    // are passed over. A cancelled gesture ends in the same way as a finished one.
    switch (State) {
    case Qt::GestureStarted:
        m_nGestureScale = GetScale();
        m_dGestureArg = 1.0;
        break;
    case Qt::GestureUpdated:
        if (m_dGestureArg > 0)
            SetScale(TERViewMath::PinchScale(m_nGestureScale, m_dGestureArg, dTotalScaleFactor));
        break;
    default:
        if (m_dGestureArg > 0)
            SetScale(TERViewMath::PinchScale(m_nGestureScale, m_dGestureArg, dTotalScaleFactor));
        m_dGestureArg = 0;
        break;
    }
}

bool TfrmER::eventFilter(QObject *pWatched, QEvent *pEvent)
{
    if (pWatched == imgERArea) {
        if (pEvent->type() == QEvent::Wheel) {
            auto *pWheel = static_cast<QWheelEvent *>(pEvent);
            // The vertical delta goes first, and a horizontal one counts only without it. Its sign
            // is turned, since HorizontalWheel adds the value to the scroll position.
            GuardHandler([&] {
                // The key bits of the message: Shift, Ctrl and the buttons.
                if (pWheel->angleDelta().y() != 0)
                    ERScrollBoxMouseWheel(pWheel->modifiers(), pWheel->buttons(), pWheel->angleDelta().y());
                else if (pWheel->angleDelta().x() != 0)
                    HorizontalWheel(-pWheel->angleDelta().x());
            });
            // Consumed here, so the scroll area does not scroll a second time by itself.
            return true;
        }
        if (pEvent->type() == QEvent::Gesture) {
            auto *pGestures = static_cast<QGestureEvent *>(pEvent);
            if (auto *pPinch = static_cast<QPinchGesture *>(pGestures->gesture(Qt::PinchGesture))) {
                GuardHandler([&] { PinchGesture(pPinch->state(), pPinch->totalScaleFactor()); });
                pGestures->accept(pPinch);
                return true;
            }
        }
        // The scroll ranges depend on the size of the viewport. The event is not consumed and goes
        // on to the other handlers.
        if (pEvent->type() == QEvent::Resize)
            SettingBitmapSize();
        if (HandleDiagramEvent(pEvent))
            return true;
    }
    // ShortcutOverride comes ahead of the key press and gives the diagram the chance to claim a
    // key before a menu shortcut takes it.
    if ((pWatched == ERScrollBox || pWatched == imgERArea)
        && (pEvent->type() == QEvent::KeyPress || pEvent->type() == QEvent::ShortcutOverride)) {
        if (HandleDiagramKey(pEvent))
            return true;
    }
    if (pWatched == imgERArea && pEvent->type() == QEvent::ContextMenu) {
        popmenuObj->popup(static_cast<QContextMenuEvent *>(pEvent)->globalPos());
        return true;
    }
    if (pWatched == btModeAddEntity && pEvent->type() == QEvent::MouseButtonDblClick) {
        GuardHandler([this] { menuEditAddRelationClick(); });
        return true;
    }
    if (pWatched == pnlToolbar && pEvent->type() == QEvent::MouseButtonPress)
        GradationBox1MouseDown(static_cast<QMouseEvent *>(pEvent)->modifiers());
    return TfrmKqMdiClientBase::eventFilter(pWatched, pEvent);
}

void TfrmER::resizeEvent(QResizeEvent *pEvent)
{
    TfrmKqMdiClientBase::resizeEvent(pEvent);
    ResizeTabInterface();
}

// ---- Registration ----

void RegisterERDocument(IMainWindowService &MainWindow)
{
    MainWindow.RegisterDocumentFactory(QStringLiteral("er editor"), [] { return new TfrmER(); });
    // Opens a diagram that exists only as text in a new window, and returns null when there is no
    // suitable main window or no new editor. MainWindow is captured by reference and must outlive
    // the registration.
    MainWindow.RegisterERDocumentWindow([&MainWindow](const QStringList &ssDocument, const QString &sUndoCaption) -> QWidget * {
        auto *pMain = dynamic_cast<TfrmSqlEx *>(MainWindow.MainWindow());
        if (!pMain)
            return nullptr;
        auto *frmER = qobject_cast<TfrmER *>(pMain->NewEREditor(false));
        if (!frmER)
            return nullptr;
        // No property window is passed, as the one of a new window has no object yet.
        ClearObjects(frmER->Document());
        frmER->OpenDocument(ssDocument, frmER->Document(), QString(), false);
        frmER->RebuildTabInterface();
        // The content is in no file yet, so it counts as changed and closing will ask. The history
        // starts here under the caller's caption, with the same flag.
        frmER->Document().Modified = true;
        frmER->UndoManager().Clear();
        frmER->UndoManager().RegistUndo(sUndoCaption, true);
        frmER->CaptionSetting();
        return frmER;
    });
    RegisterERFileActionDialog(MainWindow);
}
