/*
 * Has an AI service change the diagram as text and loads the result. Start builds the two messages
 * and hands them to a worker thread, whose reports come back through OnAiModifyER; a successful
 * answer goes on to ApplyAnswer, which patches, asks for review and loads. The current request is
 * known by m_AiExecuteThread and m_bRunning. Unlink cuts the tie to a thread and has to run before
 * a new request starts or this object goes away, because the thread's handler points back here.
 */
#include "er/editor/ERAiModify.h"

#include "core/AppMessageBox.h"
#include "core/HandlerGuard.h"
#include "core/Logger.h"
#include "core/MessageBoxFlags.h"
#include "core/Patch.h"
#include "core/ShellServices.h"
#include "core/Utils.h"
#include "settings/AiPersona.h"
#include "settings/KqOption.h"
#include "settings/SettingsHost.h"

#include <QDir>
#include <QScopeGuard>

#include <exception>
#include <memory>

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kFence = QStringLiteral("```");

// A fence with a language name, such as "```diff", counts too; an indented one does not.
bool IsFenceLine(const QString &sLine)
{
    return sLine.startsWith(kFence);
}

} // namespace

TERAiModify::~TERAiModify()
{
    Unlink();
}

QString TERAiModify::SpecificationFileName()
{
    return QDir(ProgramDir()).filePath(QStringLiteral("kqer_specification.jpn.md"));
}

QStringList TERAiModify::ReadSpecification(const QString &sFileName)
{
    QString sText = QString::fromUtf8(ReadFileBytes(sFileName));
    // A leading byte order mark would otherwise become part of the first specification line.
    if (sText.startsWith(QChar(0xFEFF)))
        sText.remove(0, 1);
    return SplitTextLines(sText);
}

QString TERAiModify::SystemMessage(const QStringList &ssSpecification)
{
    QStringList ssLines {
        QStringLiteral("Please modify the user's ER diagram file according to the ER diagram file format below."),
        QStringLiteral("Do not make any modifications to the ER diagram file unless instructed by the user."),
        QStringLiteral("Please use a code block to return the revised ER diagram file in unified Diff format."),
        QString(),
        QStringLiteral("ER diagram file format."),
        QString(),
        kFence,
    };
    ssLines << ssSpecification << kFence;
    return ssLines.join(kCrLf);
}

QString TERAiModify::UserMessage(const QString &sRequest, const QStringList &ssDocument)
{
    QString sMessage = sRequest + QStringLiteral("\r") + kCrLf + QStringLiteral("ER diagram file to be edited.") + kCrLf
        + kCrLf + kFence + kCrLf;
    for (const QString &sLine : ssDocument)
        sMessage += sLine + kCrLf;
    return sMessage + kCrLf + kFence;
}

QStringList TERAiModify::PatchLines(const QString &sAnswer)
{
    // Lines outside the block are blanked, not removed, and the trimming below drops them at the
    // ends. "Here:", "```diff", "@@ -1 +1 @@", "```" becomes two empty lines, the hunk line and
    // one more empty line, of which only the hunk line is left. If the block is never closed,
    // everything after its opening fence is kept.
    QStringList ssLines = SplitTextLines(sAnswer);
    if (std::any_of(ssLines.cbegin(), ssLines.cend(), IsFenceLine)) {
        bool bInside = false;
        for (QString &sLine : ssLines) {
            if (IsFenceLine(sLine)) {
                sLine.clear();
                // The end of the first block: what follows it stays.
                if (bInside)
                    break;
                bInside = true;
            } else if (!bInside)
                sLine.clear();
        }
    }
    while (!ssLines.isEmpty() && ssLines.last().isEmpty())
        ssLines.removeLast();
    while (!ssLines.isEmpty() && ssLines.first().isEmpty())
        ssLines.removeFirst();
    return ssLines;
}

QString TERAiModify::FailureMessage()
{
    return QStringLiteral("AIによるER図の修正に失敗しました。ER図は変更されません。");
}

QString TERAiModify::NoPersonaMessage()
{
    return QStringLiteral("AIアシスタントが設定されていません。");
}

