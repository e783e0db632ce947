/*
 * Turns chat content into the forms the assistant's display and settings need: script calls,
 * Markdown questions, cleaned answers, code taken from an answer, and table choices as labels or
 * stored text. A script call is put together from AiScriptString, which quotes text through
 * EscapeScriptString, and AiScriptCall, which joins the arguments. TAiPlainChatArea builds a
 * plain-text transcript instead: whole messages and streamed pieces both end in Append, which
 * extends m_sText and returns just the added part.
 */
#include "ai/AiAssistantChat.h"

#include "core/DelimitedText.h"
#include "core/Utils.h"
#include "core/VelqError.h"

namespace {

const QChar kCR = QLatin1Char('\r');
const QChar kLF = QLatin1Char('\n');
const QString kCRLF = QStringLiteral("\r\n");
const QString kFence = QStringLiteral("```");

} // namespace

QString EscapeScriptString(const QString &sText)
{
    QString sResult;
    sResult.reserve(sText.size() + sText.size() / 8 + 8);
    for (qsizetype i = 0; i < sText.size(); ++i) {
        const QChar ch = sText[i];
        // A CR writes the whole line break and an LF right after it is skipped, so CRLF, a lone CR
        // and a lone LF each come out as one escaped CRLF.
        if (ch == kCR)
            sResult += QStringLiteral("\\r\\n");
        else if (ch == kLF) {
            if (i == 0 || sText[i - 1] != kCR)
                sResult += QStringLiteral("\\r\\n");
        } else if (ch == QLatin1Char('"'))
            sResult += QStringLiteral("\\\"");
        else if (ch == QLatin1Char('\''))
            sResult += QStringLiteral("\\'");
        else if (ch == QLatin1Char('\\'))
            sResult += QStringLiteral("\\\\");
        else
            sResult += ch;
    }
    return sResult;
}

QString AiScriptCall(const QString &sFunction, const QStringList &ssArgs)
{
    // Arguments go in as they stand, so text must come through AiScriptString first, while flags
    // are passed bare.
    return sFunction + QLatin1Char('(') + ssArgs.join(QStringLiteral(", ")) + QLatin1Char(')');
}

QString AiScriptString(const QString &sText)
{
    return QLatin1Char('"') + EscapeScriptString(sText) + QLatin1Char('"');
}

QString AiAddAssistantMessageScript(const QString &sMessage, bool bApplyEditorFlag, bool bDiffButtonFlag)
{
    const auto flag = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
    // The apply flag wins over the diff button: true and true are sent as true and false.
    return AiScriptCall(QStringLiteral("addAssistantMessage"),
        { AiScriptString(sMessage), flag(bApplyEditorFlag), flag(bDiffButtonFlag && !bApplyEditorFlag) });
}

QString AiQuestionText(const QString &sPrompt)
{
    QString sText = sPrompt;
    // CRLF is reduced first, or a CR would stay in front of the blanks. Two blanks before a line
    // feed make a hard line break in Markdown, where a single line feed would only read as a
    // space.
    sText.replace(kCRLF, QString(kLF));
    sText.replace(kLF, QStringLiteral("  \n"));
    return sText;
}

QString CodePickup(const QString &sText)
{
    bool bOpen = false;
    QString sCode;
    for (const QString &sLine : SplitTextLines(sText)) {
        // Any line beginning with the fence counts, so a language tag after it is dropped. The
        // next such line ends the block, and later blocks are ignored.
        if (sLine.startsWith(kFence)) {
            if (bOpen)
                return sCode;
            bOpen = true;
            continue;
        }
        if (bOpen)
            sCode += sLine + kCRLF;
    }
    // An answer that stops inside a block raises an error instead of returning partial code; one
    // without any fence gives an empty string.
    if (bOpen)
        throw EVelqError(QStringLiteral("AIの回答からSQLを取得するのに失敗しました。"));
    return QString();
}

