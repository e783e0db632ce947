#pragma once

#include "transfer/ExportWriter.h"
#include "ui/components/SmallDialog.h"

#include <atomic>
#include <functional>

class QLabel;
class QObject;
class TBitBtn;
class TGradationBox;

// The small window that shows how many records an export has written and
// lets the user stop it. The export command creates it hidden, hands its
// callback to the writer and runs the writer through Run; the window appears
// at the first callback (so short exports never show it) and is freed by the
// command afterwards. Cancel, Esc and the close button set the cancel flag,
// which the writer reads at its next callback; the window stays until freed.
class TfrmExportProgress : public TSmallDialog
{
    Q_OBJECT
public:
    explicit TfrmExportProgress(QWidget *pOwner);

    // The writers' progress callback, callable from any thread: the count goes
    // to the window, and Cancel turns true (never back) once the user
    // cancelled. On the window's own thread the window is also repainted and
    // pending events are served at once.
    void Callback(QObject *Sender, int OutputRecordCount, bool &Cancel);
    TIntervalCallback IntervalCallback();

    // Runs the writer on a worker thread while this thread keeps serving
    // events, and returns when it has ended, raising again what it raised.
    // Once shown, the window blocks input to its owner's window.
    void Run(const std::function<void()> &work);

    bool CancelFlag() const { return m_bCancelFlag; }

    TGradationBox *GradationBox1;
    QLabel *lbMessage;
    TBitBtn *btCancel;

public slots:
    void btCancelClick();
    void reject() override;

private:
    void ShowCount(int nOutputRecordCount);

    std::atomic<bool> m_bCancelFlag { false };
};
