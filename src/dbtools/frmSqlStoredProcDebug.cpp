// The stored-procedure window's PL/SQL debugging: the debug compile, the
// engine of a debug run, the stops with their variables, the user's answers
// and the breakpoints in the source editor's gutter.

#include "dbtools/frmSqlStoredProc.h"

#include "core/AppMessageBox.h"
#include "core/HandlerGuard.h"
#include "core/Logger.h"
#include "core/MessageBoxFlags.h"
#include "core/Utils.h"
#include "core/VelqError.h"
#include "db/connection/DBVendorOp.h"
#include "db/connection/KqDBException.h"
#include "db/connection/KqExConnection.h"
#include "dbtools/StoredProcDebug.h"
#include "dbtools/StoredProcSource.h"
#include "shell/CatalogWait.h"
#include "sql/assist/PLSQLSupport.h"
#include "sql/assist/SQLCodeAssistDB.h"
#include "sql/editor/CodeAssistEditor.h"
#include "ui/components/GDIPlusHelper.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QHeaderView>
#include <QPainter>
#include <QPointer>
#include <QScopedValueRollback>
#include <QScopeGuard>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The editor markers of the four gutter marks.
constexpr int kGutterMarker0 = 22;
constexpr int kGutterMarks = 4;
// The bytes run blue, green, red from the high end, so this is red 0xFF, green 0x28 and blue 0,
// the orange-red of a changed value.
constexpr TColor kChangedValueColor = 0x000028FF;

// The glyph of a gutter mark, 11 by 14 pixels: the stop arrow, the
// breakpoint, both, the refused breakpoint.
QPixmap GutterGlyph(int nMark)
{
    QPixmap pixmap(11, 14);
    // A new pixmap's pixels are undefined until filled; the transparent fill lets the margin show
    // around the glyph.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF dot(1, 2, 9, 9);
    // Marks 2 and 3 share the red dot. Mark 3 then also gets the arrow of mark 1, so the two tests
    // are separate and not one chain.
    if (nMark == 2 || nMark == 3) {
        painter.setPen(QColor(0x80, 0, 0));
        painter.setBrush(QColor(0xE0, 0x20, 0x20));
        painter.drawEllipse(dot);
    } else if (nMark == 4) {
        painter.setPen(QPen(QColor(0x80, 0x80, 0x80), 1.5));
        painter.setBrush(QColor(0xD0, 0xD0, 0xD0));
        painter.drawEllipse(dot);
        painter.drawLine(QPointF(3, 4), QPointF(8, 9));
        painter.drawLine(QPointF(8, 4), QPointF(3, 9));
    }
    // Drawn after the dot, so on mark 3 the arrow lies on top and the dot shows around it.
    if (nMark == 1 || nMark == 3) {
        const QPointF arrow[] = { { 1, 4 }, { 6, 4 }, { 6, 1.5 }, { 10.5, 6.5 }, { 6, 11.5 }, { 6, 9 }, { 1, 9 } };
        painter.setPen(QColor(0x40, 0x40, 0));
        painter.setBrush(QColor(0xFF, 0xE0, 0x30));
        painter.drawPolygon(arrow, 7);
    }
    return pixmap;
}

} // namespace

