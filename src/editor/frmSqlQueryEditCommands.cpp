// The Edit menu's text commands of the SQL editor window: conversions, line
// sorting, the quoted comma list, comments, indents, the code strippers,
// restore points, the grid cell's NULL and BLOB commands, and the menu's
// state when it opens.

#include "core/AppMessageBox.h"
#include "core/DataSource.h"
#include "core/DateTimeUtils.h"
#include "core/Field.h"
#include "core/FormatSettings.h"
#include "core/MessageBoxFlags.h"
#include "core/ShellServices.h"
#include "db/connection/KqExConnection.h"
#include "editor/EditorSelection.h"
#include "editor/frmSqlQuery.h"
#include "editor/frmSqlSelectRestrePoint.h"
#include "settings/KqOption.h"
#include "sql/CodeStripper.h"
#include "sql/editor/CodeAssistEditor.h"
#include "ui/components/KVDBGrid.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>

namespace {

// Name of the dynamic property that ties a menu action to its macro code. CreateEditCommands
// writes it and RunMacroCommand reads it, so both must use this one constant.
const char kMacroCode[] = "velqMacroCode";

} // namespace

// Replaces the selected text as a single undo step. The start is read before the replacement,
// because that moves the selection. With bSelectResult the new text is selected from the same
// start over its own length, so 3 characters that become 5 leave all 5 selected.
void ReplaceEditorSelection(TCodeAssistEditor &Editor, const QString &sText, bool bSelectResult)
{
    const int nStart = Editor.SelStart();
    {
        // The inner block closes this bracket before the new selection is set below.
        TCodeAssistEditor::TUpdateBracket update(Editor);
        Editor.beginUndoAction();
        Editor.replaceSelectedText(sText);
        Editor.endUndoAction();
    }
    if (bSelectResult)
        Editor.SetSelection(nStart, int(sText.size()));
}

// Maps the editor's line end mode to the characters themselves, for text that is built outside the
// editor and then put back. The default branch covers the Windows mode.
QString EditorEol(const TCodeAssistEditor &Editor)
{
    switch (Editor.eolMode()) {
    case QsciScintilla::EolUnix:
        return QStringLiteral("\n");
    case QsciScintilla::EolMac:
        return QStringLiteral("\r");
    default:
        return QStringLiteral("\r\n");
    }
}

