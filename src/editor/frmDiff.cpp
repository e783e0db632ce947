/*
 * Shows two texts as one difference view that can itself be edited, next to views of the original
 * and the modified text. BuildDiff compares the texts, fills memoDiff and ties each built line to
 * its entry in m_ssDiffLineNo through a marker handle, so that gutter texts and deleted lines are
 * still recognised after edits. Commands in memoDiff first pass checks that protect deleted lines.
 * Switching views carries edits across: leaving the difference view writes them to memoModified,
 * and returning rebuilds it if memoModified was changed. ShowModal hands the result back on OK.
 */
#include "editor/frmDiff.h"

#include "core/HandlerGuard.h"
#include "core/ShellServices.h"
#include "settings/Settings.h"
#include "settings/SettingsHost.h"
#include "ui/components/GradationBox.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalResult.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QRadioButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// An invisible marker: its handles give each built line its object.
constexpr int kLineObjectMarker = 24;
// Indicator numbers used by ShowDiffMarkers, which clears and refills both on a rebuild.
constexpr int kDeletedIndicator = 20;
constexpr int kAddedIndicator = 21;
// The gutter holds line-number texts as wide as twelve digits.
const QString kGutterWidth = QStringLiteral("000000000000");

QString SettingsKey()
{
    return SettingsHost().m_sSettingsRoot + QStringLiteral("Diff");
}

const QString kNoCompareSpace = QStringLiteral("NoCompareSpace");

// An empty text gives no lines, where split() would give one empty line. CR LF stands first in the
// pattern so that it counts as one break: "a\r\nb" gives two lines, not three.
QStringList SplitLines(const QString &sText)
{
    if (sText.isEmpty())
        return {};
    static const QRegularExpression reBreak(QStringLiteral("\r\n|\r|\n"));
    return sText.split(reBreak);
}

QStringList EditorLines(const TCodeAssistEditor &Editor)
{
    return SplitLines(Editor.text());
}

// Fills an editor with lines joined by CR LF, without undo or modified flag.
void SetEditorLines(TCodeAssistEditor &Editor, const QStringList &ssLines)
{
    // CR LF agrees with the EolWindows mode set in the constructor, so typed and loaded breaks are
    // alike.
    Editor.setText(ssLines.join(QStringLiteral("\r\n")));
    Editor.SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
    Editor.setModified(false);
}

// Translates editor commands into the terms of the difference rules. A command that maps to Other
// is passed through unchecked by memoDiffProcessCommand, so a new command that changes text needs
// a case here.
TDiffEdit DiffEditOf(int nCommand)
{
    switch (nCommand) {
    case ecDeleteLastChar:
        return TDiffEdit::Backspace;
    case ecDeleteChar:
        return TDiffEdit::DeleteChar;
    case ecDeleteWord:
        return TDiffEdit::DeleteWord;
    case ecDeleteLastWord:
        return TDiffEdit::DeleteLastWord;
    case ecDeleteBOL:
        return TDiffEdit::DeleteToLineStart;
    case ecDeleteEOL:
        return TDiffEdit::DeleteToLineEnd;
    case ecDeleteLine:
        return TDiffEdit::DeleteLine;
    case ecLineBreak:
        return TDiffEdit::LineBreak;
    case ecChar:
        return TDiffEdit::Char;
    case ecImeStr:
        return TDiffEdit::ImeString;
    case ecCut:
        return TDiffEdit::Cut;
    case ecPaste:
        return TDiffEdit::Paste;
    case ecTab:
        return TDiffEdit::Tab;
    case ecShiftTab:
        return TDiffEdit::ShiftTab;
    case ecString:
        return TDiffEdit::String;
    default:
        return TDiffEdit::Other;
    }
}

} // namespace

// ---- The difference view's editor ----

TDiffEditor::TDiffEditor(QWidget *pParent)
    : TCodeAssistEditor(pParent)
{
    // A drop would insert text without passing the command checks. The viewport is a widget of its
    // own and needs the setting too.
    setAcceptDrops(false);
    viewport()->setAcceptDrops(false);
    markerDefine(QsciScintilla::Invisible, kLineObjectMarker);
    connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
        [this](int nPosition, int nType, const char *, int nLength, int, int, int, int, int, int) {
            // The notice comes while the text is still there, so positions can still be turned
            // into the old line numbers.
            if (nType & SC_MOD_BEFOREDELETE)
                BeforeDelete(nPosition, nLength);
        });
}

