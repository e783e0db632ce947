// The SQL editor window: activation, the close protocol, layout, zoom keys,
// the status labels, the ruler and the run controls.

#include "editor/frmSqlQuery.h"

#include "editor/frmParam.h"
#include "editor/frmSqlError.h"
#include "editor/frmSqlHistory.h"
#include "transfer/DBFriendOfExcel.h"
#include "ui/components/PlatformMessageBox.h"

#include "core/AppMessageBox.h"
#include "core/EncodingList.h"
#include "core/MessageBoxFlags.h"
#include "core/ShellServices.h"
#include "core/Utils.h"
#include "core/VelqError.h"
#include "db/connection/KqExConnection.h"
#include "db/vendor/DBVendorOp_MySQL.h"
#include "editor/SqlQueryText.h"
#include "editor/SqlRunChecks.h"
#include "settings/KqOption.h"
#include "sql/SqlDirectives.h"
#include "settings/ui/KqSQLHighlighter.h"
#include "settings/ui/frmOption.h"
#include "sql/editor/CodeAssistEditor.h"
#include "ui/components/GDIPlusHelper.h"
#include "ui/components/KVDBGrid.h"
#include "ui/components/KVDBGridRules.h"
#include "ui/components/Toast.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QTimer>
#include <QToolButton>

// A callable in m_ShiftDown, when set, answers in place of the keyboard. Otherwise
// queryKeyboardModifiers() asks the platform for the keys held right now, not the state as of the
// last event Qt handled.
bool TfrmSqlQuery::ShiftDown() const
{
    return m_ShiftDown ? m_ShiftDown() : QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}

// ---- Activation ----

void TfrmSqlQuery::showEvent(QShowEvent *pEvent)
{
    TfrmKqMdiClientBase::showEvent(pEvent);
    // Inside the main window the File menu joins its menu bar instead.
    MainMenu->setVisible(isWindow());
    WatchMdiActivation();
    if (!m_bFirstShown) {
        m_bFirstShown = true;
        Guarded([this] { FormShow(); });
    }
}

// Connects to the MDI area's activation signal once. A window shown outside an area returns with
// the flag still down, so a later show can try again.
void TfrmSqlQuery::WatchMdiActivation()
{
    if (m_bActivationWatched)
        return;
    auto *pSub = qobject_cast<QMdiSubWindow *>(parentWidget());
    QMdiArea *pArea = pSub ? pSub->mdiArea() : nullptr;
    if (!pArea)
        return;
    m_bActivationWatched = true;
    connect(pArea, &QMdiArea::subWindowActivated, this, [this, pSub](QMdiSubWindow *pActive) {
        Guarded([&] {
            if (pActive == pSub)
                FormActivate();
            else
                FormDeactivate();
        });
    });
}

// Brings the window up to date with the current connection and options each time it becomes
// active, so changed settings reach an editor that is already open. btSqlAssistSettingClick()
// calls it for the same reason. In preview or temporary-load mode only the compare button is
// refreshed.
void TfrmSqlQuery::FormActivate()
{
    UpdateCompareButton();
    if (m_pHost->IsPreviewMode() || m_pHost->IsTempLoadMode())
        return;
    FillDatabaseBox();
    const TKqOption &option = GlobalOption();
    UpdateHighlighter();
    ShellServices().FormAppearance().ApplyEditor(memoSql, m_EditorConfig.get());
    memoSql->setMarginWidth(0, option.SqlEditorLineNo ? QStringLiteral("00000") : QString());
    memoSql->setMarginLineNumbers(0, true);
    memoSql->SetMatchMode(TCodeAssistMatchMode(option.SqlAssistMatchMode));
    if (!option.GenGridFontName.isEmpty())
    {
        QFont font(option.GenGridFontName);
        if (option.GenGridFontSize > 0)
            font.setPointSize(option.GenGridFontSize);
        gridData->setFont(font);
    }
    NullDisplayText() = UnescapeCString(option.DBOutputNullString);
    DBFriendOfExcel->SetOutputNullString(NullDisplayText());
    for (int i = 1; i <= 3; ++i)
        m_pHost->SetStatusBarText(i, QString());
    UpdateStatusBarText();
    UpdateDataSetRecordCount();
    const bool bMaxView = m_pHost->MaxViewMode();
    lbTime->setVisible(!bMaxView);
    txTime->setVisible(!bMaxView);
    CheckFileChanged();
}