void TfrmSqlQuery::CreateEditCommands()
{
    // Creates one menu action and returns it, so that a caller can keep the pointer for later
    // state changes. A code of 0 leaves the property unset. The code only makes the action
    // findable by RunMacroCommand; recording it is the job of each handler, which must pass the
    // same number to RecordMacroCommand.
    auto add = [this](QMenu *pMenu, const char *pName, const QString &sCaption, const QKeySequence &Shortcut,
                   std::function<void()> fnClick, int nMacroCode = 0) {
        QAction *pAction = pMenu->addAction(sCaption);
        pAction->setObjectName(QLatin1String(pName));
        pAction->setShortcut(Shortcut);
        if (nMacroCode != 0)
            pAction->setProperty(kMacroCode, nMacroCode);
        // fnClick is captured by value, since the parameter is gone long before the first click.
        connect(pAction, &QAction::triggered, this, [this, fnClick] { Guarded(fnClick); });
        return pAction;
    };
    const auto keys = [](Qt::KeyboardModifiers mods, Qt::Key key) {
        return QKeySequence(mods | key);
    };
    // Most pairs of opposite conversions share a key: Ctrl+Alt runs one direction and adding Shift
    // runs the other, as with Ctrl+Alt+U for upper case and Shift+Ctrl+Alt+U for lower case.
    const Qt::KeyboardModifiers ca = Qt::ControlModifier | Qt::AltModifier;
    const Qt::KeyboardModifiers sca = ca | Qt::ShiftModifier;

    menuEdit->addSeparator();
    menuEditConvert = menuEdit->addMenu(QStringLiteral("変換"));
    menuEditConvert->setObjectName(QStringLiteral("menuEditConvert"));
    // The editor's own conversions record their code once they are done.
    struct TEditorConversion
    {
        const char *pName;
        QString sCaption;
        QKeySequence Shortcut;
        void (TCodeAssistEditor::*fnConvert)();
        int nCode;
    };
    // The codes are looked up by value, not by row, so rows may be moved freely. Each code must
    // stay unique, because RunMacroCommand stops at the first action that carries it.
    const TEditorConversion conversions[] = {
        { "menuEditUpperCase", QStringLiteral("大文字化"), keys(ca, Qt::Key_U), &TCodeAssistEditor::ConvertUpperCase,
            -103 },
        { "menuEditLowerCase", QStringLiteral("小文字化"), keys(sca, Qt::Key_U), &TCodeAssistEditor::ConvertLowerCase,
            -104 },
        { "menuEditToTab", QStringLiteral("空白をタブへ変換"), keys(ca, Qt::Key_S), &TCodeAssistEditor::ConvertToTab,
            -106 },
        { "menuEditToSpace", QStringLiteral("タブを空白へ変換"), keys(sca, Qt::Key_S),
            &TCodeAssistEditor::ConvertToSpace, -105 },
        { "menuEditToFull", QStringLiteral("半角を全角へ変換"), keys(ca, Qt::Key_F), &TCodeAssistEditor::ConvertToFull,
            -107 },
        { "menuEditToHalf", QStringLiteral("全角を半角へ変換"), keys(sca, Qt::Key_F), &TCodeAssistEditor::ConvertToHalf,
            -108 },
        { "menuEditToHiragana", QStringLiteral("カタカナをひらがなへ変換"), keys(ca, Qt::Key_N),
            &TCodeAssistEditor::ConvertToHiragana, -109 },
        { "menuEditToKatakana", QStringLiteral("ひらがなをカタカナへ変換"), keys(sca, Qt::Key_N),
            &TCodeAssistEditor::ConvertToKatakana, -110 },
        { "menuEditToTraditionalChinese", QStringLiteral("中国語の簡体字を繁体字へ変換"), keys(ca, Qt::Key_Z),
            &TCodeAssistEditor::ConvertToTraditionalChinese, -112 },
        { "menuEditToSimplifiedChinese", QStringLiteral("中国語の繁体字を簡体字へ変換"), keys(sca, Qt::Key_Z),
            &TCodeAssistEditor::ConvertToSimplifiedChinese, -111 },
    };
    for (const TEditorConversion &c : conversions) {
        // The member pointer and the code are copied out of the row, because the table is local
        // and the handler outlives it.
        const auto fnConvert = c.fnConvert;
        const int nCode = c.nCode;
        add(
            menuEditConvert, c.pName, c.sCaption, c.Shortcut,
            [this, fnConvert, nCode] {
                (memoSql->*fnConvert)();
                RecordMacroCommand(nCode);
            },
            nCode);
    }
    menuEditConvert->addSeparator();
    struct TCompoundConversion
    {
        const char *pName;
        QString sCaption;
        QKeySequence Shortcut;
        TCompoundWordCase Casing;
    };
    const TCompoundConversion compounds[] = {
        { "menuEditToUpperSnakeCase", QStringLiteral("スネークケース（大文字）へ変換"), keys(ca, Qt::Key_1),
            cwcUpperSnakeCase },
        { "menuEditToLowerSnakeCase", QStringLiteral("スネークケース（小文字）へ変換"), keys(sca, Qt::Key_1),
            cwcLowerSnakeCase },
        { "menuEditToPascalCase", QStringLiteral("パスカルケースへ変換"), keys(ca, Qt::Key_2), cwcPascalCase },
        { "menuEditToCamelCase", QStringLiteral("キャメルケースへ変換"), keys(sca, Qt::Key_2), cwcCamelCase },
    };
    // These rows get no macro code and their handler records none, so RunMacroCommand cannot reach
    // them. The same holds for the keyword and identifier rows below.
    for (const TCompoundConversion &c : compounds) {
        const TCompoundWordCase casing = c.Casing;
        add(menuEditConvert, c.pName, c.sCaption, c.Shortcut,
            [this, casing] { ConvertCompoundWordEditor(*memoSql, casing); });
    }
    struct TCaseConversion
    {
        const char *pName;
        QString sCaption;
        QKeySequence Shortcut;
        TFormatCaseOption Keyword;
        TFormatCaseOption Identifier;
    };
    // Each row names a case for either keywords or identifiers and gives coNoproc for the other
    // one, so a command changes one group at a time.
    const TCaseConversion cases[] = {
        { "menuEditToUpperCaseKeyword", QStringLiteral("キーワードを大文字へ変換"), keys(ca, Qt::Key_K), coUpperCase,
            coNoproc },
        { "menuEditToLowerCaseKeyword", QStringLiteral("キーワードを小文字へ変換"), keys(sca, Qt::Key_K), coLowerCase,
            coNoproc },
        { "menuEditToUpperCaseIdentifier", QStringLiteral("キーワード以外の識別子を大文字へ変換"), keys(ca, Qt::Key_I),
            coNoproc, coUpperCase },
        { "menuEditToLowerCaseIdentifier", QStringLiteral("キーワード以外の識別子を小文字へ変換"), keys(sca, Qt::Key_I),
            coNoproc, coLowerCase },
    };
    for (const TCaseConversion &c : cases) {
        const TFormatCaseOption keyword = c.Keyword;
        const TFormatCaseOption identifier = c.Identifier;
        add(menuEditConvert, c.pName, c.sCaption, c.Shortcut,
            [this, keyword, identifier] { ConvertKeywordIdentifierCase(*memoSql, keyword, identifier); });
    }
    menuEditConvert->addSeparator();
    // The codes -201 and -202 are repeated in menuEditSortClick, which picks between them by
    // direction. Change both places together.
    add(
        menuEditConvert, "menuEditSortAsc", QStringLiteral("複数行をソート(昇順)"), {},
        [this] { menuEditSortClick(false); }, -201);
    add(
        menuEditConvert, "menuEditSortDesc", QStringLiteral("複数行をソート(降順)"), {},
        [this] { menuEditSortClick(true); }, -202);
    add(
        menuEditConvert, "menuEditToCommaLiteral", QStringLiteral("改行区切り→シングルクォート括り・カンマ区切り"), {},
        [this] { menuEditToCommaLiteralClick(); }, -203);

    menuEditCommentout = add(
        menuEdit, "menuEditCommentout", QStringLiteral("コメントアウト"), QKeySequence(Qt::CTRL | Qt::Key_K),
        [this] { menuEditCommentoutClick(); }, -101);
    menuEditUncommentout = add(
        menuEdit, "menuEditUncommentout", QStringLiteral("コメントアウト解除"),
        QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_K), [this] { menuEditUncommentoutClick(); }, -102);
    menuEdit->addSeparator();
    // The row order matters: the index is the kind handed to StripCode and also fixes the macro
    // code. A new kind goes at the end, and the loop bound below must grow with it.
    const std::pair<const char *, QString> strippers[] = {
        { "menuEditCodeStripperC", QStringLiteral("C,Javaのソースから文字列を抜き出して貼り付け") },
        { "menuEditCodeStripperVB", QStringLiteral("VBのソースから文字列を抜き出して貼り付け") },
        { "menuEditCodeStripperPascal", QStringLiteral("Pascalのソースから文字列を抜き出して貼り付け") },
        { "menuEditCodeStripperXML", QStringLiteral("XMLからタグを除去して貼り付け") },
    };
    // The code is -206 less the index, so the C row gets -206, VB -207, Pascal -208 and XML -209.
    // menuEditCodeStripperClick repeats this formula when it records.
    for (int nKind = 0; nKind < 4; ++nKind)
        add(
            menuEdit, strippers[nKind].first, strippers[nKind].second, {},
            [this, nKind] { menuEditCodeStripperClick(nKind); }, -206 - nKind);
    menuEdit->addSeparator();
    menuEditAddRestrePoint = add(menuEdit, "menuEditAddRestrePoint", QStringLiteral("復元ポイントを追加する..."),
        QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_R), [this] { menuEditAddRestrePointClick(); });
    menuEditSelectRestrePoint = add(menuEdit, "menuEditSelectRestrePoint", QStringLiteral("復元ポイントへ戻す..."),
        QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::ALT | Qt::Key_R), [this] { menuEditSelectRestrePointClick(); });
    menuEdit->addSeparator();
    menuEditSetNull = add(menuEdit, "menuEditSetNull", QStringLiteral("セルにNULLを設定(&N)"),
        QKeySequence(Qt::SHIFT | Qt::Key_Delete), [this] { menuEditSetNullClick(); });
    // Shift+Del cuts in the editor: the NULL key belongs to the grid.
    menuEditSetNull->setShortcutContext(Qt::WidgetShortcut);
    // A widget shortcut fires only while a widget that holds the action has the focus. Adding the
    // action to the grid is what makes Shift+Del work there.
    gridData->addAction(menuEditSetNull);
    menuEditBlob = add(menuEdit, "menuEditBlob", QStringLiteral("Blob エディタ(&B)..."),
        QKeySequence(Qt::CTRL | Qt::Key_B), [this] { menuEditBlobClick(); });
    // The grid's popup gets an action of its own for the same handler. It has no shortcut, so it
    // does not compete with the menu entry for Shift+Del.
    if (QAction *pInputNull = popmenuDBGrid->addAction(QStringLiteral("NULLを入力する"))) {
        pInputNull->setObjectName(QStringLiteral("popmenuDBGridInputNull"));
        connect(pInputNull, &QAction::triggered, this, [this] { Guarded([this] { menuEditSetNullClick(); }); });
    }
    // The state is refreshed just before the menu appears. A shortcut or a tool button can run a
    // command without opening the menu, which is why the handlers repeat the checks that matter to
    // them.
    connect(menuEdit, &QMenu::aboutToShow, this, [this] { Guarded([this] { menuEditClick(); }); });

    // Tool buttons beside the run buttons.
    auto addButton
        = [this](const char *pName, const QString &sText, const QString &sHint, std::function<void()> fnClick) {
              auto *pButton = new QToolButton(pnlToolbar);
              pButton->setObjectName(QLatin1String(pName));
              pButton->setText(sText);
              pButton->setToolTip(sHint);
              pButton->setAutoRaise(true);
              ShellServices().MainWindow().LoadPicture(pButton, QStringLiteral("frmSqlQuery"));
              // The cast is unchecked, so pnlToolbar must already have a QHBoxLayout with at least
              // three items. The position is counted from the end before the insertion: with 8
              // items the button goes to index 5, and the next one, with 9 items, to index 6. The
              // buttons therefore stand in the order in which they are created.
              auto *pLayout = static_cast<QHBoxLayout *>(pnlToolbar->layout());
              // Before the stretch that keeps the run time at the right.
              pLayout->insertWidget(pLayout->count() - 3, pButton);
              connect(pButton, &QToolButton::clicked, this, [this, fnClick] { Guarded(fnClick); });
              return pButton;
          };
    btCommentOut = addButton("btCommentOut", QStringLiteral("--"),
        QStringLiteral("現在行又は選択範囲をコメントアウト(Ctrl+K)"), [this] { menuEditCommentoutClick(); });
    btUncommentOut = addButton("btUncommentOut", QStringLiteral("-x"),
        QStringLiteral("現在行又は選択範囲のコメントアウトを解除(Shift+Ctrl+K)"),
        [this] { menuEditUncommentoutClick(); });
    btIndent = addButton("btIndent", QStringLiteral("→"), QStringLiteral("現在行又は選択範囲をインデント(Tab)"),
        [this] { btIndentClick(); });
    btUnindent = addButton("btUnindent", QStringLiteral("←"),
        QStringLiteral("現在行又は選択範囲のインデントを解除(Shift+Tab)"), [this] { btUnindentClick(); });

}

