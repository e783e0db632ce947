#pragma once

#include "er/editor/frERPropertyEditor.h"
#include "er/model/ERView.h"

// The property frame of a subtype; its controls come later, until then
// it keeps the frame contract with an apply button only.
class TfrERPropertyEditor_Subtype : public TfrERPropertyEditor
{
public:
    explicit TfrERPropertyEditor_Subtype(QWidget *pParent)
        : TfrERPropertyEditor("frSubtype", QStringLiteral("プロパティ : サブタイプ"), pParent)
    {
        resize(420, 300);
    }

    TERSubtype *m_ERSubtype = nullptr;

protected:
    void InitObject(TERObject *ERObj) override { m_ERSubtype = CastObject<TERSubtype>(ERObj); }
};
