#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>

#include <utility>
#include <vector>

// Picture sets for loader tests and benchmarks: PNG files in folders, or a
// picture.zip made from (entry name, bytes) pairs.
QByteArray MakePng(int nWidth, int nHeight, QColor color = Qt::red, QImage::Format format = QImage::Format_ARGB32);
void WritePictureFile(const QString &sPath, const QByteArray &data);
void WritePictureZip(const QString &sPath, const std::vector<std::pair<QString, QByteArray>> &entries);