// Must run right after the text is set, while editor line i is still built line i. Handle i then
// stands for object i + 1, the number LineObjects reports; the handles follow their lines through
// later edits.
void TDiffEditor::MarkBuiltLines()
{
    markerDeleteAll(kLineObjectMarker);
    m_lstHandles.clear();
    // An empty text is one empty line in the editor but no line of the difference.
    const int nCount = text().isEmpty() ? 0 : LineCount();
    m_lstHandles.reserve(nCount);
    for (int i = 0; i < nCount; ++i)
        m_lstHandles.append(markerAdd(i, kLineObjectMarker));
}

// Gives for each editor line the 1-based number of the built line it came from, or 0 for a line
// added since. After a line is inserted between the first two of three built lines the result is
// 1, 0, 2, 3.
QList<int> TDiffEditor::LineObjects() const
{
    QList<int> lstObjects(LineCount(), 0);
    // Walked backwards so that of two markers on one line the first built wins.
    for (qsizetype k = m_lstHandles.size(); k >= 1; --k) {
        const int nHandle = m_lstHandles[k - 1];
        // -1 marks a built line that was deleted. Its slot stays so that the numbers of the others
        // do not shift.
        if (nHandle < 0)
            continue;
        const int nLine = markerLine(nHandle);
        if (nLine >= 0 && nLine < lstObjects.size())
            lstObjects[nLine] = int(k);
    }
    return lstObjects;
}

void TDiffEditor::BeforeDelete(int nPosition, int nLength)
{
    if (m_bKeepMerged || nLength <= 0)
        return;
    // The lines after the first that the deletion joins into it cease to
    // exist; the editor would otherwise move their markers onto the first.
    const int nFirst = int(SendScintilla(SCI_LINEFROMPOSITION, nPosition));
    const int nLast = int(SendScintilla(SCI_LINEFROMPOSITION, nPosition + nLength));
    if (nLast <= nFirst)
        return;
    for (int &nHandle : m_lstHandles) {
        if (nHandle < 0)
            continue;
        const int nLine = markerLine(nHandle);
        if (nLine > nFirst && nLine <= nLast) {
            markerDeleteHandle(nHandle);
            nHandle = -1;
        }
    }
}

// Takes 0-based lines, both ends included. The markers of these lines go first; otherwise they
// would end up on the line that moves into their place.
void TDiffEditor::RemoveWholeLines(int nFirst, int nLast)
{
    for (int &nHandle : m_lstHandles) {
        if (nHandle < 0)
            continue;
        const int nLine = markerLine(nHandle);
        if (nLine >= nFirst && nLine <= nLast) {
            markerDeleteHandle(nHandle);
            nHandle = -1;
        }
    }
    const long nStart = SendScintilla(SCI_POSITIONFROMLINE, nFirst);
    const long nEnd = nLast + 1 < LineCount() ? SendScintilla(SCI_POSITIONFROMLINE, nLast + 1)
                                              : SendScintilla(SCI_GETLENGTH);
    // The line after the removed ones moves up with its own marker.
    m_bKeepMerged = true;
    // The range ends at the start of the following line, which BeforeDelete would take for a line
    // joined into the first. m_bKeepMerged makes it leave that line's marker alone.
    SendScintilla(SCI_DELETERANGE, nStart, nEnd - nStart);
    m_bKeepMerged = false;
    SetCaret(nFirst, 0);
}

void TDiffEditor::keyPressEvent(QKeyEvent *event)
{
    // Tab and Shift+Tab on a selection indent whole lines outside the
    // command layer; the owner decides first.
    const bool bBlock = Selected()
        && ((event->key() == Qt::Key_Tab && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            || event->key() == Qt::Key_Backtab);
    // A true result of the callback means the command is refused, and the key is swallowed.
    // Shift+Tab can arrive as Key_Backtab or as Key_Tab with Shift; both count as unindent.
    if (bBlock && !isReadOnly() && OnRefuseBlockCommand
        && OnRefuseBlockCommand(event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier)
                ? TDiffEdit::BlockUnindent
                : TDiffEdit::BlockIndent)) {
        event->accept();
        return;
    }
    TCodeAssistEditor::keyPressEvent(event);
}

