/*
 * Keeps an editable grid of SQL parameters in step with the store behind GetParamManager.
 * ParamsToGrid rebuilds the rows from the store and GridToParams rebuilds the store from the rows,
 * so typed cell text reaches the store when a method that calls GridToParams runs, such as saving,
 * exporting or counting. Pasting and sorting replace the store's content through its text form and
 * then refill the grid. After a refill, row 0 holds the titles, row n shows parameter n - 1 and
 * the last row is blank for input. A timer keeps the date picker button over the current value
 * cell.
 */
#include "editor/frmParam.h"

#include "core/AppMessageBox.h"
#include "core/FormatSettings.h"
#include "core/MessageBoxFlags.h"
#include "core/ShellServices.h"
#include "core/VelqError.h"
#include "settings/KqOption.h"
#include "shell/frmSqlEx.h"
#include "sql/ParamManager.h"
#include "ui/components/CkBoxCel.h"
#include "ui/components/CtrlGrid.h"
#include "ui/components/ModalResult.h"
#include "ui/components/frmCalendar.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Column 0 is the narrow fixed one. DeleteParamRow loops from colName to colValue, so these
// numbers must stay contiguous.
enum
{
    colName = 1,
    colType = 2,
    colNull = 3,
    colValue = 4,
};

// Title line that btSortClick puts back in front of the sorted lines before it imports them.
const QString kHeader = QStringLiteral("Name\tType\tNull\tValue");

// The parameter grid: it reports typed cell texts and keys to the window.
class TParamGrid : public TCtrlGrid
{
public:
    using TCtrlGrid::TCtrlGrid;

    // Called with column, row and text after the base class has taken the text.
    std::function<void(int, int, const QString &)> OnSetEditText;
    // Gets Up, Down or Escape before the grid acts on the key, and 0 after the grid has handled a
    // key.
    std::function<void(int)> OnKeyDown;

    void SetEditText(int ACol, int ARow, const QString &Value) override
    {
        TCtrlGrid::SetEditText(ACol, ARow, Value);
        if (OnSetEditText)
            OnSetEditText(ACol, ARow, Value);
    }

    void KeyDown(int &Key, Qt::KeyboardModifiers Shift) override
    {
        const int nKey = Key;
        if (OnKeyDown && (nKey == Qt::Key_Up || nKey == Qt::Key_Down || nKey == Qt::Key_Escape))
            OnKeyDown(nKey);
        // Escape is kept from the base class even when no callback is set, and no call with 0
        // follows it.
        if (nKey == Qt::Key_Escape)
            return;
        TCtrlGrid::KeyDown(Key, Shift);
        if (OnKeyDown)
            OnKeyDown(0);
    }
};

} // namespace

TfrmParam::TfrmParam(QWidget *pParent)
    : QDialog(pParent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    FormCreate();
}

TfrmParam::~TfrmParam() = default;

TfrmParam &TfrmParam::GetInstance()
{
    // The pointer turns null when the window is deleted, so a later call builds a new window
    // instead of returning a dangling reference.
    static QPointer<TfrmParam> s_Instance;
    if (!s_Instance) {
        s_Instance = new TfrmParam();
        // The window lives until the program ends; the application frees it.
        if (QCoreApplication *pApp = QCoreApplication::instance())
            QObject::connect(pApp, &QCoreApplication::aboutToQuit, s_Instance, &QObject::deleteLater);
    }
    return *s_Instance;
}

void TfrmParam::ShowParameterWindow(bool bModal)
{
    TfrmParam &form = GetInstance();
    if (!bModal) {
        form.show();
        form.raise();
        form.activateWindow();
        return;
    }
    // The cast gives null for a main window of another type or for none at all, and a plain exec()
    // then serves.
    if (auto *pMain = qobject_cast<TfrmSqlEx *>(ShellServices().MainWindow().MainWindow()))
        pMain->ShowEseModal(&form);
    else
        form.exec();
}

