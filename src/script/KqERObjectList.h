#pragma once

#include "script/KqERListBase.h"
#include "script/KqERSupport.h"

class TERDocument;

namespace KqScript {

// The script class "KqERObjectList": the document's diagram objects in
// stacking order (entry 0 front-most), with add, delete, move and search.
class TKqERObjectList : public TKqERListBase
{
public:
    explicit TKqERObjectList(TERDocument *Document);

    int GetCount() override;

protected:
    TJValue Item(int nIndex) override;

private:
    TERWeak<TERDocument> m_Document;
};

// The script class "KqERSelectedObjectList": the document's selection in
// selection order.
class TKqERSelectedObjectList : public TKqERListBase
{
public:
    explicit TKqERSelectedObjectList(TERDocument *Document);

    int GetCount() override;

protected:
    TJValue Item(int nIndex) override;

private:
    TERWeak<TERDocument> m_Document;
};

} // namespace KqScript