void TfrmSqlStoredProc::CreateDebugParts()
{
    // The variable list stands at the left of the source page.
    auto *pLayout = static_cast<QVBoxLayout *>(tsSource->layout());
    // The position is taken before the removal, so that the new splitter can be inserted exactly
    // where splSource stood.
    const int nIndex = pLayout->indexOf(splSource);
    pLayout->removeWidget(splSource);
    splVarList = new QSplitter(Qt::Horizontal, tsSource);
    splVarList->setObjectName(QStringLiteral("splVarList"));
    vleVarList = new QTableWidget(0, 2, splVarList);
    vleVarList->setObjectName(QStringLiteral("vleVarList"));
    vleVarList->setHorizontalHeaderLabels({ QStringLiteral("変数"), QStringLiteral("値") });
    vleVarList->verticalHeader()->setVisible(false);
    vleVarList->horizontalHeader()->setStretchLastSection(true);
    vleVarList->setSelectionMode(QAbstractItemView::SingleSelection);
    vleVarList->setVisible(false);
    splVarList->addWidget(vleVarList);
    // Adding splSource to the splitter also makes it its child; the order of the two calls puts
    // the list at index 0 and the source at index 1.
    splVarList->addWidget(splSource);
    // Only the source side stretches, so a wider window gives its extra room to the editor and not
    // to the list.
    splVarList->setStretchFactor(1, 1);
    pLayout->insertWidget(nIndex, splVarList, 1);
    // itemChanged also fires for items set by code and for font or colour changes. The filling
    // flag keeps those away from the target, and the column test leaves only edits of the value.
    connect(vleVarList, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *pItem) {
        if (m_bFillingVarList || pItem->column() != 1)
            return;
        GuardHandler([this, nRow = pItem->row()] { vleVarListValidate(nRow); });
    });

    // Mark n is shown by editor marker 22 + n - 1, so marks 1 to 4 use markers 22 to 25.
    // UpdateGutterMarks relies on the same mapping.
    for (int nMark = 1; nMark <= kGutterMarks; ++nMark)
        memoSource->markerDefine(GutterGlyph(nMark), kGutterMarker0 + nMark - 1);
    // Without this the editor sends no marginClicked for margin 1, and breakpoints could not be
    // set by mouse.
    memoSource->setMarginSensitivity(1, true);
    connect(memoSource, &QsciScintilla::marginClicked, this, [this](int nMargin, int nLine, Qt::KeyboardModifiers) {
        if (nMargin == 1)
            GuardHandler([this, nLine] { memoSourceGutterClick(nLine); });
    });
    // toggled also fires when memoSourceGutterClick checks the box by code, so the gutter is
    // redrawn in that case too.
    connect(ckDebug, &QCheckBox::toggled, this, [this] { GuardHandler([this] { ckPLSQLDebugClick(); }); });

    tmDebuggerDisposeTimer = new QTimer(this);
    tmDebuggerDisposeTimer->setObjectName(QStringLiteral("tmDebuggerDisposeTimer"));
    // The timer is only set up here. Once started, it asks every second whether the engine can be
    // released, and it stops itself when there is none left.
    tmDebuggerDisposeTimer->setInterval(1000);
    connect(tmDebuggerDisposeTimer, &QTimer::timeout, this,
        [this] { GuardHandler([this] { tmDebuggerDisposeTimerTimer(); }); });
}

// ---- Run start

void TfrmSqlStoredProc::DebugCompile()
{
    // Values kept from an earlier run must not serve as the comparison for the first stop of this
    // one.
    m_ssLastBreakVarValues.clear();
    TKqExConnection &connection = *m_Connection;
    QString sSchema, sName;
    connection.SepalateFullObjectName(m_sFullStoredProcName, sSchema, sName);
    // For a packaged routine the compile concerns the whole package: a name part such as
    // "PKG.PROC" is cut to "PKG". A name without a dot stays as it is.
    const qsizetype nDot = sName.indexOf(u'.');
    if (nDot >= 0)
        sName.truncate(nDot);
    const QString sQuoted = connection.SafedFullObjectName(sSchema, sName);
    // The result is shared between this method and the work item, so the string lives as long as
    // either of them holds it.
    auto pType = std::make_shared<QString>();
    WaitForCatalogWork(connection, [&connection, pType, sSchema, sName] {
        // A name without a schema is looked up under the connection's current schema, while the
        // compile statement keeps the name as it was given.
        const QString sOwner = sSchema.isEmpty() ? connection.GetCurrentSchema() : sSchema;
        *pType = connection.Query1(DebugCompileTypeQuery(sOwner, sName));
    });
    const QString sCompile = DebugCompileStatement(*pType, sQuoted);
    // An empty statement means there is nothing to compile for the type found, and the run goes on
    // without this step.
    if (!sCompile.isEmpty())
        WaitForCatalogWork(connection, [&connection, sCompile] { connection.ExecuteSQL(sCompile); });
}