// Builds the grid, its cell controls and the buttons, connects them, and loads the stored
// parameters last because LoadParam fills the grid.
void TfrmParam::FormCreate()
{
    setObjectName(QStringLiteral("frmParam"));
    setWindowTitle(QStringLiteral("SQLパラメータ"));
    resize(480, 360);
    auto *pLayout = new QVBoxLayout(this);
    auto *pGrid = new TParamGrid(this);
    gridParams = pGrid;
    gridParams->setObjectName(QStringLiteral("gridParams"));
    gridParams->SetColCount(5);
    // The title row and one input row, which is also what ParamsToGrid leaves when there are no
    // parameters.
    gridParams->SetRowCount(2);
    gridParams->SetFixedCols(1);
    gridParams->SetOptions(gridParams->Options() | goEditing | goAlwaysShowEditor | goRowMoving | goColSizing);
    gridParams->SetAutoExtend(true);
    gridParams->SetColTitles({ QStringLiteral(" "), QStringLiteral("パラメータ名"), QStringLiteral("データ型"),
        QStringLiteral("NULL"), QStringLiteral("値") });
    const int nWidths[] = { 8, 98, 106, 40, 181 };
    for (int i = 0; i < 5; ++i)
        gridParams->SetColWidths(i, nWidths[i]);
    pLayout->addWidget(gridParams, 1);

    cbDataType = new QComboBox(this);
    cbDataType->setObjectName(QStringLiteral("cbDataType"));
    cbDataType->addItems(GetParamManager().DataTypeNames());
    cbDataType->hide();
    ckIsNull = new TCheckBoxCell(this);
    ckIsNull->setObjectName(QStringLiteral("ckIsNull"));
    ckIsNull->hide();
    gridParams->Ctrls().Add(colType, -1, cbDataType);
    // Cells of this column hold the text 1 for NULL and 0 otherwise; GridToParams takes anything
    // but 1 as not NULL.
    gridParams->Ctrls().Add(colNull, -1, ckIsNull, QStringLiteral("0"));
    btPicker = new QPushButton(QStringLiteral("..."), this);
    btPicker->setObjectName(QStringLiteral("btPicker"));
    btPicker->setFixedWidth(22);
    btPicker->hide();

    auto *pHint = new QLabel(QStringLiteral("下矢印キーによってパラメータの入力エリアを増やすことができます。"), this);
    pLayout->addWidget(pHint);
    lbMessage = new QLabel(this);
    lbMessage->setObjectName(QStringLiteral("lbMessage"));
    lbMessage->setWordWrap(true);
    pLayout->addWidget(lbMessage);

    auto *pPanel2 = new QWidget(this);
    pPanel2->setObjectName(QStringLiteral("Panel2"));
    auto *pButtons = new QGridLayout(pPanel2);
    pButtons->setContentsMargins(0, 0, 0, 0);
    auto button = [&](QPushButton *&pButton, const char *pName, const QString &sCaption, int nRow, int nCol) {
        pButton = new QPushButton(sCaption, pPanel2);
        pButton->setObjectName(QLatin1String(pName));
        // Push buttons in a dialog are auto-default, so Enter could otherwise press one of these
        // while the user works in the grid.
        pButton->setAutoDefault(false);
        pButtons->addWidget(pButton, nRow, nCol);
    };
    button(btClear, "btClear", QStringLiteral("全てクリア"), 0, 0);
    button(btClearOne, "btClearOne", QStringLiteral("一行クリア"), 0, 1);
    button(btSort, "btSort", QStringLiteral("昇順ソート"), 0, 2);
    button(btReverseSort, "btReverseSort", QStringLiteral("降順ソート"), 0, 3);
    button(btCopyAll, "btCopyAll", QStringLiteral("全てコピー"), 1, 0);
    button(btCutAll, "btCutAll", QStringLiteral("全て切り取り"), 1, 1);
    button(btPasteAll, "btPasteAll", QStringLiteral("全て貼り付け"), 1, 2);
    button(btClose, "btClose", QStringLiteral("閉じる(&C)"), 1, 3);
    pLayout->addWidget(pPanel2);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(200);
    // Polling catches a new current cell, a changed type, scrolling and resized columns alike,
    // without a signal for each, at the price of a short delay.
    connect(Timer1, &QTimer::timeout, this, [this] { UpdatePickerButton(); });
    Timer1->start();

    connect(btClear, &QPushButton::clicked, this, [this] { btClearClick(); });
    connect(btClearOne, &QPushButton::clicked, this, [this] { btClearOneClick(); });
    connect(btCopyAll, &QPushButton::clicked, this, [this] { btCopyAllClick(); });
    connect(btCutAll, &QPushButton::clicked, this, [this] { btCutAllClick(); });
    connect(btPasteAll, &QPushButton::clicked, this, [this] { btPasteAllClick(); });
    connect(btSort, &QPushButton::clicked, this, [this] { btSortClick(false); });
    connect(btReverseSort, &QPushButton::clicked, this, [this] { btSortClick(true); });
    connect(btClose, &QPushButton::clicked, this, &QWidget::close);
    connect(btPicker, &QPushButton::clicked, this, [this] { btPickerClick(); });
    pGrid->OnSetEditText = [this](int ACol, int ARow, const QString &Value) { gridParamsSetEditText(ACol, ARow, Value); };
    pGrid->OnKeyDown = [this](int nKey) { gridParamsKeyDown(nKey); };
    // Ticking NULL empties the value of the current row, so that a NULL row shows no text.
    // Clearing the tick does not bring the old value back.
    ckIsNull->OnClick = [this](TCheckBoxCell *pCheck) {
        if (pCheck->Checked())
            gridParams->SetCells(colValue, gridParams->Row(), QString());
    };

    IMainWindowService &mainWindow = ShellServices().MainWindow();
    mainWindow.LoadPicture(btClose, QStringLiteral("Common"), QStringLiteral("close"));
    mainWindow.LoadPicture(btCutAll, QStringLiteral("Common"), QStringLiteral("editcut"));
    mainWindow.LoadPicture(btCopyAll, QStringLiteral("Common"), QStringLiteral("editcopy"));
    mainWindow.LoadPicture(btPasteAll, QStringLiteral("Common"), QStringLiteral("editpaste"));
    LoadParam();
}

