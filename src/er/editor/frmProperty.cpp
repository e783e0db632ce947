/*
 * Shows and edits the properties of one diagram object at a time, in a window that swaps its
 * content by the object's kind. SetERObj is the centre: it settles unsaved edits of the old
 * object, shows the matching page, loads it and sets what may be edited. Entity, relation and
 * comment pages are loaded and saved by this class and share its m_bModified, while the view,
 * line, shape and subtype frames load and save themselves and carry a flag of their own. Saving
 * runs through SaveShown or ApplyPage, which announce the change unless the save was refused
 * through m_bSaveRefused. Closing settles edits in the same way and goes on only once the object
 * has been let go.
 */
#include "er/editor/frmProperty.h"

#include "core/AppMessageBox.h"
#include "core/HandlerGuard.h"
#include "core/Logger.h"
#include "core/ShellServices.h"
#include "er/editor/ERCommentPage.h"
#include "er/editor/EREntityPage.h"
#include "er/editor/EREntityPageData.h"
#include "er/editor/ERRelationPage.h"
#include "er/editor/frERPropertyEditor_Line.h"
#include "er/editor/frERPropertyEditor_Shape.h"
#include "er/editor/frERPropertyEditor_Subtype.h"
#include "er/editor/frERPropertyEditor_View.h"
#include "er/editor/frmER.h"
#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"
#include "er/model/ERPageKinds.h"
#include "er/model/ERRelation.h"
#include "settings/Settings.h"
#include "settings/SettingsHost.h"
#include "ui/components/ControlRoutines.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QVBoxLayout>

namespace {

const QString kCaption = QStringLiteral("プロパティ");
const QString kApplyQuestion = QStringLiteral("オブジェクトは更新されています。適用しますか？");
const QString kAutoApply = QStringLiteral("EntityPropertyAutoApply");

QString SettingsKey()
{
    // With no settings root the key is empty, which ReadSettings and WriteSettings take as a sign
    // to do nothing.
    const QString &sRoot = SettingsHost().m_sSettingsRoot;
    return sRoot.isEmpty() ? QString() : sRoot + QStringLiteral("ER");
}

} // namespace

TfrmProperty::TfrmProperty(TfrmER *frmER, QWidget *pParent)
    : QDialog(pParent, Qt::Tool)
    , m_frmER(frmER)
{
    setObjectName(QStringLiteral("frmProperty"));
    setWindowTitle(kCaption);
    QFont Font(QStringLiteral("Tahoma"));
    Font.setPixelSize(11);
    setFont(Font);

    pnlEmpty = new TERPropertyPage("pnlEmpty", "GradationBox1", this);
    lbEmpty = new QLabel(QStringLiteral("オブジェクトが選択されていません"), pnlEmpty);
    lbEmpty->setObjectName(QStringLiteral("lbEmpty"));
    lbEmpty->setAlignment(Qt::AlignCenter);
    (new QVBoxLayout(pnlEmpty))->addWidget(lbEmpty);
    pnlEmpty->resize(320, 120);
    pnlEntity = new TEREntityPage(this);
    pnlRelation = new TERRelationPage(this);
    pnlComment = new TERCommentPage(this);
    m_frView = new TfrERPropertyEditor_View(this);
    m_frLine = new TfrERPropertyEditor_Line(this);
    m_frShape = new TfrERPropertyEditor_Shape(this);
    m_frSubtype = new TfrERPropertyEditor_Subtype(this);

    // Just these pages report into m_bModified; HasPendingEdits asks a frame for its own flag
    // instead.
    for (TERPropertyPage *pPage : std::initializer_list<TERPropertyPage *> { pnlEntity, pnlRelation, pnlComment })
        connect(pPage, &TERPropertyPage::Edited, this, [this] { m_bModified = true; });
    // Ties an apply button to its page's save method. The click goes through ApplyPage, so the
    // read-only test, the refusal and the announcement are handled in one place.
    const auto connectApply = [this](QPushButton *pButton, void (TfrmProperty::*Save)()) {
        connect(
            pButton, &QPushButton::clicked, this, [this, Save] { GuardHandler([this, Save] { ApplyPage(Save); }); });
    };
    connectApply(pnlEntity->btEntityApply, &TfrmProperty::SaveEntity);
    pnlEntity->OnTabChanging = [this] {
        return EntityTabChanging();
    };
    connectApply(pnlRelation->btRelApply, &TfrmProperty::SaveRelation);
    pnlRelation->OnAttributeRulesChanged = [this] {
        InitRelAttribute();
    };
    connectApply(pnlComment->btCommentApply, &TfrmProperty::SaveComment);
    ConnectEntityGrids();

    ReadSettings();
    ShowKind(pkEmpty);
    // Key preview: every key of the window's controls is seen here first.
    qApp->installEventFilter(this);
}