void TDiffEditor::mousePressEvent(QMouseEvent *event)
{
    // A middle click would paste the primary selection past the checks.
    if (event->button() == Qt::MiddleButton) {
        event->accept();
        return;
    }
    TCodeAssistEditor::mousePressEvent(event);
}

void TDiffEditor::contextMenuEvent(QContextMenuEvent *event)
{
    // Accepted without calling the base class, so no menu opens in this view.
    event->accept();
}

void TDiffEditor::dragEnterEvent(QDragEnterEvent *event)
{
    event->ignore();
}

void TDiffEditor::dragMoveEvent(QDragMoveEvent *event)
{
    event->ignore();
}

void TDiffEditor::dropEvent(QDropEvent *event)
{
    event->ignore();
}

// ---- The dialog ----

TfrmDiff::TfrmDiff(QWidget *pOwner)
    : TSmallDialog(PopupParent(pOwner))
{
    setObjectName(QStringLiteral("frmDiff"));
    setWindowTitle(QStringLiteral("差分"));
    GradationBox1 = CreateDialogBackground(*this);

    auto makeEditor = [](auto *pEditor, const char *pName) {
        pEditor->setObjectName(QLatin1String(pName));
        pEditor->setEolMode(QsciScintilla::EolWindows);
        return pEditor;
    };
    memoDiff = makeEditor(new TDiffEditor(GradationBox1), "memoDiff");
    memoDiff->setWrapMode(QsciScintilla::WrapWord);
    memoOriginal = makeEditor(new TCodeAssistEditor(GradationBox1), "memoOriginal");
    memoOriginal->setReadOnly(true);
    memoOriginal->hide();
    memoModified = makeEditor(new TCodeAssistEditor(GradationBox1), "memoModified");
    memoModified->hide();

    rbOriginal = new QRadioButton(QStringLiteral("修正前"), GradationBox1);
    rbOriginal->setObjectName(QStringLiteral("rbOriginal"));
    rbModified = new QRadioButton(QStringLiteral("修正後"), GradationBox1);
    rbModified->setObjectName(QStringLiteral("rbModified"));
    rbDiff = new QRadioButton(QStringLiteral("差分"), GradationBox1);
    rbDiff->setObjectName(QStringLiteral("rbDiff"));
    // Agrees with the two other editors being hidden above: the dialog starts in the difference
    // view.
    rbDiff->setChecked(true);
    ckNoCompareSpace = new QCheckBox(QStringLiteral("空白を比較しない"), GradationBox1);
    ckNoCompareSpace->setObjectName(QStringLiteral("ckNoCompareSpace"));
    lbEditable = new QLabel(QStringLiteral("※ 修正後・差分は編集可能です。"), GradationBox1);
    lbEditable->setObjectName(QStringLiteral("lbEditable"));

    CreateOkCancelButtons(*this, GradationBox1, btOk, btCancel);
    btClose = new TBitBtn(GradationBox1);
    btClose->setObjectName(QStringLiteral("btClose"));
    btClose->setText(QStringLiteral("閉じる(&C)"));
    btClose->hide();
    connect(btClose, &QPushButton::clicked, this, [this] { done(mrClose); });

    // The three views lie on top of each other; one is visible at a time.
    auto *pViews = new QVBoxLayout;
    pViews->setContentsMargins(0, 0, 0, 0);
    pViews->addWidget(memoDiff, 1);
    pViews->addWidget(memoOriginal, 1);
    pViews->addWidget(memoModified, 1);
    auto *pTop = new QHBoxLayout;
    pTop->addWidget(rbOriginal);
    pTop->addWidget(rbModified);
    pTop->addWidget(rbDiff);
    pTop->addSpacing(16);
    pTop->addWidget(ckNoCompareSpace);
    pTop->addStretch(1);
    pTop->addWidget(lbEditable);
    auto *pButtons = new QHBoxLayout;
    pButtons->addStretch(1);
    pButtons->addWidget(btOk);
    pButtons->addWidget(btCancel);
    // Close takes Cancel's place when the dialog is only a viewer.
    pButtons->addWidget(btClose);
    auto *pLayout = new QVBoxLayout(GradationBox1);
    pLayout->setContentsMargins(8, 8, 8, 8);
    pLayout->addLayout(pTop);
    pLayout->addLayout(pViews, 1);
    pLayout->addLayout(pButtons);
    resize(900, 640);

    SetupOkCancelButtons(*btOk, *btCancel);
    ShellServices().MainWindow().LoadPicture(btClose, QStringLiteral("Common"), QStringLiteral("close"));
    ckNoCompareSpace->setChecked(CreateSettings(SettingsKey(), true)->ReadBool(kNoCompareSpace, true));

    // clicked is sent for user actions and not by setChecked(), so setting a state from code
    // starts no rebuild or view change.
    connect(ckNoCompareSpace, &QCheckBox::clicked, this, [this] { GuardHandler([this] { ckNoCompareSpaceClick(); }); });
    connect(rbDiff, &QRadioButton::clicked, this, [this] { GuardHandler([this] { rbDiffClick(); }); });
    connect(rbModified, &QRadioButton::clicked, this, [this] { GuardHandler([this] { rbModifiedClick(); }); });
    connect(rbOriginal, &QRadioButton::clicked, this, [this] { GuardHandler([this] { rbOriginalClick(); }); });
    // Lines that move take their markers along, but the gutter texts have to be set again for the
    // new line numbers.
    connect(memoDiff, &QsciScintilla::linesChanged, this, [this] { UpdateGutter(); });
    // The command is passed by reference; memoDiffProcessCommand cancels it by changing it to
    // ecNone.
    memoDiff->SetOnProcessCommand(
        [this](TCodeAssistEditor *, int &nCommand, QChar &, const QVariant &) { memoDiffProcessCommand(nCommand); });
    // Block indent does not come through the command callback above, so TDiffEditor asks here
    // before it handles the key.
    memoDiff->OnRefuseBlockCommand
        = [this](TDiffEdit Command) { return TouchesDeletedLine(DiffModel(), Command, DiffCaret()); };
}

