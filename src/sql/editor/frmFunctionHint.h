#pragma once

#include <QStringList>
#include <QWidget>

#include <vector>

class QLabel;
class QTimer;
class QToolButton;
class TCodeAssistEditor;
class TFunctionHintTarget;

// The small tooltip-like window under the caret that shows the parameters of
// the routine being called, the one at the caret in bold, and the overload
// shown with two buttons to step through the overloads. It never takes the
// keyboard focus: typing goes on in the editor.
class TfrmFunctionHint : public QWidget
{
    Q_OBJECT
public:
    // Created hidden; the owner is the target window's editor.
    explicit TfrmFunctionHint(TCodeAssistEditor *pOwner);
    ~TfrmFunctionHint() override;

    // Shows or refreshes the hint for a target with the parameter texts and
    // the index of the one shown in bold (none when outside the list). Placed
    // under the caret only when it becomes visible; a refresh keeps the place
    // and only fits the width into the desktop.
    void ShowEx(TFunctionHintTarget *pTarget, const QStringList &ssParameters, int nSelectedNo);

    // Step the target's overload by -1 / +1 and have it rebuild the hint;
    // nothing without a target.
    void btUpClick();
    void btDownClick();

    // Where each text goes and the window size that holds them.
    struct TPiece
    {
        QPoint pos;
        QString sText;
        bool bBold = false;
    };
    struct TLayout
    {
        std::vector<TPiece> pieces;
        QSize size;
    };
    TLayout Layout() const;

    QToolButton *btUp() const { return m_btUp; }
    QToolButton *btDown() const { return m_btDown; }
    QLabel *lbOverloadNo() const { return m_lbOverloadNo; }
    const QStringList &Parameters() const { return m_ssParameters; }
    int SelectedNo() const { return m_nSelectedNo; }
    TFunctionHintTarget *Target() const { return m_frmTarget; }
    // Forgets a target that goes away.
    void ClearTarget(const TFunctionHintTarget *pTarget);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void StepOverload(int nStep);
    void FitSize();
    QPoint PlaceUnderCaret() const;
    QRect Desktop(QPoint point) const;

    TCodeAssistEditor *m_pEditor;
    QToolButton *m_btUp;
    QToolButton *m_btDown;
    QLabel *m_lbOverloadNo;
    QTimer *m_Timer1;
    QStringList m_ssParameters;
    int m_nSelectedNo = -1;
    TFunctionHintTarget *m_frmTarget = nullptr;
};
