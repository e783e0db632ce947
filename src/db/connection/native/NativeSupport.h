#pragma once

#include "core/ProviderCursor.h"

#include <QString>
#include <QStringList>

#include <map>

class TNativeCursor;

// Lends a cursor that already ran to a data set, which reads its rows once.
class TNativeBorrowedCursor : public IProviderCursor
{
public:
    explicit TNativeBorrowedCursor(TNativeCursor &Cursor)
        : m_Cursor(Cursor)
    {
    }
    std::vector<TFieldDef> Open() override;
    bool FetchBlock(TRowSink &Sink, int nMaxRows) override;

private:
    TNativeCursor &m_Cursor;
};

// A declared column type cut into its name and its figures:
// "numeric(10, 2)" -> "NUMERIC", 10, 2; "character varying(20)" ->
// "CHARACTER VARYING", 20.
struct TNativeTypeName
{
    QString sBase;
    int nLength = 0;
    int nScale = 0;
};
TNativeTypeName ParseNativeTypeName(const QString &sTypeName);

// The parts of a name as written in a statement ("s"."t", [t], `t`, s.t),
// without their quotes.
QStringList SplitQualifiedName(const QString &sName);

// The texts of the first column of every row.
QStringList ReadFirstColumn(TNativeCursor &Cursor);

// The value of a backend option by name, without regard to case; empty when
// not set.
QString OptionValue(const std::map<QString, QString> &Options, const QString &sName);

// "name" with inner double quotes doubled.
QString DoubleQuotedName(const QString &sName);

// A host name without the brackets of a bracketed IPv6 address ("[::1]",
// as an SSH tunnel's local end is written), which the client libraries do
// not take.
QString PlainHostName(const QString &sHost);
