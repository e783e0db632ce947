#pragma once

#include "ui/components/SmallDialog.h"

class QComboBox;
class TBitBtn;
class TGradationBox;
class TKqExConnection;

// The dialog that makes another schema the connection's current one.
class TfrmChangeCurrentSchema : public TSmallDialog
{
    Q_OBJECT
public:
    explicit TfrmChangeCurrentSchema(QWidget *pOwner = nullptr);

    // Lists the connection's schemas with the current one chosen (none
    // when it is not listed), shows the dialog modally and on OK makes the
    // chosen schema current. The modal result (mrOk on OK). A failing
    // catalog read or schema change raises, the schema left as it was.
    int ShowModalEx(TKqExConnection &Connection);

    TGradationBox *GradationBox1;
    QComboBox *cmbSchema;
    TBitBtn *btOk;
    TBitBtn *btCancel;
};