// Handlers call this on every run; the check for a recording in progress is kept here so that they
// need none.
void TfrmSqlQuery::RecordMacroCommand(int nCommand)
{
    if (memoSql->IsKeyMacroRecoding())
        memoSql->AddKeyMacroCommand(nCommand, QString());
}

// Runs the command with the given code through its menu action, so a replay takes the same guarded
// path as a click. True means that an action was found, not that it changed anything: a comment
// command on a read-only editor still returns true.
bool TfrmSqlQuery::RunMacroCommand(int nCommand)
{
    // 0 is no code: items without one read as 0.
    if (nCommand == 0)
        return false;
    // The search goes through all levels of children, which is how it reaches the actions owned by
    // the submenus.
    for (QAction *pAction : findChildren<QAction *>()) {
        if (pAction->property(kMacroCode).toInt() == nCommand) {
            pAction->trigger();
            return true;
        }
    }
    return false;
}

// ---- Conversions ----

void TfrmSqlQuery::ConvertKeywordIdentifierCase(
    TCodeAssistEditor &CAEditor, TFormatCaseOption KeywordCasing, TFormatCaseOption IdentifierCasing)
{
    // Without a selection this command asks for one and stops, whereas ConvertCompoundWordEditor
    // tries to select a word itself.
    if (!CAEditor.Selected()) {
        AppMessageBox(QStringLiteral("文字列を選択してください。"), MB_OK);
        return;
    }
    // The result stays selected, so another conversion can be applied to the same text at once.
    ReplaceEditorSelection(
        CAEditor, ConvertKeywordIdentifierCaseText(CAEditor.SelText(), KeywordCasing, IdentifierCasing), true);
}

