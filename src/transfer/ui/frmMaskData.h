#pragma once

#include "ui/components/SmallDialog.h"

#include <QStringList>

#include <atomic>
#include <memory>

class QCheckBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QStatusBar;
class TBitBtn;
class TColumnList;
class TCommentDictionary;
class TKqExConnection;
class TTableListPicker;

// The mask options of one table's columns: picking a column enables the
// options that fit its type. The options are not kept.
class TfrmMaskDataColumns : public TSmallDialog
{
    Q_OBJECT
public:
    explicit TfrmMaskDataColumns(QWidget *pParent = nullptr);
    ~TfrmMaskDataColumns() override;

    // Set before showing; borrowed.
    TKqExConnection *m_Connection = nullptr;
    QString m_sFullTableName;

    // Enables the options of the row's column, after disabling all.
    void ltColumnListClick();

    QListWidget *ltColumnList;
    QLabel *lbMaskStr;
    QCheckBox *ckMaskStrOdd;
    QCheckBox *ckMaskStrEven;
    QCheckBox *ckMaskNum;
    QCheckBox *ckMaskNumNotZero;
    QLabel *lbMaskInt;
    QCheckBox *ckMaskInt;
    QLineEdit *txMaskNumMin;
    QLineEdit *txMaskNumMax;
    QLabel *lbMaskDate;
    QCheckBox *ckMaskDate;
    QDateEdit *dtMaskDateMin;
    QDateEdit *dtMaskDateMax;
    TBitBtn *btOk;
    TBitBtn *btCancel;

protected:
    void FormShow() override;

private:
    QList<QWidget *> MaskControls() const;

    std::unique_ptr<TColumnList> m_ColumnList;
    std::unique_ptr<TCommentDictionary> m_dicCommentList;
    // The definitions a masking would use; nothing fills them.
    QStringList m_ssDefinition;
};

// Lists and selects the tables of one database for masking and walks them:
// each table's rows are opened and closed again, no data is changed and no
// file written. The walk goes on the connection's worker while the dialog
// stays live; Cancel (or Esc) stops it after the current table.
class TfrmMaskData : public TSmallDialog
{
    Q_OBJECT
public:
    explicit TfrmMaskData(QWidget *pParent = nullptr);
    ~TfrmMaskData() override;

    // Set before showing; borrowed.
    TKqExConnection *m_TargetConnection = nullptr;

    void btExportClick();
    // The column dialog of the current table.
    void BitBtn1Click();
    bool IsRunning() const { return m_bRunning; }

    QFrame *shapeDBColor;
    TTableListPicker *Picker;
    TBitBtn *btExport;
    TBitBtn *btCancel;
    TBitBtn *BitBtn1;
    TBitBtn *BitBtn2;
    TBitBtn *BitBtn3;
    QProgressBar *ProgressBar;
    QStatusBar *StatusBar;
    std::unique_ptr<TfrmMaskDataColumns> m_frmMaskDataColumns;

public slots:
    void reject() override;

protected:
    void FormShow() override;

private:
    bool m_bRunning = false;
    std::atomic<bool> m_bCancelRequest { false };
};
