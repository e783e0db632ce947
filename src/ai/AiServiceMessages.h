#pragma once

#include "ai/AiAssistant.h"

#include <QString>

#include <memory>
#include <vector>

class TAiServiceMessage
{
public:
    TAiServiceMessage(TAiMessageRole Role, const QString &sContent, const TAiResponseInfo &Info = {})
        : ResponseInfo(Info), m_Role(Role), m_sContent(sContent)
    {
    }
    TAiMessageRole Role() const { return m_Role; }
    const QString &Content() const { return m_sContent; }

    TAiResponseInfo ResponseInfo;

private:
    TAiMessageRole m_Role;
    QString m_sContent;
};

// One conversation: an Id, a title, the system text and the messages. Its
// one-line text form (StringMessages) keeps Id, title and messages only.
class TAiServiceMessages
{
public:
    TAiServiceMessages();
    TAiServiceMessages(const TAiServiceMessages &Other);
    TAiServiceMessages &operator=(const TAiServiceMessages &Other);

    const QString &Id() const { return m_sId; }
    void SetId(const QString &sId) { m_sId = sId; }
    const QString &Title() const { return m_sTitle; }
    void SetTitle(const QString &sTitle) { m_sTitle = sTitle; }
    const QString &SystemMessage() const { return m_sSystemMessage; }
    void SetSystemMessage(const QString &sText) { m_sSystemMessage = sText; }

    qint32 Count() const { return qint32(m_lstMessages.size()); }
    // Raises EListError for an index outside the list.
    TAiServiceMessage &GetMessage(qint32 nIdx);
    const TAiServiceMessage &GetMessage(qint32 nIdx) const;

    void AddMessage(TAiMessageRole Role, const QString &sContent, const TAiResponseInfo &Info);
    void AddMessage(TAiMessageRole Role, const QString &sContent);
    void AddMessage(const QString &sContent);
    void RemoveLastMessage();
    // Clears the system text and messages and draws a new Id; the title stays.
    void ResetMessage();
    qint32 SummaryMessageLength() const;

    QString StringMessages() const;
    void SetStringMessages(const QString &sText);

    // 16 upper-case hexadecimal digits from the secure random source.
    static QString NewId();

private:
    QString m_sId;
    QString m_sTitle;
    QString m_sSystemMessage;
    std::vector<std::unique_ptr<TAiServiceMessage>> m_lstMessages;
};