bool TfrmSqlStoredProc::StartDebuggerEngine()
{
    // The run start refused a debug run while an old engine's thread runs.
    if (m_PLSQLDebug) {
        // The old engine is finalized before it is destroyed; this method never reuses an engine
        // for a second run.
        m_PLSQLDebug->Finalize();
        m_PLSQLDebug.reset();
    }
    m_PLSQLDebug = std::make_unique<TPLSQLDebug>();
    // Both handlers are set before Initialize and DebugOn, so the engine cannot reach a stop or
    // ask for breakpoints while they are still empty.
    m_PLSQLDebug->BreakEvent = [this](TPLSQLDebug &Debug, TPlsqlReason Reason, TPlsqlDebugContinue &Continue) {
        PLSQLBreakEvent(Debug, Reason, Continue);
    };
    m_PLSQLDebug->SettingBreakpointEvent = [this](TPLSQLDebug &Debug) { PLSQLSettingBreakpointEvent(Debug); };
    UpdateDebugCommands();
    try {
        m_PLSQLDebug->Initialize(*m_Connection);
        m_PLSQLDebug->DebugOn();
    } catch (const EVelqAbort &) {
        RunCompleted(nullptr, QString());
        throw;
    } catch (const std::exception &e) {
        RunCompleted(nullptr, ExceptionMessage(e));
        return false;
    }
    // Reached only when the engine has started; from here on SourceConnection has a connection
    // that the running procedure does not occupy.
    SetDebugConnection(m_PLSQLDebug->DebugConnection());
    return true;
}

void TfrmSqlStoredProc::tmDebuggerDisposeTimerTimer()
{
    // The engine is released only once it reports no debug thread; until then this tick does
    // nothing and the next one asks again.
    if (m_PLSQLDebug && !m_PLSQLDebug->DebugThread()) {
        m_PLSQLDebug->Finalize();
        m_PLSQLDebug.reset();
        // With the engine gone, the step commands are disabled and IsStopLine is false for every
        // line, so the redraw removes the stop arrow.
        UpdateDebugCommands();
        UpdateGutterMarks();
    }
    // Also covers an engine that was already released elsewhere, so the timer does not keep
    // ticking for nothing.
    if (!m_PLSQLDebug)
        tmDebuggerDisposeTimer->stop();
}

// ---- Engine handlers

void TfrmSqlStoredProc::PLSQLSettingBreakpointEvent(TPLSQLDebug &PLSQLDebug)
{
    // Pending input, such as a click in the gutter, is handled first so that the marks read below
    // include it.
    QCoreApplication::processEvents();
    TPLSQL_ProgramInfo program;
    // The target's breakpoints are rebuilt from the line marks, so one the user has removed
    // disappears simply by not being set again.
    PLSQLDebug.ClearBreakpoint();
    for (int i = 0; i < int(m_lstProcedureInfo.size()); ++i) {
        TProcedureInfo &unit = *m_lstProcedureInfo[size_t(i)];
        const bool bShown = i == m_nSourceProcedureIdx;
        QString sOwner, sName;
        m_Connection->SepalateFullObjectName(unit.ObjectName, sOwner, sName);
        // The shown unit's marks are read from the editor, where they move with edited lines; the
        // other units keep theirs in Marks. The list is a copy, so marking a refusal inside the
        // loop does not disturb the iteration.
        const QList<int> marks = bShown ? EditorLineMarks() : unit.Marks;
        for (int j = 0; j < marks.size(); ++j) {
            if (!(marks[j] & slmBreakpoint))
                continue;
            program.namespace_ = QVariant();
            program.name = sName;
            program.owner = sOwner;
            program.line = j + 1;
            int nBreakpoint = 0;
            // The try block encloses a single breakpoint, so one refusal does not keep the
            // following ones from being set.
            try {
                PLSQLDebug.SetBreakpoint(program, j + 1, nBreakpoint);
            } catch (const std::exception &) {
                // Shown as refused; the run goes on.
                if (bShown)
                    SetLineMark(j, marks[j] | slmBreakpointRefused);
                else
                    unit.Marks[j] |= slmBreakpointRefused;
            }
        }
    }
    UpdateGutterMarks();
}

