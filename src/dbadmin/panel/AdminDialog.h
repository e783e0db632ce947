#pragma once

#include "dbadmin/panel/ControlPanelRows.h"
#include "ui/components/SmallDialog.h"

#include <functional>

class QComboBox;
class QFormLayout;
class QVBoxLayout;
class QWidget;
class TBitBtn;
class TGradationBox;
class TKqExConnection;

// An editable combo box of the administration windows: the text sent is
// exactly what was typed, so it completes nothing inline, matches its
// items only with their case and adds nothing typed to them.
QComboBox *NewFreeTextCombo(QWidget *pParent, const QString &sName);

// What the administration windows' dialogs share: the gradient
// background holding a form of captioned rows above the OK and Cancel
// buttons, centred on the screen, and the borrowed connection whose
// statements run on its worker while the dialog waits.
class TAdminDialog : public TSmallDialog
{
    Q_OBJECT
public:
    TKqExConnection *Connection() const { return m_Connection; }

    TGradationBox *GradationBox1 = nullptr;
    TBitBtn *btOk = nullptr;
    TBitBtn *btCancel = nullptr;

protected:
    // bOkCloses: OK closes with OK at once; else the dialog connects OK
    // itself.
    TAdminDialog(const QString &sName, const QString &sCaption, bool bOkCloses, QWidget *pParent);

    void FormShow() override;
    // Runs the work on the connection's worker while the dialog waits and
    // shows that it does (WaitForPanelWork); raises what the work raised.
    void Run(const std::function<void(TKqExConnection &)> &Work);
    // A whole result of the connection's catalog path, read through Run.
    TPanelRows QueryRowsMeta(const QString &sSql);

    QVBoxLayout *m_pLayout = nullptr;
    QFormLayout *m_pForm = nullptr;
    TKqExConnection *m_Connection = nullptr;
};
