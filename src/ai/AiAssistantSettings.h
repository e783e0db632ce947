#pragma once

#include "ai/AiAssistantChat.h"

#include <QString>
#include <QStringList>

// The chat pane's table sharing for one registered database, kept under
// "DataSources\<database>.params\AiAssistant".
struct TAiAssistantDbSettings
{
    TAiAssistantTableSelectMode TableSelectMode = aatCurrentSchema;
    QStringList ssTableList;
    bool bSavingTokens = true;
    bool bUseRAG = false;
    bool bWithIndex = false;
    bool bWithFk = false;

    // The key path below the settings root.
    static QString KeyPath(const QString &sDatabaseName);
    // An empty stored "TableList" gives an empty list with the stored mode;
    // the pane then falls back to the current schema.
    static TAiAssistantDbSettings Load(const QString &sDatabaseName);
    void Save(const QString &sDatabaseName) const;
};

// The pane's three check boxes shared by every database, under "AiAssistant".
struct TAiAssistantCommonSettings
{
    bool bTableListShare = true;
    bool bEditorSqlShare = false;
    bool bMarkdown = true;

    static TAiAssistantCommonSettings Load();
    void Save() const;
};

// The saved conversations: "Chat0" (the most recent) to "Chat19" under
// "AiAssistant\ChatHistories", each the one-line text form of a conversation,
// and the read-only ring of questions and answers of the earlier format.
class TAiAssistantHistories
{
public:
    static constexpr int kMaxHistories = 20;
    static constexpr int kOldRingSize = 100;

    // The saved lines, most recent first; with none, the earlier history
    // converted (newest first, one conversation per distinct question), not
    // written back until the next save.
    static void LoadHistories(QStringList &ssList);
    // Questions and answers of the earlier ring, newest first, a question
    // repeated (in any case) only once.
    static void LoadHistories_old(QStringList &ssQuestions, QStringList &ssAnswers);
    // Writes the first 20 lines as "Chat0", "Chat1", ...; higher numbers are
    // left as they are.
    static void SaveHistories(const QStringList &ssList);
    // Puts the line of conversation sId at the top, dropping its earlier line.
    static void PutOnTop(QStringList &ssList, const QString &sId, const QString &sLine);
};
