#pragma once

#include "core/Logger.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Captures the global log of one test in a file of its own.
class TLogCapture
{
public:
    TLogCapture()
    {
        m_sFile = m_Dir.filePath(QStringLiteral("test.log"));
        GlobalLogger().Start(m_sFile);
    }
    ~TLogCapture() { GlobalLogger().Terminate(); }
    TLogCapture(const TLogCapture &) = delete;
    TLogCapture &operator=(const TLogCapture &) = delete;

    // The texts of the lines of one level letter ("I", "D"), in order; stops
    // the capture.
    QStringList Lines(const QString &sLevel)
    {
        GlobalLogger().Terminate();
        QFile file(m_sFile);
        QStringList lines;
        if (!file.open(QIODevice::ReadOnly))
            return lines;
        m_sAll = QString::fromUtf8(file.readAll());
        const QString sMark = QStringLiteral(" : ") + sLevel + QStringLiteral(" : ");
        for (const QString &sLine : m_sAll.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
            const qsizetype n = sLine.indexOf(sMark);
            if (n >= 0)
                lines << sLine.mid(n + sMark.size());
        }
        return lines;
    }
    const QString &All() const { return m_sAll; }

private:
    QTemporaryDir m_Dir;
    QString m_sFile;
    QString m_sAll;
};