TfrmDiff::~TfrmDiff()
{
    // Stored on destruction, so the choice is remembered whichever button closed the dialog.
    CreateSettings(SettingsKey(), true)->WriteBool(kNoCompareSpace, ckNoCompareSpace->isChecked());
}

void TfrmDiff::FormShow()
{
    IFormAppearanceService &appearance = ShellServices().FormAppearance();
    appearance.ApplyForm(this);
    for (TCodeAssistEditor *pEditor : { static_cast<TCodeAssistEditor *>(memoDiff), memoOriginal, memoModified })
        appearance.ApplyEditor(pEditor);
    memoDiff->SetVimKeyEnable(false);
    // The number texts line up in columns only in a fixed-pitch font.
    QFont gutterFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Reads the editor's font, so this has to stay after ApplyEditor, which may change it.
    gutterFont.setPointSizeF(memoDiff->font().pointSizeF());
    memoDiff->setMarginsFont(gutterFont);
    memoDiff->setMarginType(0, QsciScintilla::TextMargin);
    memoDiff->setMarginMarkerMask(0, 0);
    memoDiff->setMarginWidth(0, kGutterWidth);
    UpdateGutter();
}

// Fills the editors, runs the dialog and writes to ssModified only when it ends with OK and
// something was edited; on other results the caller's list stays as it was. Both lists must
// outlive the call, since their addresses are kept.
int TfrmDiff::ShowModal(const QStringList &ssOriginal, QStringList &ssModified, QsciLexer *pHighlighter)
{
    m_ssOriginal = &ssOriginal;
    m_ssModified = &ssModified;
    for (TCodeAssistEditor *pEditor : { static_cast<TCodeAssistEditor *>(memoDiff), memoOriginal, memoModified })
        pEditor->setLexer(pHighlighter);
    SetEditorLines(*memoOriginal, ssOriginal);
    SetEditorLines(*memoModified, ssModified);
    // Reset before the dialog runs, because the form can be shown again with other texts.
    m_bEdited = false;
    BuildDiff(ssOriginal, ssModified, ckNoCompareSpace->isChecked());
    // When OnExec is set it runs in place of exec() and supplies the result.
    const int nResult = OnExec ? OnExec(*this) : exec();
    if (nResult == mrOk && IsEdited()) {
        // Edits still sitting in the difference view have to reach memoModified before its lines
        // are read.
        ApplyDiffEdits();
        ssModified = EditorLines(*memoModified);
    }
    return nResult;
}

