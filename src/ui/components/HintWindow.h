#pragma once

#include <QPlainTextEdit>
#include <QPoint>
#include <QString>
#include <QTimer>
#include <QWidget>

// The one hint window of the program: a borderless, stay-on-top window that
// shows a cell's or tab's full text near the mouse without taking the focus.
// It hides after its close time, when the mouse moves over it, or when the
// caller hides it.
class TfrmHintWindow : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmHintWindow(QWidget *pPopupParent = nullptr);

    QPlainTextEdit *memoHint() const { return m_pMemoHint; }
    QTimer &TimerClose() { return m_TimerClose; }

protected:
    void resizeEvent(QResizeEvent *pEvent) override;
    bool eventFilter(QObject *pWatched, QEvent *pEvent) override;

private:
    QPlainTextEdit *m_pMemoHint = nullptr;
    QTimer m_TimerClose;
};

// The window, created on first use, with its pop-up parent set.
TfrmHintWindow *GetHintWindow(QWidget *pPopupParent = nullptr);
// Shows the text at a screen position (kept on the screen with the window's
// current size), sized to the text; a close time of 0 keeps it until hidden.
// (0, 0) hides it instead.
void ShowHintWindow(int x, int y, const QString &sText, int nCloseTime);
// Hides and frees the window when it exists.
void FreeHintWindow();