void TfrmSqlQuery::FormDeactivate()
{
    memoSql->PulldownClose();
}

// Compares the file's time stamp with the one in m_dtFileTS and, as the option says, asks, reloads
// or does nothing. Without a file name, or with the stamp at -1.0, there is nothing to compare.
void TfrmSqlQuery::CheckFileChanged()
{
    if (m_sFileName.isEmpty() || m_dtFileTS == -1.0)
        return;
    TDateTime dtNow;
    try
    {
        dtNow = GetFileTimeStamp(m_sFileName);
    }
    catch (const EVelqError &)
    {
        // Gone or unreadable for now: asked again at a later activation.
        return;
    }
    if (dtNow == m_dtFileTS)
        return;
    bool bReload = false;
    switch (GlobalOption().GenDetectFileChange)
    {
    case dfcDialog:
        if (AppMessageBox(QStringLiteral("ファイルは他のプログラムで変更されています。読み込みし直しますか？"), MB_YESNO | MB_ICONQUESTION) == IDYES)
        {
            // Backing out here leaves m_dtFileTS as it was, so the question returns at the next
            // activation. A No to the first question falls through to the assignment below and is
            // not asked again for that stamp.
            if (GetModified() &&
                AppMessageBox(QStringLiteral("ファイルは編集されていますがよろしいですか？"), MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
                return;
            bReload = true;
        }
        break;
    case dfcReload:
        bReload = true;
        break;
    default:
        break;
    }
    m_dtFileTS = dtNow;
    if (bReload)
        OpenSqlAndShow(nullptr, m_sFileName, m_Encoding);
}

// ---- Close ----

bool TfrmSqlQuery::FormCloseQuery()
{
    // Returns true when the window may close. A running statement refuses outright; after that
    // come the question about unsaved text and the one about grid edits, and either can still stop
    // the close.
    if (m_bBusyAsyncSql)
    {
        AppMessageBox(QStringLiteral("SQLが実行中のため、この処理を行うことができません。"), MB_OK | MB_ICONWARNING);
        return false;
    }
    // The save question is skipped while the host runs a close sequence, and when Shift is held
    // with GenShiftKeyDisposeClose on. Neither case skips the question about unapplied edits
    // below.
    if (!m_pHost->IsCloseSequence() && GetModified() && !(GlobalOption().GenShiftKeyDisposeClose && ShiftDown()))
    {
        const QString sName = m_sFileName.isEmpty() ? WithoutModifiedMark(Caption()) : m_sFileName;
        switch (AppMessageBox(QStringLiteral("このSQLを保存しますか : ") + sName, MB_YESNOCANCEL | MB_ICONQUESTION))
        {
        case IDYES:
            // Save() gives no result here, so the modified flag tells: text still marked as
            // modified means it was not saved, and the window stays open.
            Save();
            if (GetModified())
                return false;
            break;
        case IDNO:
            break;
        default:
            return false;
        }
    }
    if (m_bUpdateDataCached &&
        AppMessageBox(SqlRunText::UnappliedEdits, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return false;
    return true;
}

void TfrmSqlQuery::closeEvent(QCloseEvent *pEvent)
{
    // A running export is cancelled first; the window closes once it ends.
    if (ExportRunning()) {
        m_bCloseAfterExport = true;
        CancelRunningExport(false);
        pEvent->ignore();
        return;
    }
    bool bCanClose = false;
    // At the program's end FormCloseQuery() is bypassed, its refusal for a running statement
    // included; that is why a busy window can get past the check below.
    Guarded([&] { bCanClose = CloseQueryRemoved() || FormCloseQuery(); });
    TfrmKqMdiClientBase::closeEvent(pEvent);
    if (!bCanClose)
    {
        pEvent->ignore();
        return;
    }
    // The program ends: a statement still running is cancelled, not awaited.
    if (CloseQueryRemoved() && m_bBusyAsyncSql)
        Guarded([&] { CancelSql(); });
    // The close query asked about edits held locally; at the program's end
    // the main window has decided.
    FreeDataSets();
}

// ---- Layout and keys ----

void TfrmSqlQuery::resizeEvent(QResizeEvent *pEvent)
{
    TfrmKqMdiClientBase::resizeEvent(pEvent);
    FormResize();
}

void TfrmSqlQuery::FormResize()
{
    // The ratio is taken only while the grid shares the pane, as an editor alone says nothing
    // about the split. An editor 300 high in a pane of 600 gives 0.5 before clamping. The height
    // tests also keep zero out of the division.
    if (GridDataVisible() && pnlSql->height() > 0 && pnlSqlEditor->height() > 0)
        m_nMemoHeightRatio = ClampMemoHeightRatio(double(pnlSqlEditor->height()) / pnlSql->height());
    UpdateTaskPanelPosition();
}

void TfrmSqlQuery::UpdateTaskPanelPosition()
{
    const QRect editor = memoSql->geometry();
    pnlTask->move(editor.left() + (editor.width() - pnlTask->width()) / 2,
        editor.top() + (editor.height() - pnlTask->height()) / 2);
}

bool TfrmSqlQuery::eventFilter(QObject *pWatched, QEvent *pEvent)
{
    if (InputEventFilter(pWatched, pEvent))
        return true;
    // In the grid Shift+Ctrl+L is the all-result-sets output (FindKeyDown),
    // not the key macro's shortcut.
    if (pWatched == gridData && pEvent->type() == QEvent::ShortcutOverride) {
        auto *pKey = static_cast<QKeyEvent *>(pEvent);
        if (pKey->key() == Qt::Key_L && (pKey->modifiers() & ~Qt::KeypadModifier) == (Qt::ControlModifier | Qt::ShiftModifier)) {
            // Accepting a ShortcutOverride makes Qt deliver the key as an ordinary KeyPress
            // instead of firing the shortcut; that press then reaches FindKeyDown() through
            // FormKeyDown().
            pKey->accept();
            return true;
        }
    }
    if (pWatched == memoFilter && pEvent->type() == QEvent::KeyPress
        && memoFilterKeyDown(static_cast<QKeyEvent *>(pEvent)))
        return true;
    if (pEvent->type() == QEvent::KeyPress)
    {
        auto *pKey = static_cast<QKeyEvent *>(pEvent);
        bool bHandled = false;
        Guarded([&] { bHandled = FormKeyDown(pKey->key(), pKey->modifiers()); });
        if (bHandled)
            return true;
    }
    return TfrmKqMdiClientBase::eventFilter(pWatched, pEvent);
}

// Returns true when the key was used up. FindKeyDown() sees every key, with or without modifiers;
// the rest needs Ctrl without Alt. Dropping the keypad flag first makes Ctrl with the keypad's
// plus, minus or zero act like the main keys.
bool TfrmSqlQuery::FormKeyDown(int nKey, Qt::KeyboardModifiers Shift)
{
    const Qt::KeyboardModifiers mods = Shift & ~Qt::KeypadModifier;
    if (FindKeyDown(nKey, mods))
        return true;
    if (!mods.testFlag(Qt::ControlModifier) || mods.testFlag(Qt::AltModifier))
        return false;
    if (nKey == Qt::Key_0 && mods == Qt::ControlModifier)
    {
        ZoomReset();
        return true;
    }
    if (mods & ~(Qt::ControlModifier | Qt::ShiftModifier))
        return false;
    if (RunKeyDown(nKey, mods))
        return true;
    if (nKey == Qt::Key_Plus || nKey == Qt::Key_Equal)
    {
        ZoomIn();
        return true;
    }
    if (nKey == Qt::Key_Minus || nKey == Qt::Key_Underscore)
    {
        ZoomOut();
        return true;
    }
    return false;
}

// Picks the lexer by the connection's vendor type. The lexers come from the options form, not from
// this window, so without that form or a connection the editor keeps what it has. An unchanged
// lexer returns early and is not styled again.
void TfrmSqlQuery::UpdateHighlighter()
{
    TKqExConnection *pConnection = Connection();
    TfrmOption *pOption = frmOption();
    if (!pConnection || !pOption)
        return;
    QsciLexer *pLexer = dynamic_cast<TDBVendorOp_MySQL *>(pConnection->VendorOp()) ? pOption->MySQLHighlighter()
                                                                                       : pOption->SQLHighlighter();
    if (memoSql->lexer() == pLexer)
        return;
    memoSql->setLexer(pLexer);
    pOption->ApplyEditor_SyntaxFormat(memoSql, pLexer);
}

// ---- Status labels ----

void TfrmSqlQuery::UpdateStatusBarText()
{
    UpdateCaretPosLabel();
    UpdateEncodingLabel();
    UpdateSqlSeparatorLabel();
}

void TfrmSqlQuery::UpdateCaretPosLabel()
{
    const int nRow = memoSql->Row();
    const int nCol = memoSql->Col();
    m_pHost->SetStatusBarText(1, CaretPosLabelText(nRow + 1, nCol + 1, CaretCharCodeText(memoSql->LineText(nRow), nCol, m_Encoding)));
}

void TfrmSqlQuery::UpdateEncodingLabel()
{
    m_pHost->SetStatusBarText(2, GetEncodingDisplayName(m_Encoding));
}

void TfrmSqlQuery::UpdateSqlSeparatorLabel()
{
    m_pHost->SetStatusBarText(3, SqlSeparatorLabelText(m_MultiSqlSeparator, GlobalOption().SqlEditorFontSizePct));
}

// Gathers the counts for the label and decides on the background fetch panel. With no open data
// set the default info still goes to the label and the panel is hidden, so old figures do not
// linger.
void TfrmSqlQuery::UpdateDataSetRecordCount()
{
    TRecordCountInfo info;
    const TDataSetData *pData = DataOf(m_DataSet);
    bool bFetchPanel = false;
    if (m_DataSet && m_DataSet->Active())
    {
        info.bOpen = true;
        info.nRecNo = m_DataSet->RecNo();
        info.nRecordCount = m_DataSet->RecordCount();
        if (pData)
        {
            info.bEntry = true;
            info.bFiltered = m_DataSet->Filtered();
            info.nArrivalCount = pData->RecordCount;
            info.nAllTime = pData->AllTime;
        }
        info.bThreeDecimals = m_pHost->WindowsVersion() >= 60 || ShellServices().MainWindow().IsWine();
        const int nMaxRecords = GlobalOption().DBMaxRecords;
        // More rows are reported only while the fetch is unfinished and the limit not reached.
        // With a limit of 1000, 1000 rows loaded count as done; a limit of 0 means no limit. The
        // panel also needs the fetch timer to be running.
        if (!m_DataSet->FetchedAll() && !(nMaxRecords != 0 && m_DataSet->RecordCount() >= nMaxRecords))
        {
            bFetchPanel = Timer_FetchDataSet->isActive();
            info.bMoreRows = true;
        }
    }
    pnlBackgroundFetch->setVisible(bFetchPanel);
    info.nSelected = gridData->SelectedCount();
    lbRecordCount->setText(RecordCountLabelText(info));
}

bool TfrmSqlQuery::CheckEncoding(const TEncoding *pEncoding) const
{
    return ::CheckEncoding(SqlLines(), pEncoding, LineBreakString(m_FileLineBreak));
}

// ---- Ruler, separator mark, run controls ----

void TfrmSqlQuery::PaintRuler()
{
    QPainter painter(pbRuler);
    IFormAppearanceService &appearance = ShellServices().FormAppearance();
    const QColor background = appearance.IsCustomStyleActive() ? palette().color(QPalette::Window)
                                                               : ColorToQColor(ColorToRGB(appearance.GetThemeColor()));
    const QColor ink = background.lightness() >= 128 ? QColor(85, 85, 85) : QColor(170, 170, 170);
    // Width of a zero in the default style, taken as one column. It is the divisor and the loop
    // step below, so it must not be 0.
    const int w = std::max(1, int(memoSql->SendScintilla(QsciScintillaBase::SCI_TEXTWIDTH, QsciScintillaBase::STYLE_DEFAULT, "0")));
    int g = 0;
    for (int i = 0; i < 5; ++i)
        g += memoSql->marginWidth(i);
    const int nHeight = pbRuler->height();
    const int nWidth = pbRuler->width();
    const int nXOffset = int(memoSql->SendScintilla(QsciScintillaBase::SCI_GETXOFFSET));
    painter.fillRect(0, 0, nWidth, nHeight, background);
    painter.setPen(ink);
    painter.drawLine(0, nHeight - 1, nWidth, nHeight - 1);
    painter.drawLine(g, 0, g, nHeight);
    QFont font = painter.font();
    font.setPointSizeF(5);
    painter.setFont(font);
    // Number of the first tick, drawn one and a half columns right of the margins. With w = 8 and
    // no scrolling it is (8 + 4 - 1 + 0) / 8 = 1; scrolled by 16 pixels, 27 / 8 = 3.
    int n = std::max(0, (w + w / 2 - 1 + nXOffset) / w);
    for (int x = g + w + w / 2; x < nWidth; x += w, ++n)
    {
        if (n % 10 != 0)
        {
            painter.drawLine(x, nHeight - 3, x, nHeight - 1);
            continue;
        }
        painter.fillRect(x + 1, 0, 10 * w, nHeight - 1, background);
        const QString sNumber = QString::number(n);
        const int nTextWidth = painter.fontMetrics().horizontalAdvance(sNumber);
        painter.drawText(QRect(x - nTextWidth, -2, nTextWidth, nHeight + 2), Qt::AlignRight | Qt::AlignTop, sNumber);
        painter.drawLine(x, nHeight - 7, x, nHeight - 1);
    }
}

void TfrmSqlQuery::DrawSqlSeparator()
{
    // Indexed by m_MultiSqlSeparator, so the order must match that enum's values.
    static const char *const kMarks[] = { ";", "/", "GO" };
    for (QToolButton *pButton : { btSqlRun, btSqlRunAfter, btSqlRunAll })
    {
        // The unmarked icon is stored on the button at the first call and each later call starts
        // from it; drawing on the current icon would pile the marks on top of each other.
        QVariant base = pButton->property("velqBaseIcon");
        if (!base.isValid())
        {
            base = QVariant::fromValue(pButton->icon());
            pButton->setProperty("velqBaseIcon", base);
        }
        const QSize size = pButton->iconSize();
        QPixmap glyph = base.value<QIcon>().pixmap(size);
        if (glyph.isNull())
        {
            glyph = QPixmap(size);
            glyph.fill(Qt::transparent);
        }
        QPainter painter(&glyph);
        QFont font = painter.font();
        font.setPixelSize(std::max(6, size.height() / 2));
        font.setBold(true);
        painter.setFont(font);
        const QString sMark = QLatin1String(kMarks[m_MultiSqlSeparator]);
        const QSize mark(painter.fontMetrics().horizontalAdvance(sMark), painter.fontMetrics().height());
        painter.setPen(QColor(0, 0, 160));
        painter.drawText(QRect(QPoint(glyph.width() / 2 - mark.width(), glyph.height() - mark.height()), mark), sMark);
        // The painter must let go of the pixmap before an icon is made from it.
        painter.end();
        pButton->setIcon(QIcon(glyph));
    }
}

// Pass false for the length of a run: the run buttons go off, Cancel comes on and the text becomes
// read-only, which also holds back the pop-up commands that test isReadOnly().
void TfrmSqlQuery::EnableControls(bool bEnabled)
{
    for (QToolButton *pButton :
        { btSqlRun, btShowRunOption, btSqlRunCompare, btSqlRunCSV, btSqlRunAfter, btSqlRunAll, btSqlRunDDL })
        pButton->setEnabled(bEnabled);
    btSqlCancel->setEnabled(!bEnabled);
    memoSql->setReadOnly(!bEnabled);
}

void TfrmSqlQuery::cmbRunOption2Change()
{
    // The combo box index is cast straight to the enum, so the entries must stay in the enum's
    // order; the separator box below works the same way.
    SetRunOption(TSqlRunOption(cmbRunOption->currentIndex()));
}

void TfrmSqlQuery::cmbSqlSeparaterChange()
{
    SetSqlSeparator(TMultiSqlSeparator(cmbSqlSeparater->currentIndex()));
}

void TfrmSqlQuery::ckSqlErrorStopClick()
{
    // Changes made while the panel is hidden, such as the program setting the box itself, do not
    // reach the member.
    if (pnlRunOption->isVisible())
        m_bSqlErrorStop = ckSqlErrorStop->isChecked();
}

void TfrmSqlQuery::ckSqlDisableMaxRecordsClick()
{
    if (pnlRunOption->isVisible())
        m_bEnableMaxRecords = !ckSqlDisableMaxRecords->isChecked();
}

void RegisterSqlQueryDocument(IMainWindowService &MainWindow)
{
    MainWindow.RegisterDocumentFactory(QStringLiteral("sql editor"), [] { return new TfrmSqlQuery(); });
    TUiMessageBoxService::SetSqlErrorDialog(&TfrmSqlError::ShowSqlError);
    SetShowParameterWindowHandler(&TfrmParam::ShowParameterWindow);
    // pOwner is captured by value, so the callback does not depend on the MainWindow reference
    // after this function returns. Every call creates a new history window.
    MainWindow.RegisterSqlHistoryWindow([pOwner = MainWindow.MainWindow()] {
        auto *pHistory = new TfrmSqlHistory(pOwner);
        pHistory->show();
    });
}