// Splits the texts and uses the list overload. The edited lines go into a local list, so the
// caller gets the edited text from GetModifiedText afterwards.
int TfrmDiff::ShowModal(const QString &sOriginal, const QString &sModified, QsciLexer *pHighlighter)
{
    const QStringList ssOriginal = SplitLines(sOriginal);
    QStringList ssModified = SplitLines(sModified);
    const int nResult = ShowModal(ssOriginal, ssModified, pHighlighter);
    // The lists die here; the texts stay readable through the editors.
    m_ssOriginal = nullptr;
    m_ssModified = nullptr;
    return nResult;
}

bool TfrmDiff::IsEdited() const
{
    // An editor's modified flag is cleared whenever its edits are carried over to the other view,
    // so m_bEdited remembers those earlier edits.
    return m_bEdited || memoDiff->isModified() || memoModified->isModified();
}

QString TfrmDiff::GetModifiedText()
{
    ApplyDiffEdits();
    QString sText = memoModified->text();
    // Removes one line break at most: "a\r\n\r\n" becomes "a\r\n". CR LF is tested first, as the
    // single-character branch would leave its CR behind.
    if (sText.endsWith(QStringLiteral("\r\n")))
        sText.chop(2);
    else if (sText.endsWith(u'\r') || sText.endsWith(u'\n'))
        sText.chop(1);
    return sText;
}

void TfrmDiff::ButtonCloseOnly()
{
    lbEditable->hide();
    btOk->hide();
    btCancel->hide();
    btClose->show();
    // DeleteWholeLines passes this state on to WholeLinesToDelete. memoOriginal is read-only from
    // the constructor on.
    memoDiff->setReadOnly(true);
    memoModified->setReadOnly(true);
}

QString TfrmDiff::GutterText(int nLine) const
{
    const QList<int> lstObjects = memoDiff->LineObjects();
    if (nLine < 0 || nLine >= lstObjects.size())
        return QString();
    // Objects count from 1 and the list from 0: object 5 has its text at index 4. A line added by
    // the user has object 0 and gets an empty text.
    const int k = lstObjects[nLine];
    return k >= 1 && k <= m_ssDiffLineNo.size() ? m_ssDiffLineNo[k - 1] : QString();
}

// The order matters: the text is set, then the lines are marked, then colours and gutter are drawn
// from the new m_ssDiffLineNo. The modified flag is cleared last, so that from here on it means an
// edit by the user.
void TfrmDiff::BuildDiff(const QStringList &ssOriginal, const QStringList &ssModified, bool bTrimSpace)
{
    QStringList ssDiff;
    CompareStrings(ssOriginal, ssModified, ssDiff, m_ssDiffLineNo, bTrimSpace);
    {
        TCodeAssistEditor::TUpdateBracket update(*memoDiff);
        SetEditorLines(*memoDiff, ssDiff);
        memoDiff->MarkBuiltLines();
    }
    ShowDiffMarkers(*memoDiff);
    // Setting the text may already have updated the gutter through linesChanged, but at that time
    // the new markers did not exist yet.
    UpdateGutter();
    memoDiff->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
    memoDiff->setModified(false);
}

