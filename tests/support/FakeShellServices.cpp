#include "support/FakeShellServices.h"

#include "core/MessageBoxFlags.h"

TFakeShellServices::TFakeShellServices()
{
    ShellServices().SetMessageBoxes(this);
    ShellServices().SetMainWindow(this);
    ShellServices().SetFormAppearance(this);
}

TFakeShellServices::~TFakeShellServices()
{
    ShellServices().SetMessageBoxes(nullptr);
    ShellServices().SetMainWindow(nullptr);
    ShellServices().SetFormAppearance(nullptr);
}

int TFakeShellServices::DarkModeMessageBox(const QString &sText, const QString &sCaption, int nFlags)
{
    MessageBoxCalls.push_back({ sText, sCaption, nFlags });
    if (Answers.empty())
        return MessageBoxDefaultResult(nFlags);
    const int nAnswer = Answers.front();
    Answers.pop_front();
    return nAnswer;
}

void TFakeShellServices::ShowSqlError(const QString &sError, const QString &sTitle, const QString &sSql, QWidget *pForm)
{
    SqlErrorCalls.push_back({ sError, sTitle, sSql, pForm });
}

bool TFakeShellServices::InputBox(const QString &sCaption, const QString &sMessage, QString &sText, bool bPasswordMode)
{
    InputBoxCalls.push_back({ sCaption, sMessage, sText, bPasswordMode });
    if (InputAnswers.empty())
        return false;
    const std::optional<QString> Answer = InputAnswers.front();
    InputAnswers.pop_front();
    if (Answer)
        sText = *Answer;
    return Answer.has_value();
}

bool TFakeShellServices::ShowSoftDeleteDisabler(QString &sCondition, TDataSet *)
{
    SoftDeleteDialogCalls.push_back(sCondition);
    if (SoftDeleteAnswers.empty())
        return false;
    const std::optional<QString> Answer = SoftDeleteAnswers.front();
    SoftDeleteAnswers.pop_front();
    if (Answer)
        sCondition = *Answer;
    return Answer.has_value();
}

void TFakeShellServices::BeginTrans(const QString &sDatabaseName)
{
    BeginTransCalls.push_back(sDatabaseName);
    if (OnBeginTrans)
        OnBeginTrans(sDatabaseName);
}

void TFakeShellServices::RollbackTrans(const QString &sDatabaseName)
{
    RollbackTransCalls.push_back(sDatabaseName);
    if (OnRollbackTrans)
        OnRollbackTrans(sDatabaseName);
}

QString TFakeShellServices::AppInternalDir(const QString &sSubDir) const
{
    if (sAppInternalDir.isEmpty())
        return IMainWindowService::AppInternalDir(sSubDir);
    return sAppInternalDir + sSubDir;
}
