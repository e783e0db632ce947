#pragma once

#include "dbadmin/panel/OracleStorageStatements.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QWidget;

// The "データファイル" group that both tablespace dialogs show: the file
// name, its sizes and growth, and the choice of Oracle Managed Files. The
// widgets belong to the group box.
class TOracleDataFileGroup
{
public:
    // sNote: the line under the group's title; none when empty.
    TOracleDataFileGroup(QWidget *pParent, const QString &sNote);

    // With OMF the server names and sizes the file: the file controls go
    // off; otherwise increment and maximum follow the auto-extend box.
    void EnableSettings();
    TOracleDataFileSpec Spec() const;

    QGroupBox *Group = nullptr;
    QLineEdit *txDataFileName = nullptr;
    QLineEdit *txDataFileInitSize = nullptr;
    QLineEdit *txDataFileNextSize = nullptr;
    QLineEdit *txDataFileMaxSize = nullptr;
    QCheckBox *ckDataFileAutoExtend = nullptr;
    QCheckBox *ckUsingOMF = nullptr;
};
