#pragma once

#include "sql/SqlDialect.h"

#include <QString>

// The text side of the SQL editor's AI requests: the comment generated SQL
// is asked for, the messages sent, and the SQL cut out of an answer. Positions
// are 1-based.

// The comment at the caret: its text without surrounding blanks, and the
// position right after its last visible character (where the answer goes).
struct TSqlAiComment
{
    QString sComment;
    int nInsertPos = 1;
};

// The run of blanks and comments that holds the caret position nCaretPos (the
// caret inside it or at either end). Raises "キャレット位置にSQLコメントがありません"
// when the caret stands inside SQL or in a run without any comment text
// (after the last token, or on blank lines between statements).
TSqlAiComment FindSqlAiComment(const QString &sText, int nCaretPos, TSqlQuoteRules Rules);

// The SQL of an answer: the lines of its first fenced block (each followed
// by CR LF; an unclosed block runs to the end; no block: empty), with
// bDropLeadingComments the blanks and comments in front of the SQL dropped,
// trimmed of blanks and control characters, and one final ";" removed.
QString SqlAiAnswerFromReply(const QString &sReply, bool bDropLeadingComments);

// The user messages of the requests.
QString SqlAiGenerateMessage(const QString &sComment, bool bWithoutComments);
QString SqlAiModifyMessage(const QString &sInstruction, const QString &sSql);
QString SqlAiAddCommentMessage(const QString &sSql);
// The explanation question handed to the chat pane (no final line break).
QString SqlAiDescriptionMessage(const QString &sSql);

// "キャレット位置にSQLコメントがありません"
QString SqlAiNoCommentText();
