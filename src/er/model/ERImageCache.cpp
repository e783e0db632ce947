/*
 * Loads pictures through QImage on first request and then serves them from a hash keyed by the
 * case-folded name, until Reload drops the entry.
 */
#include "er/model/ERImageCache.h"

#include "er/model/ERDocument.h"

#include <QFileInfo>

TERImageCache::TERImageCache(TERDocument *Document)
    : m_Document(Document)
{
}

const QImage *TERImageCache::GetImage(const QString &sFileName)
{
    const QString sKey = sFileName.toCaseFolded();
    auto it = m_ssImageList.find(sKey);
    if (it != m_ssImageList.end())
        return &it.value();
    QImage image(ResolvePath(sFileName));
    if (image.width() == 0 || image.height() == 0)
        return nullptr;
    // The pointer leads into the hash, so a later insert or remove may invalidate it; callers
    // should not keep it.
    return &m_ssImageList.insert(sKey, image).value();
}

void TERImageCache::Reload(const QString &sFileName)
{
    m_ssImageList.remove(sFileName.toCaseFolded());
}

QString TERImageCache::ResolvePath(const QString &sFileName) const
{
    // Absolute: a Unix path, a drive letter or a network share as written
    // by diagrams made elsewhere.
    if (sFileName.startsWith(QLatin1Char('/')) || (sFileName.size() >= 2 && sFileName.at(1) == QLatin1Char(':'))
        || sFileName.startsWith(QLatin1String("\\\\")))
        return sFileName;
    const QString sDocument = m_Document ? m_Document->FileName() : QString();
    if (sDocument.isEmpty())
        return sFileName;
    // With the document at /work/a.er, the name img/b.png resolves to /work/img/b.png.
    return QFileInfo(sDocument).absolutePath() + QLatin1Char('/') + sFileName;
}
