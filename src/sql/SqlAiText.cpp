/*
 * Builds the Japanese requests sent to an AI about SQL and takes the SQL out of its reply.
 * FindSqlAiComment supplies the comment at the caret and the place for the answer, the message
 * functions put the comment or SQL into a fenced block, and SqlAiAnswerFromReply looks for the
 * same fence in the reply.
 */
#include "sql/SqlAiText.h"

#include "core/Utils.h"
#include "core/VelqError.h"
#include "sql/SqlScanner.h"

namespace {

const QString kFence = QStringLiteral("```");
const QString kCrLf = QStringLiteral("\r\n");

bool IsInsertBlank(QChar c)
{
    return c == u'\t' || c == u'\n' || c == u'\r' || c == u' ' || c == QChar(0x3000);
}

// Blanks and control characters, as the trim of an answer counts them.
bool IsTrimmed(QChar c)
{
    return c.unicode() <= 0x20 || c.isSpace() || c.category() == QChar::Other_Control;
}

QString TrimAnswer(const QString &sText)
{
    qsizetype nStart = 0;
    qsizetype nEnd = sText.size();
    while (nStart < nEnd && IsTrimmed(sText[nStart]))
        ++nStart;
    while (nEnd > nStart && IsTrimmed(sText[nEnd - 1]))
        --nEnd;
    return sText.mid(nStart, nEnd - nStart);
}

QString Fenced(const QString &sText)
{
    return kCrLf + kCrLf + kFence + kCrLf + sText + kCrLf + kFence;
}

} // namespace

QString SqlAiNoCommentText()
{
    return QStringLiteral("キャレット位置にSQLコメントがありません");
}

TSqlAiComment FindSqlAiComment(const QString &sText, int nCaretPos, TSqlQuoteRules Rules)
{
    const int nLength = int(sText.size());
    int p = 1;
    // Walks token by token from the start of the text, so that a comment mark inside quoted text
    // is not taken for a comment.
    while (p <= nLength) {
        int q = SkipBlanksAndComments(sText, p);
        if (q == p) {
            q = GetSqlTokenEnd(sText, p, false, Rules);
        } else if (p <= nCaretPos && nCaretPos <= q) {
            // The caret counts at both ends of the run. Neighbouring comments and the blanks
            // between them form one run and are returned together; a run of blanks alone ends in
            // the exception.
            TSqlAiComment result;
            result.sComment = sText.mid(p - 1, q - p).trimmed();
            if (result.sComment.isEmpty())
                break;
            result.nInsertPos = q;
            // Steps back over the blanks that end the run, so the insertion point lies right
            // behind the comment. For "--a" and two LF characters before SELECT it goes from 6 to
            // 4.
            while (result.nInsertPos > 1 && IsInsertBlank(sText[result.nInsertPos - 2]))
                --result.nInsertPos;
            return result;
        }
        // The caret lies before the next token, so no later comment can hold it. A caret exactly
        // at q goes on, since a comment may begin there.
        if (nCaretPos < q)
            break;
        p = q;
    }
    throw EVelqError(SqlAiNoCommentText());
}

QString SqlAiAnswerFromReply(const QString &sReply, bool bDropLeadingComments)
{
    QString sAnswer;
    bool bOpen = false;
    for (const QString &sLine : SplitTextLines(sReply)) {
        // The whole fence line is skipped, including a language name behind the fence. The second
        // fence ends the answer, so later blocks are ignored; a block that is never closed runs to
        // the end of the reply, and a reply without a fence gives an empty answer.
        if (sLine.startsWith(kFence)) {
            if (bOpen)
                break;
            bOpen = true;
            continue;
        }
        if (bOpen)
            sAnswer += sLine + kCrLf;
    }
    if (bDropLeadingComments)
        sAnswer = sAnswer.mid(SkipBlanksAndComments(sAnswer, 1) - 1);
    sAnswer = TrimAnswer(sAnswer);
    // Tested after the trim, as the line break added to each line would otherwise hide the
    // semicolon. Only one is removed.
    if (sAnswer.endsWith(u';'))
        sAnswer.chop(1);
    return sAnswer;
}

QString SqlAiGenerateMessage(const QString &sComment, bool bWithoutComments)
{
    const QString sAsk = bWithoutComments
        ? QStringLiteral("以下のSQLコメントからSQLを完成させてください。SQLにはコメントは含めないでください。")
        : QStringLiteral("以下のSQLコメントからSQLを完成させてください。SQLには適宜コメントを含めてください。");
    return sAsk + Fenced(sComment) + kCrLf;
}

QString SqlAiModifyMessage(const QString &sInstruction, const QString &sSql)
{
    return sInstruction + Fenced(sSql) + kCrLf;
}

QString SqlAiAddCommentMessage(const QString &sSql)
{
    return QStringLiteral("以下のSQLにコメントを付加してください。\r(SQL全体・SELECT 句の列定義・FROM 句のテーブル・共通表式・"
                          "サブクエリーなどに対してコメントで説明を必要としています。SQLはコメントの追加以外変更しないでください。)")
        + Fenced(sSql) + kCrLf;
}

QString SqlAiDescriptionMessage(const QString &sSql)
{
    return QStringLiteral("以下のSQLを解説してください。") + Fenced(sSql);
}
