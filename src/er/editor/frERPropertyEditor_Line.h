#pragma once

#include "er/editor/frERPropertyEditor.h"
#include "er/model/ERPageKinds.h"

class QComboBox;
class QSpinBox;
class TColorBox;

// The property frame of a line: colour, width, dash type, the terminators
// of both ends and their size.
class TfrERPropertyEditor_Line : public TfrERPropertyEditor
{
public:
    explicit TfrERPropertyEditor_Line(QWidget *pParent);

    TERLine *m_ERLine = nullptr;
    TColorBox *cmbLineColor;
    QSpinBox *seLineWidth;
    QComboBox *cmbLineType;
    QComboBox *cmbStartLineTermType;
    QComboBox *cmbEndLineTermType;
    QComboBox *cmbTermSize;

protected:
    void InitObject(TERObject *ERObj) override { m_ERLine = CastObject<TERLine>(ERObj); }
    void LoadControls() override;
    void SaveControls() override;
};
