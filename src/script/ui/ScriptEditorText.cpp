/*
 * Holds the script editor's text rules as functions that need no window. The selection functions
 * split the text into lines, change each one and join them with the caller's line break. The
 * single-line functions return the new line together with the caret shift, so the caller can keep
 * the caret on the same character. DecideFileChange receives its questions as callbacks and calls
 * only those whose answer matters.
 */
#include "script/ui/ScriptEditorText.h"

namespace {

const QString kComment = QStringLiteral("//");

QStringList SelectedLines(const QString &sSelected)
{
    QStringList ssLines = ConsoleText(sSelected).split(u'\n');
    // "a\nb\n" splits into "a", "b" and "", and the last is dropped. An empty selection keeps its
    // one empty line, so commenting it yields "//" and a break.
    if (ssLines.size() > 1 && ssLines.constLast().isEmpty())
        ssLines.removeLast();
    return ssLines;
}

QString JoinLines(const QStringList &ssLines, const QString &sBreak)
{
    QString sResult;
    // The break follows the last line too: "a" comes back with a break even if the selection had
    // none.
    for (const QString &sLine : ssLines)
        sResult += sLine + sBreak;
    return sResult;
}

} // namespace

QString ConsoleText(const QString &sText)
{
    QString sResult = sText;
    // Pairs go first; replacing single CRs first would turn each CR LF into two line breaks.
    sResult.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    sResult.replace(u'\r', u'\n');
    return sResult;
}

QString CommentScriptLines(const QString &sSelected, const QString &sBreak)
{
    QStringList ssLines = SelectedLines(sSelected);
    for (QString &sLine : ssLines)
        sLine.prepend(kComment);
    return JoinLines(ssLines, sBreak);
}

QString UncommentScriptLines(const QString &sSelected, const QString &sBreak)
{
    QStringList ssLines = SelectedLines(sSelected);
    for (QString &sLine : ssLines)
        sLine = UncommentScriptLine(sLine).sLine;
    return JoinLines(ssLines, sBreak);
}

TLineEdit CommentScriptLine(const QString &sLine)
{
    return { kComment + sLine, 2 };
}

TLineEdit UncommentScriptLine(const QString &sLine)
{
    if (!sLine.startsWith(kComment))
        return { sLine, 0 };
    // Removes one mark only: "////x" becomes "//x".
    return { sLine.mid(2), -2 };
}

TLineEdit IndentScriptLine(const QString &sLine, bool bSpaces, int nTabWidth)
{
    // A tab shifts the caret by 1 whatever the tab width. With spaces, a negative width counts as
    // 0 and leaves the line unchanged.
    const QString sIndent = bSpaces ? QString(std::max(0, nTabWidth), u' ') : QStringLiteral("\t");
    return { sIndent + sLine, int(sIndent.size()) };
}

TLineEdit UnindentScriptLine(const QString &sLine, int nTabWidth)
{
    if (sLine.startsWith(u'\t'))
        return { sLine.mid(1), -1 };
    int n = 0;
    // With width 4, two leading spaces are both removed (shift -2), and six leave two behind
    // (shift -4). The count also stops at a tab after spaces.
    while (n < nTabWidth && n < sLine.size() && sLine.at(n) == u' ')
        ++n;
    return { sLine.mid(n), -n };
}

const QStringList &ScriptKeywords()
{
    static const QStringList ssKeywords { QStringLiteral("var"), QStringLiteral("function"), QStringLiteral("if"),
        QStringLiteral("else"), QStringLiteral("while"), QStringLiteral("for"), QStringLiteral("continue"),
        QStringLiteral("break"), QStringLiteral("return"), QStringLiteral("with"), QStringLiteral("this"),
        QStringLiteral("null"), QStringLiteral("true"), QStringLiteral("false"), QStringLiteral("new"),
        QStringLiteral("delete"), QStringLiteral("void"), QStringLiteral("typeof"), QStringLiteral("try"),
        QStringLiteral("catch"), QStringLiteral("finally"), QStringLiteral("throw"), QStringLiteral("undefined"),
        QStringLiteral("infinity"), QStringLiteral("in"), QStringLiteral("case"), QStringLiteral("class"),
        QStringLiteral("const"), QStringLiteral("debugger"), QStringLiteral("do"), QStringLiteral("enum"),
        QStringLiteral("export"), QStringLiteral("extends"), QStringLiteral("import"), QStringLiteral("super"),
        QStringLiteral("switch"), QStringLiteral("default"), QStringLiteral("static"), QStringLiteral("global"),
        QStringLiteral("NaN") };
    return ssKeywords;
}

bool OffersScriptKeywords(const QStringList &ssPrefixes)
{
    // Looks at entries 0 and 1 only, and a shorter list is fine: { "na", "." } gives false, { "a",
    // "b", "." } gives true.
    for (int i = 0; i < 2 && i < ssPrefixes.size(); ++i)
        if (ssPrefixes.at(i) == QStringLiteral("."))
            return false;
    return true;
}

TFileChangeAnswer DecideFileChange(TDetectFileChange Mode, bool bModified, const std::function<bool()> &fnAskReload,
    const std::function<bool()> &fnAskDiscard)
{
    switch (Mode) {
    case dfcReload:
        return fcaReload;
    case dfcDialog:
        if (!fnAskReload())
            return fcaKeep;
        // Reached only after a yes to reloading, so a user who keeps the text is never asked about
        // losing edits.
        if (bModified && !fnAskDiscard())
            return fcaAskLater;
        return fcaReload;
    default:
        return fcaKeep;
    }
}
