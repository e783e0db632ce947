#include "transfer/KqClipboard.h"

#include "core/Logger.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QStringEncoder>
#include <QThread>

#include <algorithm>
#include <memory>

namespace {

const QString kPlainText = QStringLiteral("text/plain");

// text/plain held in the blocks it was written in. The whole text is made
// when a paste asks: as UTF-8 straight from the blocks, or once as a text
// that then replaces them.
class TTextBlocksMimeData : public QMimeData
{
public:
    explicit TTextBlocksMimeData(const QStringList &Blocks)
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
        if (Type.id() == QMetaType::QByteArray && m_Blocks.size() != 1)
            return Utf8();
        if (m_Blocks.size() != 1)
            m_Blocks = QStringList { m_Blocks.join(QString()) };
        return m_Blocks.front();
    }

private:
    QByteArray Utf8() const
    {
        qsizetype nChars = 0;
        for (const QString &block : std::as_const(m_Blocks))
            nChars += block.size();
        QStringEncoder encoder(QStringEncoder::Utf8);
        QByteArray bytes(encoder.requiredSpace(nChars), Qt::Uninitialized);
        char *pEnd = bytes.data();
        for (const QString &block : std::as_const(m_Blocks))
            pEnd = encoder.appendToBuffer(pEnd, block);
        bytes.truncate(pEnd - bytes.constData());
        return bytes;
    }

    mutable QStringList m_Blocks;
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

bool TKqClipboard::TextBlocksToClipboard(const QStringList &Blocks)
{
    QClipboard *pClipboard = ClipboardOfThisThread();
    if (!pClipboard)
        return false;
    if (std::all_of(Blocks.begin(), Blocks.end(), [](const QString &s) { return s.isEmpty(); })) {
        pClipboard->clear();
        return true;
    }
    auto data = std::make_unique<TTextBlocksMimeData>(Blocks);
    pClipboard->setMimeData(data.release()); // the clipboard owns it from here
    return true;
}
