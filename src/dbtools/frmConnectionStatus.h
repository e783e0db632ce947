#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QTimer;
class IConnectionStatusSource;
class TStringGrid;

// The window listing every open connection with its transaction and what it
// does now, and the connections waiting for disposal; it refreshes itself
// every second. The main window keeps one, stays under it on top.
class TfrmConnectionStatus : public QWidget
{
    Q_OBJECT
public:
    // Source: where the connections come from (owned).
    explicit TfrmConnectionStatus(std::unique_ptr<IConnectionStatusSource> Source, QWidget *pParent = nullptr);
    ~TfrmConnectionStatus() override;

    // Reads the connections again.
    void RefreshStatus();

    // The tick clock of the seconds shown (GetTickCount unless replaced).
    std::function<quint32()> GetTickCount;

    QLabel *Label1;
    QLabel *Label2;
    TStringGrid *gridConnectionStatus;
    QTimer *Timer1;

protected:
    void showEvent(QShowEvent *pEvent) override;

private:
    std::unique_ptr<IConnectionStatusSource> m_Source;
};
