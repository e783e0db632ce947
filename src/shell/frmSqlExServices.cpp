/*
 * Small services of the main window that pass their work on to the snippet list, the console, the
 * desktop or the picture loader. Loading and saving snippets build the same path, so the two have
 * to change together. A missing snippet file, log or picture loader turns the call into a quiet
 * no-op.
 */
#include "core/Logger.h"
#include "shell/frmConsole.h"
#include "shell/KqMdiClientBase.h"
#include "shell/frmSqlEx.h"
#include "sql/Snipet.h"
#include "ui/components/ImageControls.h"
#include "ui/components/PictureLoader.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

void TfrmSqlEx::LoadSnipet()
{
    const QString sFileName = AppInternalDir(QString()) + QLatin1String(kSnipetFileName);
    if (QFileInfo::exists(sFileName))
        m_SnipetList->LoadFromFile(sFileName);
}

void TfrmSqlEx::WriteConsole(const QString &sLine)
{
    TfrmConsole::Write(sLine);
}

void TfrmSqlEx::OpenWithDesktop(const QString &sFileName)
{
    // Queued, so the caller returns at once and the file opens from this window's event loop. The
    // name is copied into the lambda for that reason, and a failure can only be logged.
    QMetaObject::invokeMethod(
        this,
        [sFileName] {
            if (!QDesktopServices::openUrl(QUrl::fromLocalFile(sFileName)))
                GlobalLogger().WriteError(QStringLiteral("No program opens ") + sFileName);
        },
        Qt::QueuedConnection);
}

void TfrmSqlEx::ShowAiAssistant(QWidget *pForm, const QString &sQuestion)
{
    // The cast also gives null for a null pForm, which then takes the general route.
    if (auto *pDocument = qobject_cast<TfrmKqMdiClientBase *>(pForm))
        pDocument->ShowAiAssistant(sQuestion, true);
    else
        IMainWindowService::ShowAiAssistant(pForm, sQuestion);
}

void TfrmSqlEx::ShowConsole(bool bVisible)
{
    TfrmConsole::ShowForm(bVisible);
}

void TfrmSqlEx::WriteConsoleLog(const QString &sLine, bool bError)
{
    // Lines that come before the log is started are dropped, not kept for later.
    if (m_ConsoleLog && m_ConsoleLog->IsStarted())
        m_ConsoleLog->Write(sLine, bError ? llError : llInfo);
}

void TfrmSqlEx::SaveSnipet()
{
    m_SnipetList->SaveToFile(AppInternalDir(QString()) + QLatin1String(kSnipetFileName));
}

void TfrmSqlEx::LoadPicture(QWidget *pButton, const QString &sModuleName, const QString &sItemName)
{
    if (!m_PictureLoader)
        return;
    // Each cast selects the Load overload for that control type; any other widget is left
    // unchanged.
    if (auto *pBitBtn = qobject_cast<TBitBtn *>(pButton))
        m_PictureLoader->Load(pBitBtn, sModuleName, sItemName);
    else if (auto *pSpeedButton = qobject_cast<TSpeedButton *>(pButton))
        m_PictureLoader->Load(pSpeedButton, sModuleName, sItemName);
    else if (auto *pImage = qobject_cast<TImage *>(pButton))
        m_PictureLoader->Load(pImage, sModuleName, sItemName);
}