QString AiAnswerDisplayText(const QString &sResponse)
{
    // Blanks and control characters go at both ends, as the answer's lines
    // are compared whole.
    qsizetype nStart = 0;
    qsizetype nEnd = sResponse.size();
    // The limit 0x20 leaves an ideographic space (U+3000) in place.
    while (nStart < nEnd && sResponse[nStart].unicode() <= 0x20)
        ++nStart;
    while (nEnd > nStart && sResponse[nEnd - 1].unicode() <= 0x20)
        --nEnd;
    QStringList ssLines = SplitTextLines(sResponse.mid(nStart, nEnd - nStart));
    // The opening tag must be lower case, the closing one may be in any case. Without a closing
    // line nothing is removed. Of four lines with the closing tag third, only the fourth stays.
    if (ssLines.size() > 2 && ssLines.first() == QStringLiteral("<think>")) {
        for (qsizetype i = 1; i < ssLines.size(); ++i) {
            if (ssLines[i].compare(QStringLiteral("</think>"), Qt::CaseInsensitive) == 0) {
                ssLines.remove(0, i + 1);
                break;
            }
        }
    }
    QString sResult;
    for (const QString &sLine : ssLines)
        sResult += sLine + kCRLF;
    return sResult;
}

QString AiTableListLabel(TAiAssistantTableSelectMode Mode, const QStringList &ssNames)
{
    // The count is tested before the mode, so 11 names give a heading with (11) even for
    // aatCurrentSchema, while 10 tables are still listed by name.
    if (ssNames.size() > 10) {
        const QString sHeading
            = Mode == aatSchema ? QStringLiteral("多くのスキーマ") : QStringLiteral("多くのテーブル");
        return sHeading + QStringLiteral(" (") + QString::number(ssNames.size()) + QLatin1Char(')');
    }
    if (Mode == aatCurrentSchema)
        return QStringLiteral("<カレントスキーマのテーブルを共有>");
    QString sLabel = Mode == aatSchema ? QStringLiteral("スキーマ単位でテーブルを共有") : QStringLiteral("共有するテーブル");
    if (!ssNames.isEmpty())
        sLabel += QStringLiteral(": ") + ssNames.join(QStringLiteral(", "));
    return sLabel;
}

QString AiTableListToText(const QStringList &ssNames)
{
    return WriteDelimitedText(ssNames, QLatin1Char(','), false);
}

QStringList AiTableListFromText(const QString &sText)
{
    return ReadDelimitedText(sText, QLatin1Char(','), false);
}

QString AiTableSelectModeToText(TAiAssistantTableSelectMode Mode)
{
    switch (Mode) {
    case aatSchema:
        return QStringLiteral("Schema");
    case aatTable:
        return QStringLiteral("Table");
    case aatCurrentSchema:
        break;
    }
    return QStringLiteral("CurrentSchema");
}

TAiAssistantTableSelectMode AiTableSelectModeFromText(const QString &sText)
{
    if (sText.compare(QStringLiteral("Schema"), Qt::CaseInsensitive) == 0)
        return aatSchema;
    if (sText.compare(QStringLiteral("Table"), Qt::CaseInsensitive) == 0)
        return aatTable;
    // Empty or unknown text falls back to the current schema.
    return aatCurrentSchema;
}

QString TAiPlainChatArea::UserHeader()
{
    return QStringLiteral("<< ユーザー ") + QString(38, QLatin1Char('<'));
}

QString TAiPlainChatArea::AssistantHeader()
{
    return QStringLiteral(">> AI アシスタント ") + QString(31, QLatin1Char('>'));
}

QString TAiPlainChatArea::AddUserMessage(const QString &sMessage)
{
    return AddBlock(UserHeader(), sMessage);
}

QString TAiPlainChatArea::AddAssistantMessage(const QString &sMessage)
{
    return AddBlock(AssistantHeader(), sMessage);
}

QString TAiPlainChatArea::AddBlock(const QString &sHeader, const QString &sMessage)
{
    // The empty first line sets the block apart from the one before, and an empty message still
    // gets a line under its header.
    QStringList ssLines { QString(), sHeader };
    const QStringList ssMessage = SplitTextLines(sMessage);
    ssLines += ssMessage.isEmpty() ? QStringList { QString() } : ssMessage;
    // Every line of the block is a new line of the area.
    return Append(ssLines, true);
}

QString TAiPlainChatArea::AppendAssistantMessageDelta(const QString &sDelta)
{
    // A piece continues the last line with no break in front: "SEL" and "ECT" read as SELECT.
    return Append(SplitTextLines(sDelta), false);
}

QString TAiPlainChatArea::Append(const QStringList &ssLines, bool bNewLine)
{
    if (ssLines.isEmpty())
        return QString();
    QString sAdded = ssLines.join(kLF);
    // m_bHasLines is kept apart from m_sText because a single empty line leaves the text empty yet
    // needs a break before the next block.
    if (bNewLine && m_bHasLines)
        sAdded.prepend(kLF);
    m_bHasLines = true;
    m_sText += sAdded;
    return sAdded;
}
