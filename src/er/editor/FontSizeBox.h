#pragma once

#include <QComboBox>

// The font-size entry of the property pages: an editable list of the usual
// sizes, at most four characters, that takes only digits, one "." and
// backspace, and brings a size outside 3 to 24 points back into that range
// when it is left. A text that is no number is reported then by the
// program's handler guard and stays for the user to mend.
class TFontSizeBox : public QComboBox
{
    Q_OBJECT
public:
    explicit TFontSizeBox(QWidget *pParent = nullptr);

    // The size the text stands for; EConvertError when it is no number.
    double Size() const;
    void SetSize(double dSize);

protected:
    void keyPressEvent(QKeyEvent *pEvent) override;
    void focusOutEvent(QFocusEvent *pEvent) override;

private:
    void ClampText();
};
