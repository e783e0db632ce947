/*
 * Stands in for the shell services while the object lives, so code under test can ask for dialogs
 * without a user. Calls are recorded first; then a test's hook or a registered dialog may act, and
 * otherwise the answer comes from the front of a queue. An empty queue gives the default button or
 * Cancel.
 */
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
    // The slots are cleared, not put back to an earlier value, so of two overlapping fakes the
    // first destroyed also unregisters the other.
    ShellServices().SetMessageBoxes(nullptr);
    ShellServices().SetMainWindow(nullptr);
    ShellServices().SetFormAppearance(nullptr);
}

namespace {

// The front answer of a text dialog's queue: OK with its text, or Cancel
// (std::nullopt, or nothing queued).
bool TakeTextAnswer(std::deque<std::optional<QString>> &Answers, QString &sText)
{
    // An empty queue and a queued std::nullopt both return false and leave sText unchanged; only
    // the latter uses up an entry.
    if (Answers.empty())
        return false;
    const std::optional<QString> Answer = Answers.front();
    Answers.pop_front();
    if (Answer)
        sText = *Answer;
    return Answer.has_value();
}

} // namespace

int TFakeShellServices::DarkModeMessageBox(const QString &sText, const QString &sCaption, int nFlags)
{
    MessageBoxCalls.push_back({ sText, sCaption, nFlags });
    // The hook runs before the queue is read, so it can still push the answer for this box.
    if (OnMessageBox)
        OnMessageBox(MessageBoxCalls.back());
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
    // Recorded before the answer overwrites sText, so the log keeps the starting text.
    InputBoxCalls.push_back({ sCaption, sMessage, sText, bPasswordMode });
    return TakeTextAnswer(InputAnswers, sText);
}

bool TFakeShellServices::ShowSoftDeleteDisabler(
    QString &sCondition, TKqExConnection *pConnection, const QString &sFullTableName, TDataSet *pDataSet)
{
    SoftDeleteDialogCalls.push_back(sCondition);
    // A registered dialog takes precedence and leaves SoftDeleteAnswers untouched.
    if (DbToolsDialogs.ShowSoftDeleteDisabler)
        return DbToolsDialogs.ShowSoftDeleteDisabler(sCondition, pConnection, sFullTableName, pDataSet);
    return TakeTextAnswer(SoftDeleteAnswers, sCondition);
}

bool TFakeShellServices::ShowFieldChoiceColor(QWidget *pOwner, TDataSet &DataSet, QString &sFields)
{
    FieldChoiceColorCalls.push_back(sFields);
    if (TableValueDialogs.ShowFieldChoiceColor)
        return TableValueDialogs.ShowFieldChoiceColor(pOwner, DataSet, sFields);
    return TakeTextAnswer(FieldChoiceColorAnswers, sFields);
}

int TFakeShellServices::ShowMapGeometries(
    QStringList &ssGeometries, const QStringList &ssPopups, bool bEditMode, const QString &sCrsName)
{
    MapCalls.push_back({ ssGeometries, ssPopups, bEditMode, sCrsName });
    // Without edit mode the queue is not consumed, so its entries stay for later editing calls.
    if (!bEditMode)
        return IDOK;
    if (MapAnswers.empty())
        return IDCANCEL;
    const std::optional<QStringList> Answer = MapAnswers.front();
    MapAnswers.pop_front();
    if (!Answer)
        return IDCANCEL;
    ssGeometries = *Answer;
    return IDOK;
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
    // No separator is added: "/tmp/x/" and "log" give "/tmp/x/log", but "/tmp/x" would give
    // "/tmp/xlog".
    return sAppInternalDir + sSubDir;
}
