#pragma once

#include <QString>
#include <QStringList>

// The window-free rules of the AI chat pane: what the pane sends, shows and
// picks up, independent of the display it draws on.

// How the chat pane shares tables with the AI.
enum TAiAssistantTableSelectMode
{
    aatCurrentSchema = 0,
    aatSchema = 1,
    aatTable = 2,
};

// A text as the inside of a double-quoted script string literal: CR and LF
// as "\r\n" (an LF right after a CR adds nothing), double quote, apostrophe
// and backslash escaped with a backslash, everything else unchanged.
QString EscapeScriptString(const QString &sText);

// A call of a page function: the name, "(", the arguments joined by ", ",
// ")". AiScriptString quotes a text argument.
QString AiScriptCall(const QString &sFunction, const QStringList &ssArgs = {});
QString AiScriptString(const QString &sText);
// The page call that shows a final answer: the apply flag as given, the
// compare flag only without the apply flag.
QString AiAddAssistantMessageScript(const QString &sMessage, bool bApplyEditorFlag, bool bDiffButtonFlag);

// The question as shown, sent and stored: CR LF pairs become LF, then every
// LF becomes two blanks and an LF (a hard line break in Markdown).
QString AiQuestionText(const QString &sPrompt);

// The first fenced code block of a text (a line starting with three
// back-quotes opens and closes it): its lines, each followed by CR LF; empty
// when the text has none. A block opened but never closed raises
// "AIの回答からSQLを取得するのに失敗しました。".
QString CodePickup(const QString &sText);

// The answer as the chat shows it: trimmed, and when it has more than two
// lines, starts with the line "<think>" and holds a line "</think>" (any
// case) below it, without the lines up to that one. Every line is followed by
// CR LF.
QString AiAnswerDisplayText(const QString &sResponse);

// The table-sharing summary of the pane.
QString AiTableListLabel(TAiAssistantTableSelectMode Mode, const QStringList &ssNames);

// The text form of the shared-table list and back ("TableList"): items
// holding a blank, comma or double quote are quoted; reading splits at commas
// and at blanks outside quotes.
QString AiTableListToText(const QStringList &ssNames);
QStringList AiTableListFromText(const QString &sText);

// "CurrentSchema", "Schema" or "Table"; reading ignores case and takes any
// other text as the current schema.
QString AiTableSelectModeToText(TAiAssistantTableSelectMode Mode);
TAiAssistantTableSelectMode AiTableSelectModeFromText(const QString &sText);

// The plain text display of the chat: lines separated by LF. Every operation
// only appends to the text and answers what it appended, so a text control
// can follow it by appending alone.
class TAiPlainChatArea
{
public:
    static QString UserHeader();
    static QString AssistantHeader();

    QString AddUserMessage(const QString &sMessage);
    // Draft, answer and error all show as an assistant block.
    QString AddAssistantMessage(const QString &sMessage);
    // The piece's first line continues the last line, each further line
    // starts a new one; a break at the very end of the piece adds no line.
    QString AppendAssistantMessageDelta(const QString &sDelta);
    void Clear()
    {
        m_sText.clear();
        m_bHasLines = false;
    }
    const QString &Text() const { return m_sText; }

private:
    QString AddBlock(const QString &sHeader, const QString &sMessage);
    // bNewLine: the first line starts a line of its own instead of
    // continuing the last one.
    QString Append(const QStringList &ssLines, bool bNewLine);

    QString m_sText;
    bool m_bHasLines = false; // an empty text may still hold one empty line
};
