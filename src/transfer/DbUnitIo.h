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
// the writer with an error naming it before any file is made. A field name
// met before (a join's two "id" columns) is written with "_1", "_2", ...
// appended, and a comment before the data set says which names changed.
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
    // With renamed fields (AttributeNames), a comment line names them.
    QString PrefixString(const QStringList &ssFieldNames = {}, const QStringList &ssAttributeNames = {}) const;
    QString SuffixString() const;
    QString SeparatorString() const { return {}; }

    // Attribute text: markup characters and line breaks as references, a tab
    // as "&#9;", a backspace as a blank, and characters XML 1.0 forbids as
    // U+FFFD.
    static QString Escape(const QString &sText);
    static bool IsXmlName(const QString &sName);
    // One attribute name per field name: a name already given (in any case,
    // as DbUnit matches columns without case) takes the first free of
    // "_1", "_2", ... appended.
    static QStringList AttributeNames(const QStringList &ssFieldNames);

private:
    void CheckNames(const TDataSet &DataSet) const;
    QString Element(const TDataSet &DataSet, const QStringList &ssAttributeNames) const;
    static QStringList VisibleFieldNames(const TDataSet &DataSet);
    QString ValueText(const TField &field) const;

    QString m_sDataSetName = QStringLiteral("DataSet");
};