void TfrmSqlStoredProc::PLSQLBreakEvent(TPLSQLDebug &PLSQLDebug, TPlsqlReason Reason, TPlsqlDebugContinue &Continue)
{
    // The wait below runs a nested event loop in which the window may be destroyed; this pointer
    // then becomes null, and members must not be touched.
    QPointer<TfrmSqlStoredProc> pThis(this);
    for (QToolButton *pStep : { btStepIn, btStepOver, btStepOut })
        pStep->setEnabled(true);
    // Runs on every way out, exceptions included. The toolbar's step buttons are thus enabled only
    // during a stop, while the menu's step actions follow the engine's existence.
    const auto disableSteps = qScopeGuard([pThis] {
        if (pThis) {
            for (QToolButton *pStep : { pThis->btStepIn, pThis->btStepOver, pThis->btStepOut })
                pStep->setEnabled(false);
        }
    });
    pcMain->setCurrentWidget(tsSource);
    const QString sProcName = PLSQLDebug.BreakProcName();
    const int nLine = PLSQLDebug.BreakLine();

    // A package's specification never holds the stop: its body does.
    int nUnit = -1;
    for (int i = 0; i < int(m_lstProcedureInfo.size()); ++i) {
        const TProcedureInfo &unit = *m_lstProcedureInfo[size_t(i)];
        if (unit.ObjectName == sProcName && unit.ObjectType != QLatin1String("PACKAGE")) {
            nUnit = i;
            break;
        }
    }
    if (nUnit >= 0) {
        cmbSourceProcedures->setCurrentIndex(nUnit);
        cmbSourceProceduresChange(nUnit);
    } else {
        // The target stopped in an object the window does not list yet. It is added with no type
        // or source, and ReloadSource(false) then reads the text for this unit alone.
        m_lstProcedureInfo.push_back(std::make_unique<TProcedureInfo>(sProcName, QString(), QString()));
        cmbSourceProcedures->addItem(sProcName);
        // The combo box and m_lstProcedureInfo must grow together, since one index serves both.
        nUnit = cmbSourceProcedures->count() - 1;
        cmbSourceProcedures->setCurrentIndex(nUnit);
        cmbSourceProceduresChange(nUnit);
        ReloadSource(false);
        cmbSourceProcedures->update();
    }
    memoSource->SetCaret(std::max(0, nLine - 1), 0);
    memoSource->setFocus();
    UpdateGutterMarks();

    // The variables visible at the stop, with their values.
    {
        // Filling the cells and styling them raises itemChanged; without the flag each value would
        // be written straight back to the target. The old flag value returns at the end of the
        // block, even after an exception.
        const QScopedValueRollback<bool> filling(m_bFillingVarList, true);
        vleVarList->setRowCount(0);
        // A variable that cannot be read shows "?" and the others follow. A failure of the parsing
        // itself is only logged, so the stop still waits for the user.
        try {
            const QString sText = memoSource->text();
            QStringList ssNames, ssTypes;
            // The parser's positions count from 1, hence the start of 1 and the caret offset plus
            // 1.
            parsePlsqlVars(sText, 1, int(sText.size()), memoSource->SelStart() + 1, ssNames, ssTypes);
            for (int i = 0; i < ssNames.size(); ++i) {
                QString sValue;
                try {
                    sValue = PLSQLDebug.GetValue(ssNames[i], IsPlsqlUnquotedType(ssTypes.value(i)), 0);
                } catch (const std::exception &) {
                    sValue = QStringLiteral("?");
                }
                const int nRow = vleVarList->rowCount();
                vleVarList->insertRow(nRow);
                auto *pName = new QTableWidgetItem(ssNames[i]);
                // Only the value may be edited; the name identifies the variable for GetValue and
                // SetValue.
                pName->setFlags(pName->flags() & ~Qt::ItemIsEditable);
                vleVarList->setItem(nRow, 0, pName);
                vleVarList->setItem(nRow, 1, new QTableWidgetItem(sValue));
            }
        } catch (const std::exception &e) {
            m_Connection->Logger().WriteDebug(QStringLiteral("PL/SQL debug variables : ") + ExceptionMessage(e));
        }
        for (int nRow = 0; nRow < vleVarList->rowCount(); ++nRow) {
            // m_ssLastBreakVarValues still holds the previous stop's lines here; it is replaced
            // only after the wait. The rows are new at each stop, so no colour remains from the
            // last one.
            const bool bChanged = VarListRowChanged(nRow);
            for (int nCol = 0; nCol < 2; ++nCol) {
                QTableWidgetItem *pItem = vleVarList->item(nRow, nCol);
                QFont font = pItem->font();
                font.setBold(bChanged);
                pItem->setFont(font);
                if (bChanged)
                    pItem->setForeground(ColorToQColor(kChangedValueColor));
            }
        }
    }
    ShowVarList(true);
    if (Reason == 11)
        AppMessageBox(QStringLiteral("デバッグ実行中に例外が発生ました。"), MB_OK | MB_ICONINFORMATION);

    // The user's commands answer through this loop.
    m_nNextDebuggerCommand = pdcSleep;
    QEventLoop loop;
    // Points at a local object, so it has to be cleared as soon as the loop ends. While it is set,
    // AtStop() is true and SetDebuggerCommand can end the wait.
    m_pStopLoop = &loop;
    loop.exec();
    // The window was destroyed during the wait: nothing of it may be used, and Continue keeps the
    // value the engine passed in.
    if (!pThis)
        return;
    m_pStopLoop = nullptr;
    Continue = m_nNextDebuggerCommand;
    // Taken after the wait, so values the user edited during this stop count as the old ones at
    // the next.
    m_ssLastBreakVarValues = VarListLines();
}

