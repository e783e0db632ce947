/*
 * Lets scripts read and change a document's pages and user domains. The lists work by index on the
 * live document, while the page and domain objects they hand out keep just a name and search for
 * the entry with it when its data is needed. Such an object therefore survives moves within the
 * list, but raises the invalid-access error once no entry carries its name. Adding, deleting or
 * moving a page ends in PagesChanged, which has the window rebuild its tabs.
 */
#include "script/KqERPageList.h"

#include "er/model/ERDocument.h"
#include "script/KqERWindow.h"

namespace KqScript {

// ---- TKqERPageList

TKqERPageList::TKqERPageList(TERDocument *Document, IKqERWindow *Window)
    : m_Document(Document)
    , m_frmER(Window)
{
    RegistName(QStringLiteral("KqERPageList"));
    // Turns a script argument into a page index, by number or by name. The delete and move methods
    // each capture a copy, which is why it holds nothing but this and fetches the pages on each
    // call.
    const auto source = [this](const TJValue &Value) {
        const TERPageList &Pages = m_Document.Get().Pages();
        return SourceIndex(Value, Pages.Count(), [&Pages](const QString &sName) { return Pages.IndexOf(sName); });
    };
    RegistMethod(QStringLiteral("add"), [this](const TJValueList &Args) {
        TERPageList &Pages = m_Document.Get().Pages();
        QString sName;
        // The empty name forces the first pass; after that the loop runs until a name is free.
        // With NewPage1 and NewPage3 present, it tries NewPage1, finds it taken, and stops at
        // NewPage2.
        for (int n = 1; sName.isEmpty() || Pages.IndexOf(sName) >= 0; ++n)
            sName = QStringLiteral("NewPage%1").arg(n);
        Pages.Insert(AddPosition(Args, Pages.Count()), sName, std::make_unique<TERPage>());
        PagesChanged();
        // The result is tied to the page by name, not by pointer or index, so it stays usable when
        // the page moves.
        return TJValue(MakeJObject<TKqERPage>(&m_Document.Get(), sName));
    });
    RegistMethod(QStringLiteral("delete"), [this, source](const TJValueList &Args) {
        if (Args.Count() == 0)
            ThrowTooFewArguments();
        TERDocument &Document = m_Document.Get();
        // Resolved before the page count is checked, so an argument that cannot be resolved raises
        // its own error even when one page is left.
        const int nIndex = source(Args.At(0));
        // A document keeps one page at least, as the editor's own page
        // deletion does.
        if (Document.Pages().Count() == 1)
            throw EScriptError(ScriptText::OutOfRange(QStringLiteral("arg[0]")));
        Document.DeletePage(nIndex);
        PagesChanged();
        return TJValue::Null();
    });
    RegistMethod(QStringLiteral("move"), [this, source](const TJValueList &Args) {
        if (Args.Count() < 2)
            ThrowTooFewArguments();
        TERPageList &Pages = m_Document.Get().Pages();
        const int nFrom = source(Args.At(0));
        // The count still includes the page being moved. PagesChanged follows the move, so the
        // tabs are rebuilt from the new order.
        Pages.MoveTo(nFrom, TargetIndex(Args.At(1), Pages.Count()));
        PagesChanged();
        return TJValue::Null();
    });
}

void TKqERPageList::PagesChanged() const
{
    // A document without a window has no tabs to rebuild.
    if (m_frmER)
        m_frmER->RebuildTabInterface();
}

int TKqERPageList::GetCount()
{
    return m_Document.Get().Pages().Count();
}

TJValue TKqERPageList::Item(int nIndex)
{
    TERDocument &Document = m_Document.Get();
    // Each call makes a new object holding the current name. Renaming the page through one object
    // does not update the name held by another.
    return TJValue(MakeJObject<TKqERPage>(&Document, Document.Pages().Name(nIndex)));
}

// ---- TKqERPage

TKqERPage::TKqERPage(TERDocument *Document, const QString &sName)
    : m_Document(Document)
    , m_sName(sName)
{
    RegistName(QStringLiteral("KqERPage"));
    RegistAccessor(
        QStringLiteral("name"), [this] { return TJValue(m_sName); },
        [this](const TJValue &Value) {
            // Called just for its check: it throws if the page is gone, before anything is
            // renamed. The held name is replaced only after RenamePage returns, so an exception
            // there leaves it unchanged.
            Page();
            const QString sNew = Value.ToString();
            m_Document.Get().RenamePage(m_sName, sNew);
            m_sName = sNew;
        });
    // The explicit return type is needed: without it the lambda would return a page by value, and
    // the setters below would change a copy.
    const auto page = [this]() -> TERPage & {
        return Page();
    };
    ERField::RegistEnum(*this, QStringLiteral("viewMode"), page, &TERPage::ViewMode, vmAttrLandPandType2,
        QStringLiteral("KqERPage.viewMode"));
    // Scripts see the paper size as a plain integer; the setter casts it back to the enum.
    RegistAccessor(
        QStringLiteral("paperSize"), [page] { return TJValue(std::int32_t(page().PaperSize())); },
        [page](const TJValue &Value) { page().SetPaperSize(static_cast<TERPaperSize>(Value.ToInteger())); });
    RegistAccessor(
        QStringLiteral("color"), [page] { return TJValue(std::int32_t(page().Color())); },
        [page](const TJValue &Value) { page().SetColor(Value.ToInteger()); });
}

// Finds the page by its held name. The reference is meant for immediate use, as a later deletion
// of the page would end its life.
TERPage &TKqERPage::Page() const
{
    const TERPageList &Pages = m_Document.Get().Pages();
    const int nIndex = Pages.IndexOf(m_sName);
    if (nIndex < 0)
        throw EScriptError(ScriptText::InvalidAccess());
    return *Pages.Page(nIndex);
}

// ---- TKqERDomainList

TKqERDomainList::TKqERDomainList(TERDocument *Document)
    : m_Document(Document)
{
    RegistName(QStringLiteral("KqERDomainList"));
    const auto source = [this](const TJValue &Value) {
        const TERDocument &Document = m_Document.Get();
        return SourceIndex(Value, int(Document.DomainList().size()),
            [&Document](const QString &sName) { return Document.IndexOfDomain(sName); });
    };
    RegistMethod(QStringLiteral("add"), [this](const TJValueList &Args) {
        if (Args.Count() < 2)
            ThrowTooFewArguments();
        TERDocument &Document = m_Document.Get();
        // The returned object takes the name stored in the new domain, not the script's argument,
        // because later lookups compare against the stored one.
        const TERDomain *Domain = Document.NewDomain(Args.At(0).ToString(), Args.At(1).ToString());
        return TJValue(MakeJObject<TKqERDomain>(&Document, Domain->Name));
    });
    RegistMethod(QStringLiteral("delete"), [this, source](const TJValueList &Args) {
        if (Args.Count() == 0)
            ThrowTooFewArguments();
        // Unlike pages, domains have no minimum here: the last one may be deleted too.
        const int nIndex = source(Args.At(0));
        m_Document.Get().DeleteDomain(nIndex);
        return TJValue::Null();
    });
    RegistMethod(QStringLiteral("move"), [this, source](const TJValueList &Args) {
        if (Args.Count() < 2)
            ThrowTooFewArguments();
        TERDocument &Document = m_Document.Get();
        const int nFrom = source(Args.At(0));
        // The count passed still includes the domain being moved.
        Document.MoveDomain(nFrom, TargetIndex(Args.At(1), int(Document.DomainList().size())));
        return TJValue::Null();
    });
    RegistMethod(QStringLiteral("clear"), [this](const TJValueList &) {
        // Domain objects a script still holds are not told. Their next lookup fails, unless a
        // domain of the same name has been added since.
        m_Document.Get().ClearDomains();
        return TJValue::Null();
    });
}

int TKqERDomainList::GetCount()
{
    return int(m_Document.Get().DomainList().size());
}

TJValue TKqERDomainList::Item(int nIndex)
{
    TERDocument &Document = m_Document.Get();
    return TJValue(MakeJObject<TKqERDomain>(&Document, Document.DomainList().at(size_t(nIndex))->Name));
}

// ---- TKqERDomain

TKqERDomain::TKqERDomain(TERDocument *Document, const QString &sName)
    : m_Document(Document)
    , m_sName(sName)
{
    RegistName(QStringLiteral("KqERDomain"));
    RegistAccessor(
        QStringLiteral("name"), [this] { return TJValue(m_sName); },
        [this](const TJValue &Value) {
            // Throws when the domain is gone, so nothing is renamed then. As with pages, the held
            // name follows only after the rename has returned.
            const int nIndex = DomainIndex();
            const QString sNew = Value.ToString();
            m_Document.Get().RenameDomain(nIndex, sNew);
            m_sName = sNew;
        });
    const auto domain = [this]() -> TERDomain & {
        const int nIndex = DomainIndex();
        return *m_Document.Get().DomainList().at(size_t(nIndex));
    };
    // The fields get the lookup function instead of a domain reference, since a stored reference
    // would dangle after the domain is deleted.
    ERField::Regist(*this, QStringLiteral("dataType"), domain, &TERDomain::DataType);
    ERField::Regist(*this, QStringLiteral("comment"), domain, &TERDomain::Comment);
}

// Searches the list from the front and raises the invalid-access error when nothing matches. The
// comparison is exact: a held name "Money" does not find a domain now spelled "MONEY". The index
// is good only until the list changes, so callers use it at once.
int TKqERDomain::DomainIndex() const
{
    const auto &Domains = m_Document.Get().DomainList();
    for (size_t i = 0; i < Domains.size(); ++i) {
        if (Domains[i]->Name == m_sName)
            return int(i);
    }
    throw EScriptError(ScriptText::InvalidAccess());
}

} // namespace KqScript
