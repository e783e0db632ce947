#pragma once

#include "er/editor/frERPropertyEditor.h"
#include "er/model/ERView.h"

// The property frame of a view; its controls come later, until then
// it keeps the frame contract with an apply button only.
class TfrERPropertyEditor_View : public TfrERPropertyEditor
{
public:
    explicit TfrERPropertyEditor_View(QWidget *pParent)
        : TfrERPropertyEditor("frView", QStringLiteral("プロパティ : ビュー"), pParent)
    {
        resize(420, 300);
    }

    TERView *m_ERView = nullptr;

protected:
    void InitObject(TERObject *ERObj) override { m_ERView = CastObject<TERView>(ERObj); }
};