TfrmProperty::~TfrmProperty()
{
    // The child widgets still exist in the destructor's body, so the check box can still be read
    // here.
    WriteSettings();
}

// ---- Switching objects ----

void TfrmProperty::SetERObj(TERObject *ERObj)
{
    // Setting the same object again does not reload it, so edits in progress survive.
    if (ERObj == m_ERObj)
        return;
    // Yes saves and goes on, No goes on and lets the edits be overwritten by the load below, and
    // Cancel or a refused save returns with the old object still shown. Nothing is returned to
    // tell these apart; a caller has to look at m_ERObj, as FormCloseQuery does.
    if (m_ERObj && !ShownReadOnly() && HasPendingEdits()) {
        ++m_nApplyQuestions;
        const int nAnswer = AppMessageBox(kApplyQuestion, MB_YESNOCANCEL | MB_ICONQUESTION);
        if (nAnswer == IDYES) {
            if (!SaveShown())
                return;
        } else if (nAnswer != IDNO)
            return;
    }
    m_ERObj = ERObj;
    // Must follow the assignment above, since the kind is that of the new object, whereas the
    // question before it concerned the old one.
    const TERPropertyKind Kind = ShownKind();
    ShowKind(Kind);
    if (!m_bResizing) {
        if (TfrERPropertyEditor *pFrame = Frame(Kind)) {
            pFrame->Init(m_frmER, m_ERObj);
            pFrame->Load();
        } else if (Kind == pkEntity)
            LoadEntity();
        else if (Kind == pkRelation)
            LoadRelation();
        else if (Kind == pkComment)
            LoadComment();
        else {
            m_bModified = false;
            setWindowTitle(kCaption);
        }
    }
    // Set after loading and on each change of object, because the same page serves writable and
    // read-only documents in turn.
    const bool bEditable = !ShownReadOnly();
    if (TfrERPropertyEditor *pFrame = Frame(Kind))
        pFrame->SetEditable(bEditable);
    else
        SetComponentsEditable(this, bEditable);
    if (Kind == pkEntity) {
        for (TCtrlGrid *pGrid : { pnlEntity->gridEntityAttributes, pnlEntity->gridEntityIndex })
            pGrid->SetAutoExtend(bEditable);
        // Comes after SetComponentsEditable, so this button stays usable for a read-only document
        // too.
        pnlEntity->btEntityDomainEdit->setEnabled(true);
    } else if (const TERRelation *Relation = ShownRelation()) {
        // A relationship to a subtype symbol only chooses its line mode.
        const bool bSubtypeEnd = ERRelationHasSubtypeEnd(*Relation);
        // Overrules the general setting made above. For a writable relation with a subtype end,
        // ApplyRules then gets false and true: the attribute rules stay locked while the second
        // flag still allows editing. In a read-only document both are false.
        if (bSubtypeEnd)
            SetComponentsEditable(this, false);
        pnlRelation->gridRelAttributes->SetAutoExtend(bEditable && !bSubtypeEnd);
        pnlRelation->ApplyRules(bEditable && !bSubtypeEnd, bEditable);
        pnlRelation->gridRelAttributes->FitColumns();
    }
}

void TfrmProperty::ReleaseERObj()
{
    // Both flags are cleared before SetERObj, which therefore asks nothing and saves nothing:
    // unsaved edits are dropped. The frame has to be found while m_ERObj is still set, since
    // ShownKind decides which one it is.
    m_bModified = false;
    if (TfrERPropertyEditor *pFrame = Frame(ShownKind()))
        pFrame->m_bModified = false;
    SetERObj(nullptr);
}

