/*
 * Keeps the chat pane's choices and its saved conversations as named values below the settings
 * root. Loads and saves open a settings object for one key path and drop it at the end of the
 * scope, so nothing is cached between calls. The history functions work on a list owned by the
 * caller: it is filled by a load, reordered in memory and written by a save, so a new order lasts
 * only once it is saved.
 */
#include "ai/AiAssistantSettings.h"

#include "ai/AiServiceMessages.h"
#include "core/Utils.h"
#include "settings/Settings.h"
#include "settings/SettingsHost.h"

#include <memory>

namespace {

QString CommonKeyPath()
{
    return SettingsHost().m_sSettingsRoot + QStringLiteral("AiAssistant");
}

QString ChatHistoriesKeyPath()
{
    return CommonKeyPath() + QStringLiteral("\\ChatHistories");
}

} // namespace

QString TAiAssistantDbSettings::KeyPath(const QString &sDatabaseName)
{
    return SettingsHost().m_sSettingsRoot + QStringLiteral("DataSources\\") + sDatabaseName
        + QStringLiteral(".params\\AiAssistant");
}

TAiAssistantDbSettings TAiAssistantDbSettings::Load(const QString &sDatabaseName)
{
    // The fallback values passed here match the member initialisers in the header; change both
    // together, or a database without stored values starts differently from a fresh struct.
    const std::unique_ptr<TSettings> settings = CreateSettings(KeyPath(sDatabaseName));
    TAiAssistantDbSettings result;
    result.TableSelectMode = AiTableSelectModeFromText(settings->ReadString(QStringLiteral("TableSelectMode"), QString()));
    result.ssTableList = AiTableListFromText(settings->ReadString(QStringLiteral("TableList"), QString()));
    result.bSavingTokens = settings->ReadBool(QStringLiteral("SavingTokens"), true);
    result.bUseRAG = settings->ReadBool(QStringLiteral("UseRAG"), false);
    result.bWithIndex = settings->ReadBool(QStringLiteral("WithIndex"), false);
    result.bWithFk = settings->ReadBool(QStringLiteral("WithFk"), false);
    return result;
}

void TAiAssistantDbSettings::Save(const QString &sDatabaseName) const
{
    const std::unique_ptr<TSettings> settings = CreateSettings(KeyPath(sDatabaseName));
    settings->WriteString(QStringLiteral("TableSelectMode"), AiTableSelectModeToText(TableSelectMode));
    settings->WriteString(QStringLiteral("TableList"), AiTableListToText(ssTableList));
    settings->WriteBool(QStringLiteral("SavingTokens"), bSavingTokens);
    settings->WriteBool(QStringLiteral("UseRAG"), bUseRAG);
    settings->WriteBool(QStringLiteral("WithIndex"), bWithIndex);
    settings->WriteBool(QStringLiteral("WithFk"), bWithFk);
}

TAiAssistantCommonSettings TAiAssistantCommonSettings::Load()
{
    const std::unique_ptr<TSettings> settings = CreateSettings(CommonKeyPath());
    TAiAssistantCommonSettings result;
    result.bTableListShare = settings->ReadBool(QStringLiteral("TableListShare"), true);
    result.bEditorSqlShare = settings->ReadBool(QStringLiteral("EditorSqlShare"), false);
    result.bMarkdown = settings->ReadBool(QStringLiteral("Markdown"), true);
    return result;
}

void TAiAssistantCommonSettings::Save() const
{
    const std::unique_ptr<TSettings> settings = CreateSettings(CommonKeyPath());
    settings->WriteBool(QStringLiteral("TableListShare"), bTableListShare);
    settings->WriteBool(QStringLiteral("EditorSqlShare"), bEditorSqlShare);
    settings->WriteBool(QStringLiteral("Markdown"), bMarkdown);
}

void TAiAssistantHistories::LoadHistories(QStringList &ssList)
{
    ssList.clear();
    {
        const std::unique_ptr<TSettings> settings = CreateSettings(ChatHistoriesKeyPath());
        // An empty slot is skipped, not taken as the end: with only Chat0 and Chat2 filled the
        // list gets two lines, and Chat2 moves up to index 1.
        for (int i = 0; i < kMaxHistories; ++i) {
            const QString sLine = settings->ReadString(QStringLiteral("Chat") + QString::number(i), QString());
            if (!sLine.isEmpty())
                ssList << sLine;
        }
    }
    if (!ssList.isEmpty())
        return;
    QStringList ssQuestions;
    QStringList ssAnswers;
    LoadHistories_old(ssQuestions, ssAnswers);
    // Both lists have the same length, so one index serves question and answer. The ids are new on
    // each conversion, so a converted conversation keeps its id only from the moment the list is
    // saved.
    for (qsizetype i = 0; i < ssQuestions.size(); ++i)
        ssList << QStringLiteral("i:") + TAiServiceMessages::NewId() + QStringLiteral("\tu:")
                + EscapeQuotesAndLineBreaks(UnescapeLineBreaks(ssQuestions[i])) + QStringLiteral("\ta:")
                + EscapeQuotesAndLineBreaks(UnescapeLineBreaks(ssAnswers[i]));
}

void TAiAssistantHistories::LoadHistories_old(QStringList &ssQuestions, QStringList &ssAnswers)
{
    ssQuestions.clear();
    ssAnswers.clear();
    const std::unique_ptr<TSettings> settings = CreateSettings(CommonKeyPath() + QStringLiteral("\\Histories"));
    // A negative stored index still names a slot of the ring.
    const int nNext = ((settings->ReadInteger(QStringLiteral("HisIdx"), 0) % kOldRingSize) + kOldRingSize) % kOldRingSize;
    for (int n = 0; n < kOldRingSize; ++n) {
        // HisIdx names the slot after the newest entry, so with nNext 3 the walk goes 2, 1, 0, 99
        // and so on down to 3. Adding the ring size keeps the left side of % from going below
        // zero: nNext 0 and n 99 give exactly 0.
        const int nSlot = (nNext - 1 - n + kOldRingSize) % kOldRingSize;
        const QString sQuestion = settings->ReadString(QStringLiteral("History") + QString::number(nSlot), QString());
        // The walk starts at the newest entry, so a repeated question keeps its newest answer.
        if (sQuestion.isEmpty() || IndexOfText(ssQuestions, sQuestion, false) >= 0)
            continue;
        ssQuestions << sQuestion;
        // An empty answer is added too, which keeps the two lists in step.
        ssAnswers << settings->ReadString(QStringLiteral("HistoryResponse") + QString::number(nSlot), QString());
    }
}

void TAiAssistantHistories::SaveHistories(const QStringList &ssList)
{
    const std::unique_ptr<TSettings> settings = CreateSettings(ChatHistoriesKeyPath());
    for (qsizetype i = 0; i < ssList.size() && i < kMaxHistories; ++i)
        settings->WriteString(QStringLiteral("Chat") + QString::number(i), ssList[i]);
}

void TAiAssistantHistories::PutOnTop(QStringList &ssList, const QString &sId, const QString &sLine)
{
    // The closing tab belongs to the mark: without it id 12 would also match the line of id 123.
    const QString sMark = QStringLiteral("i:") + sId + QLatin1Char('\t');
    for (qsizetype i = 0; i < ssList.size(); ++i) {
        if (ssList[i].contains(sMark)) {
            ssList.removeAt(i);
            break;
        }
    }
    ssList.prepend(sLine);
}
