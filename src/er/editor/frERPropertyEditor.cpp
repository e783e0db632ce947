/*
 * Carries a property frame's edits into the ER object and on to the diagram window. Load and Save
 * wrap the LoadControls and SaveControls of the derived frame and keep the modified flags; the
 * apply button runs Save, then the redraw and undo step, then may close its host. Init has to come
 * before Load, as it gives the derived frame its object.
 */
#include "er/editor/frERPropertyEditor.h"

#include "core/HandlerGuard.h"
#include "er/editor/ERPropertyPage.h"
#include "er/editor/frmER.h"
#include "er/model/ERDocument.h"
#include "ui/components/ControlRoutines.h"

#include <QDialog>
#include <QPushButton>
#include <QVBoxLayout>

void ERPropertyApplied(TfrmER *frmER, TERObject &ERObj)
{
    if (!frmER)
        return;
    frmER->Fit();
    frmER->Draw(false, true);
    const TERDocument *Document = ERObj.Document();
    frmER->UndoManager().RegistUndo(QStringLiteral("プロパティの更新"), Document && Document->Modified);
}

TfrERPropertyEditor::TfrERPropertyEditor(const char *pName, const QString &sCaption, QWidget *pParent)
    : QWidget(pParent)
    , btApply(new QPushButton(QStringLiteral("適用(&A)"), this))
    , m_sCaption(sCaption)
{
    setObjectName(QLatin1String(pName));
    btApply->setObjectName(QStringLiteral("btApply"));
    btApply->setDefault(true);
    auto *pLayout = new QVBoxLayout(this);
    pLayout->addStretch(1);
    pLayout->addLayout(ERApplyRow(btApply));
    connect(btApply, &QPushButton::clicked, this, [this] { GuardHandler([this] { btApplyClick(); }); });
}

void TfrERPropertyEditor::Init(TfrmER *frmER, TERObject *ERObj)
{
    // Goes first because a derived frame throws on an object of the wrong kind; window and object
    // then stay as they were.
    InitObject(ERObj);
    m_frmER = frmER;
    m_ERObj = ERObj;
}

void TfrERPropertyEditor::Load()
{
    LoadControls();
    if (QWidget *pHost = parentWidget(); pHost && pHost->isWindow())
        pHost->setWindowTitle(m_sCaption);
    // Cleared last, since filling the controls can itself set the flag.
    m_bModified = false;
}

void TfrERPropertyEditor::Save()
{
    // If this throws, neither flag changes, and btApplyClick goes no further: no redraw, no undo
    // step, no closing.
    SaveControls();
    if (TERDocument *Document = m_ERObj ? m_ERObj->Document() : nullptr)
        Document->Modified = true;
    m_bModified = false;
}

void TfrERPropertyEditor::btApplyClick()
{
    const TERDocument *Document = m_ERObj ? m_ERObj->Document() : nullptr;
    if (!m_ERObj || (Document && Document->IsReadOnly()))
        return;
    Save();
    ERPropertyApplied(m_frmER, *m_ERObj);
    if (auto *pHost = qobject_cast<QDialog *>(window()); pHost && pHost->isModal())
        pHost->accept();
}

void TfrERPropertyEditor::SetEditable(bool bEditable)
{
    SetComponentsEditable(this, bEditable);
}
