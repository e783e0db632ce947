#pragma once

#include "transfer/ExportWriter.h"

#include <QObject>
#include <QString>

class QIODevice;
class TDataSet;
class TEncoding;
class TField;

// Writes a data set as a flat XML data set: one element a record named
// DataSetName, one attribute a visible field, in UTF-8 without byte-order
// mark. NULL is "[null]". The names must be XML names: another name stops
// the writer with an error naming it before any file is made.
class TDbUnitIO : public TExportWriter
{
public:
    using TExportWriter::TExportWriter;

    const QString &DataSetName() const { return m_sDataSetName; }
    void SetDataSetName(const QString &s) { m_sDataSetName = s; }

    // Writes the file (replaced once complete; a cancel completes it with the
    // records so far) and returns the records written. Raises EFileError, or
    // EVelqError for a name that is no XML name.
    int Save(const QString &sFileName, TDataSet &DataSet);
    int SaveToDevice(QIODevice &device, TDataSet &DataSet, const QString &sName = QString());

    QString ObjectString(const TDataSet &DataSet) const;
    QString PrefixString() const;
    QString SuffixString() const;
    QString SeparatorString() const { return {}; }

    // Attribute text: markup characters and line breaks as references, a tab
    // as "&#9;", a backspace as a blank, and characters XML 1.0 forbids as
    // U+FFFD.
    static QString Escape(const QString &sText);
    static bool IsXmlName(const QString &sName);

private:
    void CheckNames(const TDataSet &DataSet) const;
    QString ValueText(const TField &field) const;

    QString m_sDataSetName = QStringLiteral("DataSet");
};
