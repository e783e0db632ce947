#pragma once

#include "er/editor/frERPropertyEditor.h"
#include "er/model/ERPageKinds.h"

// The property frame of a line; its controls come later, until then
// it keeps the frame contract with an apply button only.
class TfrERPropertyEditor_Line : public TfrERPropertyEditor
{
public:
    explicit TfrERPropertyEditor_Line(QWidget *pParent)
        : TfrERPropertyEditor("frLine", QStringLiteral("プロパティ : 線分"), pParent)
    {
        resize(420, 300);
    }

    TERLine *m_ERLine = nullptr;

protected:
    void InitObject(TERObject *ERObj) override { m_ERLine = CastObject<TERLine>(ERObj); }
};