TfrERPropertyEditor *TfrmProperty::Frame(TERPropertyKind Kind) const
{
    // A null result is how callers tell the kinds handled by this class itself from those that
    // have a frame.
    switch (Kind) {
    case pkView:
        return m_frView;
    case pkLine:
        return m_frLine;
    case pkShape:
        return m_frShape;
    case pkSubtype:
        return m_frSubtype;
    default:
        return nullptr;
    }
}

QWidget *TfrmProperty::KindWidget(TERPropertyKind Kind) const
{
    if (TfrERPropertyEditor *pFrame = Frame(Kind))
        return pFrame;
    switch (Kind) {
    case pkEntity:
        return pnlEntity;
    case pkRelation:
        return pnlRelation;
    case pkComment:
        return pnlComment;
    default:
        return pnlEmpty;
    }
}

void TfrmProperty::ShowKind(TERPropertyKind Kind)
{
    QWidget *pShown = KindWidget(Kind);
    for (QWidget *pWidget : std::initializer_list<QWidget *> {
             pnlEmpty, pnlEntity, pnlRelation, pnlComment, m_frView, m_frLine, m_frShape, m_frSubtype })
        if (pWidget != pShown)
            pWidget->hide();
    pShown->move(0, 0);
    pShown->show();
    // During a resize the page takes the window's size; otherwise the window takes the page's
    // size, below.
    if (m_bResizing) {
        pShown->resize(size());
        return;
    }
    // The panel keeps the size the window last had for its kind.
    m_bResizeDetached = true;
    // While the flag is set, resizeEvent leaves the page alone, so the window's change of size
    // does not feed back into it. The guard lowers the flag on leaving, even by an exception.
    const auto Attach = qScopeGuard([this] { m_bResizeDetached = false; });
    resize(pShown->size());
}

bool TfrmProperty::ShownReadOnly() const
{
    // No object, or an object without a document, counts as writable.
    const TERDocument *Document = m_ERObj ? m_ERObj->Document() : nullptr;
    return Document && Document->IsReadOnly();
}

bool TfrmProperty::HasPendingEdits() const
{
    const TERPropertyKind Kind = ShownKind();
    if (const TfrERPropertyEditor *pFrame = Frame(Kind))
        return pFrame->m_bModified;
    return Kind != pkEmpty && m_bModified;
}

bool TfrmProperty::SaveShown()
{
    // Cleared first, or a refusal from an earlier save would make this one look refused. With no
    // known kind shown there is nothing to save, and that counts as success.
    m_bSaveRefused = false;
    const TERPropertyKind Kind = ShownKind();
    if (TfrERPropertyEditor *pFrame = Frame(Kind))
        pFrame->Save();
    else if (Kind == pkEntity)
        SaveEntity();
    else if (Kind == pkRelation)
        SaveRelation();
    else if (Kind == pkComment)
        SaveComment();
    else
        return true;
    if (m_bSaveRefused)
        return false;
    // Announced only after a save that was not refused. The true result lets the caller switch the
    // object or tab, or close the window.
    ERPropertyApplied(m_frmER, *m_ERObj);
    return true;
}

// ---- Pages ----

void TfrmProperty::LoadEntity()
{
    const auto *Entity = dynamic_cast<const TEREntity *>(m_ERObj);
    // Filling the page can raise Edited, so the flag is cleared on the way out. Guards run in
    // reverse order: the column is restored first and the flag cleared last, which also covers an
    // edit reported by that move.
    const auto done = qScopeGuard([this] { m_bModified = false; });
    if (!Entity)
        return;
    TCtrlGrid *pGrid = pnlEntity->gridEntityAttributes;
    const int nCol = pGrid->Col();
    // A cell control still open is closed before its cells are replaced.
    pGrid->SetCol(eacLName);
    QCoreApplication::processEvents();
    const auto restore = qScopeGuard([pGrid, nCol] { pGrid->SetCol(nCol); });
    TEREntityPageData Data;
    Data.Load(*Entity);
    pnlEntity->SetDocument(Entity->Document());
    pnlEntity->Put(Data);
    // SaveEntity puts these lists back into the data it reads from the page, so they must be kept
    // from load to save.
    m_ssEntityFields = Data.m_ssEntityFields;
    m_ssFkFields = Data.m_ssFkFields;
    InitDomain();
    setWindowTitle(kCaption + QStringLiteral(" : ") + Entity->LName());
}

