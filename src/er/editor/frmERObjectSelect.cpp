// The diagram window's mouse, keys and drops, handed to its editing
// controller, and its way to the property window.
#include "er/editor/frmER.h"
#include "core/HandlerGuard.h"
#include "core/VelqError.h"
#include "er/editor/ERViewMath.h"
#include "er/editor/frmERAddRelAttributes.h"
#include "er/editor/frmProperty.h"
#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"
#include "er/model/ERRelation.h"
#include "shell/CatalogWait.h"
#include "shell/DBTreeModel.h"
#include "shell/DBTreeView.h"
#include "shell/SqlExItem.h"
#include "shell/frmSqlEx.h"
#include "ui/components/ImageControls.h"

#include <QAbstractScrollArea>
#include <QDropEvent>
#include <QBoxLayout>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>

namespace {

// The data under this type is a tree node's address written as decimal text. DroppableItem parses
// it with toULongLong, so the code that starts the drag must write the same form.
const QString kNodeMimeType = QStringLiteral("application/x-velq-dbtreenode");

// Keys the diagram takes before the window's shortcuts see them.
bool IsDiagramKey(const QKeyEvent &Event)
{
    // Masking drops flags such as KeypadModifier, which would otherwise break the equality tests
    // below. Ctrl with the keypad minus arrives as Control plus Keypad, is cut down to Control and
    // so matches.
    const Qt::KeyboardModifiers Modifiers
        = Event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    switch (Event.key()) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return Modifiers == Qt::NoModifier || Modifiers == Qt::ControlModifier;
    case Qt::Key_0:
    case Qt::Key_Minus:
        return Modifiers == Qt::ControlModifier;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        // Only Ctrl is tested here, without equality, because many layouts need Shift to type a
        // plus. Ctrl+Shift+= must count as well as Ctrl+=.
        return Modifiers.testFlag(Qt::ControlModifier);
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        return Modifiers == Qt::NoModifier;
    default:
        return false;
    }
}

} // namespace

// The window as the editing controller sees it.
class TERWindowMouseView : public IERMouseEditorView
{
public:
    // Keeps a plain reference and owns nothing, so the window must outlive this view.
    explicit TERWindowMouseView(TfrmER &Window) : m_Window(Window) { }