// Matches editor line i with m_ssDiffLineNo[i] directly, without the line objects, so it is
// correct only straight after a build and before an edit.
void TfrmDiff::ShowDiffMarkers(TCodeAssistEditor &Editor)
{
    const long nLength = Editor.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    for (const int nIndicator : { kDeletedIndicator, kAddedIndicator }) {
        // Clearing and filling act on the current indicator, so it has to be selected before each
        // of them.
        Editor.SendScintilla(QsciScintillaBase::SCI_SETINDICATORCURRENT, nIndicator);
        Editor.SendScintilla(QsciScintillaBase::SCI_INDICATORCLEARRANGE, 0L, nLength);
    }
    Editor.indicatorDefine(QsciScintilla::FullBoxIndicator, kDeletedIndicator);
    // The fourth value is the opacity: 102 of 255 is 40 % for deleted lines, 51 of 255 is 20 % for
    // added ones, so the text shows through.
    Editor.setIndicatorForegroundColor(QColor(255, 40, 0, 102), kDeletedIndicator);
    Editor.indicatorDefine(QsciScintilla::FullBoxIndicator, kAddedIndicator);
    Editor.setIndicatorForegroundColor(QColor(0, 65, 255, 51), kAddedIndicator);
    const int nLines = std::min<int>(Editor.LineCount(), int(m_ssDiffLineNo.size()));
    for (int i = 0; i < nLines; ++i) {
        const QString &sNo = m_ssDiffLineNo[i];
        if (Editor.LineText(i).isEmpty() || sNo.size() < 2)
            continue;
        // The kind of a line is the last but one character of its gutter text: "-" for deleted,
        // "+" for added. Shorter texts were skipped above.
        const QChar kind = sNo[sNo.size() - 2];
        if (kind != u'-' && kind != u'+')
            continue;
        const long nStart = Editor.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, i);
        // The end position lies before the line break, so the colour covers just the text of the
        // line.
        const long nEnd = Editor.SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, i);
        Editor.SendScintilla(
            QsciScintillaBase::SCI_SETINDICATORCURRENT, kind == u'-' ? kDeletedIndicator : kAddedIndicator);
        Editor.SendScintilla(QsciScintillaBase::SCI_INDICATORFILLRANGE, nStart, nEnd - nStart);
    }
    Editor.viewport()->update();
}

// Carries edits from the difference view into memoModified by leaving out the deleted lines. Does
// nothing when memoDiff is unchanged, so edits made in memoModified are not overwritten and
// repeated calls do no harm.
void TfrmDiff::ApplyDiffEdits()
{
    if (!memoDiff->isModified())
        return;
    // Has to be noted here, since both editors' modified flags are cleared below and IsEdited
    // could no longer see the change.
    m_bEdited = true;
    const TDiffLines model = DiffModel();
    QStringList ssLines;
    // IsDeletedLine takes 1-based lines, hence i + 1.
    for (int i = 0; i < model.Lines.size(); ++i)
        if (!IsDeletedLine(model, i + 1))
            ssLines.append(model.Lines[i]);
    SetEditorLines(*memoModified, ssLines);
    memoDiff->setModified(false);
}

void TfrmDiff::ckNoCompareSpaceClick()
{
    // No texts are loaded before ShowModal or after its string overload has returned.
    if (!m_ssOriginal || !m_ssModified)
        return;
    // Without this the rebuild would drop edits made in the difference view. The comparison then
    // reads the editors, not the caller's lists, because only the editors hold the edits.
    ApplyDiffEdits();
    BuildDiff(EditorLines(*memoOriginal), EditorLines(*memoModified), ckNoCompareSpace->isChecked());
}

void TfrmDiff::rbDiffClick()
{
    if (memoDiff->isVisible())
        return;
    // Without changes in memoModified the difference view still matches it and is kept as it
    // stands, with its caret and undo steps.
    if (memoModified->isModified()) {
        m_bEdited = true;
        BuildDiff(EditorLines(*memoOriginal), EditorLines(*memoModified), ckNoCompareSpace->isChecked());
        // The edits are now in the difference view. A flag left set would rebuild it on the next
        // switch and replace newer work there.
        memoModified->setModified(false);
    }
    ShowOnly(memoDiff);
}

void TfrmDiff::rbModifiedClick()
{
    if (memoModified->isVisible())
        return;
    // The modified text must include the edits of the difference view before it is shown.
    ApplyDiffEdits();
    ShowOnly(memoModified);
}

