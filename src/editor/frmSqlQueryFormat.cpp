// The SQL editor window's formatting commands and the greying of
// soft-deleted rows in its result grid.

#include "core/AppMessageBox.h"
#include "core/Logger.h"
#include "core/MessageBoxFlags.h"
#include "core/ShellServices.h"
#include "core/TickCount.h"
#include "db/connection/KqExConnection.h"
#include "editor/SqlQueryFormat.h"
#include "editor/frmSqlQuery.h"
#include "settings/KqOption.h"
#include "sql/editor/CodeAssistEditor.h"
#include "table/SoftDeleteCondition.h"
#include "table/TableGridRules.h"
#include "ui/components/GDIPlusHelper.h"
#include "ui/components/KVDBGrid.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

// Formats SQL in the editor and greys soft-deleted rows in the result grid. Formatting takes the
// selection, or the whole text without one, and puts the result back as a single undo step. For
// greying, the checked state of menuSqlSoftDeleteDisabler is the one state that counts: the check
// box only triggers that action and is then set to match. The condition is read and written per
// database name and reaches the grid through SetSoftDeleteCondition.
void TfrmSqlQuery::CreateFormatCommands()
{
    auto add = [this](const char *pName, const QString &sCaption, const QKeySequence &Shortcut,
                   std::function<void()> fnClick) {
        QAction *pAction = menuSql->addAction(sCaption);
        pAction->setObjectName(QLatin1String(pName));
        pAction->setShortcut(Shortcut);
        connect(pAction, &QAction::triggered, this, [this, fnClick] { Guarded(fnClick); });
        return pAction;
    };
    menuSql->addSeparator();
    menuSqlFormatSQL = add("menuSqlFormatSQL", QStringLiteral("SQL の整形(&Q)"), QKeySequence(Qt::CTRL | Qt::Key_Q),
        [this] { menuSqlFormatSQLClick(); });
    // The same code is passed to RecordMacroCommand in menuSqlFormatSQLClick; change both
    // together. The same goes for -205 and the one-line command.
    menuSqlFormatSQL->setProperty("velqMacroCode", -204);
    menuSqlFormat1LineSQL = add("menuSqlFormat1LineSQL", QStringLiteral("SQL を1行に整形(&E)"),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Q), [this] { menuSqlFormat1LineSQLClick(); });
    menuSqlFormat1LineSQL->setProperty("velqMacroCode", -205);
    CreateSourceStringMenu();
    menuSql->addSeparator();
    menuSqlSoftDeleteDisabler = add("menuSqlSoftDeleteDisabler", QStringLiteral("論理削除行をグレー表示(&D)"),
        QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_D), [this] { SoftDeleteDisablerToggled(); });
    // A checkable action flips its state before triggered fires, so SoftDeleteDisablerToggled
    // already reads the new state.
    menuSqlSoftDeleteDisabler->setCheckable(true);
    menuSqlSoftDeleteCondition = add("menuSqlSoftDeleteCondition", QStringLiteral("論理削除行をグレー表示する条件 ..."),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::ALT | Qt::Key_D), [this] { menuSqlSoftDeleteConditionClick(); });

    ckSoftDeleteDisabler = new QCheckBox(QStringLiteral("論理削除行をグレー表示"), pnlDataSetInfo);
    ckSoftDeleteDisabler->setObjectName(QStringLiteral("ckSoftDeleteDisabler"));
    btSoftDeleteCondition = new QToolButton(pnlDataSetInfo);
    btSoftDeleteCondition->setObjectName(QStringLiteral("btSoftDeleteCondition"));
    btSoftDeleteCondition->setText(QStringLiteral("条件式"));
    btSoftDeleteCondition->setAutoRaise(true);
    // Before the execute status, in the record count's row.
    const int nAt = m_pDataSetInfoRow->indexOf(lbExecuteStatus);
    // Both inserts use the same index, so the later one ends up in front. With the status at 3,
    // the button goes to 3, then the check box takes 3 and pushes the button to 4 and the status
    // to 5.
    m_pDataSetInfoRow->insertWidget(nAt, btSoftDeleteCondition);
    m_pDataSetInfoRow->insertWidget(nAt, ckSoftDeleteDisabler);
    // Uses clicked, which setChecked does not emit, so copying the state back to the box does not
    // start another round.
    connect(ckSoftDeleteDisabler, &QCheckBox::clicked, this, [this] { menuSqlSoftDeleteDisablerClick(); });
    connect(btSoftDeleteCondition, &QToolButton::clicked, this,
        [this] { Guarded([this] { menuSqlSoftDeleteConditionClick(); }); });
}

// ---- Formatting ----

QString TfrmSqlQuery::FormatSql(const QString &sSql, TKqExConnection *pConnection)
{
    return FormatSqlWithOptions(sSql, GlobalOption(), pConnection);
}

