#pragma once

#include "ai/AiExecuteThread.h"

#include <QPointer>
#include <QString>
#include <QStringList>

// What a change of the diagram by the AI assistant needs of its window.
class IERAiModifyHost
{
public:
    virtual ~IERAiModifyHost() = default;

    // The document in its complete save form.
    virtual QStringList DocumentLines() = 0;
    // Empties the document and loads the lines as the window's own file
    // (so relative picture paths keep their folder), the page tabs following.
    // Raises when the lines do not load.
    virtual void LoadDocumentLines(const QStringList &ssLines) = 0;
    virtual void SetModified(bool bModified) = 0;
    virtual void RegistUndo(const QString &sCaption, bool bModified) = 0;
    // Shows the document lines and the patched ones for review; true when
    // accepted, ssPatched then holding the text as the user left it.
    virtual bool Review(const QStringList &ssOriginal, QStringList &ssPatched) = 0;
    // The task panel with its busy indicator and text, and its end.
    virtual void ShowTask(const QString &sText) = 0;
    virtual void HideTask() = 0;
};

// How an answer ended.
enum TERAiApplyResult
{
    aarApplied,
    aarReviewCancelled,
    aarLoadFailed
};

// A change of the diagram asked of the AI assistant in plain words: the
// request goes with the file-format specification and the whole document to
// the selected persona's service on a worker, which reports back on the main
// thread; the unified diff of the answer is applied to the document text of
// that moment, reviewed, and loaded as one undo step.
class TERAiModify
{
public:
    explicit TERAiModify(IERAiModifyHost &Host) : m_Host(Host) { }
    // The request still running gets nothing back.
    ~TERAiModify();
    TERAiModify(const TERAiModify &) = delete;
    TERAiModify &operator=(const TERAiModify &) = delete;

    // The file-format specification beside the program.
    static QString SpecificationFileName();
    // Its lines, read as UTF-8; raises the file's error.
    static QStringList ReadSpecification(const QString &sFileName);
    static QString SystemMessage(const QStringList &ssSpecification);
    static QString UserMessage(const QString &sRequest, const QStringList &ssDocument);
    // The lines of an answer that reach the diff applier: the first fenced
    // block (and what follows it), else the whole answer, without empty
    // lines at either end.
    static QStringList PatchLines(const QString &sAnswer);

    static QString FailureMessage();
    static QString NoPersonaMessage();

    // Sends the request with the selected persona; without one only says so.
    // A missing specification file raises its error with the task panel
    // hidden again.
    void Start(const QString &sRequest);
    // Unlinks the running request and reports it failed with no text.
    void Cancel();
    // Unlinks the running request silently (the window closes).
    void Detach();
    bool Running() const { return m_bRunning; }
    // The thread of the last request while it lives.
    TAiExecuteThread *AiExecuteThread() const { return m_AiExecuteThread; }

    // The end of a request as the thread reports it.
    void OnAiModifyER(TAiExecuteThread *AiExecuteThread, TAiExecuteEventKind Kind, const TAiServiceResponse &Response);
    // Applies the diff of an answer to the document of this moment.
    TERAiApplyResult ApplyAnswer(const QString &sAnswer);

private:
    // Takes the completion event from the thread; whether it was set.
    bool Unlink();

    IERAiModifyHost &m_Host;
    QPointer<TAiExecuteThread> m_AiExecuteThread;
    bool m_bRunning = false;
    QString m_sModel;
};
