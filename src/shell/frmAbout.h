#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QTimer;
class QUrl;

// The borderless version window that fades in and out. It serves as the
// About box of the Help menu and as the start-up splash; one exists at most,
// made on first use and kept (closing only hides it). A hidden sequence of
// ten keys typed while it is open switches the additional theme colours on.
class TfrmAbout : public QDialog
{
    Q_OBJECT
public:
    // The one About window, made with the version text on first use and
    // freed with pOwner (a window that lives as long as the program).
    static TfrmAbout *Instance(QWidget *pOwner, const QString &sVersion);
    // The About window when it was made, else none.
    static TfrmAbout *Existing();

    explicit TfrmAbout(const QString &sVersion, QWidget *pParent = nullptr);
    ~TfrmAbout() override;

    // The Help command: fades in, stays on top, modal.
    void ShowAbout();
    // The splash: fully opaque at once, modeless, painted before returning.
    void ShowSplash();
    // Stops the fade-in, then fades out from full opacity and closes.
    void DoClosing();
    // One step of the fade-in (17 of 255); the last stops it.
    void OpenTimerTimer();
    int AlphaBlendValue() const { return m_nAlpha; }
    bool IsFadingIn() const;
    bool IsFadingOut() const;
    // From a pixel ratio of 1.5 (144 pixels per inch) the large picture is
    // shown instead of the small one.
    void ApplyPixelRatio(qreal dRatio);
    // Opens the link; the desktop's browser when not set.
    std::function<void(const QUrl &)> OnOpenLink;

    QLabel *imgAboutMini = nullptr;
    QLabel *imgAbout = nullptr;
    QLabel *lbAppName = nullptr;
    QLabel *lbVersion = nullptr;
    QLabel *lbBuildDate = nullptr;
    QLabel *lbTranslationCooperation = nullptr;
    QLabel *lbLink = nullptr;

protected:
    void showEvent(QShowEvent *pEvent) override;
    void keyPressEvent(QKeyEvent *pEvent) override;
    bool eventFilter(QObject *pObject, QEvent *pEvent) override;

private:
    void SetAlpha(int nAlpha);
    void CloseTimerTimer();
    void ExtraOptionKey(int nKey);

    QTimer *OpenTimer = nullptr;
    QTimer *CloseTimer = nullptr;
    int m_nAlpha = 0;
    // Keys of the hidden sequence matched so far; 10 when it is complete.
    int m_nSequence = 0;
};