void TfrmSqlQuery::ConvertCompoundWordEditor(TCodeAssistEditor &CAEditor, TCompoundWordCase Casing)
{
    // SelectWord may find no word to take, so the selection is tested again before anything is
    // replaced.
    if (!CAEditor.Selected())
        CAEditor.SelectWord();
    if (!CAEditor.Selected())
        return;
    ReplaceEditorSelection(CAEditor, ConvertCompoundWordText(CAEditor.SelText(), Casing), true);
}

// Sorts the selected lines and puts them back with the editor's own line ends. The result is not
// reselected.
void TfrmSqlQuery::menuEditSortClick(bool bDescending)
{
    // The code is recorded before the selection is looked at, so the command enters the macro even
    // when there is nothing to sort. On replay the selection of that moment decides.
    RecordMacroCommand(bDescending ? -202 : -201);
    if (memoSql->SelLength() > 0)
        ReplaceEditorSelection(*memoSql, SortTextLines(memoSql->SelText(), bDescending, EditorEol(*memoSql)), false);
}

void TfrmSqlQuery::menuEditToCommaLiteralClick()
{
    // As with sorting, the command is recorded whether or not any text is selected.
    RecordMacroCommand(-203);
    if (memoSql->SelLength() > 0)
        ReplaceEditorSelection(*memoSql, LinesToCommaLiteral(memoSql->SelText()), false);
}

