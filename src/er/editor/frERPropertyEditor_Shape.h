#pragma once

#include "er/editor/frERPropertyEditor.h"
#include "er/model/ERPageKinds.h"

// The property frame of a shape; its controls come later, until then
// it keeps the frame contract with an apply button only.
class TfrERPropertyEditor_Shape : public TfrERPropertyEditor
{
public:
    explicit TfrERPropertyEditor_Shape(QWidget *pParent)
        : TfrERPropertyEditor("frShape", QStringLiteral("プロパティ : シェイプ"), pParent)
    {
        resize(420, 300);
    }

    TERShape *m_ERShape = nullptr;

protected:
    void InitObject(TERObject *ERObj) override { m_ERShape = CastObject<TERShape>(ERObj); }
};
