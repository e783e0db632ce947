#pragma once

#include "dbadmin/panel/ControlPanelRows.h"
#include "dbadmin/panel/AdminDialog.h"

#include <optional>

class QComboBox;
class QLineEdit;

// The create-database dialog of the MySQL administration window: the name,
// a character set and one of its collations. It only collects the values.
class TfrmControlPanel_MySQL_CreateDatabase : public TAdminDialog
{
    Q_OBJECT
public:
    explicit TfrmControlPanel_MySQL_CreateDatabase(QWidget *pParent = nullptr);

    // The character sets, "utf8" chosen when the server has it, and its
    // collations; a failing read disables both lists.
    void Initialize(TKqExConnection *pConnection);
    // The collations of the chosen character set, its default selected;
    // a failing read leaves the one empty item.
    void cbCharsetChange();

    QLineEdit *txDatabaseName = nullptr;
    QComboBox *cbCharset = nullptr;
    QComboBox *cbCollation = nullptr;

private:
    // "show collation", read once.
    std::optional<TPanelRows> m_Collations;
};