// ---- Comments and indents ----

void TfrmSqlQuery::menuEditCommentoutClick()
{
    // A read-only editor ends the command here, so it is neither carried out nor recorded.
    if (memoSql->isReadOnly())
        return;
    CommentSelection();
    RecordMacroCommand(-101);
}

void TfrmSqlQuery::menuEditUncommentoutClick()
{
    if (memoSql->isReadOnly())
        return;
    UncommentSelection();
    RecordMacroCommand(-102);
}

// Indents the selected block or, without a selection, the caret's line. A tab type of 0 means one
// tab character; any other value means as many spaces as the tab width.
void TfrmSqlQuery::btIndentClick()
{
    if (memoSql->isReadOnly())
        return;
    const TKqOption &option = GlobalOption();
    const bool bTab = option.SqlEditorTabCharType == 0;
    // Keeps at least one space, so that a width of 0 or less still indents.
    const int nWidth = std::max(1, int(option.SqlEditorTabWidth));
    if (memoSql->Selected()) {
        // Spaces go in one column per pass. The undo bracket joins the passes, so a width of 4 is
        // taken back by one undo and not by four.
        memoSql->beginUndoAction();
        if (bTab)
            memoSql->IndentBlock(u'\t');
        else
            for (int i = 0; i < nWidth; ++i)
                memoSql->IndentBlock(u' ');
        memoSql->endUndoAction();
        return;
    }
    // Row and Col below need an existing line.
    if (memoSql->LineCount() == 0)
        return;
    const QString sIndent = bTab ? QStringLiteral("\t") : QString(nWidth, u' ');
    const int nRow = memoSql->Row();
    const int nCol = memoSql->Col();
    // With nothing selected, the replacement is a plain insertion at the caret, which is first
    // moved to the line start. Afterwards the caret moves along with its text: from column 5 with
    // four spaces added it goes to column 9.
    memoSql->SetCaret(nRow, 0);
    memoSql->replaceSelectedText(sIndent);
    memoSql->SetCaret(nRow, nCol + int(sIndent.size()));
}

