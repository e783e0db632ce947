/*
 * Turns SQL text into lines of program source that build that text as a string. CreateSourceString
 * first picks an escape function and the pieces around each line for the wanted form, then one
 * loop shared by the forms joins them. A new form needs just its own case, as long as its lines
 * consist of an opening, the escaped text, an end and a suffix.
 */
#include "sql/SourceString.h"

#include "core/Utils.h"

#include <QRegularExpression>

QString JavaSourceString(const QString &sLine)
{
    QString s = sLine;
    // Backslashes have to be doubled first. In the other order the backslash put before a quote
    // would be doubled as well, and the quote would end the literal early.
    s.replace(u'\\', QStringLiteral("\\\\"));
    s.replace(u'"', QStringLiteral("\\\""));
    return s;
}

QString VBSourceString(const QString &sLine)
{
    QString s = sLine;
    return s.replace(u'"', QStringLiteral("\"\""));
}

QString PascalSourceString(const QString &sLine)
{
    return DoubleSingleQuotes(sLine);
}

QString CreateSourceString(const QString &sSql, TSourceStringForm Form, bool bBreaksToBlanks)
{
    using F = TSourceStringForm;
    const bool b = bBreaksToBlanks;
    // Per form: the escaping, what opens the first and the later lines, what
    // ends every string piece, and what follows it on every line or on the
    // last line only.
    QString (*fnEscape)(const QString &) = JavaSourceString;
    QString sFirst, sLater, sEnd, sAfterEach, sAfterLast;
    switch (Form) {
    case F::Java:
        sFirst = QStringLiteral("\t\"");
        sLater = QStringLiteral("\t+ \"");
        // Without blanks this writes a backslash and an n into the generated source, not a real
        // line break.
        sEnd = b ? QStringLiteral(" \"") : QStringLiteral("\\n\"");
        sAfterLast = QStringLiteral(";");
        break;
    case F::VisualBasic:
        fnEscape = VBSourceString;
        sFirst = QStringLiteral("\tsql = \"");
        sLater = QStringLiteral("\tsql = sql & \"");
        // vbCrLf stands outside the literal, so this end closes the quote before joining it; the
        // variant with a blank closes the quote after the blank.
        sEnd = b ? QStringLiteral(" \"") : QStringLiteral("\" & vbCrLf");
        break;
    case F::Pascal:
        fnEscape = PascalSourceString;
        sFirst = QStringLiteral("\t'");
        sLater = QStringLiteral("\t+ '");
        sEnd = b ? QStringLiteral(" '") : QStringLiteral("'#13#10");
        sAfterLast = QStringLiteral(";");
        break;
    case F::JavaBuilder:
        sFirst = sLater = QStringLiteral("\tsb.append(\"");
        sEnd = b ? QStringLiteral(" \"") : QStringLiteral("\\n\"");
        sAfterEach = QStringLiteral(");");
        break;
    case F::CSharpBuilder:
        // AppendLine adds the break when the generated code runs, so the end below then holds only
        // the closing quote.
        sFirst = sLater = b ? QStringLiteral("\tsb.Append(\"") : QStringLiteral("\tsb.AppendLine(\"");
        sEnd = b ? QStringLiteral(" \"") : QStringLiteral("\"");
        sAfterEach = QStringLiteral(");");
        break;
    case F::VBNetBuilder:
        fnEscape = VBSourceString;
        sFirst = sLater = b ? QStringLiteral("\tsb.Append(\"") : QStringLiteral("\tsb.AppendLine(\"");
        sEnd = b ? QStringLiteral(" \"") : QStringLiteral("\"");
        sAfterEach = QStringLiteral(")");
        break;
    case F::DelphiStrings:
        fnEscape = PascalSourceString;
        sFirst = sLater = QStringLiteral("\tss.Add('");
        sEnd = b ? QStringLiteral(" '") : QStringLiteral("'#13#10");
        sAfterEach = QStringLiteral(");");
        break;
    }
    // The CR LF pair comes first in the pattern, so it counts as one break and not as two with an
    // empty line between.
    static const QRegularExpression kLineBreak(QStringLiteral("\r\n|\r|\n"));
    const QStringList lines = TrimRightControls(sSql).split(kLineBreak);
    QString sResult;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // With blanks, the Pascal form of the two lines a and b gives 'a ' and then + 'b '; with
        // the semicolon on the last line only.
        sResult += (i == 0 ? sFirst : sLater) + fnEscape(TrimRightControls(lines.at(i))) + sEnd + sAfterEach;
        if (i == lines.size() - 1)
            sResult += sAfterLast;
        sResult += u"\r\n";
    }
    return sResult;
}
