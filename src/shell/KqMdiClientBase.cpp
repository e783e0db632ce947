/*
 * Keeps a document window's recency rank and tab text in step with its host, and runs the search
 * and replace that document windows share through one dialog and one prompt. A search takes the
 * dialog's options, sets up the engine with them and feeds it one line at a time. Matches come
 * back as UTF-16 columns and are turned into byte positions before the editor is touched. The
 * engine holds the results of the line it searched last, so a replacement has to be fetched before
 * another line is searched.
 */
#include "shell/KqMdiClientBase.h"

#include "core/ShellServices.h"
#include "ui/components/KVDBGrid.h"
#include "ui/components/ModalResult.h"
#include "ui/components/SearchOption.h"
#include "ui/components/Toast.h"
#include "ui/components/frmTextReplacePrompt.h"
#include "ui/components/frmTextSearch.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPointer>
#include <QUuid>

#include <algorithm>

#include <Qsci/qsciscintilla.h>

namespace {

// Shared by every document window, made on first use and owned by the
// program's lifetime (no parent: they outlive any one window).
QPointer<TfrmTextSearch> &SearchDialog()
{
    // A QPointer turns null when its dialog is destroyed, so the next EnsureSearchDialog makes a
    // new one instead of using a dangling pointer.
    static QPointer<TfrmTextSearch> p;
    return p;
}

QPointer<TfrmTextReplacePrompt> &ReplacePrompt()
{
    static QPointer<TfrmTextReplacePrompt> p;
    return p;
}

TfrmTextSearch &EnsureSearchDialog()
{
    if (!SearchDialog())
        SearchDialog() = new TfrmTextSearch(PopupParent(nullptr));
    return *SearchDialog();
}

} // namespace

// The cast gives null when the main window is not a host, so the methods that use m_pHost test it
// first.
TfrmKqMdiClientBase::TfrmKqMdiClientBase(IDocumentHost *pHost, QWidget *pParent)
    : QWidget(pParent),
      m_pHost(pHost ? pHost : dynamic_cast<IDocumentHost *>(ShellServices().MainWindow().MainWindow())),
      m_sFormId(QUuid::createUuid().toString(QUuid::WithBraces))
{
    setAttribute(Qt::WA_DeleteOnClose);
}

void TfrmKqMdiClientBase::ShowNew(TKqExConnection *, const QString &)
{
    show();
}

void TfrmKqMdiClientBase::OpenAndShow(TKqExConnection *, const QString &, const TEncoding *)
{
    show();
}

void TfrmKqMdiClientBase::ShowTable(TKqExConnection *, const QString &, const QString &)
{
    show();
}

// Drops the last three arguments and goes through the virtual ShowTable, so a class that overrides
// only that one is still opened correctly from here.
void TfrmKqMdiClientBase::ShowTableEx(TKqExConnection *pConnection, const QString &sFullTableName,
    const QString &sObjectType, const QString &, int, bool)
{
    ShowTable(pConnection, sFullTableName, sObjectType);
}

TfrmKqMdiClientBase::~TfrmKqMdiClientBase()
{
    // Makes ChildActivated return at once if an activation arrives during destruction, so a dying
    // window does not re-rank the tabs.
    m_bClose = true;
    // The host connects this queued: it answers after the window is gone,
    // when the tab list no longer holds it.
    emit DocumentDestroyed();
}

QString TfrmKqMdiClientBase::ShortCaption() const
{
    QString s = Caption();
    // lastIndexOf gives -1 when the separator is absent, and mid(0) then keeps the whole text.
    // "C:\x/y.sql" becomes "x/y.sql" here and "y.sql" on the next line.
    s = s.mid(s.lastIndexOf(QLatin1Char('\\')) + 1);
    return s.mid(s.lastIndexOf(QLatin1Char('/')) + 1);
}

// Gives -1 without a host and also while the host does not list this window; changeEvent relies on
// that to report no caption for a window that has no tab.
int TfrmKqMdiClientBase::GetTabIndex() const
{
    if (!m_pHost)
        return -1;
    for (int i = 0; i < m_pHost->TabWindowCount(); ++i)
        if (m_pHost->TabWindow(i) == this)
            return i;
    return -1;
}

void TfrmKqMdiClientBase::SetCaption(const QString &sCaption)
{
    // The title change reaches the tab through changeEvent.
    setWindowTitle(sCaption);
}