void TfrmSqlQuery::btUnindentClick()
{
    if (memoSql->isReadOnly())
        return;
    if (memoSql->Selected()) {
        memoSql->UnindentBlock();
        return;
    }
    if (memoSql->LineCount() == 0)
        return;
    const int nRow = memoSql->Row();
    const int nCol = memoSql->Col();
    const QString sLine = memoSql->LineText(nRow);
    // Counts what to take from the line start: one tab, or leading spaces up to the tab width.
    // With a width of 4, a line that starts with two spaces loses two, and one that starts with a
    // space and then a tab loses only the space.
    int nRemove = 0;
    if (sLine.startsWith(u'\t'))
        nRemove = 1;
    else
        while (nRemove < GlobalOption().SqlEditorTabWidth && nRemove < sLine.size() && sLine[nRemove] == u' ')
            ++nRemove;
    if (nRemove == 0)
        return;
    // Moving the caret to the line start first lets SelStart supply that line's text position,
    // which SetSelection needs in place of a row and column.
    memoSql->SetCaret(nRow, 0);
    memoSql->SetSelection(memoSql->SelStart(), nRemove);
    memoSql->replaceSelectedText(QString());
    // The caret follows its text but stops at the line start: from column 1 with four spaces
    // removed, the difference is -3 and the caret goes to 0.
    memoSql->SetCaret(nRow, std::max(0, nCol - nRemove));
}

// Inserts what StripCode extracts from the clipboard text. nKind is the row index of the stripper
// table in CreateEditCommands. The code is recorded last, so an exception on the way leaves no
// entry in the macro.
void TfrmSqlQuery::menuEditCodeStripperClick(int nKind)
{
    if (memoSql->isReadOnly())
        return;
    // A stripper that fails leaves the text as it is.
    memoSql->InsertText(StripCode(QApplication::clipboard()->text(), nKind));
    RecordMacroCommand(-206 - nKind);
}

// ---- Restore points ----

QStringList TfrmSqlQuery::RestrePointTitles() const
{
    QStringList ssTitles;
    for (int i = 0; i < m_ssRestrePointList.Count(); ++i)
        ssTitles << m_ssRestrePointList.Items(i).Title;
    return ssTitles;
}