void TfrmSqlStoredProc::SetDebuggerCommand(TPlsqlDebugContinue Command)
{
    // The command is stored before the loop is ended, since the stop reads it right afterwards.
    // With no stop waiting it has no effect, because the next stop first resets it to pdcSleep.
    m_nNextDebuggerCommand = Command;
    if (m_pStopLoop)
        m_pStopLoop->quit();
}

void TfrmSqlStoredProc::UpdateDebugCommands()
{
    for (QAction *pStep : { menuStoredProcStepIn, menuStoredProcStepOver, menuStoredProcStepOut })
        pStep->setEnabled(m_PLSQLDebug != nullptr);
}

void TfrmSqlStoredProc::menuStoredProcStepInClick()
{
    SetDebuggerCommand(pdcStepIn);
}

void TfrmSqlStoredProc::menuStoredProcStepOverClick()
{
    SetDebuggerCommand(pdcStepOver);
}

void TfrmSqlStoredProc::menuStoredProcStepOutClick()
{
    SetDebuggerCommand(pdcStepOut);
}

// ---- Variables

void TfrmSqlStoredProc::parsePlsqlVars(
    const QString &sSql, int nStart, int nEnd, int nCurretPos, QStringList &ssVarList, QStringList &ssVarTypes)
{
    TSQLCodeAssistDB &assist = TSQLCodeAssistDB::GetCodeAssist(*m_Connection);
    const std::unique_ptr<TPLSQLVarScopes> scopes = assist.CreatePlsqlVars(sSql, nStart, nEnd, nCurretPos, true);
    // Names and types are appended in step, so the same index belongs to one variable in both
    // lists. The lists are not cleared here.
    for (const TPLSQLVar *pVar : scopes->GetVariableList()) {
        ssVarList << pVar->VariableName;
        ssVarTypes << PlsqlVarListType(pVar->VariableType);
    }
}

void TfrmSqlStoredProc::ShowVarList(bool bShow)
{
    vleVarList->setVisible(bShow);
}

QStringList TfrmSqlStoredProc::VarListLines() const
{
    QStringList ss;
    // Each row must have both its cells; PLSQLBreakEvent fills them together. A variable n with
    // the value 5 becomes "n=5", the form VarListRowChanged looks up.
    for (int nRow = 0; nRow < vleVarList->rowCount(); ++nRow)
        ss << vleVarList->item(nRow, 0)->text() + u'=' + vleVarList->item(nRow, 1)->text();
    return ss;
}

bool TfrmSqlStoredProc::VarListRowChanged(int nRow) const
{
    const QTableWidgetItem *pName = vleVarList->item(nRow, 0);
    const QTableWidgetItem *pValue = vleVarList->item(nRow, 1);
    if (!pName || !pValue)
        return false;
    // With "n=5" kept from the previous stop, a row n showing 6 is changed and one showing 5 is
    // not. The comparison is on text, not on numbers.
    return pValue->text() != NameValueOf(m_ssLastBreakVarValues, pName->text());
}