void TERAiModify::Start(const QString &sRequest)
{
    const TAiPersona *pPersona = GlobalOption().AiSelectedPersona();
    if (!pPersona) {
        AppMessageBox(NoPersonaMessage(), MB_OK | MB_ICONWARNING);
        return;
    }
    m_Host.ShowTask(QString());
    QString sSystemMessage;
    QString sUserMessage;
    {
        // Nothing runs when the messages cannot be made: the panel goes.
        auto Hide = qScopeGuard([this] { m_Host.HideTask(); });
        sSystemMessage = SystemMessage(ReadSpecification(SpecificationFileName()));
        sUserMessage = UserMessage(sRequest, m_Host.DocumentLines());
        Hide.dismiss();
    }
    GlobalLogger().WriteDebug(sUserMessage);
    m_Host.ShowTask(QStringLiteral("AIに質問中..."));
    // One answer at a time: an earlier request still running is dropped.
    Unlink();
    auto Thread = std::make_unique<TAiExecuteThread>(
        pPersona->Service, pPersona->ApiKey, pPersona->Url, pPersona->Model, pPersona->MaxTokens, pPersona->Reasoning);
    Thread->SetSystemMessage(sSystemMessage);
    Thread->SetUserMessage(sUserMessage);
    Thread->SetOnExecuteEvent([this](TAiExecuteThread *, TAiExecuteThread *pThread, TAiExecuteEventKind Kind,
                                  const QString &, const TAiServiceResponse &Response) {
        GuardHandler([&] { OnAiModifyER(pThread, Kind, Response); });
    });
    // Kept for the status bar, which is set when the answer arrives; another persona may be
    // selected by then.
    m_sModel = pPersona->Model;
    // The pointer and the flag are set before the thread starts, since OnAiModifyER drops reports
    // from a thread other than the one stored here.
    m_AiExecuteThread = Thread.release(); // frees itself after its last report
    m_bRunning = true;
    m_AiExecuteThread->start();
}

// Takes away the handler but does not stop the thread, which runs on with nobody listening. The
// stored pointer stays as it is, and Cancel relies on that.
bool TERAiModify::Unlink()
{
    const bool bWasRunning = m_bRunning;
    m_bRunning = false;
    if (m_AiExecuteThread)
        m_AiExecuteThread->SetOnExecuteEvent({});
    return bWasRunning;
}

void TERAiModify::Cancel()
{
    // Unlink leaves m_AiExecuteThread alone, so the thread passed on still equals it and the
    // failure gets past the sender check. The empty response adds no text to the message.
    TAiExecuteThread *pThread = m_AiExecuteThread;
    if (Unlink())
        OnAiModifyER(pThread, aeeFailure, TAiServiceResponse());
    // Needed when no request was running, as the failure path that hides the panel is then not
    // taken.
    m_Host.HideTask();
}

void TERAiModify::Detach()
{
    Unlink();
}

void TERAiModify::OnAiModifyER(
    TAiExecuteThread *AiExecuteThread, TAiExecuteEventKind Kind, const TAiServiceResponse &Response)
{
    if (Kind == aeeProgress)
        return;
    // A report of a request dropped meanwhile (the cancel calls with the
    // thread it unlinked) is not for this window.
    if (AiExecuteThread != m_AiExecuteThread)
        return;
    // Cleared before a message box or the review opens, so a Cancel from there finds no request to
    // report as failed.
    m_bRunning = false;
    if (Kind == aeeFailure) {
        m_Host.HideTask();
        AppMessageBox(FailureMessage() + QStringLiteral("\r\r") + Response.ResponseMessage, MB_OK | MB_ICONWARNING);
        return;
    }
    GlobalLogger().WriteDebug(QStringLiteral("AI Response: ") + Response.ResponseMessage);
    m_Host.HideTask();
    // The counts are shown however the review ends.
    const auto Tokens = qScopeGuard([this, &Response] {
        ShellServices().MainWindow().SetStatusBarTextAITokens(m_sModel, Response.InputTokens, Response.OutputTokens);
    });
    ApplyAnswer(Response.ResponseMessage);
}

TERAiApplyResult TERAiModify::ApplyAnswer(const QString &sAnswer)
{
    // Read afresh, not taken from the request, so edits made while waiting are part of the text
    // being patched. The same lines serve as the backup if loading fails.
    const QStringList ssDocument = m_Host.DocumentLines();
    // Nothing in the document has been touched yet; an error raised here leaves it as it was.
    QStringList ssPatched = ApplyUnifiedDiff(ssDocument, PatchLines(sAnswer));
    // Review may change ssPatched, and the changed text is what gets loaded.
    if (!m_Host.Review(ssDocument, ssPatched))
        return aarReviewCancelled;
    try {
        m_Host.LoadDocumentLines(ssPatched);
    } catch (const std::exception &e) {
        GlobalLogger().Write(QStringLiteral("The AI's diagram did not load: ") + QString::fromUtf8(e.what()));
        AppMessageBox(FailureMessage(), MB_OK | MB_ICONWARNING);
        // The failed load may have emptied the document already, so the former lines are loaded
        // again. The modified mark and the undo step are not reached on this path.
        m_Host.LoadDocumentLines(ssDocument);
        return aarLoadFailed;
    }
    m_Host.SetModified(true);
    m_Host.RegistUndo(QStringLiteral("AIアシスタントによる修正"), true);
    AppMessageBox(QStringLiteral("AIによるER図の修正を完了しました。"), MB_OK);
    return aarApplied;
}
