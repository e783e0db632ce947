/*
 * Builds the toolbar's combo box for choosing an AI persona and the context menu that belongs to
 * it. The menu's commands open the option dialog, edit the chosen persona, return to the default
 * one or make the chosen one the default. Captions and enabled states are worked out each time the
 * menu opens, from the box's current row and the global options. One index serves both as a row of
 * the box and as a position in AiPersonaList, so the two must keep the same order.
 */
#include "shell/frmSqlEx.h"

#include "core/HandlerGuard.h"
#include "settings/KqOption.h"
#include "settings/ui/frmOption.h"
#include "ui/components/AiPersonaPulldown.h"

#include <QComboBox>
#include <QMenu>
#include <QTabWidget>

// The toolbar's AI persona box and its pop-up menu.

void TfrmSqlEx::CreateAiPersonaBox()
{
    cmbAiSelectedPersona = new QComboBox(pnlToolbar);
    cmbAiSelectedPersona->setObjectName(QStringLiteral("cmbAiSelectedPersona"));
    cmbAiSelectedPersona->setToolTip(QStringLiteral("AIアシスタントの選択"));
    cmbAiSelectedPersona->setFixedWidth(200);
    cmbAiSelectedPersona->setItemDelegate(new TAiPersonaItemDelegate(cmbAiSelectedPersona));
    // Qt emits customContextMenuRequested only under this policy; without it the connection at the
    // end of this method would never fire.
    cmbAiSelectedPersona->setContextMenuPolicy(Qt::CustomContextMenu);
    cmbAiSelectedPersona->hide();
    connect(cmbAiSelectedPersona, &QComboBox::currentIndexChanged, this,
        [this] { GuardHandler([this] { cmbAiSelectedPersonaChange(cmbAiSelectedPersona); }); });

    popmenuAiSelectedPersona = new QMenu(this);
    popmenuAiSelectedPersona->setObjectName(QStringLiteral("popmenuAiSelectedPersona"));
    // Items start without text because most captions quote a persona name that can change;
    // aboutToShow fills them in. Clicks run inside GuardHandler, like the box's own change
    // handler.
    const auto item = [this](const char *pName, void (TfrmSqlEx::*Click)()) {
        QAction *pItem = popmenuAiSelectedPersona->addAction(QString());
        pItem->setObjectName(QString::fromLatin1(pName));
        connect(pItem, &QAction::triggered, this, [this, Click] { GuardHandler([this, Click] { (this->*Click)(); }); });
        return pItem;
    };
    popmenuAiPersonaSetting = item("popmenuAiPersonaSetting", &TfrmSqlEx::ShowAiOptions);
    popmenuAiPersonaSetting->setText(QStringLiteral("AIアシスタントの全体設定(&A) ..."));
    popmenuAiPersonaSettingSelected = item("popmenuAiPersonaSettingSelected", &TfrmSqlEx::popmenuAiPersonaSettingSelectedClick);
    popmenuAiSelectedPersona->addSeparator();
    popmenuAiPersonaDefault = item("popmenuAiPersonaDefault", &TfrmSqlEx::popmenuAiPersonaDefaultClick);
    popmenuAiPersonaSetDefault = item("popmenuAiPersonaSetDefault", &TfrmSqlEx::popmenuAiPersonaSetDefaultClick);
    connect(popmenuAiSelectedPersona, &QMenu::aboutToShow, this, [this] { popmenuAiSelectedPersonaPopup(); });
    // Pos is relative to the box, while popup() expects screen coordinates.
    connect(cmbAiSelectedPersona, &QWidget::customContextMenuRequested, this,
        [this](const QPoint &Pos) { popmenuAiSelectedPersona->popup(cmbAiSelectedPersona->mapToGlobal(Pos)); });
}

void TfrmSqlEx::popmenuAiSelectedPersonaPopup()
{
    TKqOption &Options = GlobalOption();
    const QString sText = cmbAiSelectedPersona->currentText();
    popmenuAiPersonaSettingSelected->setText(QStringLiteral("\"%1\" の設定(&S) ...").arg(sText));
    // Without a chosen persona the editor would get none.
    popmenuAiPersonaSettingSelected->setEnabled(Options.AiSelectedPersona() != nullptr);
    const int nDefault = Options.AiDefaultPersonaIdx;
    // The lower bound is tested before the cast, since -1 as size_t would be a huge number. With
    // three personas, 2 is listed, while 3 and -1 are not, and the caption then quotes an empty
    // name.
    const bool bDefaultListed = nDefault >= 0 && size_t(nDefault) < Options.AiPersonaList.size();
    popmenuAiPersonaDefault->setText(QStringLiteral("デフォルトAIアシスタント(\"%1\")に戻す(&D)")
                                         .arg(bDefaultListed ? Options.AiPersonaList[size_t(nDefault)]->Name : QString()));
    popmenuAiPersonaSetDefault->setText(QStringLiteral("\"%1\" をデフォルトAIアシスタントに設定(&S)").arg(sText));
    // With no row chosen (-1) and a default of 0 this is true: returning to the default is
    // offered, but setting a new default is not, as its own test needs a row.
    const bool bOtherThanDefault = cmbAiSelectedPersona->currentIndex() != nDefault;
    popmenuAiPersonaDefault->setEnabled(bOtherThanDefault && bDefaultListed);
    popmenuAiPersonaSetDefault->setEnabled(bOtherThanDefault && cmbAiSelectedPersona->currentIndex() >= 0);
}

void TfrmSqlEx::ShowAiOptions()
{
    // The page is chosen before OptionCommand runs. If the dialog or its sheetAi page is not
    // found, the command still runs, just without a page preselected.
    if (TfrmOption *pDialog = frmOption())
        if (QWidget *pPage = pDialog->findChild<QWidget *>(QStringLiteral("sheetAi")))
            pDialog->PageControl()->setCurrentWidget(pPage);
    OptionCommand();
}

void TfrmSqlEx::popmenuAiPersonaSettingSelectedClick()
{
    TKqOption &Options = GlobalOption();
    TAiPersona *pPersona = Options.AiSelectedPersona();
    if (!pPersona)
        return;
    // The list holds the names of all personas, including the one being edited.
    QStringList ssNames;
    for (const auto &pEntry : Options.AiPersonaList)
        ssNames << pEntry->Name;
    // The editor works on a copy: a cancel or a failure changes nothing.
    TAiPersona Edited(*pPersona);
    if (!EditAiPersona(this, Edited, ssNames))
        return;
    *pPersona = Edited;
    Options.SaveOption();
    InitializeAiPulldown(cmbAiSelectedPersona);
    cmbAiSelectedPersona->update();
}

void TfrmSqlEx::popmenuAiPersonaDefaultClick()
{
    // Signals are blocked so that moving the row does not run the change handler; the direct call
    // below runs it exactly once, even when the row was already the default.
    const QSignalBlocker Quiet(cmbAiSelectedPersona);
    cmbAiSelectedPersona->setCurrentIndex(GlobalOption().AiDefaultPersonaIdx);
    cmbAiSelectedPersonaChange(cmbAiSelectedPersona);
}

void TfrmSqlEx::popmenuAiPersonaSetDefaultClick()
{
    if (cmbAiSelectedPersona->currentIndex() < 0)
        return;
    TKqOption &Options = GlobalOption();
    // Only the stored default moves; the chosen row stays as it is.
    Options.AiDefaultPersonaIdx = cmbAiSelectedPersona->currentIndex();
    Options.SaveOption();
}
