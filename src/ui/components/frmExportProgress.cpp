/*
 * Keeps a progress window alive while an export runs on a second thread. Run starts the worker and
 * spins a local event loop; the worker reports through Callback, which passes the count to the
 * window's thread and copies the cancel flag back to the writer. That atomic flag is the state
 * both threads share: the button sets it on one side, Callback reads it on the other.
 */
#include "ui/components/frmExportProgress.h"

#include "core/ShellServices.h"
#include "ui/components/GradationBox.h"
#include "ui/components/ImageControls.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QThread>
#include <QVBoxLayout>

#include <exception>
#include <memory>

TfrmExportProgress::TfrmExportProgress(QWidget *pOwner)
    : TSmallDialog(pOwner)
{
    setObjectName(QStringLiteral("frmExportProgress"));
    setWindowTitle(QStringLiteral("エクスポート中..."));
    // Input to the owner's window (its grids show the data set being walked)
    // waits; the rest of the program stays usable.
    setWindowModality(Qt::WindowModal);
    GradationBox1 = CreateDialogBackground(*this);

    lbMessage = new QLabel(QStringLiteral("exporting..."), GradationBox1);
    lbMessage->setObjectName(QStringLiteral("lbMessage"));
    lbMessage->setAlignment(Qt::AlignCenter);
    btCancel = new TBitBtn(GradationBox1);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btCancel->setText(QStringLiteral("キャンセル"));
    connect(btCancel, &QPushButton::clicked, this, &TfrmExportProgress::btCancelClick);

    auto *pLayout = new QVBoxLayout(GradationBox1);
    pLayout->setContentsMargins(16, 12, 16, 12);
    pLayout->addWidget(lbMessage, 1);
    pLayout->addWidget(btCancel, 0, Qt::AlignHCenter);
    resize(260, 100);

    ShellServices().MainWindow().LoadPicture(btCancel, QStringLiteral("Common"), QStringLiteral("cancel"));
}

void TfrmExportProgress::btCancelClick()
{
    m_bCancelFlag = true;
}

// Doesn't call the base reject, so the window stays open while the writer is still on its way to
// the next callback.
void TfrmExportProgress::reject()
{
    btCancelClick();
}

void TfrmExportProgress::ShowCount(int nOutputRecordCount)
{
    if (!isVisible())
        show();
    lbMessage->setText(QStringLiteral("%1 件出力").arg(nOutputRecordCount));
}

void TfrmExportProgress::Callback(QObject *, int OutputRecordCount, bool &Cancel)
{
    if (QThread::currentThread() == thread()) {
        ShowCount(OutputRecordCount);
        repaint();
        // Serving events before the flag is read below lets a click on Cancel that is already
        // waiting count in this same callback.
        QCoreApplication::processEvents();
    } else {
        // Dropped unharmed should the window be gone before it runs.
        QMetaObject::invokeMethod(
            this, [this, OutputRecordCount] { ShowCount(OutputRecordCount); }, Qt::QueuedConnection);
    }
    if (m_bCancelFlag)
        Cancel = true;
}

TIntervalCallback TfrmExportProgress::IntervalCallback()
{
    return [this](QObject *Sender, int OutputRecordCount, bool &Cancel) {
        Callback(Sender, OutputRecordCount, Cancel);
    };
}

void TfrmExportProgress::Run(const std::function<void()> &work)
{
    std::exception_ptr error;
    // The worker uses error and work by reference, which holds because Run doesn't leave before
    // the worker has ended.
    std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            // An exception that left the thread function would end the program, so it is stored
            // and raised again on the calling thread.
            work();
        } catch (...) {
            error = std::current_exception();
        }
    }));
    QEventLoop loop;
    // The signal comes from the worker while loop lives on this thread, so quit is queued. A
    // worker that ends before exec starts therefore still stops the loop.
    connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec();
    // The finished signal is sent shortly before the thread really ends. Waiting makes it right to
    // read error and to destroy the QThread, which must not be running then.
    worker->wait();
    if (error)
        std::rethrow_exception(error);
}
