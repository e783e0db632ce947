#include "transfer/KqClipboard.h"

#include "core/Logger.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QStringDecoder>
#include <QThread>

#include <algorithm>
#include <memory>

namespace {

const QString kPlainText = QStringLiteral("text/plain");

// text/plain held in the UTF-8 blocks it was written in; the whole text is
// made when a paste asks for it.
class TUtf8TextMimeData : public QMimeData
{
public:
    explicit TUtf8TextMimeData(const QByteArrayList &Blocks)
        : m_Blocks(Blocks)
    {
    }

    QStringList formats() const override { return { kPlainText }; }
    bool hasFormat(const QString &sMimeType) const override { return sMimeType == kPlainText; }

protected:
    QVariant retrieveData(const QString &sMimeType, QMetaType Type) const override
    {
        if (sMimeType != kPlainText)
            return QVariant();
        if (Type.id() == QMetaType::QByteArray)
            return m_Blocks.join();
        return Text();
    }

private:
    // Decoded block by block: no joined copy of the bytes on the way. A
    // leading U+FEFF is part of the text.
    QString Text() const
    {
        qsizetype nBytes = 0;
        for (const QByteArray &block : m_Blocks)
            nBytes += block.size();
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
        QString text(decoder.requiredSpace(nBytes), Qt::Uninitialized);
        QChar *pEnd = text.data();
        for (const QByteArray &block : m_Blocks)
            pEnd = decoder.appendToBuffer(pEnd, block);
        text.truncate(pEnd - text.constData());
        return text;
    }

    QByteArrayList m_Blocks;
};

// The application's clipboard; null (and logged) without a GUI application
// or off its thread.
QClipboard *ClipboardOfThisThread()
{
    auto *pApp = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!pApp || QThread::currentThread() != pApp->thread()) {
        GlobalLogger().WriteDebug(QStringLiteral("Clipboard: not written (no GUI application or not its thread)"));
        return nullptr;
    }
    return QGuiApplication::clipboard();
}

} // namespace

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
    QClipboard *pClipboard = ClipboardOfThisThread();
    if (!pClipboard)
        return false;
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

bool TKqClipboard::Utf8TextToClipboard(const QByteArrayList &Blocks)
{
    QClipboard *pClipboard = ClipboardOfThisThread();
    if (!pClipboard)
        return false;
    if (std::all_of(Blocks.begin(), Blocks.end(), [](const QByteArray &b) { return b.isEmpty(); })) {
        pClipboard->clear();
        return true;
    }
    auto data = std::make_unique<TUtf8TextMimeData>(Blocks);
    pClipboard->setMimeData(data.release()); // the clipboard owns it from here
    return true;
}