    TERDocument &Document() override { return m_Window.Document(); }
    bool IsReadOnly() const override { return m_Window.GetReadOnly(); }
    void Fit() override { m_Window.Fit(); }
    void FitObjects(const QList<TERObject *> &Objects) override { m_Window.FitObjects(Objects); }
    void Draw(bool bDraftMode, bool bDrawFullArea) override { m_Window.Draw(bDraftMode, bDrawFullArea); }
    void DrawArea(bool bDraftMode, const QRect &Area, const QList<TERObject *> &Moving) override
    {
        m_Window.DrawArea(bDraftMode, Area, Moving);
    }
    int GetScrollPosH() const override { return m_Window.GetScrollPosH(); }
    void SetScrollPosH(int nPos) override { m_Window.SetScrollPosH(nPos); }
    int GetScrollPosV() const override { return m_Window.GetScrollPosV(); }
    void SetScrollPosV(int nPos) override { m_Window.SetScrollPosV(nPos); }
    void ScrollBy(int nDeltaX, int nDeltaY) override { m_Window.ScrollBy(nDeltaX, nDeltaY); }
    // Where the diagram's own (0, 0) lies inside the scroll box. Scrolling right by 30 moves it 30
    // to the left, from kMargin to kMargin - 30. PaintBoxPoint subtracts this value, so painting
    // and mouse hits agree only while both use the same margin and scroll positions.
    QPoint PaintBoxOrigin() const override
    {
        return QPoint(TERViewMath::kMargin - GetScrollPosH(), TERViewMath::kMargin - GetScrollPosV());
    }
    QSize ScrollBoxSize() const override { return m_Window.ERScrollBox->viewport()->size(); }
    int PixelsPerInch() const override { return m_Window.PixelsPerInch(); }
    int GetScale() const override { return m_Window.GetScale(); }
    void SetScale(int nScale) override { m_Window.SetScale(nScale); }
    int PageTabIndex() const override { return m_Window.TabInterface->currentIndex(); }
    int PageTabCount() const override { return m_Window.TabInterface->count(); }
    void SetPageTabIndex(int nIdx) override { m_Window.TabInterface->setCurrentIndex(nIdx); }
    void SetCursor(Qt::CursorShape Shape) override { m_Window.imgERArea->setCursor(Shape); }
    void ShowModeMessage(const QString &sText) override { m_Window.ShowModeMessage(sText); }
    void ShowModeButtons(TfrmERMode Mode) override
    {
        switch (Mode) {
        case emNormal:
            m_Window.btModeNormal->setChecked(true);
            break;
        case emSelect:
            m_Window.btModeSelect->setChecked(true);
            break;
        case emAddEntity:
            m_Window.btModeAddEntity->setChecked(true);
            break;
        case emAddRelation1:
        // Picking the parent and picking the child are two modes but one button, so it stays
        // checked through both steps.
        case emAddRelation2:
            m_Window.btModeAddRelation->setChecked(true);
            break;
        case emAddComment:
            m_Window.btModeAddComment->setChecked(true);
            break;
        default:
            break;
        }
    }
    void SetStatusText(int nPanel, const QString &sText) override { m_Window.SetStatusText(nPanel, sText); }
    void ShowFps(const QString &sText) override { m_Window.txFps->setText(sText); }
    void FocusDiagram() override { m_Window.ERScrollBox->setFocus(); }
    void StartMouseMoveTimer() override { m_Window.MouseMoveTimer->start(); }
    void StopMouseMoveTimer() override { m_Window.MouseMoveTimer->stop(); }
    // The result says whether the property window asked its apply question during the call, not
    // whether anything was cleared. It compares the question count before and after: 3 then 4
    // gives true, 3 then 3 gives false.
    bool PropertyClear() override
    {
        const int nAsked = m_Window.m_frmProperty->ApplyQuestionCount();
        m_Window.m_frmProperty->SetERObj(nullptr);
        return m_Window.m_frmProperty->ApplyQuestionCount() != nAsked;
    }
    bool PropertyFollow(TERObject *Object) override
    {
        const int nAsked = m_Window.m_frmProperty->ApplyQuestionCount();
        // A hidden property window isn't handed the new object, so the count stays the same and
        // the result is false. popmenuObjPropertyClick gives it the current selection when it is
        // opened again.
        if (m_Window.m_frmProperty->isVisible())
            m_Window.m_frmProperty->SetERObj(Object);
        return m_Window.m_frmProperty->ApplyQuestionCount() != nAsked;
    }
    void PropertyShow() override { m_Window.popmenuObjPropertyClick(); }
    void RegistUndo(const QString &sCaption, bool bModified) override
    {
        m_Window.m_ERUndoManager->RegistUndo(sCaption, bModified);
    }
    void DeleteCommand() override { m_Window.popmenuObjDelClick(); }
    void ShowAddRelAttributes(TERRelation &Relation, TEREntity &Parent, TEREntity &Child, bool bSelf) override
    {
        TfrmERAddRelAttributes Dialog(&m_Window);
        // A relation from an entity to itself can't use the primary key button. It has to be
        // disabled before the dialog is shown on the next statement.
        if (bSelf)
            Dialog.btAddPrimaryKey->setEnabled(false);
        Dialog.ShowERAddRelAttributes(m_Window.Document(), Relation, Parent, Child);
    }
    std::optional<QString> ChooseImageFile() override { return m_Window.ImageOpenDialog(); }
    // Gives the width in pixels or throws EVelqError. The name may be relative to the diagram, so
    // it is made absolute for reading, while the message shows it as it was passed in.
    int PictureWidth(const QString &sFileName) override
    {
        QImageReader Reader(m_Window.PathToAbsolute(sFileName));
        const QSize Size = Reader.size();
        // A valid size can come from the header alone, so the picture is also decoded once and
        // thrown away to catch a damaged body. If the size is invalid, the decoding is skipped.
        if (!Size.isValid() || Reader.read().isNull())
            throw EVelqError(QStringLiteral("画像ファイルを読み込めません。 : %1\n%2").arg(sFileName, Reader.errorString()));
        return Size.width();
    }
    QString PathToRelative(const QString &sPath) const override { return m_Window.PathToRelative(sPath); }
    void RunCatalogWork(TKqExConnection &Connection, const std::function<void()> &Work) override
    {
        WaitForCatalogWork(Connection, Work);
    }

private:
    TfrmER &m_Window;
};

