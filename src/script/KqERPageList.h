#pragma once

#include "script/KqERListBase.h"
#include "script/KqERSupport.h"

class TERDocument;
class TERPage;
struct TERDomain;

namespace KqScript {

class IKqERWindow;

// The document's pages ("KqERPageList"): index access, add, delete and move
// by index or page name (any case). A change refreshes the window's page
// tabs when the document has a window. The last page is never deleted.
class TKqERPageList : public TKqERListBase
{
public:
    // Window: none for a document without one; it outlives the document.
    TKqERPageList(TERDocument *Document, IKqERWindow *Window);

    int GetCount() override;

protected:
    TJValue Item(int nIndex) override;

private:
    void PagesChanged() const;

    TERWeak<TERDocument> m_Document;
    IKqERWindow *m_frmER;
};

// One page ("KqERPage"), held by its name and looked up at every access.
class TKqERPage : public TJObject
{
public:
    TKqERPage(TERDocument *Document, const QString &sName);
    bool MainThread() const override { return true; }

private:
    TERPage &Page() const;

    TERWeak<TERDocument> m_Document;
    QString m_sName;
};

// The document's user domains ("KqERDomainList"): index access, add (name,
// data type), delete and move by index or name (any case), clear. Names are
// unique in any case.
class TKqERDomainList : public TKqERListBase
{
public:
    explicit TKqERDomainList(TERDocument *Document);

    int GetCount() override;

protected:
    TJValue Item(int nIndex) override;

private:
    TERWeak<TERDocument> m_Document;
};

// One user domain ("KqERDomain"), held by its name and looked up at every
// access.
class TKqERDomain : public TJObject
{
public:
    TKqERDomain(TERDocument *Document, const QString &sName);
    bool MainThread() const override { return true; }

private:
    // The position of the domain in the document's list.
    int DomainIndex() const;

    TERWeak<TERDocument> m_Document;
    QString m_sName;
};

} // namespace KqScript