void TfrmSqlStoredProc::vleVarListValidate(int nRow)
{
    if (!m_PLSQLDebug)
        return;
    try {
        m_PLSQLDebug->SetValue(vleVarList->item(nRow, 0)->text(), vleVarList->item(nRow, 1)->text());
    } catch (const std::exception &e) {
        // The engine's error is wrapped in a message for the user; for an edit in the list,
        // GuardHandler in the itemChanged connection receives it.
        throw EVelqError(QStringLiteral("値を設定できません(間違った値・入力パラメータの値を変更しようとした等)。\r\r  詳細:")
            + ExceptionMessage(e));
    }
}

// ---- Gutter

bool TfrmSqlStoredProc::IsStopLine(int nLine) const
{
    // There is no stop line without an engine, nor when the selected index does not name a unit.
    if (!m_PLSQLDebug || m_nSourceProcedureIdx < 0 || m_nSourceProcedureIdx >= int(m_lstProcedureInfo.size()))
        return false;
    return m_PLSQLDebug->BreakProcName() == m_lstProcedureInfo[size_t(m_nSourceProcedureIdx)]->ObjectName
        && m_PLSQLDebug->BreakLine() == nLine + 1;
}

int TfrmSqlStoredProc::GutterMarkOfLine(int nLine) const
{
    // A line past the end of the text counts as unmarked, so LineMark is not asked for it.
    const int nMark = nLine < memoSource->LineCount() ? LineMark(nLine) : 0;
    return PlsqlGutterMark(nMark, IsStopLine(nLine), ckDebug->isChecked());
}

void TfrmSqlStoredProc::UpdateGutterMarks()
{
    // Only the four gutter markers are removed; other markers in the editor stay.
    for (int i = 0; i < kGutterMarks; ++i)
        memoSource->markerDeleteAll(kGutterMarker0 + i);
    // With debugging off the gutter stays empty, but the line marks themselves are kept and show
    // again when the box is checked.
    if (!ckDebug->isChecked())
        return;
    const int nLines = memoSource->LineCount();
    for (int nLine = 0; nLine < nLines; ++nLine) {
        const int nMark = GutterMarkOfLine(nLine);
        if (nMark > 0)
            memoSource->markerAdd(nLine, kGutterMarker0 + nMark - 1);
    }
}

void TfrmSqlStoredProc::ckPLSQLDebugClick()
{
    UpdateGutterMarks();
}

void TfrmSqlStoredProc::memoSourceGutterClick(int nLine)
{
    // Breakpoints exist only for Oracle; on other connections, or without one, the click is
    // silently ignored.
    if (!m_Connection || !m_Connection->VendorOp() || m_Connection->VendorOp()->VendorFamily() != dvfOracle)
        return;
    if (m_nSourceProcedureIdx >= 0 && m_nSourceProcedureIdx < int(m_lstProcedureInfo.size())
        && m_lstProcedureInfo[size_t(m_nSourceProcedureIdx)]->ObjectType == QLatin1String("PACKAGE")) {
        AppMessageBox(QStringLiteral("パッケージにはブレークポイントを設定できません。パッケージ・ボディに設定してください。"),
            MB_OK | MB_ICONWARNING);
        return;
    }
    // The click toggles the breakpoint and always drops the refusal. Clicking a refused breakpoint
    // therefore clears both bits, and a further click sets a plain one that counts as refused only
    // if the engine rejects it.
    SetLineMark(nLine, (LineMark(nLine) ^ slmBreakpoint) & ~slmBreakpointRefused);
    if (!ckDebug->isChecked()) {
        ckDebug->setChecked(true);
        AppMessageBox(QStringLiteral("デバッグ実行を有効化します。"), MB_OK);
    }
    // Needed even though checking the box redraws the gutter, because a box that was already
    // checked sends no signal.
    UpdateGutterMarks();
    // The click changes only the mark; the target receives it in PLSQLSettingBreakpointEvent.
    // While the procedure runs between stops, the user is told that it takes effect at the next
    // break.
    if (m_PLSQLDebug && !m_PLSQLDebug->IsOnBreak())
        AppMessageBox(QStringLiteral("ブレークポイントは次のブレーク時に有効化されます。"), MB_OK | MB_ICONWARNING);
}
