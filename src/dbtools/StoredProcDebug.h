#pragma once

#include <QString>
#include <QStringList>

// What the stored-procedure window decides for a PL/SQL debug run, apart
// from the widgets.

// The query of the object's type for the debug compile. A package has a
// "PACKAGE" and a "PACKAGE BODY" row under one name and only the first row
// is read, so the body's row is left out: the package compiles by its
// specification's row.
QString DebugCompileTypeQuery(const QString &sOwner, const QString &sName);
// The statement that compiles the object of that type for debugging; empty
// for any other type.
QString DebugCompileStatement(const QString &sObjectType, const QString &sQuotedFullName);

// A variable's type as the variable list shows it: a kind marker ("<...>")
// and the blanks after it dropped.
QString PlsqlVarListType(const QString &sVariableType);
// The type's values are read without quotes: a numeric or BOOLEAN type
// written without a length (any letter case); an argument's mode and
// default around it are left out.
bool IsPlsqlUnquotedType(const QString &sType);

// The one gutter mark a line shows (0 none, 1 the stop line without a valid
// breakpoint, 2 a valid breakpoint elsewhere, 3 the stop line with a valid
// breakpoint, 4 a refused breakpoint elsewhere); none while debugging is
// off.
int PlsqlGutterMark(int nLineMark, bool bStopLine, bool bDebugOn);

// The value under a name in "name=value" lines; empty when none.
QString NameValueOf(const QStringList &ssLines, const QString &sName);
