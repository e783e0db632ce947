#pragma once

#include "dbadmin/panel/AdminDialog.h"
#include "dbadmin/panel/OracleDataFileGroup.h"

#include <memory>

class QLineEdit;

// The addition of a data or temp file to a tablespace ("データファイルの追加").
// OK closes only once the statement has run; a failure keeps the inputs.
class TfrmControlPanel_Oracle_AddDataFile : public TAdminDialog
{
    Q_OBJECT
public:
    explicit TfrmControlPanel_Oracle_AddDataFile(QWidget *pParent = nullptr);
    ~TfrmControlPanel_Oracle_AddDataFile() override;

    void SetConnection(TKqExConnection *pConnection) { m_Connection = pConnection; }
    QString TableSpaceName() const;
    void SetTableSpaceName(const QString &sName);
    bool Temporary() const { return m_bTemporary; }
    void SetTemporary(bool bTemporary) { m_bTemporary = bTemporary; }
    // Reads the default file destination, then shows the dialog modally; a
    // failed lookup raises and nothing is shown.
    int ShowModal();
    void EnableSettings();
    void btOkClick();

    QLineEdit *txTableSpaceName = nullptr;
    std::unique_ptr<TOracleDataFileGroup> DataFile;
    bool m_bTemporary = false;
    QString m_sDbCreateFileDest;
};