bool TfrmParam::IncludeParam(const QString &sSql, TSqlQuoteRules Rules)
{
    TParamManager &params = GetParamManager();
    const int nOld = params.ParamCount();
    if (!params.IncludeParam(sSql, Rules))
        return false;
    ParamsToGrid();
    // Row 0 holds the titles: with 3 parameters before the call, rows 1 to 3 show the old ones and
    // row 4 the first new one.
    gridParams->SetRow(nOld + 1);
    return true;
}

void TfrmParam::LoadParam()
{
    GetParamManager().LoadParam();
    ParamsToGrid();
}

void TfrmParam::SaveParam()
{
    // The store saves what it holds, so the grid must be written back first.
    GridToParams();
    GetParamManager().SaveParam();
}

void TfrmParam::ImportFromStrings(const QStringList &ssLines)
{
    try {
        GetParamManager().ImportFromStrings(ssLines);
    } catch (const EVelqError &e) {
        AppMessageBox(e.Message(), MB_OK);
        return;
    }
    ParamsToGrid();
}

void TfrmParam::ExportToStrings(QStringList &ssLines)
{
    GridToParams();
    GetParamManager().ExportToStrings(ssLines);
}

// Counts through the store after writing the grid back, so rows just typed are included and rows
// without a name are not.
int TfrmParam::GridParamCount()
{
    GridToParams();
    return GetParamManager().ParamCount();
}

