#pragma once

#include <QWidget>

class QLabel;

// The pop-up under the chat pane's information button: sizes, token counts,
// times and throughputs of the last request. A click on it or anywhere else
// closes it; closing frees it.
class TfrmAiInquilyInformation : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmAiInquilyInformation(QWidget *pParent = nullptr);

    // Fills the labels and shows the window where the caller placed it.
    // Numbers follow the user's locale. A throughput whose time is zero shows
    // "-": after an answer that was not streamed the two times are equal.
    void ShowEx(qint32 nInputChars, qint32 nOutputChars, qint32 nInputTokens, qint32 nOutputTokens,
        quint32 nResponseTime, quint32 nElapsedTime);

    QLabel *lbInputChars;
    QLabel *lbOutputChars;
    QLabel *lbInputTokens;
    QLabel *lbOutputTokens;
    QLabel *lbResponseTime;
    QLabel *lbElapsedTime;
    QLabel *lbResponseThroughput;
    QLabel *lbResponseThroughputUnit;
    QLabel *lbThroughput;
    QLabel *lbThroughputUnit;

protected:
    void paintEvent(QPaintEvent *pEvent) override;
    void mousePressEvent(QMouseEvent *pEvent) override;
    void showEvent(QShowEvent *pEvent) override;
};