// Call this once the toolbar, its mode buttons, the scroll box and the diagram area exist, and
// before any mouse, key or drop event is passed on. The handlers below use m_MouseEditor and
// m_MouseView without checking them.
void TfrmER::CreateMouseEditor()
{
    // The view comes first because the controller is built with a reference to it.
    m_MouseView = std::make_unique<TERWindowMouseView>(*this);
    m_MouseEditor = std::make_unique<TERMouseEditor>(*this, *m_MouseView);
    MouseMoveTimer = new QTimer(this);
    MouseMoveTimer->setObjectName(QStringLiteral("MouseMoveTimer"));
    // Ticks ten times a second once running. It isn't started here: the controller starts and
    // stops it through StartMouseMoveTimer and StopMouseMoveTimer.
    MouseMoveTimer->setInterval(100);
    connect(MouseMoveTimer, &QTimer::timeout, this,
        [this] { GuardHandler([this] { m_MouseEditor->MouseMoveTimerTimer(); }); });
    txFps = new QLabel(pnlToolbar);
    txFps->setObjectName(QStringLiteral("txFps"));
    txFps->setMinimumWidth(90);
    // Stays hidden until GradationBox1MouseDown reveals it.
    txFps->hide();
    // The label joins the toolbar's first nested box layout. If the first item is something else,
    // the cast gives null and the label stays a child of the panel outside any layout. The toolbar
    // layout must already hold an item.
    if (auto *pTools = qobject_cast<QBoxLayout *>(pnlToolbar->layout()->itemAt(0)->layout()))
        pTools->addWidget(txFps);
    ImageOpenDialog = [this]() -> std::optional<QString> {
        const QString sFileName = QFileDialog::getOpenFileName(this, QString(), QFileInfo(m_sFileName).path(),
            QStringLiteral("画像ファイル (*.png *.jpg *.jpeg *.bmp *.gif);;すべてのファイル (*)"));
        // A cancelled dialog returns an empty name. It becomes nullopt, so callers can tell a
        // cancel from a choice without testing the text.
        if (sFileName.isEmpty())
            return std::nullopt;
        return sFileName;
    };
    // The mode buttons enter their mode with its prompt; the relationship
    // button again leaves a relationship half drawn.
    const struct
    {
        QToolButton *pButton;
        TfrmERMode Mode;
        const char *pszPrompt;
    } Modes[] = {
        { btModeAddEntity, emAddEntity, "エンティティを追加する場所をクリックしてください。" },
        { btModeAddRelation, emAddRelation1, "リレーションシップの親エンティティをクリックしてください。" },
        { btModeAddComment, emAddComment, "コメントを追加する場所をクリックしてください。" },
        { btModeAddView, emAddView, "ビューを追加する場所をクリックしてください。" },
        { btModeAddSubtype, emAddSubtype, "サブタイプを追加する場所をクリックしてください。" },
        { btModeAddLine, emAddLine, "線分を追加する場所をクリックしてください。" },
        { btModeAddImage, emAddImage, "画像を追加する場所をクリックして下さい。" },
    };
    for (const auto &Mode : Modes) {
        // Mode and prompt are captured by value because the Modes table is a local array that is
        // gone by the time a button is clicked.
        connect(Mode.pButton, &QToolButton::clicked, this, [this, Mode = Mode.Mode, sPrompt = QString::fromUtf8(Mode.pszPrompt)] {
            // This applies in either step, whether the parent is still to be picked or already has
            // been. Other mode buttons simply enter their mode again and repeat the prompt.
            if (Mode == emAddRelation1 && (m_nMode == emAddRelation1 || m_nMode == emAddRelation2)) {
                m_nMode = emNormal;
                ShowModeMessage(QString());
                // The click landed on the relationship button, so the normal button must be
                // checked from here to match the mode just set.
                m_MouseView->ShowModeButtons(m_nMode);
                return;
            }
            m_nMode = Mode;
            ShowModeMessage(sPrompt);
        });
    }
    // Without tracking, Qt sends move events only while a button is held, and the controller would
    // miss plain hovering.
    imgERArea->setMouseTracking(true);
    imgERArea->setAcceptDrops(true);
    ERScrollBox->installEventFilter(this);
    pnlToolbar->installEventFilter(this);
}

