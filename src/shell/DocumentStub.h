#pragma once

#include "shell/KqMdiClientBase.h"

#include <QStringList>

// The document window of a kind whose library has registered no maker yet:
// it answers the kind's window-type text and records what it was asked, so
// the main window's document commands work (and are tested) before the
// real windows exist.
class TfrmDocumentStub : public TfrmKqMdiClientBase
{
    Q_OBJECT
public:
    explicit TfrmDocumentStub(const QString &sWindowType, IDocumentHost *pHost = nullptr, QWidget *pParent = nullptr);

    QString GetWindowType() const override { return m_sWindowType; }
    QString GetFileName() const override { return m_sFileName; }
    void ShowNew(TKqExConnection *pConnection, const QString &sText) override;
    // Keeps the file's text (read as UTF-8); raises EFileError naming the
    // file when it cannot be read.
    void OpenAndShow(TKqExConnection *pConnection, const QString &sFileName, const TEncoding *pEncoding) override;
    void ShowTable(TKqExConnection *pConnection, const QString &sFullTableName, const QString &sObjectType) override;
    bool ShowsTable(TKqExConnection *pConnection, const QString &sFullTableName) const override
    {
        return !m_sTableName.isEmpty() && pConnection == m_pConnection && sFullTableName == m_sTableName;
    }

    void FormActivate() override { m_ssCalls.append(QStringLiteral("FormActivate")); }
    void ForgetConnection() override
    {
        m_pConnection = nullptr;
        m_ssCalls.append(QStringLiteral("ForgetConnection"));
    }
    void ShowAiAssistant(const QString &sUserMessage, bool bPost) override
    {
        m_ssCalls.append(QStringLiteral("ShowAiAssistant %1 %2").arg(sUserMessage, bPost ? QStringLiteral("post") : QStringLiteral("keep")));
    }
    TKqExConnection *TabConnection() const override { return m_pConnection; }
    QString FullTableName() const override;
    QString FullStoredProcName() const override;

    // ER and script stubs keep a text and a modified flag, so the session
    // backup carries them till their windows exist.
    bool GetModified() const override { return m_bModified; }
    QString GetEditorText() const override { return m_sText; }
    void SetEditorText(const QString &sText) override { m_sText = sText; }
    bool GetSessionRecord(TDocumentSessionRecord &Record) const override;
    void SetSessionRecord(const TDocumentSessionRecord &Record) override;
    void SetModified(bool bValue) { m_bModified = bValue; }

    // One line per call: the operation and its arguments.
    const QStringList &Calls() const { return m_ssCalls; }

private:
    QString m_sWindowType;
    QString m_sFileName;
    QString m_sText;
    bool m_bModified = false;
    QStringList m_ssCalls;
    TKqExConnection *m_pConnection = nullptr;
    // The full name of the table or procedure shown.
    QString m_sTableName;
};
