#pragma once

#include "er/editor/frERPropertyEditor.h"
#include "er/model/ERPageKinds.h"

class QCheckBox;
class QComboBox;
class QFontComboBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class TCodeAssistEditor;
class TColorBox;
class TFontSizeBox;

// The property frame of a drawn shape: its kind, line and fill, corner
// radius and picture on one page, its text and font on the other.
class TfrERPropertyEditor_Shape : public TfrERPropertyEditor
{
public:
    explicit TfrERPropertyEditor_Shape(QWidget *pParent);

    // The path buttons: the picture's name relative to the diagram file's
    // folder, or absolute; nothing changes while the diagram has no file.
    void rbRelativeClick();
    void rbAbsoluteClick();
    // The browse button: the picture dialog, then ChosenImageFile.
    void btFileNameClick();
    // A picture file chosen: it goes into the name box, as relative or
    // absolute as the checked button says.
    void ChosenImageFile(const QString &sFileName);
    // The path buttons stay disabled while the diagram has no file.
    void SetEditable(bool bEditable) override;

    TERShape *m_ERShape = nullptr;
    QTabWidget *pageShape;
    QComboBox *cmbType;
    TColorBox *cmbLineColor;
    QSpinBox *seLineWidth;
    QComboBox *cmbLineType;
    TColorBox *cmbBrushColor;
    QSpinBox *seAlpha;
    QLineEdit *txRoundRectR;
    QLineEdit *txtFileName;
    QRadioButton *rbRelative;
    QRadioButton *rbAbsolute;
    QPushButton *btFileName;
    QFontComboBox *cmbFontname;
    TFontSizeBox *cbFontSize;
    QCheckBox *ckFontBold;
    QCheckBox *ckFontItalic;
    QCheckBox *ckFontUnderline;
    TColorBox *cmbFontColor;
    QComboBox *cmbTextAlign;
    TCodeAssistEditor *memoText;

protected:
    void InitObject(TERObject *ERObj) override { m_ERShape = CastObject<TERShape>(ERObj); }
    void LoadControls() override;
    // Every entry is read before any field is written, so that a radius or
    // font size that is no number leaves the shape as it was.
    void SaveControls() override;

private:
    // The diagram's file name; empty while it was never saved.
    QString DocumentFileName() const;
};
