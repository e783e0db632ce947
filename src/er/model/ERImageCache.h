#pragma once

#include <QHash>
#include <QImage>
#include <QString>

class TERDocument;

// Pictures of shapes by file name, loaded on first use. A relative name is
// read from the folder of the document's file.
class TERImageCache
{
public:
    explicit TERImageCache(TERDocument *Document);

    // The picture, or none when the file gives no picture (then nothing is
    // cached, so the next call tries again). The cache owns the picture.
    const QImage *GetImage(const QString &sFileName);
    // Drops a cached picture so that the next GetImage reads the file again.
    void Reload(const QString &sFileName);
    // The path a name is read from.
    QString ResolvePath(const QString &sFileName) const;

private:
    TERDocument *m_Document;
    // Keyed case-blind; the picture is kept under the name as given.
    QHash<QString, QImage> m_ssImageList;
};
