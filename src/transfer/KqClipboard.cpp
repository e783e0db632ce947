#include "transfer/KqClipboard.h"

#include "core/Logger.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QThread>

#include <memory>

QString TKqClipboard::MimeTypeOf(const QString &sCFName)
{
    if (sCFName == QLatin1String("HTML Format"))
        return QStringLiteral("text/html");
    if (sCFName.contains(u'/'))
        return sCFName;
    return QStringLiteral("application/x-velq-") + sCFName;
}

bool TKqClipboard::ToClipboard(const QString &sText, const TKqClipboardDataList *DataList)
{
    auto *pApp = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!pApp || QThread::currentThread() != pApp->thread()) {
        GlobalLogger().WriteDebug(QStringLiteral("Clipboard: not written (no GUI application or not its thread)"));
        return false;
    }
    QClipboard *pClipboard = QGuiApplication::clipboard();
    if (sText.isEmpty() && (!DataList || DataList->empty())) {
        pClipboard->clear();
        return true;
    }
    auto data = std::make_unique<QMimeData>();
    if (!sText.isEmpty())
        data->setText(sText);
    if (DataList) {
        for (const TKqClipboardData &item : *DataList)
            data->setData(MimeTypeOf(item.CFName), item.Buff);
    }
    pClipboard->setMimeData(data.release()); // the clipboard owns it from here
    return true;
}