// Empties the store and fills it again in row order. The last row is read too, so a name typed
// into the input row already counts as a parameter.
void TfrmParam::GridToParams()
{
    TParamManager &params = GetParamManager();
    params.Clear();
    for (int nRow = 1; nRow < gridParams->RowCount(); ++nRow) {
        const QString sName = gridParams->Cells(colName, nRow);
        // A name of nothing but white space marks an unused row. The test works on a copy; the
        // name itself is passed on as typed.
        if (QString(sName).remove(QRegularExpression(QStringLiteral("\\s"))).isEmpty())
            continue;
        // An unknown type text gives 0 and is treated as type 1. Type numbers count from ftString:
        // 1 becomes ftString and 3 becomes ftString + 2.
        const int nType = std::max(1, RowDataType(nRow));
        params.AddParam(sName, TFieldType(ftString + nType - 1), gridParams->Cells(colNull, nRow) == QLatin1String("1"),
            gridParams->Cells(colValue, nRow));
    }
}

// Overwrites every row, so cell text that is to be kept must have gone through GridToParams
// before.
void TfrmParam::ParamsToGrid()
{
    const TParamManager &params = GetParamManager();
    const QStringList &ssTypes = params.DataTypeNames();
    gridParams->SetShowControls(false);
    const int nCount = params.ParamCount();
    // One row more for the titles and one for input: 3 parameters give 5 rows, with the parameters
    // in rows 1 to 3 and the input row at 4.
    gridParams->SetRowCount(nCount + 2);
    for (int i = 0; i < nCount; ++i) {
        const int nRow = i + 1;
        // Reverses the sum in GridToParams, so ftString gives 1. A number outside the list of
        // names is shown below as the first name.
        const int nType = int(params.GetParamType(i)) - int(ftString) + 1;
        gridParams->SetCells(colName, nRow, params.GetParamName(i));
        gridParams->SetCells(colType, nRow, ssTypes.value(nType >= 1 && nType <= ssTypes.size() ? nType - 1 : 0));
        const bool bNull = params.IsParamNull(i);
        gridParams->SetCells(colNull, nRow, bNull ? QStringLiteral("1") : QStringLiteral("0"));
        gridParams->SetCells(colValue, nRow, bNull ? QString() : params.GetParamText(i));
    }
    ResetInputRow(nCount + 1);
    gridParams->SetShowControls(true);
}

// Presets the first type and no NULL, so a user who fills in just a name and a value has a
// complete parameter.
void TfrmParam::ResetInputRow(int ARow)
{
    gridParams->SetCells(colName, ARow, QString());
    gridParams->SetCells(colType, ARow, GetParamManager().DataTypeNames().value(0));
    gridParams->SetCells(colNull, ARow, QStringLiteral("0"));
    gridParams->SetCells(colValue, ARow, QString());
}

int TfrmParam::RowDataType(int ARow) const
{
    if (ARow < 1 || ARow >= gridParams->RowCount())
        return 0;
    // indexOf gives -1 for a text that is not in the list, which the + 1 turns into 0; the first
    // name gives 1.
    return int(GetParamManager().DataTypeNames().indexOf(gridParams->Cells(colType, ARow))) + 1;
}

// Takes a parameter index, not a row. Later rows move up by one and the last row is dropped: with
// rows 1 to 4, index 1 means row 2, so row 3 is copied to 2 and row 4 to 3 before the count
// shrinks. An index outside the grid does nothing.
void TfrmParam::DeleteParamRow(int i)
{
    const int nRow = i + 1;
    if (nRow < 1 || nRow >= gridParams->RowCount())
        return;
    for (int r = nRow; r < gridParams->RowCount() - 1; ++r)
        for (int c = colName; c <= colValue; ++c)
            gridParams->SetCells(c, r, gridParams->Cells(c, r + 1));
    gridParams->SetRowCount(gridParams->RowCount() - 1);
}

// Removes the nameless rows but spares the last one, the input row. It runs from bottom to top
// because a deletion shifts the rows below, so the numbers of the rows still to be checked stay
// right.
void TfrmParam::TrimGrid()
{
    for (int nRow = gridParams->RowCount() - 2; nRow >= 1; --nRow)
        if (gridParams->Cells(colName, nRow).trimmed().isEmpty())
            DeleteParamRow(nRow - 1);
}

