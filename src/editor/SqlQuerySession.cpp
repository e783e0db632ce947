/*
 * Saves a SQL window's text, caret, database, run settings and title in a session record and
 * restores them from it. Restoring starts with the text, because loading it changes the modified
 * state and the caption, and ends with the caret, which needs the text in place. Caret positions
 * count from 1 in the record and from 0 in the editor.
 */
#include "editor/frmSqlQuery.h"

#include "core/EncodingList.h"
#include "sql/editor/CodeAssistEditor.h"

#include <QCheckBox>
#include <QComboBox>

bool TfrmSqlQuery::GetSessionRecord(TDocumentSessionRecord &Record) const
{
    Record.sType = QStringLiteral("SQL");
    Record.sText = memoSql->text();
    Record.sFileName = m_sFileName;
    Record.bModified = GetModified();
    Record.sTitle = Title();
    Record.TitleColor = TitleColor();
    Record.nUseIndex = UseIndex();
    int nLine = 0;
    int nIndex = 0;
    memoSql->getCursorPosition(&nLine, &nIndex);
    Record.nCaretLine = nLine + 1;
    Record.nCaretColumn = nIndex + 1;
    Record.sDatabase = cmbDatabase->currentText();
    Record.nRunOption = int(m_RunOption);
    Record.nSqlSeparator = int(m_MultiSqlSeparator);
    Record.bSqlErrorStop = m_bSqlErrorStop;
    Record.bEnableMaxRecords = m_bEnableMaxRecords;
    // The encoding is recorded just for a window with a file name; otherwise the name stays as it
    // was in the record.
    if (!m_sFileName.isEmpty() && m_Encoding)
        Record.sEncodingName = GetEncodingName(m_Encoding);
    Record.dMemoHeightRatio = m_nMemoHeightRatio;
    return true;
}

void TfrmSqlQuery::SetSessionRecord(const TDocumentSessionRecord &Record)
{
    // With bKeepText the text, file name, modified state and encoding stay untouched, while the
    // settings below are still restored.
    if (!Record.bKeepText) {
        if (Record.bFromFile)
            LoadFromFile(Record.sFileName);
        else
            SetSql(Record.sText);
        // Set for both sources, so text restored from the record itself stays tied to its file.
        m_sFileName = Record.sFileName;
        if (!m_sFileName.isEmpty())
            SetFileCaption();
        memoSql->setModified(Record.bModified);
        // Putting the text in marked the caption as changed.
        if (!Record.bModified)
            SetCaption(WithoutModifiedMark(Caption()));
        // Comes after loading so that the recorded encoding has the last word, and before the
        // label is updated.
        if (!Record.sEncodingName.isEmpty())
            m_Encoding = GetEncodingByName(Record.sEncodingName);
        UpdateEncodingLabel();
    }
    show();
    SetMemoHeightRatio(Record.dMemoHeightRatio);
    if (!Record.sDatabase.isEmpty()) {
        // A database no longer registered stays named, as the user left it.
        if (cmbDatabase->findText(Record.sDatabase) < 0)
            cmbDatabase->addItem(Record.sDatabase);
        // Looked up again because an entry just added has no index from the first search.
        cmbDatabase->setCurrentIndex(cmbDatabase->findText(Record.sDatabase));
    }
    // The number is checked before the cast; a value outside the range leaves the current run
    // option alone. The separator below is checked likewise against its combo box.
    if (Record.nRunOption >= roProcedureDDL && Record.nRunOption <= roAll)
        SetRunOption(TSqlRunOption(Record.nRunOption));
    if (Record.nSqlSeparator >= 0 && Record.nSqlSeparator < cmbSqlSeparater->count())
        SetSqlSeparator(TMultiSqlSeparator(Record.nSqlSeparator));
    m_bSqlErrorStop = Record.bSqlErrorStop;
    ckSqlErrorStop->setChecked(m_bSqlErrorStop);
    m_bEnableMaxRecords = Record.bEnableMaxRecords;
    // The box means "no limit", so it shows the inverse of the field.
    ckSqlDisableMaxRecords->setChecked(!m_bEnableMaxRecords);
    if (!Record.sTitle.isEmpty())
        SetTitle(Record.sTitle);
    if (Record.TitleColor != clNone)
        SetTitleColor(Record.TitleColor);
    // A line of 0 means no caret was recorded. A column of 0 is raised to the line's start.
    if (Record.nCaretLine > 0)
        memoSql->setCursorPosition(Record.nCaretLine - 1, std::max(0, Record.nCaretColumn - 1));
}
