#pragma once

#include "transfer/ExportWriter.h"

#include <QObject>
#include <QString>

class QIODevice;
class TDataSet;
class TEncoding;
class TField;

// Writes a data set as a JSON array, one object a record on a line of its
// own, in UTF-8 without byte-order mark. Numbers use "." whatever the locale;
// date-times carry the zone suffix TimeZone. Values JSON has no number for
// (NaN, the infinities, the infinite time stamps) are written as strings.
class TJsonIO : public TExportWriter
{
public:
    explicit TJsonIO(QObject *owner = nullptr);

    // "Z" or "+hh:mm" / "-hh:mm": the local offset when the writer was made.
    const QString &TimeZone() const { return m_sTimeZone; }
    void SetTimeZone(const QString &s) { m_sTimeZone = s; }

    // Writes the file (replaced once complete; a cancel completes it with the
    // records so far) and returns the records written. Raises EFileError.
    int Save(const QString &sFileName, TDataSet &DataSet);
    int SaveToDevice(QIODevice &device, TDataSet &DataSet, const QString &sName = QString());

    QString ObjectString(const TDataSet &DataSet) const;
    QString PrefixString() const { return QStringLiteral("[") + m_sLineBreak; }
    QString SuffixString() const { return QStringLiteral("]"); }
    QString SeparatorString() const { return QStringLiteral(","); }

    static QString Escape(const QString &sStr);
    // The zone suffix of an offset from UTC in seconds.
    static QString TimeZoneText(int nOffsetSeconds);

private:
    QString ValueText(const TField &field) const;

    QString m_sTimeZone;
};
