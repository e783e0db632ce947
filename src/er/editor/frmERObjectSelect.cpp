// The diagram window's selection by mouse and its way to the property window.
#include "er/editor/frmER.h"
#include "er/editor/frmProperty.h"
#include "er/model/ERDocument.h"
#include "er/model/ERRelation.h"

#include <QAbstractScrollArea>
#include <QMenu>

int TfrmER::GetXYObjectIdx(int nX, int nY) const
{
    const TERObjectList &Objects = m_Document->Objects();
    for (int i = 0; i < Objects.size(); ++i)
        if (dynamic_cast<const TERRelation *>(Objects[i]) && Objects[i]->IsSelected()
            && Objects[i]->GetDragHandle(nX, nY) != -1)
            return i;
    for (int i = 0; i < Objects.size(); ++i)
        if (Objects[i] && Objects[i]->GetDragHandle(nX, nY) != -1)
            return i;
    return -1;
}

void TfrmER::imgERAreaMouseDown(Qt::MouseButton, Qt::KeyboardModifiers Shift, int nX, int nY)
{
    ERScrollBox->setFocus();
    const int nHit = m_nMode == emNormal ? GetXYObjectIdx(nX, nY) : -1;
    if (nHit == -1) {
        m_frmProperty->SetERObj(nullptr);
        m_nSelectedIdx = -1;
        m_Document->SelectedObjects().clear();
    } else {
        TERObject *Object = m_Document->GetObj(nHit);
        m_nLastMouseX = nX;
        m_nLastMouseY = nY;
        if (m_frmProperty->isVisible())
            m_frmProperty->SetERObj(Object);
        m_nSelectedIdx = nHit;
        if (!Object->IsSelected()) {
            if (!Shift.testFlag(Qt::ShiftModifier))
                m_Document->SelectedObjects().clear();
            m_Document->SelectedObjects().append(Object);
        }
    }
    Fit();
    Draw(false, true);
}

void TfrmER::imgERAreaDblClick()
{
    if (m_nSelectedIdx != -1)
        popmenuObjPropertyClick();
}

void TfrmER::popmenuObjPropertyClick()
{
    if (m_nSelectedIdx == -1 || m_Document->SelectedObjects().isEmpty())
        return;
    m_frmProperty->SetERObj(m_Document->SelectedObjects().first());
    m_frmProperty->show();
    m_frmProperty->raise();
}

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
