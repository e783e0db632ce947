#pragma once

#include "er/editor/frERPropertyEditor.h"
#include "er/model/ERView.h"

class QRadioButton;

// The property frame of a subtype symbol: shared or exclusive (IE) and
// complete or incomplete (IDEF1X).
class TfrERPropertyEditor_Subtype : public TfrERPropertyEditor
{
public:
    explicit TfrERPropertyEditor_Subtype(QWidget *pParent);

    TERSubtype *m_ERSubtype = nullptr;
    QRadioButton *rbShared;
    QRadioButton *rbExclusive;
    QRadioButton *rbComplete;
    QRadioButton *rbIncomplete;
    // The frame's apply button under its own name.
    QPushButton *btApplyProperty;

protected:
    void InitObject(TERObject *ERObj) override { m_ERSubtype = CastObject<TERSubtype>(ERObj); }
    void LoadControls() override;
    void SaveControls() override;
};
