#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

class QGraphicsOpacityEffect;

// The toast: a rounded black strip with white text near the bottom of the
// main window that goes away after some seconds, fading out on a local
// display. It takes no input. One per program run.
class TfrmToast : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kAlpha = 180;

    // Shows the text for nSecond seconds; nothing without a main window.
    static void ShowToast(const QString &sMessage, int nSecond);
    static void CloseToast();
    // The toast, or none before the first ShowToast.
    static TfrmToast *Instance();
    // Destroys the toast (tests, and the main window at its end).
    static void FreeToast();

    // Whether the toast fades: decided once on first show (a local display,
    // not under the compatibility layer); a test sets it.
    static void SetFadingAllowed(std::optional<bool> bAllowed);
    // The clock of the fade (GetTickCount unless replaced).
    static void SetTickSource(std::function<quint32()> source);

    QString Message() const { return m_sMessage; }
    int Alpha() const { return m_nAlpha; }
    QTimer &CloseTimer() { return m_CloseTimer; }
    QTimer &FeedOutTimer() { return m_FeedOutTimer; }

    void CloseTimerTimer();
    void FeedOutTimerTimer();

protected:
    void paintEvent(QPaintEvent *pEvent) override;

private:
    explicit TfrmToast(QWidget *pParent);
    void SetAlpha(int nAlpha);

    QString m_sMessage;
    QSize m_MessageSize;
    quint32 m_nLatestFeedOutTickCount = 0;
    int m_nAlpha = 255;
    QTimer m_CloseTimer;
    QTimer m_FeedOutTimer;
    QGraphicsOpacityEffect *m_pOpacity = nullptr;
};