void TfrmParam::gridParamsKeyDown(int nKey)
{
    // Up and Down arrive before the grid moves. Trimming at that point keeps repeated Down presses
    // from piling up blank rows.
    if (nKey == Qt::Key_Down || nKey == Qt::Key_Up)
        TrimGrid();
    else if (nKey == Qt::Key_Escape)
        hide();
    // A call with 0 comes after the grid has handled the key and may have added a row; an empty
    // type cell in the last row then gets the first type.
    const int nLast = gridParams->RowCount() - 1;
    if (nKey == 0 && gridParams->Cells(colType, nLast).isEmpty())
        gridParams->SetCells(colType, nLast, GetParamManager().DataTypeNames().value(0));
}

// Keeps NULL and a value from standing in one row: setting NULL empties the value, and typing a
// value takes NULL off. Emptying the value leaves NULL as it is, so an empty text and NULL remain
// different things.
void TfrmParam::gridParamsSetEditText(int ACol, int ARow, const QString &Value)
{
    if (ACol == colNull && Value == QLatin1String("1"))
        gridParams->SetCells(colValue, ARow, QString());
    else if (ACol == colValue && !Value.isEmpty())
        gridParams->SetCells(colNull, ARow, QStringLiteral("0"));
}

void TfrmParam::btClearClick()
{
    GetParamManager().Clear();
    ParamsToGrid();
}

void TfrmParam::btClearOneClick()
{
    // Leaves out the title and input rows. With 3 parameters and the cursor in input row 4, the
    // clamp picks row 3; after the deletion row 3 is the input row and becomes current. With no
    // parameters, row 1 is just blanked.
    const int nParams = gridParams->RowCount() - 2;
    if (nParams > 0) {
        const int nRow = std::clamp(gridParams->Row(), 1, nParams);
        DeleteParamRow(nRow - 1);
        gridParams->SetRow(std::min(nRow, gridParams->RowCount() - 1));
        gridParams->setFocus();
    } else
        ResetInputRow(1);
    GridToParams();
}

void TfrmParam::btCopyAllClick()
{
    QStringList ssLines;
    ExportToStrings(ssLines);
    QGuiApplication::clipboard()->setText(ssLines.join(QLatin1String("\r\n")));
}

void TfrmParam::btCutAllClick()
{
    // Copying must come first, because clearing empties the store that the copy is made from.
    btCopyAll->click();
    btClear->click();
}

void TfrmParam::btPasteAllClick()
{
    // The pair must be the first alternative, or a CR LF would match twice and leave an empty line
    // in between.
    static const QRegularExpression kLineBreak(QStringLiteral("\\r\\n|\\r|\\n"));
    QStringList ssLines = QGuiApplication::clipboard()->text().split(kLineBreak);
    // Text that ends in a line break leaves an empty last piece. An empty clipboard ends up as an
    // empty list.
    while (!ssLines.isEmpty() && ssLines.back().isEmpty())
        ssLines.removeLast();
    ImportFromStrings(ssLines);
}

// Sorts the exported lines as whole texts by character code, so capitals come before small
// letters: B stands before a. The title line is taken off first, or it would be sorted in among
// the parameters.
void TfrmParam::btSortClick(bool bDescending)
{
    QStringList ssLines;
    ExportToStrings(ssLines);
    if (!ssLines.isEmpty())
        ssLines.removeFirst();
    std::sort(ssLines.begin(), ssLines.end(), [bDescending](const QString &a, const QString &b) {
        // Descending order swaps the two sides instead of negating the result, since std::sort
        // needs false for equal lines.
        return bDescending ? QString::compare(b, a, Qt::CaseSensitive) < 0 : QString::compare(a, b, Qt::CaseSensitive) < 0;
    });
    ssLines.prepend(kHeader);
    ImportFromStrings(ssLines);
}

