/*
 * Exposes one SQL editor window to scripts as properties, accessors and methods. The constructor
 * registers them all, and the handlers fetch the window through Editor() on each call instead of
 * keeping a reference between calls. Run option and separator travel as plain numbers that
 * CheckedOrdinal tests before they are cast to the enums. Reading `source` creates a working copy
 * held in m_WorkSource, which the destructor writes back through FlushWorkSource. RunSql alone is
 * registered for the script thread and moves to the main thread itself whenever it touches the
 * window.
 */
#include "script/ui/KqSqlEditor.h"

#include "core/Logger.h"
#include "db/connection/KqExConnection.h"
#include "editor/frmSqlQuery.h"
#include "script/JBridge.h"
#include "script/ScriptErrors.h"
#include "script/ui/KqResultSetList.h"
#include "script/ui/WindowResultSet.h"
#include "sql/editor/CodeAssistEditor.h"

#include <QScopeGuard>

namespace KqScript {

namespace {

// Shown in the range error of CheckedOrdinal. The runOption accessor and RunSql share this one, so
// a bad option reads the same from both.
const QString kRunOptionName = QStringLiteral("KqSqlEditor.runOption");
const QString kSqlSeparatorName = QStringLiteral("KqSqlEditor.sqlSeparator");

// An ordinal a property takes: 0 .. nLast, else the range error naming it.
int CheckedOrdinal(const TJValue &Value, int nLast, const QString &sName)
{
    const int n = Value.ToInteger();
    if (n < 0 || n > nLast)
        throw EScriptError(ScriptText::OutOfRange(sName));
    return n;
}

// The lines of a string-list object a script assigns.
QStringList StringListLines(const TJValue &Value, const QString &sCall)
{
    // The cast gives null for a null pointer as well as for an object of another class, so both
    // end in the argument error.
    const auto *pList = dynamic_cast<const TJStringList *>(Value.HostObject());
    if (!pList)
        ThrowArgumentType(sCall, 1, QStringLiteral("StringList"));
    return pList->Lines();
}

void SetEditorLines(TfrmSqlQuery &Editor, const QStringList &ssLines)
{
    Editor.memoSql->setText(ssLines.join(QLatin1Char('\n')));
    // Set after the text, so the script's change counts as an unsaved edit whatever setText did to
    // the flag.
    Editor.memoSql->setModified(true);
}

} // namespace

TKqSqlEditor::TKqSqlEditor(TfrmSqlQuery *pForm) : TKqForm(pForm)
{
    RegistName(QStringLiteral("KqSqlEditor"));
    // The position in the array is the number a script gets, and that number is later cast
    // straight to TSqlRunOption. The order must therefore match the enum: roCaretAfter is 2 here,
    // and roAll, the upper bound in the checks, is 3.
    const char *const RunOptions[] = { "roProcedureDDL", "roCaretPos", "roCaretAfter", "roAll" };
    for (int i = 0; i < 4; ++i)
        RegistProperty(QLatin1String(RunOptions[i]), TJValue(std::int32_t(i)));
    const char *const Separators[] = { "mssSemicolon", "mssSlash", "mssGO" };
    for (int i = 0; i < 3; ++i)
        RegistProperty(QLatin1String(Separators[i]), TJValue(std::int32_t(i)));

    RegistScriptThreadMethod(QStringLiteral("runSql"), [this](const TJValueList &Args) {
        RunSql(Args);
        return TJValue();
    });
    RegistMethod(QStringLiteral("undo"), [this](const TJValueList &) {
        Editor().memoSql->undo();
        return TJValue();
    });
    RegistMethod(QStringLiteral("redo"), [this](const TJValueList &) {
        Editor().memoSql->redo();
        return TJValue();
    });
    RegistMethod(QStringLiteral("save"), [this](const TJValueList &) {
        Editor().Save();
        return TJValue();
    });

    RegistAccessor(QStringLiteral("resultSet"), [this] {
        TfrmSqlQuery &editor = Editor();
        // Null unless this window is the active MDI child, so a script that has activated another
        // window reads null even when a result is there.
        if (ActiveMdiChild() != &editor || !editor.DataSet())
            return TJValue::Null();
        return TJValue(WindowResultSet(*editor.DataSet()));
    });
    RegistAccessor(QStringLiteral("resultSets"), [this] {
        TfrmSqlQuery &editor = Editor();
        // Made on the first read and kept, so later reads hand out the same list.
        if (!m_ResultSetList)
            m_ResultSetList = MakeJObject<TKqResultSetList>(&editor);
        return TJValue(m_ResultSetList);
    });
    RegistAccessor(
        QStringLiteral("sql"), [this] { return TJValue(Editor().Sql()); },
        [this](const TJValue &Value) {
            TfrmSqlQuery &editor = Editor();
            editor.SetSql(Value.ToString());
            editor.memoSql->setModified(true);
        });
    RegistAccessor(
        QStringLiteral("source"),
        [this] {
            TfrmSqlQuery &editor = Editor();
            // One copy serves every read until an assignment drops it, so successive changes
            // through `source` gather in the same list.
            if (!m_WorkSource)
                m_WorkSource = MakeJObject<TJStringList>(editor.SqlLines());
            return TJValue(m_WorkSource);
        },
        [this](const TJValue &Value) {
            TfrmSqlQuery &editor = Editor();
            SetEditorLines(editor, StringListLines(Value, QStringLiteral("KqSqlEditor.source")));
            // Without this the older copy would be written over the assigned text when this object
            // is released. The next read makes a new copy.
            m_WorkSource = TJObjectPtr();
        });
    RegistAccessor(
        QStringLiteral("selectedText"), [this] { return TJValue(Editor().memoSql->SelText()); },
        [this](const TJValue &Value) { Editor().memoSql->replaceSelectedText(Value.ToString()); });
    RegistAccessor(
        QStringLiteral("sqlSeparator"), [this] { return TJValue(std::int32_t(Editor().SqlSeparator())); },
        [this](const TJValue &Value) {
            TfrmSqlQuery &editor = Editor();
            editor.SetSqlSeparator(TMultiSqlSeparator(CheckedOrdinal(Value, mssGO, kSqlSeparatorName)));
        });
    RegistAccessor(
        QStringLiteral("runOption"), [this] { return TJValue(std::int32_t(Editor().RunOption())); },
        [this](const TJValue &Value) {
            TfrmSqlQuery &editor = Editor();
            editor.SetRunOption(TSqlRunOption(CheckedOrdinal(Value, roAll, kRunOptionName)));
        });
    RegistAccessor(QStringLiteral("fileName"), [this] { return TJValue(Editor().FileName()); });
    RegistAccessor(
        QStringLiteral("col"), [this] { return TJValue(std::int32_t(Editor().memoSql->Col())); },
        [this](const TJValue &Value) { Editor().memoSql->SetCol(Value.ToInteger()); });
    RegistAccessor(
        QStringLiteral("row"), [this] { return TJValue(std::int32_t(Editor().memoSql->Row())); },
        [this](const TJValue &Value) { Editor().memoSql->SetRow(Value.ToInteger()); });
}

TKqSqlEditor::~TKqSqlEditor()
{
    // An exception that leaves a destructor ends the process, so a failed write-back is logged
    // instead.
    try {
        FlushWorkSource();
    } catch (const std::exception &e) {
        GlobalLogger().WriteError(QStringLiteral("KqSqlEditor source: ") + QString::fromUtf8(e.what()));
    }
}

TfrmSqlQuery &TKqSqlEditor::Editor() const
{
    return FormAs<TfrmSqlQuery>();
}

void TKqSqlEditor::FlushWorkSource()
{
    // The member is emptied first, so a second call finds nothing to write. If the window is
    // already gone, the script's changes are dropped.
    const TJObjectPtr workSource = std::exchange(m_WorkSource, TJObjectPtr());
    if (!workSource || !FormAlive())
        return;
    // The static cast holds because m_WorkSource is only ever filled with a TJStringList, by the
    // `source` getter.
    auto &copy = static_cast<TJStringList &>(*workSource);
    const QStringList ssLines = copy.Lines();
    TfrmSqlQuery &editor = Editor();
    // A copy that was merely read equals the editor's lines and must not mark the window as
    // modified.
    if (ssLines != editor.SqlLines())
        SetEditorLines(editor, ssLines);
    copy.SetLines({});
}

void TKqSqlEditor::RunSql(const TJValueList &Args)
{
    // Tested before anything runs: an option outside the range never
    // reaches the window.
    const bool bOption = Args.Count() > 0 && !Args.At(0).IsUndefined();
    // The 0 only fills the variable; without an argument bOption keeps it from the window, which
    // then runs with its current option.
    const int nOption = bOption ? CheckedOrdinal(Args.At(0), roAll, kRunOptionName) : 0;
    // Copied into the cancel handler as a QPointer, so a Stop after the window was destroyed finds
    // null and does nothing.
    QPointer<TfrmSqlQuery> editor;
    RunOnMainThread([&] { editor = &Editor(); });
    // Stop (on the main thread, while the window waits for its statement)
    // ends the rest of the run and cancels the statement at the server.
    const TScriptCancelScope cancel([editor] {
        if (!editor)
            return;
        editor->CancelSql();
        if (TKqExConnection *pConnection = editor->Connection(); pConnection && pConnection->IsBusySql())
            pConnection->CancelAsyncSql();
    });
    RunOnMainThread([&] {
        TfrmSqlQuery &form = Editor();
        // Nothing here puts the earlier option back: the one passed to runSql stays set on the
        // window.
        if (bOption)
            form.SetRunOption(TSqlRunOption(nOption));
        form.SetScriptRun(true);
        // Clears the flag on every way out, exceptions included. It holds a QPointer because the
        // window may be destroyed while RunQuery waits.
        const auto endScriptRun = qScopeGuard([pForm = QPointer<TfrmSqlQuery>(&form)] {
            if (pForm)
                pForm->SetScriptRun(false);
        });
        form.RunQuery(rmNormalRun, false);
    });
}

} // namespace KqScript