// Turns a position in the scroll box's viewport into diagram box coordinates, rounding to whole
// pixels first. With a horizontal scroll of 30, x = 100 becomes 100 - (kMargin - 30), that is 130
// - kMargin.
QPoint TfrmER::PaintBoxPoint(const QPointF &Pos) const
{
    return Pos.toPoint() - m_MouseView->PaintBoxOrigin();
}

int TfrmER::GetXYObjectIdx(int nX, int nY) const
{
    return m_MouseEditor->GetXYObjectIdx(nX, nY);
}

void TfrmER::imgERAreaMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int nX, int nY)
{
    m_MouseEditor->MouseDown(Button, Shift, nX, nY);
}

void TfrmER::imgERAreaMouseMove(Qt::KeyboardModifiers Shift, int nX, int nY)
{
    m_MouseEditor->MouseMove(Shift, nX, nY);
}

void TfrmER::imgERAreaMouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int nX, int nY)
{
    m_MouseEditor->MouseUp(Button, Shift, nX, nY);
}

void TfrmER::imgERAreaDblClick()
{
    m_MouseEditor->DblClick();
}

bool TfrmER::FormKeyDown(int nKey, Qt::KeyboardModifiers Shift)
{
    // Tells the controller whether the key was meant for the diagram, since the form also receives
    // keys typed while another of its controls has the focus.
    const bool bActive = ERScrollBox->hasFocus() || imgERArea->hasFocus();
    return m_MouseEditor->KeyDown(nKey, Shift, bActive);
}

void TfrmER::GradationBox1MouseDown(Qt::KeyboardModifiers Shift)
{
    // testFlags needs all three modifiers held together; Ctrl+Shift alone leaves the label hidden.
    if (Shift.testFlags(Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier))
        txFps->show();
}

void TfrmER::AddEntityFromTable(
    TKqExConnection &Connection, const QString &sFullTableName, bool bView, int nX, int nY)
{
    m_MouseEditor->AddEntityFromTable(Connection, sFullTableName, bView, nX, nY);
}

TSqlExItemTB *TfrmER::DroppableItem(const QDropEvent &Event) const
{
    // The node is looked up among the main window's tree's own nodes, so
    // only a drag out of that tree is taken and a stale entry is never
    // followed.
    const TfrmSqlEx *pMain = Main();
    const QMimeData *pMime = Event.mimeData();
    if (GetReadOnly() || !pMain || !pMime || !pMime->hasFormat(kNodeMimeType))
        return nullptr;
    bool bOk = false;
    const quintptr nNode = pMime->data(kNodeMimeType).toULongLong(&bOk);
    // A failed parse also yields 0, so bOk is what tells bad text from a number.
    if (!bOk || !pMain->DatabaseTreeView()->TreeModel())
        return nullptr;
    for (TDBTreeNode *pNode : pMain->DatabaseTreeView()->TreeModel()->AllNodes())
        if (quintptr(pNode) == nNode)
            return dynamic_cast<TSqlExItemTB *>(pNode->Data());
    return nullptr;
}