void TfrmKqMdiClientBase::ChildActivated()
{
    if (m_bClose || !m_pHost)
        return;
    // Counts nested activations. The guard below lowers the count on every way out, and only the
    // outermost call repaints.
    ++m_nWMChildActivateLevel;
    struct TLevelGuard
    {
        TfrmKqMdiClientBase *p;
        ~TLevelGuard()
        {
            if (--p->m_nWMChildActivateLevel == 0)
                p->update();
        }
    } guard { this };
    ShellServices().FormAppearance().ApplyForm(this);
    if (m_pHost->KeepUseIndex() || m_nUseIndex == 0)
        return;
    for (int i = 0; i < m_pHost->TabWindowCount(); ++i)
    {
        TfrmKqMdiClientBase *w = m_pHost->TabWindow(i);
        // When a window that still has rank -1 is activated, ranks 0 and 1 become 1 and 2, which
        // frees 0 for it. Other windows at -1 stay unranked.
        if ((m_nUseIndex == -1 || m_nUseIndex >= w->m_nUseIndex) && w->m_nUseIndex >= 0)
            ++w->m_nUseIndex;
    }
    m_nUseIndex = 0;
}

void TfrmKqMdiClientBase::ActivateNextAfterClose()
{
    if (!m_pHost)
        return;
    int nBest = -1;
    for (int i = 0; i < m_pHost->TabWindowCount(); ++i)
    {
        const TfrmKqMdiClientBase *w = m_pHost->TabWindow(i);
        // The closing window is left out because, as the active one, it normally has rank 0 and
        // would win against every ranked tab.
        if (w != this && (nBest < 0 || w->m_nUseIndex < m_pHost->TabWindow(nBest)->m_nUseIndex))
            nBest = i;
    }
    // With no other tab nBest is still -1 and nothing is activated.
    if (nBest >= 0)
        m_pHost->ActivateTab(nBest);
}

bool TfrmKqMdiClientBase::HandleTabModeState(Qt::WindowStates OldState, Qt::WindowStates NewState)
{
    if (!m_pHost || !m_pHost->TabMode())
        return false;
    auto *pSub = qobject_cast<QMdiSubWindow *>(parentWidget());
    if (!pSub)
        return false;
    // The minimised bit is tested by itself because Qt can set it together with the maximised bit.
    // A state that is only maximised falls through to false, so the change showMaximized causes is
    // not handled again.
    if ((NewState & Qt::WindowMinimized) || !(NewState & Qt::WindowMaximized))
    {
        // Minimise is refused and restore ends maximised: a tab fills the area.
        Q_UNUSED(OldState);
        pSub->showMaximized();
        return true;
    }
    return false;
}

void TfrmKqMdiClientBase::changeEvent(QEvent *pEvent)
{
    QWidget::changeEvent(pEvent);
    if (pEvent->type() == QEvent::WindowTitleChange && m_pHost && GetTabIndex() >= 0)
        m_pHost->TabTextChanged(this);
}

void TfrmKqMdiClientBase::closeEvent(QCloseEvent *pEvent)
{
    QWidget::closeEvent(pEvent);
    // Whether or not the close goes ahead, the most recent other tab comes
    // to the front.
    ActivateNextAfterClose();
}

TSearchOption &TfrmKqMdiClientBase::GetSearchOption()
{
    return EnsureSearchDialog().SearchOption();
}

bool TfrmKqMdiClientBase::StartSearch(bool bReplaceMode, QsciScintilla *pEditor)
{
    TfrmTextSearch &dialog = EnsureSearchDialog();
    dialog.SetReplaceMode(bReplaceMode);
    dialog.SetSearchText(pEditor->selectedText());
    if (dialog.exec() != mrOk)
        return false;
    // Marks come before the first find: when a replace finds nothing, NextSearch clears them, and
    // marking afterwards would bring them back.
    HighlightAll(pEditor);
    NextSearch(bReplaceMode, false, pEditor);
    return true;
}

