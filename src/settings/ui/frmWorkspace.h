#pragma once

#include "settings/Workspace.h"
#include "settings/WorkspaceChoice.h"
#include "ui/components/SmallDialog.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QRadioButton;
class TBitBtn;
class TGradationBox;

// The workspace dialog: chooses the workspace to start and adds, copies,
// renames, deletes and orders the workspaces of the selected storage mode.
// Thin over TWorkspaceCatalog. Closes with mrOk through "起動" or a double
// click on an entry, otherwise with mrCancel.
class TfrmWorkspace : public TSmallDialog
{
    Q_OBJECT
public:
    explicit TfrmWorkspace(QWidget *pOwner);

    // Shows the dialog modally over the values, in the calling order the
    // remembered selection needs, and puts its six values back whatever the
    // outcome; true on OK. Serves as the start-up's and the menu's dialog.
    static bool Execute(TWorkspaceValues &Values, bool bStoreAppMode);

    // In store-application mode the registry is selected and the portable
    // mode cannot be chosen.
    void SetStoreAppMode(bool bStoreAppMode);
    void SetShowSelectForm(bool bShow);
    bool IsShowSelectForm() const;
    void SetPortableMode(bool bPortable);
    bool IsPortableMode() const;
    void SetUsingOrderList_Reg(const QString &sText);
    QString GetUsingOrderList_Reg() const;
    void SetUsingOrderList_File(const QString &sText);
    QString GetUsingOrderList_File() const;
    void SetOrder(int nOrder);
    int GetOrder() const;
    // Selects the first entry equal to sName regardless of case; nothing
    // changes when none is.
    void SetWorkspace(const QString &sName);
    QString GetWorkspace() const;

    const TWorkspaceCatalog &Catalog() const { return m_Catalog; }

    TGradationBox *GradationBox1;
    QLabel *lbMode;
    QRadioButton *rbModeRegistry;
    QRadioButton *rbModePortable;
    QLabel *lbWorkspace;
    QListWidget *lstWorkspace;
    QLabel *lbOrder;
    QComboBox *cmbOrder;
    TBitBtn *btAdd;
    TBitBtn *btRename;
    TBitBtn *btDel;
    TBitBtn *btCopy;
    QCheckBox *ckShowSelectForm;
    TBitBtn *btWorkspaceDescription;
    TBitBtn *btOk;
    TBitBtn *btClose;

protected:
    void FormShow() override;
    bool eventFilter(QObject *pWatched, QEvent *pEvent) override;

private:
    void CreateList();
    // Fills the list box from the catalogue and selects entry nSelected.
    void FillList(int nSelected);
    void UpdateEnableControl();
    void RunCommand(int (TWorkspaceCatalog::*Command)(int));
    void Choose();

    TWorkspaceCatalog m_Catalog;
};
