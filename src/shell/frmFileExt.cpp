/*
 * Shows for each file type whether it is associated with m_sExePath and changes that at once on a
 * click, with no separate confirm step. A check box carries an index into kAssociations as a
 * property; both the reading on show and the click handler use it to find the extension and
 * ProgID. m_bInitializing bars the click handler while the boxes are being filled.
 */
#include "shell/frmFileExt.h"

#include "core/AppMessageBox.h"
#include "core/MessageBoxFlags.h"
#include "core/ShellServices.h"
#include "core/VelqError.h"
#include "shell/ShellReg.h"
#include "ui/components/GradationBox.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalResult.h"
#include "ui/components/SmallDialog.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace {

struct TAssociation
{
    const char *pExt;
    const char *pProgID;
    int nIcon;
};

// By check box: SQL files, ER diagrams, scripts.
const TAssociation kAssociations[] = { { "sql", "SQLFile", 1 }, { "kqer", "Velq.ERDFile", 2 },
    { "dms", "DMonkeyScript", 3 } };

// Property name under which a box keeps its index into kAssociations; the numbers given to makeBox
// must follow the order of that table.
const char *const kAssociationProperty = "velqAssociation";

} // namespace

TfrmFileExt::TfrmFileExt(QWidget *pOwner)
    : QDialog(PopupParent(pOwner))
    , m_sExePath(QCoreApplication::applicationFilePath())
{
    setObjectName(QStringLiteral("frmFileExt"));
    setWindowTitle(QStringLiteral("ファイルの関連付け"));
    GradationBox1 = CreateDialogBackground(*this);
    Label1 = new QLabel(QStringLiteral("下のチェックボックスでファイルの関連付けを登録・登録解除できます。"), GradationBox1);
    auto *pLayout = new QVBoxLayout(GradationBox1);
    pLayout->setContentsMargins(12, 12, 12, 12);
    pLayout->addWidget(Label1);
    const auto makeBox = [this, pLayout](const char *pName, const QString &sCaption, int nAssociation) {
        auto *pBox = new QCheckBox(sCaption, GradationBox1);
        pBox->setObjectName(QLatin1String(pName));
        pBox->setProperty(kAssociationProperty, nAssociation);
        pLayout->addWidget(pBox);
        // Bound to clicked and not toggled: setChecked emits no clicked, so filling the boxes or
        // putting one back does not write an association.
        connect(pBox, &QCheckBox::clicked, this, [this, pBox] { ckFileExtClick(pBox); });
        return pBox;
    };
    ckFileExt_SQL = makeBox("ckFileExt_SQL", QStringLiteral("SQLファイル (.sql)"), 0);
    ckFileExt_KQER = makeBox("ckFileExt_KQER", QStringLiteral("ERダイアグラムファイル (.kqer)"), 1);
    ckFileExt_DMS = makeBox("ckFileExt_DMS", QStringLiteral("DMonkey スクリプトファイル (.dms)"), 2);
    btClose = new TBitBtn(GradationBox1);
    btClose->setObjectName(QStringLiteral("btClose"));
    btClose->setText(QStringLiteral("閉じる(&C)"));
    connect(btClose, &QPushButton::clicked, this, [this] { done(mrClose); });
    auto *pButtons = new QHBoxLayout;
    pButtons->addStretch(1);
    pButtons->addWidget(btClose);
    pLayout->addSpacing(8);
    pLayout->addLayout(pButtons);
    ShellServices().MainWindow().LoadPicture(btClose, QStringLiteral("Common"), QStringLiteral("close"));
}

void TfrmFileExt::showEvent(QShowEvent *pEvent)
{
    QDialog::showEvent(pEvent);
    FormShow();
}

void TfrmFileExt::FormShow()
{
    ShellServices().FormAppearance().ApplyForm(this);
    m_bInitializing = true;
    // Reset by a guard, so an exception from the queries cannot leave later clicks ignored.
    const auto done = qScopeGuard([this] { m_bInitializing = false; });
    for (QCheckBox *pBox : { ckFileExt_SQL, ckFileExt_KQER, ckFileExt_DMS }) {
        const TAssociation &a = kAssociations[pBox->property(kAssociationProperty).toInt()];
        // Queried anew at each show, so changes made elsewhere in the meantime are seen.
        pBox->setChecked(IsFileAssociated(QLatin1String(a.pExt), QLatin1String(a.pProgID), m_sExePath));
    }
}

void TfrmFileExt::ckFileExtClick(QCheckBox *pCheckBox)
{
    if (m_bInitializing)
        return;
    const TAssociation &a = kAssociations[pCheckBox->property(kAssociationProperty).toInt()];
    const bool bChecked = pCheckBox->isChecked();
    try {
        // The icon is given as path, comma and index: for the .kqer box the program path followed
        // by ",2".
        if (bChecked)
            RegisterFileAssociation(QLatin1String(a.pExt), QLatin1String(a.pProgID), m_sExePath,
                m_sExePath + u',' + QString::number(a.nIcon));
        else
            UnregisterFileAssociation(QLatin1String(a.pExt), QLatin1String(a.pProgID), m_sExePath);
    } catch (const std::exception &e) {
        // The change failed, so the box goes back to its state before the click. An EVelqError
        // brings its own message; for others what() is read as UTF-8.
        pCheckBox->setChecked(!bChecked);
        const auto *pError = dynamic_cast<const EVelqError *>(&e);
        AppMessageBox(QStringLiteral("ファイルの関連付け設定の変更に失敗しました。\r")
                + (pError ? pError->Message() : QString::fromUtf8(e.what())),
            MB_ICONEXCLAMATION);
    }
}