namespace {

// The engine of the search options, set up for them; raises ESearchError
// before anything changes when the pattern does not compile.
TTextSearchEngine &PreparedEngine(const TSearchOption &option)
{
    TTextSearchEngine &engine = option.SearchEngine();
    engine.SetPattern(option.SearchText());
    engine.SetWholeWords(option.WholeWords());
    engine.SetMatchCase(option.CaseSensitive());
    // The result is dropped; the call makes the pattern compile here, while HighlightAll has not
    // yet cleared the old marks and NextSearch has not yet opened its undo group.
    engine.FindAll(QString());
    return engine;
}

// The editor text one line at a time, as the engine sees it: line bodies
// without their line break, columns in UTF-16 code units, and the editor's
// byte positions for them.
class TEditorLines
{
public:
    explicit TEditorLines(QsciScintilla &editor)
        : m_Editor(editor)
    {
    }

    int Count() const { return m_Editor.lines(); }
    long LineStart(int nLine) const { return m_Editor.SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, nLine); }
    int LineOf(long nPos) const { return int(m_Editor.SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, nPos)); }
    // The line with its line break, and without it.
    QString Whole(int nLine) const { return m_Editor.text(nLine); }
    // The engine is given only such bodies, so a match can neither contain a line break nor reach
    // over two lines.
    static QString Body(const QString &sWhole)
    {
        qsizetype n = sWhole.size();
        while (n > 0 && (sWhole[n - 1] == QLatin1Char('\n') || sWhole[n - 1] == QLatin1Char('\r')))
            --n;
        return sWhole.left(n);
    }
    QString Body(int nLine) const { return Body(Whole(nLine)); }
    // Turns a UTF-16 column into a byte position by measuring the UTF-8 length of the text before
    // it. On a line starting at byte 100 with the body "aあb", column 2 lies 1 + 3 bytes in, at
    // 104.
    long Pos(int nLine, const QString &sBody, int nCol) const
    {
        return LineStart(nLine) + long(QStringView(sBody).left(nCol).toUtf8().size());
    }
    // The column of a byte position on its line.
    int Col(long nPos, int &nLine) const
    {
        nLine = LineOf(nPos);
        const QByteArray bytes = Body(nLine).toUtf8();
        // A position inside the line break counts as the end of the body. If "aあb" is followed by
        // CR LF and starts at 100, position 106 has offset 6, is clamped to 5 and gives column 3.
        const long nOffset = std::clamp(nPos - LineStart(nLine), 0L, long(bytes.size()));
        return int(QString::fromUtf8(bytes.constData(), nOffset).size());
    }

private:
    QsciScintilla &m_Editor;
};

// One match of the engine: its line, its UTF-16 column and length, and its
// index in the engine's results for that line.
struct TLineMatch
{
    // Stays -1 when nothing was found; callers test this field.
    int nLine = -1;
    int nCol = 0;
    int nLength = 0;
    // Valid for the engine's Replace only until the engine searches another line.
    int nIndex = -1;
};

// The first (forward) or last match lying wholly between the byte positions
// nFrom and nTo; the engine then holds the matches of that line.
TLineMatch FindBetween(TTextSearchEngine &engine, const TEditorLines &lines, long nFrom, long nTo, bool bForward)
{
    int nFromLine = 0;
    int nToLine = 0;
    const int nFromCol = lines.Col(nFrom, nFromLine);
    const int nToCol = lines.Col(nTo, nToLine);
    const int nStep = bForward ? 1 : -1;
    for (int nLine = bForward ? nFromLine : nToLine; bForward ? nLine <= nToLine : nLine >= nFromLine; nLine += nStep) {
        const QString sBody = lines.Body(nLine);
        // Only the first and last lines are cut by the range; lines between them count in full.
        const int nLo = nLine == nFromLine ? nFromCol : 0;
        const int nHi = nLine == nToLine ? nToCol : int(sBody.size());
        if (sBody.isEmpty() || nLo >= nHi)
            continue;
        // The whole body is searched and the matches are filtered afterwards, so whole-word and
        // pattern tests still see the characters just outside the range.
        const int nCount = engine.FindAll(sBody);
        TLineMatch found;
        for (int i = 0; i < nCount; ++i) {
            // The engine counts positions from 1, columns here count from 0.
            const int nStart = engine.Results(i) - 1;
            if (nStart < nLo || nStart + engine.Lengths(i) > nHi)
                continue;
            // Going forward the first fitting match ends the loop; going backward each later one
            // overwrites it, which leaves the last.
            found = { nLine, nStart, engine.Lengths(i), i };
            if (bForward)
                break;
        }
        if (found.nLine >= 0)
            return found;
    }
    return {};
}

