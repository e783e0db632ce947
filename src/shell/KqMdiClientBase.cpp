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

#include <Qsci/qsciscintilla.h>

namespace {

// Shared by every document window, made on first use and owned by the
// program's lifetime (no parent: they outlive any one window).
QPointer<TfrmTextSearch> &SearchDialog()
{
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

TfrmKqMdiClientBase::~TfrmKqMdiClientBase()
{
    m_bClose = true;
    // The host connects this queued: it answers after the window is gone,
    // when the tab list no longer holds it.
    emit DocumentDestroyed();
}

QString TfrmKqMdiClientBase::ShortCaption() const
{
    QString s = Caption();
    s = s.mid(s.lastIndexOf(QLatin1Char('\\')) + 1);
    return s.mid(s.lastIndexOf(QLatin1Char('/')) + 1);
}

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
        if (w != this && (nBest < 0 || w->m_nUseIndex < m_pHost->TabWindow(nBest)->m_nUseIndex))
            nBest = i;
    }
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
    HighlightAll(pEditor);
    NextSearch(bReplaceMode, false, pEditor);
    return true;
}

void TfrmKqMdiClientBase::HighlightAll(QsciScintilla *pEditor)
{
    if (!ShellServices().MainWindow().IsWine())
    {
        EndSearch(pEditor);
        pEditor->indicatorDefine(QsciScintilla::FullBoxIndicator, kSearchIndicator);
        pEditor->setIndicatorForegroundColor(QColor(255, 255, 0, 64), kSearchIndicator);
    }
    const TSearchOption &option = GetSearchOption();
    TTextSearchEngine &engine = option.SearchEngine();
    engine.SetPattern(option.SearchText());
    engine.SetWholeWords(option.WholeWords());
    engine.SetMatchCase(option.CaseSensitive());
    for (int nLine = 0; nLine < pEditor->lines(); ++nLine)
    {
        QString sLine = pEditor->text(nLine);
        while (sLine.endsWith(QLatin1Char('\n')) || sLine.endsWith(QLatin1Char('\r')))
            sLine.chop(1);
        if (sLine.isEmpty())
            continue;
        const int nCount = engine.FindAll(sLine);
        for (int i = 0; i < nCount; ++i)
        {
            // The editor's line indexes count characters, as the engine does.
            const int nFrom = engine.Results(i) - 1;
            const int nTo = nFrom + engine.Lengths(i);
            pEditor->fillIndicatorRange(nLine, nFrom, nLine, nTo, kSearchIndicator);
        }
    }
    pEditor->viewport()->update();
}

void TfrmKqMdiClientBase::EndSearch(QsciScintilla *pEditor)
{
    pEditor->clearIndicatorRange(0, 0, pEditor->lines(), 0, kSearchIndicator);
    pEditor->viewport()->update();
}

bool TfrmKqMdiClientBase::NextSearch(bool bReplaceMode, bool bBackwards, QsciScintilla *pEditor)
{
    if (!SearchDialog())
        return false;
    TSearchOption &option = SearchDialog()->SearchOption();
    const bool bForward = bBackwards == option.DirectionBack();
    const QString sReplace = option.ReplaceText();
    auto findFirst = [&]() {
        if (option.SelectedOnly())
            return pEditor->findFirstInSelection(option.SearchText(), option.RegularExpression(),
                                                 option.CaseSensitive(), option.WholeWords(), bForward);
        int nLine = -1;
        int nIndex = -1;
        if (!option.FromCursor())
        {
            // The whole text: from its start, or its end when backwards.
            nLine = bForward ? 0 : pEditor->lines() - 1;
            nIndex = bForward ? 0 : int(pEditor->text(nLine).toUtf8().size());
        }
        return pEditor->findFirst(option.SearchText(), option.RegularExpression(), option.CaseSensitive(),
                                  option.WholeWords(), false, bForward, nLine, nIndex);
    };
    bool bFound = findFirst();
    if (bReplaceMode)
    {
        bool bAll = false;
        bool bMore = bFound;
        while (bMore)
        {
            const TSynReplaceAction action = bAll ? raReplace : OnReplaceText(pEditor, option.SearchText(), sReplace);
            if (action == raCancel)
                break;
            if (action == raReplaceAll)
                bAll = true;
            if (action != raSkip)
                pEditor->replace(sReplace);
            bMore = pEditor->findNext();
        }
    }
    option.SetFromCursor(true);
    if (bReplaceMode && !bFound)
        EndSearch(pEditor);
    return bFound;
}

QString TfrmKqMdiClientBase::ReplaceQuestion(const QString &sSearch, const QString &sReplace)
{
    return QStringLiteral("\"%1\" を \"%2\" に置き換えますか？").arg(sSearch, sReplace);
}

TSynReplaceAction TfrmKqMdiClientBase::OnReplaceText(QsciScintilla *pEditor, const QString &, const QString &sReplace)
{
    if (!ReplacePrompt())
        ReplacePrompt() = new TfrmTextReplacePrompt(PopupParent(nullptr));
    TfrmTextReplacePrompt &prompt = *ReplacePrompt();
    prompt.lbMessage->setText(ReplaceQuestion(pEditor->selectedText(), sReplace));
    int nLine = 0;
    int nIndex = 0;
    pEditor->getCursorPosition(&nLine, &nIndex);
    const long nPos = pEditor->positionFromLineIndex(nLine, nIndex);
    const int x = int(pEditor->SendScintilla(QsciScintilla::SCI_POINTXFROMPOSITION, 0UL, nPos));
    const int y = int(pEditor->SendScintilla(QsciScintilla::SCI_POINTYFROMPOSITION, 0UL, nPos));
    const int nGap = 10 * pEditor->logicalDpiY() / 96;
    const QPoint at = pEditor->viewport()->mapToGlobal(QPoint(x, y));
    const int nTop = pEditor->firstVisibleLine();
    const int nVisible = int(pEditor->SendScintilla(QsciScintilla::SCI_LINESONSCREEN));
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
    pGrid->OnZoomChange = [](TKVDBGridCore *pCore) {
        TfrmToast::ShowToast(QString::asprintf("グリッドのズーム : %.0f%%", pCore->Zoom()), 2);
    };
}
