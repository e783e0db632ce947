/*
 * Builds the picture files the loader tests read: PNG bytes in memory, which are then written as
 * single files or packed into one archive. Failures to write a file or to create and close an
 * archive throw, so a test stops there instead of running on incomplete input.
 */
#include "PictureFixture.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <zip.h>

#include <stdexcept>

QByteArray MakePng(int nWidth, int nHeight, QColor color, QImage::Format format)
{
    QImage image(nWidth, nHeight, format);
    // Indexed pixels hold table positions, not colours, so the table gets one entry and each pixel
    // points to entry 0.
    if (format == QImage::Format_Indexed8) {
        image.setColorCount(1);
        image.setColor(0, color.rgba());
        image.fill(0);
    } else {
        image.fill(color);
    }
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

void WritePictureFile(const QString &sPath, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(sPath).path());
    QFile file(sPath);
    // A short write counts as a failure too.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        throw std::runtime_error("cannot write fixture");
}

void WritePictureZip(const QString &sPath, const std::vector<std::pair<QString, QByteArray>> &entries)
{
    int nError = 0;
    zip_t *pZip = zip_open(QFile::encodeName(sPath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &nError);
    if (!pZip)
        throw std::runtime_error("cannot create zip");
    for (const auto &[sName, data] : entries) {
        // The archive reads the buffer on close; keep a copy alive until then.
        void *pCopy = malloc(std::size_t(data.size()));
        memcpy(pCopy, data.constData(), std::size_t(data.size()));
        // The final 1 hands the copy to libzip, which frees it.
        zip_source_t *pSource = zip_source_buffer(pZip, pCopy, zip_uint64_t(data.size()), 1);
        zip_file_add(pZip, sName.toUtf8().constData(), pSource, ZIP_FL_ENC_UTF_8);
    }
    // The archive is written out only here, so write errors show up at this point.
    if (zip_close(pZip) != 0)
        throw std::runtime_error("cannot write zip");
}