// Replaces every match between the byte positions in one change of the
// editor, rebuilding the lines they stand on; returns the byte position
// after the last replacement, or -1 when there was none.
long ReplaceAllBetween(QsciScintilla &editor, TTextSearchEngine &engine, const TEditorLines &lines, long nFrom,
    long nTo, const QString &sReplace)
{
    int nFromLine = 0;
    int nToLine = 0;
    const int nFromCol = lines.Col(nFrom, nFromLine);
    const int nToCol = lines.Col(nTo, nToLine);
    QString sNew;
    int nFirstLine = -1;
    int nLastLine = -1;
    // Two lengths within sNew, in UTF-16 units: nNewLength ends behind the last changed line,
    // nAfterLast behind the last replacement. Replacing a with bb in the lines "a", "y", "a", "z"
    // builds "bb", "y", "bb", "z"; with one-character breaks nNewLength is 8 and nAfterLast is 7,
    // so "z" is cut off again.
    qsizetype nNewLength = 0;
    qsizetype nAfterLast = 0;
    for (int nLine = nFromLine; nLine <= nToLine; ++nLine) {
        const QString sWhole = lines.Whole(nLine);
        const QString sBody = TEditorLines::Body(sWhole);
        const int nLo = nLine == nFromLine ? nFromCol : 0;
        const int nHi = nLine == nToLine ? nToCol : int(sBody.size());
        const int nCount = sBody.isEmpty() || nLo >= nHi ? 0 : engine.FindAll(sBody);
        int nDone = 0;
        for (int i = 0; i < nCount; ++i) {
            const int nStart = engine.Results(i) - 1;
            const int nEnd = nStart + engine.Lengths(i);
            if (nStart < nLo || nEnd > nHi)
                continue;
            if (nFirstLine < 0)
                nFirstLine = nLine;
            sNew += QStringView(sBody).mid(nDone, nStart - nDone);
            // Has to be taken now, because FindAll on the next line replaces the results that i
            // refers to.
            sNew += engine.Replace(i, sReplace);
            nAfterLast = sNew.size();
            nDone = nEnd;
            nLastLine = nLine;
        }
        if (nFirstLine < 0)
            continue;
        // Adds the rest of the line with its original break. A line without matches has nDone at 0
        // and is copied whole, as it may lie between two changed ones.
        sNew += QStringView(sWhole).mid(nDone);
        if (nLastLine == nLine)
            nNewLength = sNew.size();
    }
    if (nFirstLine < 0)
        return -1;
    // The rebuilt text runs from the first changed line to the end of the
    // last one, its line break included.
    sNew.truncate(nNewLength);
    const long nStart = lines.LineStart(nFirstLine);
    const long nEnd = lines.LineStart(nLastLine) + long(lines.Whole(nLastLine).toUtf8().size());
    const QByteArray bytes = sNew.toUtf8();
    // Both ends were measured in the unchanged text. Replacing once, after all lines were
    // searched, means no position has to be shifted along the way.
    editor.SendScintilla(QsciScintilla::SCI_SETTARGETRANGE, nStart, nEnd);
    editor.SendScintilla(QsciScintilla::SCI_REPLACETARGET, bytes.size(), bytes.constData());
    return nStart + long(QStringView(sNew).left(nAfterLast).toUtf8().size());
}

} // namespace

void TfrmKqMdiClientBase::HighlightAll(QsciScintilla *pEditor)
{
    TTextSearchEngine &engine = PreparedEngine(GetSearchOption());
    if (!ShellServices().MainWindow().IsWine())
    {
        EndSearch(pEditor);
        pEditor->indicatorDefine(QsciScintilla::FullBoxIndicator, kSearchIndicator);
        pEditor->setIndicatorForegroundColor(QColor(255, 255, 0, 64), kSearchIndicator);
    }
    const TEditorLines lines(*pEditor);
    // The fill calls below act on the current indicator. EndSearch selects it too, but runs only
    // in the branch above.
    pEditor->SendScintilla(QsciScintilla::SCI_SETINDICATORCURRENT, kSearchIndicator);
    // Goes through the whole text; the options for selection and caret do not limit the marks.
    for (int nLine = 0; nLine < lines.Count(); ++nLine)
    {
        const QString sBody = lines.Body(nLine);
        if (sBody.isEmpty())
            continue;
        const int nCount = engine.FindAll(sBody);
        for (int i = 0; i < nCount; ++i)
        {
            const long nFrom = lines.Pos(nLine, sBody, engine.Results(i) - 1);
            const long nTo = lines.Pos(nLine, sBody, engine.Results(i) - 1 + engine.Lengths(i));
            pEditor->SendScintilla(QsciScintilla::SCI_INDICATORFILLRANGE, nFrom, nTo - nFrom);
        }
    }
    pEditor->viewport()->update();
}

