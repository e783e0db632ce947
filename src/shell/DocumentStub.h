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
    // Reads the file as a check that it can be loaded; raises EFileError
    // naming it when it cannot.
    void OpenAndShow(TKqExConnection *pConnection, const QString &sFileName, const TEncoding *pEncoding) override;
    void ShowTable(TKqExConnection *pConnection, const QString &sFullTableName, const QString &sObjectType) override;
    bool ShowsTable(TKqExConnection *pConnection, const QString &sFullTableName) const override
    {
        return !m_sTableName.isEmpty() && pConnection == m_pConnection && sFullTableName == m_sTableName;
    }

    // One line per call: the operation and its arguments.
    const QStringList &Calls() const { return m_ssCalls; }

private:
    QString m_sWindowType;
    QString m_sFileName;
    QStringList m_ssCalls;
    TKqExConnection *m_pConnection = nullptr;
    QString m_sTableName;
};
