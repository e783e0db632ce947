#pragma once

#include "sql/SqlDialect.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

class TSPParamList;
class TSQLCodeAssist;

// A table's columns as name and type, for the hint of an INSERT's values.
using TFunctionHintColumns = std::vector<std::pair<QString, QString>>;
using TFunctionHintColumnsFn = std::function<TFunctionHintColumns(const QString &sTableName)>;

// What the scan for the function hint found at the caret.
struct TFunctionHintScan
{
    // The call whose argument list holds the caret, as written (a dotted
    // name); kInsertValues for the values of an INSERT; empty: none.
    QString sName;
    // 1-based position of its "(" and the position after its ")".
    int nOpenPos = 0;
    int nEndPos = 0;
    // The INSERT's columns, each "name  type" (type left out when unknown).
    QStringList ssInsertColumns;
    // Routines the script declares: the upper-cased name, "=" and the text
    // of its parameter list.
    QStringList ssDeclarations;

    static inline const QString kInsertValues = QStringLiteral("*InsertValues");
};

// Scans the text token by token from nFrom (1-based; e.g. the start of the
// statement around the caret) up to the caret (the 0-based offset nCaret)
// and the end of that statement, nStatementEnd (its 1-based separator
// position), for the innermost call around the caret, routines declared on
// the way and the columns of an INSERT (asked of fnColumns, which may raise).
// An unclosed argument list runs past the end of the text, so the caret at
// the very end is inside it.
TFunctionHintScan ScanFunctionHint(const QString &sText, int nCaret, int nStatementEnd, TSqlQuoteRules Rules,
    const TFunctionHintColumnsFn &fnColumns, int nFrom = 1);

// The argument the caret stands in: the top-level commas between the
// 1-based position nFrom and the 0-based caret offset, quoted strings,
// comments and bracket groups stepped over.
int FunctionHintArgumentIndex(const QString &sText, int nFrom, int nCaret, TSqlQuoteRules Rules);

// The hint lines of one overload: each named parameter that is no return
// value as name, direction word and type, an optional one in brackets.
QStringList FunctionHintLines(const TSPParamList &Params);

// The parameters of a routine the script declares, one a line; empty when
// the script declares none of that name.
QStringList DeclaredFunctionHintLines(const QStringList &ssDeclarations, const QString &sName);

// The name under which the connection knows the routine called sName: a
// schema's routine stays, a package's routine and a bare name are qualified
// by the current schema when the engine's procedure list has them, else a
// public synonym's target stands in; a bare name without one is read in the
// current schema. ssSchemas: the connection's schemas.
QString ResolveFunctionHintName(const QString &sName, TSQLCodeAssist &Engine, const QStringList &ssSchemas,
    const QString &sCurrentSchema);