void TfrmKqMdiClientBase::EndSearch(QsciScintilla *pEditor)
{
    // Clearing affects only the current indicator, so it is selected first and marks under other
    // numbers stay.
    pEditor->SendScintilla(QsciScintilla::SCI_SETINDICATORCURRENT, kSearchIndicator);
    pEditor->SendScintilla(QsciScintilla::SCI_INDICATORCLEARRANGE, 0L, long(pEditor->length()));
    pEditor->viewport()->update();
}

bool TfrmKqMdiClientBase::NextSearch(bool bReplaceMode, bool bBackwards, QsciScintilla *pEditor)
{
    // Asks SearchDialog and not EnsureSearchDialog, so repeating a search that never took place
    // does not create the dialog.
    if (!SearchDialog())
        return false;
    TSearchOption &option = SearchDialog()->SearchOption();
    TTextSearchEngine &engine = PreparedEngine(option);
    // Forward when both flags agree: a backwards call with the direction set to back searches
    // forward again.
    const bool bForward = bBackwards == option.DirectionBack();
    const TEditorLines lines(*pEditor);
    const long nAnchor = pEditor->SendScintilla(QsciScintilla::SCI_GETANCHOR);
    const long nCaret = pEditor->SendScintilla(QsciScintilla::SCI_GETCURRENTPOS);
    // The scope: the selection, or the whole text. A search from the caret
    // starts behind the selection (forward) or before it (backward).
    long nScopeFrom = 0;
    long nScopeTo = pEditor->length();
    long nPos = bForward ? nScopeFrom : nScopeTo;
    if (option.SelectedOnly() && nAnchor != nCaret)
    {
        // The anchor lies behind the caret when the text was selected backwards, so the two are
        // put in order.
        nScopeFrom = std::min(nAnchor, nCaret);
        nScopeTo = std::max(nAnchor, nCaret);
        nPos = bForward ? nScopeFrom : nScopeTo;
    }
    else if (option.FromCursor())
        nPos = bForward ? std::max(nAnchor, nCaret) : std::min(nAnchor, nCaret);
    const QString sReplace = option.ReplaceText();
    // Captures by reference, so each call uses the current nPos and nScopeTo, which the replace
    // loop moves.
    auto findNext = [&] {
        return bForward ? FindBetween(engine, lines, nPos, nScopeTo, true)
                        : FindBetween(engine, lines, nScopeFrom, nPos, false);
    };
    // Besides showing the match, the selection tells OnReplaceText which text to quote and where
    // to place the prompt.
    auto select = [&](const TLineMatch &match, long &nFrom, long &nTo) {
        const QString sBody = lines.Body(match.nLine);
        nFrom = lines.Pos(match.nLine, sBody, match.nCol);
        nTo = lines.Pos(match.nLine, sBody, match.nCol + match.nLength);
        pEditor->SendScintilla(QsciScintilla::SCI_SETSEL, nFrom, nTo);
        pEditor->SendScintilla(QsciScintilla::SCI_SCROLLCARET);
    };

    TLineMatch match = findNext();
    // Fixed after the first search: the loop below ends with match empty, yet the method still
    // reports that something was found.
    const bool bFound = match.nLine >= 0;
    if (bFound && !bReplaceMode)
    {
        long nFrom = 0;
        long nTo = 0;
        select(match, nFrom, nTo);
    }
    if (bFound && bReplaceMode)
    {
        // Every replacement of one command undoes as one step.
        pEditor->beginUndoAction();
        // A guard object, so the undo group is closed after a cancel, after replace all and when
        // an exception leaves the loop.
        struct TUndoGroup
        {
            QsciScintilla *p;
            ~TUndoGroup() { p->endUndoAction(); }
        } group { pEditor };
        while (match.nLine >= 0)
        {
            long nFrom = 0;
            long nTo = 0;
            select(match, nFrom, nTo);
            const TSynReplaceAction action = OnReplaceText(pEditor, option.SearchText(), sReplace);
            if (action == raCancel)
                break;
            if (action == raReplaceAll)
            {
                // Covers the current match and everything still ahead in the search direction;
                // matches the user already passed over stay as they are.
                const long nEnd = bForward ? ReplaceAllBetween(*pEditor, engine, lines, nFrom, nScopeTo, sReplace)
                                           : ReplaceAllBetween(*pEditor, engine, lines, nScopeFrom, nTo, sReplace);
                if (nEnd >= 0)
                    pEditor->SendScintilla(QsciScintilla::SCI_GOTOPOS, nEnd);
                break;
            }
            if (action == raReplace)
            {
                // The engine still holds the matches of this line.
                const QByteArray bytes = engine.Replace(match.nIndex, sReplace).toUtf8();
                pEditor->SendScintilla(QsciScintilla::SCI_SETTARGETRANGE, nFrom, nTo);
                pEditor->SendScintilla(QsciScintilla::SCI_REPLACETARGET, bytes.size(), bytes.constData());
                // Keeps the end of the scope on the same text. If 3 bytes become 5, an end at 40
                // moves to 42; left at 40, it could cut off a match near the end.
                nScopeTo += long(bytes.size()) - (nTo - nFrom);
                nTo = nFrom + long(bytes.size());
                pEditor->SendScintilla(QsciScintilla::SCI_SETSEL, nTo, nTo);
            }
            // Forward, the search goes on behind the inserted text, so replacing "a" with "aa"
            // does not find its own result. Backward, it goes on before the match, where no
            // position has moved.
            nPos = bForward ? nTo : nFrom;
            match = findNext();
        }
    }
    // The next repeat continues from the caret; otherwise a search of the whole text would start
    // at its edge and find the same match again.
    option.SetFromCursor(true);
    if (bReplaceMode && !bFound)
        EndSearch(pEditor);
    return bFound;
}

