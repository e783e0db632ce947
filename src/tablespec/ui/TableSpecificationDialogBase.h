#pragma once

#include "tablespec/TableSpecificationDocument.h"
#include "ui/components/SmallDialog.h"

#include <QString>

#include <atomic>
#include <functional>

class QCheckBox;
class QFrame;
class QGridLayout;
class QLabel;
class QProgressBar;
class QUrl;
class TBitBtn;
class TGradationBox;
class TKqExConnection;
class TNamedList;
class TSettings;
class TTableListPicker;

// What the two table-specification dialogs share: the table picker over
// the connection's tables of all schemas, the database's colour mark, the
// trigger box that follows the connection's support, progress, and a
// writer run on the connection's worker under its busy reservation while
// the dialog stays live (its other controls disabled; Close or Esc cancels).
class TTableSpecificationDialogBase : public TSmallDialog
{
    Q_OBJECT
public:
    ~TTableSpecificationDialogBase() override;

    // Set by the opener before listing or showing; borrowed.
    TKqExConnection *m_TargetConnection = nullptr;

    // Lists the tables of the schema (empty: all) that pass the kind boxes
    // and the filter. A listing that cannot reach the database leaves the
    // list empty and raises.
    void ListupTables(const QString &sSchema, const QString &sFilter);
    // Makes the named table (any case) current and selected; its index, or
    // -1 when it is not listed.
    int SearchTable(const QString &sTableName);
    bool IsRunning() const { return m_bRunning; }

    // The desktop, replaceable by tests: the folder browser (starting
    // folder; empty when cancelled) and the opening of a file or folder.
    std::function<QString(QWidget *pParent, const QString &sStart)> ChooseFolder;
    std::function<bool(const QUrl &Url)> OpenUrl;

    TGradationBox *GradationBox1;
    TTableListPicker *Picker;
    QFrame *shapeDBColor;
    QCheckBox *ckOutputTrigger;
    QProgressBar *ProgressBar;
    QLabel *lbProgress;
    TBitBtn *btCreateTableSpecification;
    TBitBtn *btClose;

public slots:
    void reject() override;

protected:
    TTableSpecificationDialogBase(QWidget *pOwner, const QString &sObjectName, const QString &sCaption,
        const QString &sCreateCaption);

    // The derived dialog's options go into this grid, below the picker.
    QGridLayout *OptionsGrid() const { return m_OptionsGrid; }
    QWidget *OptionsArea() const { return m_OptionsArea; }
    static std::unique_ptr<TSettings> OpenSettings(const QString &sSubKey);

    void FormShow() override;
    virtual void btCreateTableSpecificationClick() = 0;

    // Runs Write on a worker; progress arrives as "%d/%d" by queued calls.
    // Raises what Write raised, the silent abort when cancelled.
    using TWriterRun = std::function<void(const TDocumentOutputProgressEvent &, const std::atomic<bool> *)>;
    void RunWriter(const TWriterRun &Write);
    void ShowProgress(int nPosition, int nMax);

    // The connection supports triggers, as found at showing.
    bool m_bTriggerSupport = false;

private:
    QWidget *m_OptionsArea;
    QGridLayout *m_OptionsGrid;
    bool m_bRunning = false;
    std::atomic<bool> m_bCancel { false };
};