void TfrmProperty::SaveEntity()
{
    auto *Entity = dynamic_cast<TEREntity *>(m_ERObj);
    if (!Entity || ShownReadOnly())
        return;
    TEREntityPageData Data;
    pnlEntity->Get(Data);
    Data.m_ssEntityFields = m_ssEntityFields;
    Data.m_ssFkFields = m_ssFkFields;
    // The check comes before Write. On a refusal the method returns without writing, marks the
    // fault on the page and sets m_bSaveRefused, which keeps SaveShown and ApplyPage from
    // announcing a change.
    if (const auto Refusal = Data.Check(*Entity)) {
        m_bSaveRefused = true;
        pnlEntity->PutChecked(Data);
        pnlEntity->ShowRefusal(*Refusal);
        AppMessageBox(Refusal->sMessage, MB_OK);
        return;
    }
    const QStringList ssMessages = Data.Write(*Entity);
    // Taken over after the write, so that the next save starts from the fields as they now are.
    m_ssEntityFields = Data.m_ssEntityFields;
    pnlEntity->PutChecked(Data);
    for (const QString &sMessage : ssMessages)
        AppMessageBox(sMessage, MB_OK);
    SaveEnd(true);
    setWindowTitle(kCaption + QStringLiteral(" : ") + Entity->LName());
}

void TfrmProperty::InitDomain()
{
    if (m_ERObj && m_ERObj->Document())
        pnlEntity->SetTypeList(EREntityTypeList(*m_ERObj->Document()));
}

bool TfrmProperty::EntityTabChanging()
{
    if (!m_bModified || !m_ERObj || ShownReadOnly())
        return true;
    // With automatic apply ticked, the answer is Yes without a question.
    const int nAnswer = pnlEntity->ckEntityPropertyAutoApply->isChecked()
        ? IDYES
        : AppMessageBox(QStringLiteral("変更を適用してもよろしいですか？"), MB_YESNOCANCEL | MB_ICONQUESTION);
    // After Yes the tab may change only if the save went through. No reloads the entity, which
    // discards the edits, and Cancel keeps the tab.
    if (nAnswer == IDYES)
        return SaveShown();
    if (nAnswer == IDNO) {
        LoadEntity();
        return true;
    }
    return false;
}

void TfrmProperty::LoadComment()
{
    if (const auto *Comment = dynamic_cast<const TERComment *>(m_ERObj))
        pnlComment->Load(*Comment);
    setWindowTitle(kCaption + QStringLiteral(" : ") + QStringLiteral("コメント"));
    m_bModified = false;
}

void TfrmProperty::SaveComment()
{
    auto *Comment = dynamic_cast<TERComment *>(m_ERObj);
    if (!Comment || ShownReadOnly())
        return;
    pnlComment->Save(*Comment);
    // False: a comment neither refreshes the foreign key flags nor gets a new modification time.
    SaveEnd(false);
}

void TfrmProperty::SaveEnd(bool bEntityOrRelation)
{
    TERDocument *Document = m_ERObj->Document();
    if (bEntityOrRelation) {
        if (Document)
            Document->SetupFkFlag();
        // Fourteen digits from year down to second, so comparing two stamps as text also compares
        // their times.
        m_ERObj->ModifiedDateTime = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
    }
    if (Document)
        Document->Modified = true;
    if (m_frmER)
        m_frmER->update();
    // Cleared last, once the object holds the page's values, so that a later switch or close does
    // not ask again.
    m_bModified = false;
}

void TfrmProperty::ApplyPage(void (TfrmProperty::*Save)())
{
    if (!m_ERObj || ShownReadOnly())
        return;
    // The save methods return nothing and report a refusal through this flag, so it has to be
    // cleared before the call.
    m_bSaveRefused = false;
    (this->*Save)();
    if (m_bSaveRefused)
        return;
    ERPropertyApplied(m_frmER, *m_ERObj);
    // A modal window, as the entity list opens it, closes after a successful apply; otherwise it
    // stays open for further edits.
    if (isModal())
        accept();
}

// ---- Window ----

void TfrmProperty::AdjustWindow()
{
    KindWidget(ShownKind())->setGeometry(rect());
}