void TfrmDiff::rbOriginalClick()
{
    if (memoOriginal->isVisible())
        return;
    // Edits are carried over here too, so that memoModified is up to date whichever view is left.
    ApplyDiffEdits();
    ShowOnly(memoOriginal);
}

void TfrmDiff::ShowOnly(TCodeAssistEditor *pEditor)
{
    for (TCodeAssistEditor *p : { static_cast<TCodeAssistEditor *>(memoDiff), memoOriginal, memoModified })
        p->setVisible(p == pEditor);
}

void TfrmDiff::memoDiffProcessCommand(int &nCommand)
{
    const TDiffEdit Command = DiffEditOf(nCommand);
    if (Command == TDiffEdit::Other)
        return;
    // The whole-line case comes first. When it has deleted the lines itself the command is done
    // and must not run again, and the second check is skipped, as it would judge the changed text.
    if (DeleteWholeLines(nCommand) || TouchesDeletedLine(DiffModel(), Command, DiffCaret()))
        nCommand = ecNone;
}

// Returns true when it has carried out the command itself by removing whole lines, and false when
// the normal handling should go on.
bool TfrmDiff::DeleteWholeLines(int nCommand)
{
    const TDiffEdit Command = DiffEditOf(nCommand);
    const auto range = WholeLinesToDelete(DiffModel(), Command, !memoDiff->isReadOnly(), DiffCaret());
    if (!range)
        return false;
    // Copied before the removal, since the selection is gone afterwards.
    if (Command == TDiffEdit::Cut)
        QApplication::clipboard()->setText(memoDiff->SelText());
    memoDiff->RemoveWholeLines(range->first - 1, range->second - 1);
    return true;
}

// Takes a snapshot of the current state for the difference rules. Lines and Objects run parallel
// to the editor lines, while LineNo keeps the order of the build and is reached through the object
// number.
TDiffLines TfrmDiff::DiffModel() const
{
    TDiffLines model;
    const int nCount = memoDiff->LineCount();
    model.Lines.reserve(nCount);
    for (int i = 0; i < nCount; ++i)
        model.Lines.append(memoDiff->LineText(i));
    model.Objects = memoDiff->LineObjects();
    model.LineNo = m_ssDiffLineNo;
    return model;
}

// Gives caret and selection as 1-based columns and rows, where the editor counts from 0.
TDiffCaret TfrmDiff::DiffCaret() const
{
    TDiffCaret caret;
    caret.nX = memoDiff->Col() + 1;
    caret.nY = memoDiff->Row() + 1;
    const long nAnchor = memoDiff->SendScintilla(QsciScintillaBase::SCI_GETANCHOR);
    const long nCaret = memoDiff->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
    int nRow = 0;
    int nCol = 0;
    memoDiff->RowColFromSciPos(int(nAnchor), nRow, nCol);
    // Start is the anchor and end is the caret, not the upper and lower edge: a selection drawn
    // upwards from row 5 to row 2 has nSelStartY 5 and nSelEndY 2. Without a selection both are
    // the same place.
    caret.nSelStartX = nCol + 1;
    caret.nSelStartY = nRow + 1;
    memoDiff->RowColFromSciPos(int(nCaret), nRow, nCol);
    caret.nSelEndX = nCol + 1;
    caret.nSelEndY = nRow + 1;
    caret.bColumnMode = memoDiff->SendScintilla(QsciScintillaBase::SCI_SELECTIONISRECTANGLE) != 0;
    return caret;
}

void TfrmDiff::UpdateGutter()
{
    // Cleared first, because lines without an object are skipped below and would otherwise keep
    // the text of an earlier line.
    memoDiff->clearMarginText();
    const QList<int> lstObjects = memoDiff->LineObjects();
    for (int i = 0; i < lstObjects.size(); ++i) {
        const int k = lstObjects[i];
        if (k >= 1 && k <= m_ssDiffLineNo.size())
            memoDiff->setMarginText(i, m_ssDiffLineNo[k - 1], QsciScintillaBase::STYLE_LINENUMBER);
    }
}