QString TfrmKqMdiClientBase::ReplaceQuestion(const QString &sSearch, const QString &sReplace)
{
    // The two-argument form of arg fills both places in one pass, so a "%2" inside the search text
    // is not taken for a placeholder.
    return QStringLiteral("\"%1\" を \"%2\" に置き換えますか？").arg(sSearch, sReplace);
}

TSynReplaceAction TfrmKqMdiClientBase::OnReplaceText(QsciScintilla *pEditor, const QString &, const QString &sReplace)
{
    if (!ReplacePrompt())
        ReplacePrompt() = new TfrmTextReplacePrompt(PopupParent(nullptr));
    TfrmTextReplacePrompt &prompt = *ReplacePrompt();
    // Quotes the selected text, not the search text passed in, so a pattern search shows what it
    // really matched.
    prompt.lbMessage->setText(ReplaceQuestion(pEditor->selectedText(), sReplace));
    int nLine = 0;
    int nIndex = 0;
    pEditor->getCursorPosition(&nLine, &nIndex);
    const long nPos = pEditor->positionFromLineIndex(nLine, nIndex);
    const int x = int(pEditor->SendScintilla(QsciScintilla::SCI_POINTXFROMPOSITION, 0UL, nPos));
    const int y = int(pEditor->SendScintilla(QsciScintilla::SCI_POINTYFROMPOSITION, 0UL, nPos));
    // Ten pixels at 96 dpi, scaled with the screen: 15 at 144 dpi.
    const int nGap = 10 * pEditor->logicalDpiY() / 96;
    const QPoint at = pEditor->viewport()->mapToGlobal(QPoint(x, y));
    const int nTop = pEditor->firstVisibleLine();
    const int nVisible = int(pEditor->SendScintilla(QsciScintilla::SCI_LINESONSCREEN));
    // Fits the prompt to the new message first, because its height is used to place it above the
    // line.
    prompt.adjustSize();
    if (nLine > nTop + nVisible / 2)
        prompt.move(at.x(), at.y() - nGap - prompt.frameGeometry().height());
    else
        prompt.move(at.x(), at.y() + pEditor->textHeight(nLine) + nGap);
    prompt.exec();
    return prompt.ReplaceAction();
}

void TfrmKqMdiClientBase::SetupGridZoom(TKVDBGrid *pGrid)
{
    pGrid->SetZoomShortcut(true);
    // Captures nothing, so the grid can call it without depending on the window that set it up.
    pGrid->OnZoomChange = [](TKVDBGridCore *pCore) {
        TfrmToast::ShowToast(QString::asprintf("グリッドのズーム : %.0f%%", pCore->Zoom()), 2);
    };
}