bool TfrmProperty::FormCloseQuery()
{
    if (m_bModified && m_ERObj && !ShownReadOnly()) {
        const int nAnswer = AppMessageBox(kApplyQuestion, MB_YESNOCANCEL | MB_ICONQUESTION);
        if (nAnswer == IDYES) {
            if (!SaveShown())
                return false;
        } else if (nAnswer != IDNO)
            return false;
    }
    // After No the edits are given up here; left set, the flag would make SetERObj ask the same
    // question again for a page.
    m_bModified = false;
    // Settles a frame's own pending edits in turn.
    SetERObj(nullptr);
    // If the user cancels the question about a frame's edits, or its save is refused, SetERObj
    // keeps the object and the window must stay open.
    return m_ERObj == nullptr;
}

bool TfrmProperty::eventFilter(QObject *pWatched, QEvent *pEvent)
{
    // The filter sits on the application and sees key presses of other windows too, so the test on
    // window() limits it to this one.
    if (pEvent->type() == QEvent::KeyPress && pWatched->isWidgetType()
        && static_cast<QWidget *>(pWatched)->window() == this) {
        if (m_frmER)
            m_frmER->FormDeactivate();
        if (static_cast<QKeyEvent *>(pEvent)->key() == Qt::Key_Escape) {
            // Goes through closeEvent and so asks about unsaved edits. Returning true keeps the
            // key from QDialog, whose own Escape handling would call reject() instead.
            close();
            return true;
        }
    }
    return QDialog::eventFilter(pWatched, pEvent);
}

void TfrmProperty::showEvent(QShowEvent *pEvent)
{
    QDialog::showEvent(pEvent);
    ShellServices().FormAppearance().ApplyForm(this);
    if (m_bCentred)
        return;
    // Centred on the first show only, so a window the user has moved keeps its place. With an
    // available area of 1920 by 1040 at the origin, the centre is (959, 519), and a 320 by 120
    // window goes to (799, 459).
    m_bCentred = true;
    const QWidget *pMain = ShellServices().MainWindow().MainWindow();
    if (const QScreen *pScreen = pMain ? pMain->screen() : screen())
        move(pScreen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

void TfrmProperty::closeEvent(QCloseEvent *pEvent)
{
    // Starts as false, so if FormCloseQuery raises an error the window stays open with its edits.
    bool bCanClose = false;
    GuardHandler([&] { bCanClose = FormCloseQuery(); });
    if (!bCanClose) {
        pEvent->ignore();
        return;
    }
    QDialog::closeEvent(pEvent);
}

void TfrmProperty::resizeEvent(QResizeEvent *pEvent)
{
    QDialog::resizeEvent(pEvent);
    if (m_bResizeDetached)
        return;
    // Tells ShowKind, should it run meanwhile, to fit the page to the window and not the reverse.
    m_bResizing = true;
    const auto Done = qScopeGuard([this] { m_bResizing = false; });
    AdjustWindow();
}

bool TfrmProperty::event(QEvent *pEvent)
{
    // The diagram's cut, copy and paste keys would take the text fields' own
    // while this window is active.
    if (pEvent->type() == QEvent::WindowActivate && m_frmER)
        m_frmER->FormDeactivate();
    else if (pEvent->type() == QEvent::WindowDeactivate && m_frmER)
        m_frmER->RestoreEditKeys();
    return QDialog::event(pEvent);
}

// ---- Settings ----

void TfrmProperty::ReadSettings()
{
    const QString sKey = SettingsKey();
    if (sKey.isEmpty())
        return;
    GuardHandler([&] {
        const auto Settings = CreateSettings(sKey);
        // A value that was never stored leaves the check box as the page set it up.
        if (Settings->ValueExists(kAutoApply))
            pnlEntity->ckEntityPropertyAutoApply->setChecked(Settings->ReadBool(kAutoApply));
    });
}

void TfrmProperty::WriteSettings()
{
    const QString sKey = SettingsKey();
    if (sKey.isEmpty())
        return;
    // Called from the destructor, where an escaping exception would end the program, so the error
    // goes to the log.
    try {
        CreateSettings(sKey)->WriteBool(kAutoApply, pnlEntity->ckEntityPropertyAutoApply->isChecked());
    } catch (const std::exception &e) {
        // A window being destroyed cannot show a message.
        GlobalLogger().WriteError(
            QStringLiteral("The property window's settings were not written: %1").arg(QString::fromUtf8(e.what())));
    }
}