void TfrmSqlQuery::menuEditAddRestrePointClick()
{
    // An empty text has no state worth keeping; the menu entry is disabled by the same test.
    if (memoSql->text().isEmpty())
        return;
    // The current date and time is the suggested title. A false answer from the input box adds no
    // point.
    QString sTitle = DateTimeToStr(Now());
    if (ShellServices().MessageBoxes().InputBox(QStringLiteral("復元ポイントの追加"),
            QStringLiteral("復元ポイントを追加するといつでもSQLをそのときの状態に戻すことが出来ます。"), sTitle, false))
        AddRestrePoint(sTitle);
}

void TfrmSqlQuery::menuEditSelectRestrePointClick()
{
    // Going back replaces the text, so it is refused for a read-only editor, and also while a key
    // macro is being recorded.
    if (memoSql->isReadOnly() || memoSql->IsKeyMacroRecoding() || m_ssRestrePointList.IsEmpty())
        return;
    // When this callback is set it takes the place of the dialog. It answers with a title, and an
    // empty one means that nothing was chosen.
    if (OnSelectRestrePoint) {
        const QString sTitle = OnSelectRestrePoint(RestrePointTitles());
        if (!sTitle.isEmpty())
            RestrePoint(sTitle);
        return;
    }
    // Two points may carry one title: the dialog's very entry goes back.
    int nIndex = -1;
    // The choice comes back only through nIndex. If the dialog leaves it untouched, RestrePoint
    // receives -1, so that overload has to accept an index outside the list.
    TfrmSqlSelectRestrePoint(this).ShowModalEx(m_ssRestrePointList, &nIndex);
    RestrePoint(nIndex);
}

// ---- Grid cell ----

void TfrmSqlQuery::menuEditSetNullClick()
{
    TField *pField = gridData->SelectedField();
    if (!pField || !m_Connection || m_Connection->IsReadOnly())
        return;
    TDataSet *pDataSet = pField->DataSet();
    if (!pDataSet)
        return;
    // The data set must be in edit state before a field value may be changed.
    pDataSet->Edit();
    if (pField->IsNull())
        pField->SetAsString(QString());
    else
        pField->Clear();
}

void TfrmSqlQuery::menuEditBlobClick()
{
    // The BLOB editor gets the data source and the field's name, not the field itself.
    if (TField *pField = gridData->SelectedField())
        ShellServices().MainWindow().ShowBlobEditor(dsTarget.get(), pField->FieldName());
}

// ---- Menu state ----

void TfrmSqlQuery::menuEditClick()
{
    const bool bResults = !m_DataSetList.empty();
    for (const char *pName : { "menuEditHtmlCopyDataSet", "menuEditHtmlCopyDataSetAll" })
        if (auto *pAction = findChild<QAction *>(QLatin1String(pName)))
            pAction->setEnabled(bResults);
    // Undo and redo here act on the SQL text, so they are offered only while the editor has the
    // focus, not while the user is in the grid.
    const bool bEditorFocused = memoSql->hasFocus();
    if (auto *pUndo = findChild<QAction *>(QStringLiteral("menuEditUndo")))
        pUndo->setEnabled(bEditorFocused && memoSql->isUndoAvailable());
    if (auto *pRedo = findChild<QAction *>(QStringLiteral("menuEditRedo")))
        pRedo->setEnabled(bEditorFocused && memoSql->isRedoAvailable());
    if (auto *pMacro = findChild<QAction *>(QStringLiteral("menuEditKeyMacroStartStop")))
        pMacro->setText(memoSql->IsKeyMacroRecoding() ? QStringLiteral("キー操作の記録停止(&R)")
                                                      : QStringLiteral("キー操作の記録開始(&R)"));
    menuEditAddRestrePoint->setEnabled(!memoSql->text().isEmpty());
    menuEditSelectRestrePoint->setEnabled(!memoSql->isReadOnly() && !m_ssRestrePointList.IsEmpty());
}
