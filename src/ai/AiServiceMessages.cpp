/*
 * Holds the messages of a conversation in order and turns the conversation to and from
 * tab-separated items. The shorter AddMessage overloads lead into the one that creates the message
 * object, which this class owns, so a copy gets message objects of its own. SetStringMessages
 * starts with ResetMessage and then rebuilds Id, title and messages from the prefixes
 * StringMessages wrote; response info is not carried over.
 */
#include "ai/AiServiceMessages.h"

#include "core/ListErrors.h"
#include "core/SecureRandom.h"
#include "core/Utils.h"

TAiServiceMessages::TAiServiceMessages() : m_sId(NewId()) {}

// Goes through the assignment, so the copy bears the same Id as its source instead of drawing a
// new one.
TAiServiceMessages::TAiServiceMessages(const TAiServiceMessages &Other)
{
    *this = Other;
}

TAiServiceMessages &TAiServiceMessages::operator=(const TAiServiceMessages &Other)
{
    // Without this check the clear below would destroy the very messages that are to be copied.
    if (this == &Other)
        return *this;
    m_sId = Other.m_sId;
    m_sTitle = Other.m_sTitle;
    m_sSystemMessage = Other.m_sSystemMessage;
    m_lstMessages.clear();
    for (const auto &message : Other.m_lstMessages)
        m_lstMessages.push_back(std::make_unique<TAiServiceMessage>(*message));
    return *this;
}

QString TAiServiceMessages::NewId()
{
    QString sId;
    // Four groups of 16 bits, each padded to four digits: a draw of 255 gives 00FF, so the length
    // stays 16.
    for (int i = 0; i < 4; ++i)
        sId += QStringLiteral("%1").arg(SecureRandom(qint32(65536)), 4, 16, QLatin1Char('0')).toUpper();
    return sId;
}

TAiServiceMessage &TAiServiceMessages::GetMessage(qint32 nIdx)
{
    // Has to come before the cast to size_t, which would turn -1 into a huge index.
    CheckListIndex(nIdx, Count());
    return *m_lstMessages[size_t(nIdx)];
}

const TAiServiceMessage &TAiServiceMessages::GetMessage(qint32 nIdx) const
{
    return const_cast<TAiServiceMessages *>(this)->GetMessage(nIdx);
}

void TAiServiceMessages::AddMessage(TAiMessageRole Role, const QString &sContent, const TAiResponseInfo &Info)
{
    m_lstMessages.push_back(std::make_unique<TAiServiceMessage>(Role, sContent, Info));
}

void TAiServiceMessages::AddMessage(TAiMessageRole Role, const QString &sContent)
{
    AddMessage(Role, sContent, TAiResponseInfo());
}

void TAiServiceMessages::AddMessage(const QString &sContent)
{
    AddMessage(amrUser, sContent);
}

void TAiServiceMessages::RemoveLastMessage()
{
    if (!m_lstMessages.empty())
        m_lstMessages.pop_back();
}

void TAiServiceMessages::ResetMessage()
{
    m_sSystemMessage.clear();
    m_lstMessages.clear();
    m_sId = NewId();
}

qint32 TAiServiceMessages::SummaryMessageLength() const
{
    // Counts UTF-16 units of the system text and the message contents; the title is not included.
    qsizetype n = m_sSystemMessage.size();
    for (const auto &message : m_lstMessages)
        n += message->Content().size();
    return qint32(n);
}

QString TAiServiceMessages::StringMessages() const
{
    QStringList items;
    if (!m_sId.isEmpty())
        items << QStringLiteral("i:") + m_sId;
    if (!m_sTitle.isEmpty())
        items << QStringLiteral("t:") + EscapeQuotesAndLineBreaks(m_sTitle);
    // A role other than amrUser is written as "a:" and comes back as amrAiModel.
    for (const auto &message : m_lstMessages)
        items << (message->Role() == amrUser ? QStringLiteral("u:") : QStringLiteral("a:"))
                + EscapeQuotesAndLineBreaks(message->Content());
    return items.join(QLatin1Char('\t'));
}

void TAiServiceMessages::SetStringMessages(const QString &sText)
{
    // Also draws a new Id, which stays in place when the text has no "i:" item.
    ResetMessage();
    for (const QString &sItem : sText.split(QLatin1Char('\t'), Qt::SkipEmptyParts)) {
        const QString sValue = sItem.mid(2);
        // Empty parts were skipped by the split, so there is a first character to read.
        const QChar kind = sItem.at(0);
        if (kind == QLatin1Char('i'))
            m_sId = sValue;
        else if (kind == QLatin1Char('t'))
            m_sTitle = UnescapeQuotesAndLineBreaks(sValue);
        else
            AddMessage(kind == QLatin1Char('u') ? amrUser : amrAiModel, UnescapeQuotesAndLineBreaks(sValue));
    }
}
