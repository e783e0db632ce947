#pragma once

#include "script/KqERListBase.h"

#include <QPointer>

class TfrmSqlQuery;

namespace KqScript {

// The script class "KqResultSetList": the results of a SQL editor window in
// tab order; item i is a new result-set object over result i's data set,
// which the window keeps owning.
class TKqResultSetList : public TKqERListBase
{
public:
    explicit TKqResultSetList(TfrmSqlQuery *pForm);

    int GetCount() override;

protected:
    TJValue Item(int nIndex) override;

private:
    TfrmSqlQuery &Editor() const;

    QPointer<TfrmSqlQuery> m_frmSqlQuery;
};

} // namespace KqScript
