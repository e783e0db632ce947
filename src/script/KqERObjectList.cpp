/*
 * Exposes a document's diagram objects and its selection to scripts as two lists. The constructors
 * register the script methods as lambdas, and each call fetches the document through the weak
 * reference, so neither list keeps a copy of the contents. Objects reach the script as wrappers
 * from CreateERObjectWrapper, and the selection's add unwraps them again to get at the model
 * object. Both lists act on the same document: deleting an object through the first also takes it
 * out of the selection shown by the second.
 */
#include "script/KqERObjectList.h"

#include "core/ListErrors.h"
#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"
#include "er/model/ERPageKinds.h"
#include "er/model/ERRelation.h"
#include "er/model/ERView.h"
#include "script/KqERObject.h"

namespace KqScript {

// ---- TKqERObjectList

TKqERObjectList::TKqERObjectList(TERDocument *Document)
    : m_Document(Document)
{
    RegistName(QStringLiteral("KqERObjectList"));
    // Adds a new object of the kind Make makes; a box with one per page is
    // placed at 0,0 on the current page.
    const auto add = [this](const char *pName, auto Make) {
        // Make is captured by value because the registered method runs long after this
        // constructor's locals are gone.
        RegistMethod(QLatin1String(pName), [this, Make](const TJValueList &Args) {
            TERDocument &Document = m_Document.Get();
            std::unique_ptr<TERObject> Object = Make(Document);
            // Placed while this function still owns the object. Kinds that do not derive from
            // TERMultiPageObject fail the cast and get no position here.
            if (auto *Multi = dynamic_cast<TERMultiPageObject *>(Object.get()))
                Multi->SetPosition(StoredPageName(Document.CurrentPage()), 0, 0);
            // Count() does not include the new object yet. With 3 objects, position 3 appends
            // through AddObj, while 0 to 2 go to InsertObj. An exception from AddPosition frees
            // the object through its unique_ptr before the document's list has it.
            const int nPos = AddPosition(Args, Document.Count());
            TERObject *Added = nPos >= Document.Count() ? Document.AddObj(std::move(Object))
                                                        : Document.InsertObj(nPos, std::move(Object));
            // Object is empty after the move, so the wrapper is built from the pointer the
            // document hands back.
            return TJValue(CreateERObjectWrapper(Added));
        });
    };
    add("addEntity",
        [](TERDocument &Document) { return std::make_unique<TEREntity>(&Document, QString(), QString()); });
    add("addRelation", [](TERDocument &Document) { return std::make_unique<TERRelation>(&Document); });
    add("addView", [](TERDocument &Document) { return std::make_unique<TERView>(&Document, QString(), QString()); });
    add("addSubtype",
        [](TERDocument &Document) { return std::make_unique<TERSubtype>(&Document, QString(), QString()); });
    add("addComment", [](TERDocument &Document) { return std::make_unique<TERComment>(&Document); });
    add("addShape", [](TERDocument &Document) { return std::make_unique<TERShape>(&Document); });
    add("addLine", [](TERDocument &Document) { return std::make_unique<TERLine>(&Document); });

    RegistMethod(QStringLiteral("delete"), [this](const TJValueList &Args) {
        if (Args.Count() == 0)
            ThrowTooFewArguments();
        TERDocument &Document = m_Document.Get();
        // The lookup argument is left empty here, where the page list passes a search by name.
        const int nIndex = SourceIndex(Args.At(0), Document.Count(), {});
        // Taken out and freed away from the document, so that nothing hangs
        // on it: relationships stay with their ends and the foreign-key marks
        // stay. It leaves the selection, which must never hold a freed object.
        std::unique_ptr<TERObject> Object = Document.DelObj(nIndex);
        // The order matters: the selection entry goes while the pointer is still valid, and the
        // link to the document is cut before the destructor runs.
        if (Object) {
            Document.SelectedObjects().removeAll(Object.get());
            Object->SetDocument(nullptr);
            Object.reset();
        }
        // Runs also when DelObj returned no object.
        Document.PackNullObjects();
        return TJValue::Null();
    });
    RegistMethod(QStringLiteral("move"), [this](const TJValueList &Args) {
        if (Args.Count() < 2)
            ThrowTooFewArguments();
        TERDocument &Document = m_Document.Get();
        const int nFrom = SourceIndex(Args.At(0), Document.Count(), {});
        // Both indexes are resolved before MoveObj is entered, so an argument that throws leaves
        // the stacking order as it was.
        Document.MoveObj(nFrom, TargetIndex(Args.At(1), Document.Count()));
        return TJValue::Null();
    });
    RegistMethod(QStringLiteral("search"), [this](const TJValueList &Args) {
        TERDocument &Document = m_Document.Get();
        // A missing argument is not an error: it searches for the empty string. No match gives the
        // script null.
        TEREntity *Entity = Document.SearchEntity(Args.Count() > 0 ? Args.At(0).ToString() : QString());
        return Entity ? TJValue(CreateERObjectWrapper(Entity)) : TJValue::Null();
    });
}

int TKqERObjectList::GetCount()
{
    return m_Document.Get().Count();
}

TJValue TKqERObjectList::Item(int nIndex)
{
    TERObject *Object = m_Document.Get().GetObj(nIndex);
    // An entry without an object reads as null instead of being wrapped.
    return Object ? TJValue(CreateERObjectWrapper(Object)) : TJValue::Null();
}

// ---- TKqERSelectedObjectList

TKqERSelectedObjectList::TKqERSelectedObjectList(TERDocument *Document)
    : m_Document(Document)
{
    RegistName(QStringLiteral("KqERSelectedObjectList"));
    RegistMethod(QStringLiteral("add"), [this](const TJValueList &Args) {
        if (Args.Count() == 0)
            ThrowTooFewArguments();
        const TJValue &Value = Args.At(0);
        if (!Value.IsObject())
            ThrowArgumentType(QStringLiteral("TKqERSelectedObjectList.add"), 1, QStringLiteral("Object"));
        // A script object with no host object and one of another class both end as a null Wrapper,
        // and so in the same cast error.
        auto *Wrapper = dynamic_cast<TKqERObject *>(Value.HostObject());
        if (!Wrapper)
            throw EInvalidCast(QStringLiteral("Invalid class typecast"));
        TERDocument &Document = m_Document.Get();
        // Raises the invalid-access error when the wrapped model object has already been freed.
        TERObject &Object = Wrapper->Object();
        // An object of another document would stay selected here after
        // its own document freed it.
        if (Object.Document() != &Document)
            throw EScriptError(ScriptText::InvalidAccess());
        // Adding an object twice keeps its first place in the selection and creates no second
        // entry.
        if (!Document.SelectedObjects().contains(&Object))
            Document.SelectedObjects().append(&Object);
        return TJValue::Null();
    });
    RegistMethod(QStringLiteral("clear"), [this](const TJValueList &) {
        // Only the selection is emptied; the objects stay in the document.
        m_Document.Get().SelectedObjects().clear();
        return TJValue::Null();
    });
}

int TKqERSelectedObjectList::GetCount()
{
    return int(m_Document.Get().SelectedObjects().size());
}

TJValue TKqERSelectedObjectList::Item(int nIndex)
{
    // nIndex must lie between 0 and GetCount() - 1.
    return TJValue(CreateERObjectWrapper(m_Document.Get().SelectedObjects().at(nIndex)));
}

} // namespace KqScript
