#pragma once

#include "ui/components/SmallDialog.h"

#include <functional>
#include <vector>

class QCheckBox;
class QLabel;
class QProgressBar;
class TBitBtn;
class TfrmSqlQuery;
class TGradationBox;
class TKqExConnection;
class TTableListPicker;
struct TObjectSourceEntry;

// The modal dialog that writes the sources of chosen tables, views,
// synonyms and procedures of one connection into a new SQL editor as one
// script (statement separator: a line holding only "/").
class TfrmObjectSource : public TSmallDialog
{
    Q_OBJECT
public:
    explicit TfrmObjectSource(QWidget *pOwner = nullptr);
    ~TfrmObjectSource() override;

    // Set by the opener before the dialog is shown; borrowed.
    TKqExConnection *m_TargetConnection = nullptr;

    // Lists the entries of the schema (empty: all) that pass the kind boxes
    // and the filter.
    void ListupTables(const QString &sSchema, const QString &sFilter);
    // The chosen entries, tables first, in list order.
    std::vector<TObjectSourceEntry> SelectedEntries() const;
    // Writes the script of the chosen entries into a new SQL editor and
    // closes the dialog; with nothing chosen it says so and stays.
    void btObjectSourceClick();

    // The new SQL editor the script goes to (the main window's by default).
    std::function<TfrmSqlQuery *(TKqExConnection *)> NewSqlEditor;

    TGradationBox *GradationBox1;
    TTableListPicker *Picker;
    QCheckBox *ckListStoredProcedure;
    QCheckBox *ckCreateFK;
    QCheckBox *ckCreateIndex;
    QCheckBox *ckCreateIndexPk;
    QLabel *lbProgress;
    QProgressBar *ProgressBar;
    TBitBtn *btObjectSource;
    TBitBtn *btClose;

protected:
    void FormShow() override;

private:
    void UpdateProcedureLister();
};
