// The SQL editor window's restore points: named snapshots of the whole text.

#include "editor/frmSqlQuery.h"

#include "core/DateTimeUtils.h"
#include "core/FormatSettings.h"
#include "sql/editor/CodeAssistEditor.h"

#include <QLineEdit>
#include <QTabBar>

// Keeps snapshots of the editor's whole text under titles in m_ssRestrePointList and puts one back
// on request. A title comes from the caller or is built from a run's time and result tabs.
// Restoring by title resolves to an index, and the index overload replaces the text.
void TfrmSqlQuery::AddRestrePoint(const QString &sTitle)
{
    m_ssRestrePointList.Add(sTitle, memoSql->text());
}

void TfrmSqlQuery::AddRunRestrePoint()
{
    QString sTitle = DateTimeToStr(Now()) + QStringLiteral(" - ") + txTime->text() + QStringLiteral("秒");
    if (tabDataSetList->count() > 0) {
        QStringList ssTitles;
        for (int i = 0; i < tabDataSetList->count(); ++i)
            ssTitles << tabDataSetList->tabText(i);
        sTitle += QStringLiteral("  結果セットタイトル : [") + ssTitles.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    AddRestrePoint(sTitle);
}

void TfrmSqlQuery::RestrePoint(const QString &sTitle)
{
    // A title that yields a negative index is dropped by the range check in the index overload.
    RestrePoint(m_ssRestrePointList.IndexOf(sTitle));
}

void TfrmSqlQuery::RestrePoint(int nIndex)
{
    // A run makes the editor read-only.
    if (memoSql->isReadOnly() || nIndex < 0 || nIndex >= m_ssRestrePointList.Count())
        return;
    const QString sSql = m_ssRestrePointList.Items(nIndex).Sql;
    TCodeAssistEditor::TUpdateBracket update(*memoSql);
    memoSql->beginUndoAction();
    // Selecting everything and replacing it inside one undo action lets a single undo bring back
    // the text from before the restore.
    memoSql->selectAll();
    memoSql->replaceSelectedText(sSql);
    memoSql->endUndoAction();
}
