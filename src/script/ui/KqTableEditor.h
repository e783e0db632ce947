#pragma once

#include "script/ui/KqForm.h"

class TfrmSqlTable;

namespace KqScript {

// The script class "KqTableEditor": the table a table editor window shows,
// its connection and rows, and a reload.
class TKqTableEditor : public TKqForm
{
public:
    explicit TKqTableEditor(TfrmSqlTable *pForm);

    QString getType() const override { return QStringLiteral("KqTableEditor"); }
};

} // namespace KqScript
