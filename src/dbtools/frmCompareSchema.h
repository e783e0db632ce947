#pragma once

#include <QWidget>

#include <atomic>
#include <memory>

class QComboBox;
class QProgressBar;
class TBitBtn;
class TCodeAssistEditor;
class TfrmSqlEx;

// The modeless window that compares the table structures of two schemas,
// on one connection or two, and lists each difference as one line. It frees
// itself when closed.
class TfrmCompareSchema : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmCompareSchema(TfrmSqlEx &MainWindow);
    ~TfrmCompareSchema() override;

    // Fills both database lists, chooses the given names (else the first
    // entry), their schemas, and shows the window.
    void ShowEx(const QString &sDatabaseName1, const QString &sDatabaseName2);
    void btCompareClick();
    bool IsComparing() const { return m_bComparing; }

    QComboBox *cmbDatabase1;
    QComboBox *cmbDatabase2;
    TBitBtn *btConnection1;
    TBitBtn *btConnection2;
    QComboBox *cmbSchemaList1;
    QComboBox *cmbSchemaList2;
    TCodeAssistEditor *memoResult;
    QProgressBar *ProgressBar;
    TBitBtn *btCompare;
    TBitBtn *btClose;
    TBitBtn *btCancel;

protected:
    void closeEvent(QCloseEvent *pEvent) override;
    void showEvent(QShowEvent *pEvent) override;

private:
    void cmbDatabaseChange(int nSide);
    void btConnectionClick(int nSide);
    void AddLine(const QString &sLine);

    TfrmSqlEx &m_MainWindow;
    // Shared with the worker, which may end after an Esc left the wait.
    std::shared_ptr<std::atomic<bool>> m_bCancelFlag;
    bool m_bComparing = false;
    bool m_bCloseWhenDone = false;
};
