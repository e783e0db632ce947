#pragma once

#include "dbadmin/list/DatabaseList.h"
#include "ui/components/SmallDialog.h"

#include <QListWidget>

#include <functional>
#include <vector>

class QCheckBox;
class QDialog;
class QLabel;
class QLineEdit;
class TBitBtn;
class TfrmDBAddDelProperty;
class TGradationBox;

// The list of registered databases: one row per stored definition, drawn
// with its colour square, its name and its comment.
class TDatabaseListBox : public QListWidget
{
    Q_OBJECT
public:
    using QListWidget::QListWidget;
    // The rows' comments and colour texts, line for line with the items.
    const std::vector<TDatabaseListRow> *pRows = nullptr;
};

// The window in which the user registers, edits, renames, copies, deletes,
// exports and imports connection definitions. Every change is stored at
// once; the three database-tree settings are saved when it closes.
class TfrmDBAddDel : public TSmallDialog
{
    Q_OBJECT
public:
    explicit TfrmDBAddDel(QWidget *pParent = nullptr);
    ~TfrmDBAddDel() override;

    // Rebuilds the rows from the store, keeping the selected index (the last
    // row when the list became shorter).
    void DBReload();
    // The tree settings into their boxes.
    void RegistoryLoad();
    const std::vector<TDatabaseListRow> &Rows() const { return m_Rows; }

    void btAddClick();
    void btEditClick();
    void btDelClick();
    void btRenameClick();
    void btCopyClick();
    void btExportClick();
    void btImportClick();
    void lstDatabaseClick();

    // Runs a modal dialog of the window (chooser, definition dialog, input
    // box) and answers its result; tests put a stand-in here.
    std::function<int(QDialog &Dialog)> OnExecDialog;
    // Asks for the list file to write (bSave) or read; empty when
    // cancelled. Tests put a stand-in here.
    std::function<QString(bool bSave)> OnSelectListFile;

    bool EnumOdbc_Sys = false;
    bool EnumOdbc_User = false;

    TGradationBox *GradationBox1 = nullptr;
    QLabel *Label1 = nullptr;
    TDatabaseListBox *lstDatabase = nullptr;
    QLineEdit *txConnectionString = nullptr;
    TBitBtn *btAdd = nullptr;
    TBitBtn *btEdit = nullptr;
    TBitBtn *btDel = nullptr;
    TBitBtn *btRename = nullptr;
    TBitBtn *btCopy = nullptr;
    TBitBtn *btClose = nullptr;
    TBitBtn *btExport = nullptr;
    TBitBtn *btImport = nullptr;
    TBitBtn *btODBCAdmin = nullptr;
    QCheckBox *ckEnumOdbc_Sys = nullptr;
    QCheckBox *ckEnumOdbc_User = nullptr;
    QCheckBox *ckDBTreeUsingSubTree = nullptr;

    void done(int nResult) override;

protected:
    void FormShow() override;
    bool eventFilter(QObject *pWatched, QEvent *pEvent) override;

private:
    int ExecDialog(QDialog &Dialog);
    // The input box for a database name: true on OK with the typed name.
    bool InputName(QString &sName, const QString &sOkCaption);
    // Asks for a name until one can be stored (warning about the others);
    // false when cancelled.
    bool AskNewName(QString &sName, const QString &sOldName, const QString &sOkCaption);
    QString SelectedName() const;
    void FormClose();

    std::vector<TDatabaseListRow> m_Rows;
};