// Returns true for the events it handles, even when a drop is refused, and false for the rest so
// they can go on to normal handling.
bool TfrmER::HandleDiagramEvent(QEvent *pEvent)
{
    switch (pEvent->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease: {
        auto *pMouse = static_cast<QMouseEvent *>(pEvent);
        const QPoint Pos = PaintBoxPoint(pMouse->position());
        GuardHandler([&] {
            switch (pEvent->type()) {
            // Qt sends a double click in place of the second press, so that press never reaches
            // imgERAreaMouseDown, though the release after it still reaches imgERAreaMouseUp.
            case QEvent::MouseButtonDblClick:
                imgERAreaDblClick();
                break;
            case QEvent::MouseButtonPress:
                imgERAreaMouseDown(pMouse->button(), pMouse->modifiers(), Pos.x(), Pos.y());
                break;
            case QEvent::MouseMove:
                imgERAreaMouseMove(pMouse->modifiers(), Pos.x(), Pos.y());
                break;
            default:
                imgERAreaMouseUp(pMouse->button(), pMouse->modifiers(), Pos.x(), Pos.y());
                break;
            }
        });
        return true;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *pDrag = static_cast<QDropEvent *>(pEvent);
        if (DroppableItem(*pDrag)) {
            // Forces a copy whatever action was proposed, so the drag's source is never told that
            // its node was moved.
            pDrag->setDropAction(Qt::CopyAction);
            pDrag->accept();
        } else {
            pDrag->ignore();
        }
        return true;
    }
    case QEvent::Drop: {
        auto *pDrop = static_cast<QDropEvent *>(pEvent);
        TSqlExItemTB *pItem = DroppableItem(*pDrop);
        // The connection is dereferenced below, so an item without one is refused here; the drag
        // check above doesn't look at it.
        if (!pItem || !pItem->Connection()) {
            pDrop->ignore();
            return true;
        }
        pDrop->setDropAction(Qt::CopyAction);
        pDrop->accept();
        const QPoint Pos = PaintBoxPoint(pDrop->position());
        GuardHandler([&] {
            // The window takes over the dropped item's connection before the entity is added, and
            // keeps it afterwards.
            m_Connection = pItem->Connection();
            const bool bView = pItem->GetObjectType() == QStringLiteral("VIEW");
            AddEntityFromTable(*m_Connection, pItem->ItemName(), bView, Pos.x(), Pos.y());
        });
        return true;
    }
    default:
        return false;
    }
}

void TfrmER::popmenuObjPropertyClick()
{
    // Both tests are needed: first() must not be called on an empty list. With several objects
    // selected, the first one is shown.
    if (m_nSelectedIdx == -1 || m_Document->SelectedObjects().isEmpty())
        return;
    m_frmProperty->SetERObj(m_Document->SelectedObjects().first());
    m_frmProperty->show();
    m_frmProperty->raise();
}

// While the window is inactive, cut, copy and paste move to Ctrl+Shift+X, C and V, which leaves
// the plain Ctrl keys free for others. RestoreEditKeys undoes both changes, so the two must stay
// in step.
void TfrmER::FormDeactivate()
{
    SetClipboardShortcuts(Qt::ControlModifier | Qt::ShiftModifier);
    menuEdit->setEnabled(false);
}

void TfrmER::RestoreEditKeys()
{
    SetClipboardShortcuts(Qt::ControlModifier);
    menuEdit->setEnabled(true);
}

void TfrmER::SetClipboardShortcuts(Qt::KeyboardModifiers Modifiers)
{
    menuEditCut->setShortcut(QKeyCombination(Modifiers, Qt::Key_X));
    menuEditCopy->setShortcut(QKeyCombination(Modifiers, Qt::Key_C));
    menuEditPaste->setShortcut(QKeyCombination(Modifiers, Qt::Key_V));
}

// Keys of the diagram, taken before the window's shortcuts; the form sees
// them first whichever of its controls has the focus.
bool TfrmER::HandleDiagramKey(QEvent *pEvent)
{
    auto *pKey = static_cast<QKeyEvent *>(pEvent);
    if (pEvent->type() == QEvent::ShortcutOverride) {
        // Accepting the override makes Qt deliver the key as an ordinary press instead of firing a
        // shortcut. The press then comes back here and goes to FormKeyDown.
        if (IsDiagramKey(*pKey))
            pKey->accept();
        return false;
    }
    // Starts as false so that a handler which fails part way doesn't report the key as used.
    bool bUsed = false;
    GuardHandler([&] { bUsed = FormKeyDown(pKey->key(), pKey->modifiers()); });
    return bUsed;
}
