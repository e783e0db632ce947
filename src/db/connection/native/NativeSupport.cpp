/*
 * Text helpers for type names, identifiers, options and host names, plus an adapter through which
 * a data set reads a cursor that stays with its caller. ReadFirstColumn uses that adapter and
 * closes the cursor once the rows are read.
 */
#include "db/connection/native/NativeSupport.h"

#include "core/DataSet.h"
#include "db/connection/native/NativeBackend.h"

TNativeTypeName ParseNativeTypeName(const QString &sTypeName)
{
    TNativeTypeName result;
    const qsizetype nOpen = sTypeName.indexOf(u'(');
    result.sBase = (nOpen < 0 ? sTypeName : sTypeName.left(nOpen)).simplified().toUpper();
    if (nOpen >= 0) {
        // Without a closing bracket the length passed to mid is -1, which takes the rest of the
        // text.
        const qsizetype nClose = sTypeName.indexOf(u')', nOpen);
        const QStringList figures = sTypeName.mid(nOpen + 1, nClose < 0 ? -1 : nClose - nOpen - 1).split(u',');
        // A figure that is absent or not a number becomes 0, so "VARCHAR(max)" gives length 0.
        result.nLength = figures.value(0).trimmed().toInt();
        result.nScale = figures.value(1).trimmed().toInt();
    }
    return result;
}

QStringList SplitQualifiedName(const QString &sName)
{
    QStringList parts;
    QString sPart;
    // Null outside quotes, otherwise the character that ends the quoted stretch; dots and spaces
    // inside it are kept.
    QChar cClose;
    for (qsizetype i = 0; i < sName.size(); ++i) {
        const QChar c = sName.at(i);
        if (!cClose.isNull()) {
            if (c == cClose && i + 1 < sName.size() && sName.at(i + 1) == cClose && cClose != u']') {
                sPart += c;
                ++i;
            } else if (c == cClose) {
                cClose = QChar();
            } else {
                sPart += c;
            }
        } else if (c == u'"' || c == u'`') {
            cClose = c;
        } else if (c == u'[') {
            cClose = u']';
        } else if (c == u'.') {
            parts << sPart;
            sPart.clear();
        } else if (!c.isSpace()) {
            sPart += c;
        }
    }
    // No dot follows the last part, so it is added here; an empty name gives one empty part.
    parts << sPart;
    return parts;
}

std::vector<TFieldDef> TNativeBorrowedCursor::Open()
{
    return m_Cursor.Columns();
}

bool TNativeBorrowedCursor::FetchBlock(TRowSink &Sink, int nMaxRows)
{
    return m_Cursor.FetchBlock(Sink, nMaxRows);
}

QStringList ReadFirstColumn(TNativeCursor &Cursor)
{
    TDataSet dataSet;
    dataSet.SetProviderCursor(std::make_unique<TNativeBorrowedCursor>(Cursor));
    dataSet.Open();
    QStringList values;
    for (; !dataSet.Eof(); dataSet.Next())
        values << dataSet.Fields(0)->AsString();
    Cursor.Close();
    return values;
}

QString OptionValue(const std::map<QString, QString> &Options, const QString &sName)
{
    // The map's own lookup respects case, hence the scan; of keys differing only in case, the
    // first in map order wins.
    for (const auto &[sKey, sValue] : Options) {
        if (sKey.compare(sName, Qt::CaseInsensitive) == 0)
            return sValue;
    }
    return QString();
}

QString DoubleQuotedName(const QString &sName)
{
    return QLatin1Char('"') + QString(sName).replace(QLatin1String("\""), QLatin1String("\"\"")) + QLatin1Char('"');
}

QString PlainHostName(const QString &sHost)
{
    // "[::1]" has 5 characters, so the middle 3 are returned; "[]" stays as it is.
    if (sHost.size() > 2 && sHost.startsWith(QLatin1Char('[')) && sHost.endsWith(QLatin1Char(']')))
        return sHost.mid(1, sHost.size() - 2);
    return sHost;
}
