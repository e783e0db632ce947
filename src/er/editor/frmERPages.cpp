// The page commands of the diagram window: adding, deleting and editing
// pages from the tab strip's pop-up, the ER menu's page submenu and the
// diagram's pop-up.

#include "core/AppMessageBox.h"
#include "core/HandlerGuard.h"
#include "core/MessageBoxFlags.h"
#include "er/editor/ERPageCommands.h"
#include "er/editor/frmER.h"
#include "er/editor/frmERPageProperty.h"
#include "er/model/ERDocument.h"
#include "er/model/ERRelation.h"
#include "ui/components/ColorBox.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalResult.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QTabBar>

namespace {

// Both the add and the property command show this text, so a clash is reported the same way in
// either.
const QString kNameTaken = QStringLiteral("すでに同じ名前のページがあります。");

// The tab of a page name, without regard to case; -1 for none.
int TabIndexOf(const QTabBar &Tabs, const QString &sName)
{
    // The tab strip is searched, not the document, so each tab's text has to stay equal to its
    // page's name. With a tab "Main", a search for "MAIN" finds it.
    for (int i = 0; i < Tabs.count(); ++i)
        if (Tabs.tabText(i).compare(sName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The name the dialog closed with; blanks around it are no part of a name.
QString DialogName(const TfrmERPageProperty &Dialog)
{
    return Dialog.txPageName->text().trimmed();
}

} // namespace

// Builds the tab strip's pop-up, the page submenu of the ER menu and one entry in the diagram's
// pop-up. menuER, popmenuObj, popmenuObjProperty and TabInterface must exist before this runs,
// because items are placed relative to them.
void TfrmER::CreatePageMenus()
{
    // The action is owned by the menu but not yet shown in it; a QAction's parent does not place
    // it, so the caller adds or inserts the result. Each click runs inside GuardHandler.
    const auto addItem = [this](QMenu *pMenu, const char *pName, const QString &sCaption, void (TfrmER::*Click)()) {
        QAction *pAction = new QAction(sCaption, pMenu);
        pAction->setObjectName(QLatin1String(pName));
        connect(
            pAction, &QAction::triggered, this, [this, Click] { GuardHandler([this, Click] { (this->*Click)(); }); });
        return pAction;
    };
    popmenuTab = new QMenu(this);
    popmenuTab->setObjectName(QStringLiteral("popmenuTab"));
    popmenuTabAdd
        = addItem(popmenuTab, "popmenuTabAdd", QStringLiteral("ページの追加(&A)..."), &TfrmER::popmenuTabAddClick);
    popmenuTabDel
        = addItem(popmenuTab, "popmenuTabDel", QStringLiteral("ページの削除(&D)"), &TfrmER::popmenuTabDelClick);
    popmenuTabProperty = addItem(
        popmenuTab, "popmenuTabProperty", QStringLiteral("プロパティ(&P)..."), &TfrmER::popmenuTabPropertyClick);
    popmenuTab->addActions({ popmenuTabAdd, popmenuTabDel });
    popmenuTab->addSeparator();
    popmenuTab->addAction(popmenuTabProperty);
    // The enabled states are renewed at each opening, since read-only mode may have changed since
    // the last one.
    connect(popmenuTab, &QMenu::aboutToShow, this, [this] { GuardHandler([this] { popmenuTabPopup(); }); });
    // Without this policy Qt does not emit customContextMenuRequested. The signal gives a position
    // inside the tab strip, while popup() wants a screen position.
    TabInterface->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(TabInterface, &QWidget::customContextMenuRequested, this,
        [this](const QPoint &Pos) { popmenuTab->popup(TabInterface->mapToGlobal(Pos)); });

    menuERPage = new QMenu(QStringLiteral("ページ"), menuER);
    menuERPage->setObjectName(QStringLiteral("menuERPage"));
    menuERPageAdd
        = addItem(menuERPage, "menuERPageAdd", QStringLiteral("ページの追加(&A)..."), &TfrmER::popmenuTabAddClick);
    menuERPageDel
        = addItem(menuERPage, "menuERPageDel", QStringLiteral("ページの削除(&D)"), &TfrmER::popmenuTabDelClick);
    menuERPageProperty = addItem(
        menuERPage, "menuERPageProperty", QStringLiteral("プロパティ(&P) ..."), &TfrmER::menuERPagePropertyClick);
    menuERPage->addActions({ menuERPageAdd, menuERPageDel });
    menuERPage->addSeparator();
    menuERPage->addAction(menuERPageProperty);
    // The list is taken before anything is inserted, so its first entry is the old first item. The
    // submenu goes before it and the separator between the two. For an empty menu value(0) is
    // null, which makes insertMenu append, and no separator is needed.
    const QList<QAction *> ERItems = menuER->actions();
    menuER->insertMenu(ERItems.value(0), menuERPage);
    if (!ERItems.isEmpty())
        menuER->insertSeparator(ERItems.first());
    // Only the submenu's entry is greyed out. The actions inside keep their own state, so
    // popmenuTabPropertyClick can still trigger the property action of a read-only document.
    connect(menuER, &QMenu::aboutToShow, this, [this] { menuERPage->menuAction()->setEnabled(!GetReadOnly()); });

    // The diagram's pop-up shows the page's properties after the object's.
    popmenuERPageProperty = addItem(popmenuObj, "popmenuERPageProperty", QStringLiteral("ページのプロパティ(&P)..."),
        &TfrmER::popmenuTabPropertyClick);
    const QList<QAction *> ObjItems = popmenuObj->actions();
    // indexOf gives -1 for a missing item, so nAfter is 0 and the entry is appended. If the
    // property item is at index 2 of 5, nAfter is 3 and the entry goes before item 3; if it is the
    // last, value(5) is null and the entry is appended too.
    const qsizetype nAfter = ObjItems.indexOf(popmenuObjProperty) + 1;
    popmenuObj->insertAction(nAfter > 0 ? ObjItems.value(nAfter) : nullptr, popmenuERPageProperty);
}

// The property item is left alone, as its dialog can also be opened just to look at a read-only
// page.
void TfrmER::popmenuTabPopup()
{
    const bool bEditable = !GetReadOnly();
    popmenuTabAdd->setEnabled(bEditable);
    popmenuTabDel->setEnabled(bEditable);
}

void TfrmER::popmenuTabAddClick()
{
    // Checked here as well as in the menus, so the rule holds however the command is reached.
    if (GetReadOnly())
        return;
    TfrmERPageProperty Dialog(this);
    Dialog.txPageName->clear();
    // The enum value is used directly as the item index, so the order of the combo box items must
    // follow the enum.
    Dialog.cbPaperSize->setCurrentIndex(int(psA3Landscape));
    Dialog.cbViewMode->setCurrentIndex(int(vmAttribute));
    // An empty or taken name brings the same dialog up again; only a valid name or closing without
    // OK ends the loop.
    while (Dialog.exec() == mrOk) {
        const QString sName = DialogName(Dialog);
        if (sName.isEmpty())
            continue;
        if (TabIndexOf(*TabInterface, sName) >= 0) {
            AppMessageBox(kNameTaken, MB_OK | MB_ICONWARNING);
            continue;
        }
        auto Page = std::make_unique<TERPage>();
        // An index of -1, meaning nothing selected, is raised to 0 and so becomes the first value
        // of the enum. The paper size below is treated alike.
        Page->ViewMode = TERViewMode(std::max(0, Dialog.cbViewMode->currentIndex()));
        Page->SetPaperSize(TERPaperSize(std::max(0, Dialog.cbPaperSize->currentIndex())));
        if (Dialog.cbBkColor->currentIndex() >= 0)
            Page->SetColor(Dialog.cbBkColor->Selected());
        // The document gets the page before the strip gets its tab. The other commands use one
        // index for both, so pages and tabs must stay in the same order.
        m_Document->Pages().Add(sName, std::move(Page));
        m_Document->Modified = true;
        // addTab can change the current tab and emit a signal, for example on an empty strip. The
        // flag marks such changes as made by code; SetCurrentPage then does the switch by name.
        m_bTabUpdating = true;
        TabInterface->addTab(sName);
        m_bTabUpdating = false;
        SetCurrentPage(sName);
        break;
    }
    // Recorded also after Cancel: undoing it then changes nothing.
    m_ERUndoManager->RegistUndo(QStringLiteral("ページを追加"), m_Document->Modified);
    Draw(false, true);
    ResizeTabInterface();
}

// The refusals come first and the question last, so the user is asked only about a page that can
// really go. Nothing is changed until the answer is yes.
void TfrmER::popmenuTabDelClick()
{
    if (GetReadOnly())
        return;
    // currentIndex is -1 when no tab is current; the upper bound guards the page lookup by the
    // same index.
    const int nIdx = TabInterface->currentIndex();
    if (nIdx < 0 || nIdx >= m_Document->Pages().Count())
        return;
    // A document keeps at least one page, so there is always a tab to move to after a deletion.
    if (TabInterface->count() <= 1) {
        AppMessageBox(QStringLiteral("最後のページは削除できません。"), MB_OK);
        return;
    }
    // The name is fetched before the page goes, because both the object check and the removal of
    // the relations' routes need it.
    const QString sPage = m_Document->Pages().Name(nIdx);
    if (ERPageHoldsObjects(*m_Document, sPage)) {
        AppMessageBox(QStringLiteral("オブジェクトの存在するページは削除できません。"), MB_OK);
        return;
    }
    if (AppMessageBox(QStringLiteral("ページを削除してもよろしいですか - [%1]").arg(sPage), MB_YESNO) != IDYES)
        return;
    // Routes on the page would be written to the file for a page it lacks.
    for (TERObject *Object : m_Document->Objects())
        if (auto *Relation = dynamic_cast<TERRelation *>(Object))
            Relation->DeletePosition(sPage);
    m_Document->DeletePage(nIdx);
    // Removing the current tab makes Qt choose another and emit a signal, so the flag is raised
    // here too. If no tab ends up current, the first is taken.
    m_bTabUpdating = true;
    TabInterface->removeTab(nIdx);
    if (TabInterface->currentIndex() < 0)
        TabInterface->setCurrentIndex(0);
    m_bTabUpdating = false;
    m_Document->Modified = true;
    // Runs after the flag is lowered and finds the page by the text of the tab that is now
    // current. The undo step is registered last, when the deletion is complete.
    SetCurrentPage(TabInterface->tabText(TabInterface->currentIndex()));
    m_ERUndoManager->RegistUndo(QStringLiteral("ページの削除"), m_Document->Modified);
    ResizeTabInterface();
}

void TfrmER::menuERPagePropertyClick()
{
    const int nIdx = TabInterface->currentIndex();
    if (nIdx < 0 || nIdx >= m_Document->Pages().Count())
        return;
    const QString sOldName = m_Document->Pages().Name(nIdx);
    // This pointer is still written to after RenamePage below, so renaming must keep the same page
    // object.
    TERPage *Page = m_Document->Pages().Page(nIdx);
    const bool bReadOnly = GetReadOnly();
    TfrmERPageProperty Dialog(this);
    Dialog.setWindowTitle(Dialog.windowTitle() + sOldName);
    Dialog.txPageName->setText(sOldName);
    // A size or level the lists do not offer selects nothing and stays the page's.
    Dialog.cbPaperSize->setCurrentIndex(int(Page->PaperSize()));
    Dialog.cbViewMode->setCurrentIndex(int(Page->ViewMode));
    Dialog.cbBkColor->SetSelected(Page->Color());
    // A read-only page is shown with its inputs and the OK button disabled, which leaves the
    // dialog usable only for reading and closing.
    if (bReadOnly)
        for (QWidget *pInput : std::initializer_list<QWidget *> {
                 Dialog.txPageName, Dialog.cbPaperSize, Dialog.cbViewMode, Dialog.cbBkColor, Dialog.btOk })
            pInput->setEnabled(false);
    bool bAccepted = false;
    // For a read-only page the first condition skips the loop; the dialog is then run once below
    // and its result ignored.
    while (!bReadOnly && Dialog.exec() == mrOk) {
        const QString sName = DialogName(Dialog);
        if (sName.isEmpty())
            continue;
        // The page's own name is exempt, or pressing OK without renaming would clash with its own
        // tab.
        if (sName.compare(sOldName, Qt::CaseInsensitive) != 0 && TabIndexOf(*TabInterface, sName) >= 0) {
            AppMessageBox(kNameTaken, MB_OK | MB_ICONWARNING);
            continue;
        }
        bAccepted = true;
        break;
    }
    if (bReadOnly)
        Dialog.exec();
    if (bAccepted) {
        const QString sName = DialogName(Dialog);
        // Renaming changes the document and the tab together, since TabIndexOf and SetCurrentPage
        // depend on the tab text. Names differing only in case count as equal here, so "Main" to
        // "main" renames nothing.
        if (sName.compare(sOldName, Qt::CaseInsensitive) != 0) {
            m_Document->RenamePage(sOldName, sName);
            TabInterface->setTabText(nIdx, sName);
        }
        if (Dialog.cbViewMode->currentIndex() >= 0)
            Page->ViewMode = TERViewMode(Dialog.cbViewMode->currentIndex());
        const int nPaper = Dialog.cbPaperSize->currentIndex();
        // Only a real change of paper causes this work: object positions are checked against the
        // new size, the bitmap is resized, and the present scale is applied again.
        if (nPaper >= 0 && TERPaperSize(nPaper) != Page->PaperSize()) {
            Page->SetPaperSize(TERPaperSize(nPaper));
            m_Document->CheckERObjPos();
            SettingBitmapSize();
            SetScale(GetScale());
        }
        if (Dialog.cbBkColor->currentIndex() >= 0)
            Page->SetColor(Dialog.cbBkColor->Selected());
        // Set before RegistUndo, which is given the flag's value. Pressing OK counts as a
        // modification even if every field kept its value.
        m_Document->Modified = true;
        m_ERUndoManager->RegistUndo(QStringLiteral("ページプロパティの変更"), m_Document->Modified);
    }
    // The window is refreshed after a cancelled dialog as well.
    Fit();
    Draw(false, true);
    ResizeTabInterface();
    TabInterface->update();
}

void TfrmER::popmenuTabPropertyClick()
{
    // Goes through the ER menu's action, so the tab and diagram pop-ups share one route to the
    // dialog. trigger() does nothing while that action is disabled.
    menuERPageProperty->trigger();
}
