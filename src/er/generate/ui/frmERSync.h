#pragma once

#include "er/generate/ui/ERGenerateHost.h"
#include "ui/components/SmallDialog.h"

#include <atomic>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class TBitBtn;
class TERDocument;
class TGradationBox;
class TKqExConnection;

// Brings an open diagram in line with one schema of a live database; the
// database is only read. The schema is read whole on a worker (progress per
// table, a cancel button) before the diagram changes, so a failed or
// cancelled read changes nothing; the change is then one undo step of the
// diagram window. The dialog stays open for further runs.
class TfrmERSync : public TSmallDialog
{
    Q_OBJECT
public:
    // The diagram window's undo step: caption and the document's modified flag.
    using TRegistUndo = std::function<void(const QString &sCaption, bool bModified)>;

    // pHost none: the main window's.
    explicit TfrmERSync(QWidget *pOwner = nullptr, std::unique_ptr<IERGenerateHost> pHost = nullptr);

    // Fills the database list, chooses the connection's database and shows
    // the dialog modally; the modal result.
    int ShowModalERSync(TKqExConnection *Connection, TERDocument *Document, TRegistUndo RegistUndo);
    // ShowModalERSync without showing.
    void Setup(TKqExConnection *Connection, TERDocument *Document, TRegistUndo RegistUndo);

    void cmbDatabaseChange();
    void btConnectClick();
    void btSyncClick();

    // Borrowed from the main window and the diagram window.
    TKqExConnection *m_Connection = nullptr;
    TERDocument *m_Document = nullptr;

    TGradationBox *GradationBox1;
    QWidget *pnlControls;
    QComboBox *cmbDatabase;
    QPushButton *btConnect;
    QComboBox *cmbSchema;
    QComboBox *cmbCommentMode;
    QCheckBox *ckSelectedEntityOnly;
    QCheckBox *ckSyncView;
    QCheckBox *ckIndexExcludeName;
    QCheckBox *ckUndefinedRelationNotDelete;
    QCheckBox *ckNoUpdateDomain;
    QCheckBox *ckNoCommonAttributes;
    QProgressBar *ProgressBar;
    TBitBtn *btSync;
    TBitBtn *btClose;
    QPushButton *btCancelRun;

public slots:
    void reject() override;

private:
    void CreateControls();

    std::unique_ptr<IERGenerateHost> m_pHost;
    TRegistUndo m_RegistUndo;
    std::atomic<bool> m_bCancel { false };
    bool m_bRunning = false;
};
