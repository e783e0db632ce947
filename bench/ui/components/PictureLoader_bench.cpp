/*
 * Measures how long TPictureLoader takes to get a module of pictures out of a zip archive. The
 * archive is written once to a temporary directory before timing starts. Each pass then builds a
 * loader on that directory and asks it for the module.
 */
#include "ui/components/PictureLoader.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <zip.h>

#include <cstring>

namespace {

// A picture.zip with one module of 300 pictures, button strips among them.
void WriteModuleZip(const QString &sPath, int nCount)
{
    int nError = 0;
    zip_t *pZip = zip_open(QFile::encodeName(sPath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &nError);
    for (int i = 0; i < nCount; ++i) {
        QImage image(i % 3 == 0 ? 64 : 16, 16, QImage::Format_ARGB32);
        image.fill(QColor(i % 256, 100, 200, 128 + i % 128));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        void *pCopy = malloc(std::size_t(png.size()));
        std::memcpy(pCopy, png.constData(), std::size_t(png.size()));
        // The final 1 makes libzip free the copy. The bytes are read only in zip_close, when png
        // is long gone, so png's own memory cannot be passed.
        zip_source_t *pSource = zip_source_buffer(pZip, pCopy, zip_uint64_t(png.size()), 1);
        zip_file_add(pZip, QStringLiteral("96/frmSqlEx/item%1.png").arg(i).toUtf8().constData(), pSource, 0);
    }
    zip_close(pZip);
}

// Goal: a module of 300 pictures ready in under 100 ms.
void BM_LoadModuleFromArchive(benchmark::State &state)
{
    QTemporaryDir dir;
    WriteModuleZip(dir.filePath(QStringLiteral("picture.zip")), 300);
    for (auto _ : state) {
        // A new loader each pass, so pictures held by an earlier object are not reused.
        TPictureLoader loader(96, dir.path());
        benchmark::DoNotOptimize(loader.GetModule(QStringLiteral("frmSqlEx")));
    }
}
BENCHMARK(BM_LoadModuleFromArchive)->Unit(benchmark::kMillisecond);

} // namespace
