#pragma once

#include <QString>

// SQL text turned into program source that builds the same text as a
// string, for pasting into an application's code.

// One line escaped for a string literal: Java and C++ (backslash and double
// quote behind a backslash), Visual Basic (double quotes doubled), Pascal
// (single quotes doubled). Nothing else changes.
QString JavaSourceString(const QString &sLine);
QString VBSourceString(const QString &sLine);
QString PascalSourceString(const QString &sLine);

enum class TSourceStringForm
{
    Java, // "..." + "...";
    VisualBasic, // sql = sql & "..."
    Pascal, // '...' + '...';
    JavaBuilder, // sb.append("...");
    CSharpBuilder, // sb.Append("..."); / sb.AppendLine("...");
    VBNetBuilder, // sb.Append("...") / sb.AppendLine("...")
    DelphiStrings, // ss.Add('...');
};

// One tab-indented source line per line of sSql (trailing blanks and line
// breaks of the text and of each line removed first), each followed by
// CR LF. With bBreaksToBlanks every string piece ends in a blank, so the
// built string has the SQL on one line; otherwise each piece ends in the
// language's line break.
QString CreateSourceString(const QString &sSql, TSourceStringForm Form, bool bBreaksToBlanks);
