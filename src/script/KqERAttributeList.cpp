/*
 * Lets scripts read and change the attributes and indexes of an ER entity, and the common
 * attributes of a document. The list objects hold the model weakly, look it up again at each call,
 * and wrap each entry they hand out in a new script object. Positions and names given by a script
 * pass through the checks of the list base before the model is touched. Renaming or deleting a
 * named entity attribute is also reported to the entity's document, so the steps around those
 * changes have a fixed order.
 */
#include "script/KqERAttributeList.h"

#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"

#include <utility>

namespace KqScript {

// ---- TKqERAttributeList

TKqERAttributeList::TKqERAttributeList(TEREntity *Entity)
    : m_EREntity(Entity)
{
    RegistName(QStringLiteral("KqERAttributeList"));
    RegistMethods();
    // Registered in this constructor only, so the common attribute list does not answer it.
    // Without an argument the search runs with an empty name.
    RegistMethod(QStringLiteral("search"), [this](const TJValueList &Args) {
        TERAttribute *Attribute = Attributes().FindAttribute(Args.Count() > 0 ? Args.At(0).ToString() : QString());
        if (!Attribute)
            return TJValue::Null();
        return TJValue(MakeJObject<TKqERAttribute>(&m_EREntity.Get(), Attribute));
    });
}

TKqERAttributeList::TKqERAttributeList(TERDocument *Document)
    : m_Document(Document)
{
    // No class name is registered here; the derived common attribute list does that in its own
    // constructor.
    RegistMethods();
}

TERAttributeList &TKqERAttributeList::Attributes() const
{
    // Each constructor sets just one of the two references, so the entity reference decides which
    // model list is meant. The list is fetched anew for each operation and not kept.
    return m_EREntity.IsSet() ? m_EREntity.Get().Attributes() : m_Document.Get().CommonAttributes();
}

void TKqERAttributeList::RegistMethods()
{
    // Turns the first argument of delete and move into a checked index. The methods below capture
    // this function by copy, because it is a local that ends with RegistMethods while they run
    // later.
    const auto source = [this](const TJValue &Value) {
        const TERAttributeList &List = Attributes();
        return SourceIndex(Value, List.Count(), [&List](const QString &sName) { return List.FindAttributeIdx(sName); });
    };
    RegistMethod(QStringLiteral("add"), [this](const TJValueList &Args) {
        TERAttributeList &List = Attributes();
        // With three attributes, add(1) puts the new one before the second, while add(), add(-1)
        // and add(7) all append it at position 3.
        const int nPos = AddPosition(Args, List.Count());
        auto Attribute = std::make_unique<TERAttribute>();
        // The plain pointer is taken before the move, since the unique_ptr is empty afterwards and
        // the wrapper still needs the attribute.
        TERAttribute *Added = Attribute.get();
        List.InsertAttribute(nPos, std::move(Attribute));
        return TJValue(MakeJObject<TKqERAttribute>(m_EREntity.IsSet() ? &m_EREntity.Get() : nullptr, Added));
    });
    RegistMethod(QStringLiteral("delete"), [this, source](const TJValueList &Args) {
        if (Args.Count() == 0)
            ThrowTooFewArguments();
        TERAttributeList &List = Attributes();
        const int nIndex = source(Args.At(0));
        // The name is copied first: Delete removes the attribute, and the notification below still
        // needs what it was called.
        const QString sOld = List.GetAttribute(nIndex)->PName;
        List.Delete(nIndex);
        // A deletion is reported as a rename to an empty name. Common attributes have no entity to
        // report for, and an attribute without a name is not reported.
        if (m_EREntity.IsSet() && !sOld.isEmpty()) {
            TEREntity &Entity = m_EREntity.Get();
            if (TERDocument *Document = Entity.Document())
                Document->NotifyRenameAttributes(&Entity, Entity.PName(), sOld, QString());
        }
        return TJValue::Null();
    });
    RegistMethod(QStringLiteral("move"), [this, source](const TJValueList &Args) {
        if (Args.Count() < 2)
            ThrowTooFewArguments();
        TERAttributeList &List = Attributes();
        // The source is resolved before anything moves, so an unknown name or a bad index leaves
        // the list as it was.
        const int nFrom = source(Args.At(0));
        List.Move(nFrom, TargetIndex(Args.At(1), List.Count()));
        return TJValue::Null();
    });
}

int TKqERAttributeList::GetCount()
{
    return Attributes().Count();
}

TJValue TKqERAttributeList::Item(int nIndex)
{
    // GetItem has already checked the index against GetCount. Common attributes get a wrapper
    // without an entity, which turns off the name check and the notification in its pName.
    return TJValue(MakeJObject<TKqERAttribute>(
        m_EREntity.IsSet() ? &m_EREntity.Get() : nullptr, Attributes().GetAttribute(nIndex)));
}

TKqERCommonAttributeList::TKqERCommonAttributeList(TERDocument *Document)
    : TKqERAttributeList(Document)
{
    RegistName(QStringLiteral("KqERCommonAttribute"));
}

// ---- TKqERAttribute

TKqERAttribute::TKqERAttribute(TEREntity *Entity, TERAttribute *Attribute)
    : m_EREntity(Entity)
    , m_ERAttribute(Attribute)
{
    RegistName(QStringLiteral("KqERAttribute"));
    // Looks the attribute up at each property access, so a wrapper that a script keeps does not
    // work on a stored plain pointer.
    const auto attribute = [this]() -> TERAttribute & {
        return m_ERAttribute.Get();
    };
    RegistAccessor(
        QStringLiteral("pName"), [attribute] { return TJValue(attribute().PName); },
        [this, attribute](const TJValue &Value) {
            TERAttribute &Attribute = attribute();
            const QString sNew = Value.ToString();
            // An unchanged name ends here, before the duplicate check and without a notification.
            if (sNew == Attribute.PName)
                return;
            // A common attribute is renamed without a duplicate check, as there is no entity whose
            // attributes could be compared.
            if (!m_EREntity.IsSet()) {
                Attribute.PName = sNew;
                return;
            }
            TEREntity &Entity = m_EREntity.Get();
            // Letter case counts here: ID beside id is accepted.
            for (const TERAttribute *Other : Entity.Attributes()) {
                // The attribute itself is skipped by address. The error comes before the name is
                // changed, so a refused rename leaves the model untouched.
                if (Other != &Attribute && Other->PName == sNew)
                    throw EScriptError(ScriptText::DuplicateName());
            }
            // Stores the new name and yields the old one in one step; the notification needs both.
            // A first name given to a nameless attribute is not reported.
            const QString sOld = std::exchange(Attribute.PName, sNew);
            if (!sOld.isEmpty())
                if (TERDocument *Document = Entity.Document())
                    Document->NotifyRenameAttributes(&Entity, Entity.PName(), sOld, sNew);
        });
    ERField::Regist(*this, QStringLiteral("lName"), attribute, &TERAttribute::LName);
    ERField::Regist(*this, QStringLiteral("dataType"), attribute, &TERAttribute::DataType);
    ERField::Regist(*this, QStringLiteral("notNull"), attribute, &TERAttribute::NotNull);
    ERField::Regist(*this, QStringLiteral("keyIdx"), attribute, &TERAttribute::KeyIdx);
    ERField::Regist(*this, QStringLiteral("defaultValue"), attribute, &TERAttribute::DefaultValue);
    ERField::Regist(*this, QStringLiteral("comment"), attribute, &TERAttribute::Comment);
    ERField::Regist(*this, QStringLiteral("color"), attribute, &TERAttribute::Color);
    ERField::Regist(*this, QStringLiteral("option"), attribute, &TERAttribute::Option);
}

// ---- TKqERIndexList

namespace {

// The first index with a matching name wins. The -1 for no match lies outside every list, so
// SourceIndex turns it into its range error.
int IndexByName(const TEREntity &Entity, const QString &sName)
{
    for (int i = 0; i < Entity.IndexCount(); ++i) {
        if (ERSameText(Entity.GetIndex(i)->Name, sName))
            return i;
    }
    return -1;
}

} // namespace

TKqERIndexList::TKqERIndexList(TEREntity *Entity)
    : m_EREntity(Entity)
{
    RegistName(QStringLiteral("KqERIndexList"));
    // A text names the index (any case); it is never read as a number.
    const auto source = [this](const TJValue &Value) {
        const TEREntity &Entity = m_EREntity.Get();
        return SourceIndex(
            Value, Entity.IndexCount(), [&Entity](const QString &sName) { return IndexByName(Entity, sName); });
    };
    RegistMethod(QStringLiteral("add"), [this](const TJValueList &Args) {
        TEREntity &Entity = m_EREntity.Get();
        // The entity takes over the new index; the pointer it returns serves only to build the
        // wrapper.
        TERIndex *Index = Entity.InsertIndex(AddPosition(Args, Entity.IndexCount()), std::make_unique<TERIndex>());
        return TJValue(MakeJObject<TKqERIndex>(&Entity, Index));
    });
    RegistMethod(QStringLiteral("delete"), [this, source](const TJValueList &Args) {
        if (Args.Count() == 0)
            ThrowTooFewArguments();
        m_EREntity.Get().DeleteIndex(source(Args.At(0)));
        return TJValue::Null();
    });
    RegistMethod(QStringLiteral("move"), [this, source](const TJValueList &Args) {
        if (Args.Count() < 2)
            ThrowTooFewArguments();
        TEREntity &Entity = m_EREntity.Get();
        const int nFrom = source(Args.At(0));
        // The count still includes the index being moved, so the last place is count - 1: with
        // four indexes, move(0, 9) puts the first one at 3.
        Entity.MoveIndex(nFrom, TargetIndex(Args.At(1), Entity.IndexCount()));
        return TJValue::Null();
    });
}

int TKqERIndexList::GetCount()
{
    return m_EREntity.Get().IndexCount();
}

TJValue TKqERIndexList::Item(int nIndex)
{
    TEREntity &Entity = m_EREntity.Get();
    return TJValue(MakeJObject<TKqERIndex>(&Entity, Entity.GetIndex(nIndex)));
}

// ---- TKqERIndex

TKqERIndex::TKqERIndex(TEREntity *Entity, TERIndex *Index)
    : m_EREntity(Entity)
    , m_ERIndex(Index)
{
    RegistName(QStringLiteral("KqERIndex"));
    const auto index = [this]() -> TERIndex & {
        return m_ERIndex.Get();
    };
    ERField::Regist(*this, QStringLiteral("pName"), index, &TERIndex::Name);
    ERField::RegistEnum(
        *this, QStringLiteral("indexType"), index, &TERIndex::Type, 2, QStringLiteral("KqERIndex.indexType"));
    ERField::Regist(*this, QStringLiteral("attributes"), index, &TERIndex::Attributes);
    ERField::Regist(*this, QStringLiteral("option"), index, &TERIndex::Option);
}

} // namespace KqScript
