#pragma once

#include "core/DateTimeUtils.h"
#include "sql/SqlDialect.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class QTimer;
class TCheckBoxCell;
class TCtrlGrid;

// The grid editor of the program's bind parameters: one row per parameter
// (name, type, NULL, value) and an input row at the end. The parameter
// store is the master copy: the grid is refilled when the window is
// activated and written back when it is left and after every change.
class TfrmParam : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmParam(QWidget *pParent = nullptr);
    ~TfrmParam() override;

    // The one window of the program, created on first use.
    static TfrmParam &GetInstance();
    // Shows the one window, modally (in the main window's way) or not.
    static void ShowParameterWindow(bool bModal);

    // Lets the store add the parameters the statement marks that it lacks;
    // then selects the row of the first new one. True when any was added.
    bool IncludeParam(const QString &sSql, TSqlQuoteRules Rules);
    void LoadParam();
    void SaveParam();
    // Replaces the parameters from the clipboard form; a wrong form is
    // reported and changes nothing.
    void ImportFromStrings(const QStringList &ssLines);
    void ExportToStrings(QStringList &ssLines);
    int GridParamCount();

    void GridToParams();
    void ParamsToGrid();
    // The type number (1 .. 11) of a row; 0 outside the grid or for a text
    // that is no type.
    int RowDataType(int ARow) const;
    void DeleteParamRow(int i);
    void TrimGrid();

    void btClearClick();
    void btClearOneClick();
    void btCopyAllClick();
    void btCutAllClick();
    void btPasteAllClick();
    void btSortClick(bool bDescending);
    void btPickerClick();
    void UpdatePickerButton();
    void FormActivate();
    void FormDeactivate();

    // Picks a date (and with bTime a time); false on Cancel. Tests answer it.
    std::function<bool(TDateTime &Value, bool bTime)> OnPickDateTime;

    TCtrlGrid *gridParams = nullptr;
    QComboBox *cbDataType = nullptr;
    TCheckBoxCell *ckIsNull = nullptr;
    QPushButton *btClear = nullptr;
    QPushButton *btClearOne = nullptr;
    QPushButton *btCopyAll = nullptr;
    QPushButton *btCutAll = nullptr;
    QPushButton *btPasteAll = nullptr;
    QPushButton *btSort = nullptr;
    QPushButton *btReverseSort = nullptr;
    QPushButton *btClose = nullptr;
    QPushButton *btPicker = nullptr;
    QLabel *lbMessage = nullptr;
    QTimer *Timer1 = nullptr;

protected:
    void showEvent(QShowEvent *pEvent) override;
    void changeEvent(QEvent *pEvent) override;

private:
    void FormCreate();
    void gridParamsKeyDown(int nKey);
    void gridParamsSetEditText(int ACol, int ARow, const QString &Value);
    void ResetInputRow(int ARow);
    bool PickDateTime(TDateTime &Value, bool bTime);
};