void TfrmParam::UpdatePickerButton()
{
    const int nType = RowDataType(gridParams->Row());
    // Types 9, 10 and 11 are the ones btPickerClick reads as date, time and date with time; other
    // types have no picker.
    if (gridParams->Col() != colValue || nType < 9 || nType > 11) {
        btPicker->hide();
        return;
    }
    const QRect cell = gridParams->CellRect(colValue, gridParams->Row());
    // The button is a child of the window, not of the grid, so the cell position is shifted by the
    // viewport's origin. A cell starting at 260 and 181 wide puts the 22 wide button at 419 plus
    // that origin, flush with the cell's right edge.
    const QPoint origin = gridParams->viewport()->mapTo(this, QPoint(0, 0));
    btPicker->setFixedHeight(std::max(8, cell.height() - 2));
    btPicker->move(origin.x() + cell.left() + cell.width() - btPicker->width(), origin.y() + cell.top() + 2);
    btPicker->show();
    btPicker->raise();
}

// A set OnPickDateTime answers in place of the calendar. With the calendar, Value is changed only
// after OK with a chosen date.
bool TfrmParam::PickDateTime(TDateTime &Value, bool bTime)
{
    if (OnPickDateTime)
        return OnPickDateTime(Value, bTime);
    TfrmCalendar calendar(this);
    const std::optional<TDateTime> chosen = calendar.ShowModalEx(Value, bTime);
    if (calendar.result() != mrOk || !chosen)
        return false;
    Value = *chosen;
    return true;
}

void TfrmParam::btPickerClick()
{
    const int nRow = gridParams->Row();
    const int nType = RowDataType(nRow);
    if (nType < 9 || nType > 11)
        return;
    const QString sText = gridParams->Cells(colValue, nRow);
    TDateTime value = 0;
    const bool bRead = nType == 9 ? TryStrToDate(sText, value) : nType == 10 ? TryStrToTime(sText, value)
                                                                            : TryStrToDateTime(sText, value);
    // An empty or unreadable text starts the picker at the current time.
    if (!bRead)
        value = Now();
    if (!PickDateTime(value, nType != 9))
        return;
    // Written in the form that the matching TryStrTo function above reads, so the picker can start
    // from this value next time.
    gridParams->SetCells(colValue, nRow, nType == 9 ? DateToStr(value) : nType == 10 ? TimeToStr(value)
                                                                                    : DateTimeToStr(value));
    gridParams->SetCells(colNull, nRow, QStringLiteral("0"));
    GridToParams();
}

void TfrmParam::FormActivate()
{
    ParamsToGrid();
}

void TfrmParam::FormDeactivate()
{
    // Hiding and showing the hosted control ends a pending cell edit.
    gridParams->ControlHide();
    gridParams->ControlShow();
    SaveParam();
}

void TfrmParam::showEvent(QShowEvent *pEvent)
{
    IFormAppearanceService &appearance = ShellServices().FormAppearance();
    appearance.ApplyForm(this);
    // Read anew at each showing, so the hint follows a changed option.
    switch (GlobalOption().SqlParameterMode) {
    case spmNone:
        lbMessage->setText(QStringLiteral("現在パラメータを利用するモードになっていません。"));
        AppMessageBox(lbMessage->text(), MB_OK | MB_ICONWARNING);
        break;
    case spmCollon:
        lbMessage->setText(QStringLiteral("SQL中でパラメータを使うにはパラメータ名の前に ':' をつけます。"));
        break;
    case spmCollonAndAt:
        lbMessage->setText(QStringLiteral("SQL中でパラメータを使うにはパラメータ名の前に ':' または '@' をつけます。"));
        break;
    }
    QDialog::showEvent(pEvent);
}

void TfrmParam::changeEvent(QEvent *pEvent)
{
    // Gaining activation refills the grid from the store, which may have changed meanwhile. Losing
    // it while still visible ends the cell edit, writes the grid back and saves.
    if (pEvent->type() == QEvent::ActivationChange) {
        if (isActiveWindow())
            FormActivate();
        else if (isVisible())
            FormDeactivate();
    }
    QDialog::changeEvent(pEvent);
}