void TfrmSqlQuery::FormatSql()
{
    TKqExConnection *pConnection = TabConnection();
    const bool bSelected = memoSql->SelLength() > 0;
    // Lives to the end of the method, so it also covers the formatting and is released if the
    // formatter throws.
    TCodeAssistEditor::TUpdateBracket update(*memoSql);
    const QString sText = bSelected ? memoSql->SelText() : memoSql->text();
    const qint64 nStart = GetTickCount64();
    // A formatter error leaves the text as it was.
    const QString sFormatted = FormatSql(sText, pConnection);
    m_pHost->SetStatusBarText(0, SqlFormatStatusText(GetTickCount64() - nStart));
    // Groups the replacement so that one undo brings the old text back.
    memoSql->beginUndoAction();
    // Selected only now, after formatting has succeeded, so an error leaves the caret and
    // selection alone too.
    if (!bSelected)
        memoSql->selectAll();
    memoSql->replaceSelectedText(sFormatted);
    memoSql->endUndoAction();
    memoSql->setModified(true);
}

void TfrmSqlQuery::menuSqlFormatSQLClick()
{
    if (memoSql->isReadOnly())
        return;
    // Comes before the recording: if formatting throws, no macro command is stored.
    FormatSql();
    RecordMacroCommand(-204);
}

void TfrmSqlQuery::menuSqlFormat1LineSQLClick()
{
    if (memoSql->isReadOnly())
        return;
    TKqExConnection *pConnection = TabConnection();
    // Selects everything before formatting, unlike FormatSql, so after a formatter error the text
    // is unchanged but stays selected.
    if (memoSql->SelLength() == 0)
        memoSql->selectAll();
    const QString sText = memoSql->SelText();
    const qint64 nStart = GetTickCount64();
    const QString sFormatted = FormatSqlOneLineWithOptions(sText, GlobalOption(), pConnection);
    m_pHost->SetStatusBarText(0, SqlFormatStatusText(GetTickCount64() - nStart));
    {
        TCodeAssistEditor::TUpdateBracket update(*memoSql);
        memoSql->beginUndoAction();
        memoSql->replaceSelectedText(sFormatted);
        memoSql->endUndoAction();
    }
    RecordMacroCommand(-205);
    memoSql->setModified(true);
}

// ---- Soft-deleted rows ----

bool TfrmSqlQuery::SoftDeleteGreying() const
{
    return menuSqlSoftDeleteDisabler->isChecked();
}

// An empty result means the user has already been warned; callers just stop.
QString TfrmSqlQuery::SoftDeleteDatabaseName()
{
    // Without a result's connection the database box names the database.
    const QString sName = m_Connection ? m_Connection->DatabaseName() : TabDatabaseName();
    if (sName.isEmpty())
        AppMessageBox(QStringLiteral("データベースが指定されていません。"), MB_OK | MB_ICONWARNING);
    return sName;
}

void TfrmSqlQuery::SetSoftDeleteCondition(const QString &sCondition)
{
    // The old condition goes first and the repaint is requested before SetCondition. If the new
    // text does not parse, rows are no longer greyed by the old one.
    m_SoftDeleteDisabler->Clear();
    gridData->InvalidateGrid();
    m_SoftDeleteDisabler->SetCondition(sCondition);
}

void TfrmSqlQuery::menuSqlSoftDeleteDisablerClick()
{
    // Goes through the action, so menu, shortcut and check box share one path. Guarded is already
    // applied in the action's own handler.
    menuSqlSoftDeleteDisabler->trigger();
}

void TfrmSqlQuery::SoftDeleteDisablerToggled()
{
    const bool bOn = menuSqlSoftDeleteDisabler->isChecked();
    ckSoftDeleteDisabler->setChecked(bOn);
    if (!bOn) {
        // An empty condition switches the greying off; the stored one is left untouched for the
        // next time.
        SetSoftDeleteCondition(QString());
        return;
    }
    const QString sDatabase = SoftDeleteDatabaseName();
    if (sDatabase.isEmpty())
        return;
    const QString sCondition = ReadSoftDeleteCondition(sDatabase);
    // A blank condition counts as none, so the user is asked for one. The action is already
    // checked by now, so the condition entered there is applied at once.
    if (sCondition.trimmed().isEmpty())
        menuSqlSoftDeleteConditionClick();
    else
        // A stored condition that no longer parses is shown; greying stays
        // on without greying anything.
        SetSoftDeleteCondition(sCondition);
}

void TfrmSqlQuery::menuSqlSoftDeleteConditionClick()
{
    const QString sDatabase = SoftDeleteDatabaseName();
    if (sDatabase.isEmpty())
        return;
    QString sCondition = ReadSoftDeleteCondition(sDatabase);
    // The dialog gets the stored text and hands back the edited one in the same variable. A false
    // return leaves both the stored condition and the grid as they were.
    if (!ShellServices().MainWindow().ShowSoftDeleteDisabler(sCondition, nullptr, QString(), m_DataSet))
        return;
    WriteSoftDeleteCondition(sDatabase, sCondition);
    // The condition is stored even while greying is off, and takes effect only when it is on.
    if (SoftDeleteGreying())
        SetSoftDeleteCondition(sCondition);
}

void TfrmSqlQuery::SoftDeleteAfterRun()
{
    // Greying that is already on must not be triggered again, as that would turn it off. Without a
    // connection there is no database name to look up a condition for.
    if (!GlobalOption().SqlSoftDeleteDefault || SoftDeleteGreying() || !m_Connection)
        return;
    // Only a condition that is already stored turns greying on, so a run does not end in the
    // condition dialog.
    if (!ReadSoftDeleteCondition(m_Connection->DatabaseName()).trimmed().isEmpty())
        menuSqlSoftDeleteDisabler->trigger();
}
