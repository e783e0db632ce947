/*
 * Wraps the objects of an ER diagram for scripts. CreateERObjectWrapper picks the wrapper class
 * from the object's run-time type; the base wrapper then offers selection, page and position
 * calls, and the derived constructors add the properties of their kind. The position calls tell
 * apart objects with positions on several pages, objects on one page and relations, and hand out
 * separate position objects. Wrappers and position objects look up the model again at each access,
 * so a script's write reaches the model at once and a position removed in the meantime is noticed.
 */
#include "script/KqERObject.h"

#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"
#include "er/model/ERPageKinds.h"
#include "er/model/ERRelation.h"
#include "er/model/ERView.h"
#include "script/KqERAttributeList.h"

#include <type_traits>

namespace KqScript {

namespace {

// Builds the call name shown in argument errors, such as TKqERObject.getPosition. Every kind of
// object uses this prefix, whatever its wrapper class.
QString CallName(const char *pMethod)
{
    return QStringLiteral("TKqERObject.") + QLatin1String(pMethod);
}

// The first argument as a page name: a String, else the type error.
QString PageArg(const TJValueList &Args, const char *pMethod)
{
    // The count is tested first, so At(0) is read only when there is an argument.
    if (Args.Count() == 0 || !Args.At(0).IsString())
        ThrowArgumentType(CallName(pMethod), 1, QStringLiteral("String"));
    return Args.At(0).ToString();
}

// A page name where any value is taken: a String, else empty.
QString LoosePageArg(const TJValueList &Args)
{
    // Reads At(0) without testing the count, so callers must have checked it; setPosition does so
    // with its limits of three and five arguments.
    return Args.At(0).IsString() ? Args.At(0).ToString() : QString();
}

// For objects with a single position: a page name would have no meaning there, so giving one is an
// error and is not silently ignored.
void RefuseArguments(const TJValueList &Args, const char *pMethod)
{
    if (Args.Count() > 0)
        throw EScriptError(ScriptText::NoArguments(CallName(pMethod)));
}

} // namespace

// The first matching cast decides, so a more derived class has to be tested before its base. No
// object gives an empty pointer. Each call makes a new wrapper, even for an object that was
// wrapped before.
TJObjectPtr CreateERObjectWrapper(TERObject *Object)
{
    if (!Object)
        return {};
    // Views and subtypes first: both are entities too.
    if (auto *View = dynamic_cast<TERView *>(Object))
        return MakeJObject<TKqERView>(View);
    if (auto *Subtype = dynamic_cast<TERSubtype *>(Object))
        return MakeJObject<TKqERSubtype>(Subtype);
    if (auto *Entity = dynamic_cast<TEREntity *>(Object))
        return MakeJObject<TKqEREntity>(Entity);
    if (auto *Relation = dynamic_cast<TERRelation *>(Object))
        return MakeJObject<TKqERRelation>(Relation);
    if (dynamic_cast<TERComment *>(Object))
        return MakeJObject<TKqERComment>(Object);
    if (dynamic_cast<TERShape *>(Object))
        return MakeJObject<TKqERShape>(Object);
    if (dynamic_cast<TERLine *>(Object))
        return MakeJObject<TKqERLine>(Object);
    // An object of no kind tested above still gets the members common to all objects.
    return MakeJObject<TKqERObject>(Object);
}

// ---- TKqERObject

TKqERObject::TKqERObject(TERObject *ERObject)
    : m_ERObject(ERObject)
{
    // Derived constructors run later and may register a name of their own. The subtype and comment
    // wrappers do not, so KqERObject is the last name registered for them, and for a view it is
    // KqEREntity.
    RegistName(QStringLiteral("KqERObject"));
    RegistAccessor(QStringLiteral("objectType"), [this] {
        // The result is dropped: the call is there to fail when the model object is gone, before a
        // type is answered.
        Object();
        return TJValue(GetType());
    });
    RegistAccessor(
        QStringLiteral("selected"), [this] { return TJValue(Object().IsSelected()); },
        [this](const TJValue &Value) {
            TERObject &object = Object();
            TERDocument *Document = object.Document();
            // An object outside a document has no selection to join, so the write has no effect.
            if (!Document)
                return;
            QList<TERObject *> &selection = Document->SelectedObjects();
            // Selecting twice leaves one entry, because the list is searched before the append.
            // Deselecting an object that is not selected changes nothing.
            if (!Value.ToBool())
                selection.removeAll(&object);
            else if (!selection.contains(&object))
                selection.append(&object);
        });
    const auto pageObject = [this]() -> TERPageObject & {
        // Only objects bound to one page have this property; for all others both reading and
        // writing raise the inaccessible-property error.
        auto *PageObject = dynamic_cast<TERPageObject *>(&Object());
        if (!PageObject)
            throw EScriptError(ScriptText::InaccessibleProperty());
        return *PageObject;
    };
    RegistAccessor(
        QStringLiteral("page"), [pageObject] { return TJValue(pageObject().Page()); },
        [pageObject](const TJValue &Value) { pageObject().SetPage(Value.ToString()); });

    RegistMethod(QStringLiteral("getPosition"), [this](const TJValueList &Args) -> TJValue {
        TERObject &object = Object();
        if (auto *Multi = dynamic_cast<TERMultiPageObject *>(&object)) {
            const QString sPage = PageArg(Args, "getPosition");
            // A page without a position gives Null here, so a script can test for it before using
            // left or top.
            if (!Multi->GetPosition(sPage))
                return TJValue::Null();
            return TJValue(MakeJObject<TKqERObjectPosition>(&object, sPage));
        }
        if (dynamic_cast<TERPageObject *>(&object)) {
            RefuseArguments(Args, "getPosition");
            // Such an object has just one position, so the page name stays empty and the position
            // object never looks at it.
            return TJValue(MakeJObject<TKqERObjectPosition>(&object, QString()));
        }
        if (auto *Relation = dynamic_cast<TERRelation *>(&object))
            return TJValue(MakeJObject<TKqERRelationPosition>(Relation, PageArg(Args, "getPosition")));
        return TJValue::Null();
    });
    RegistMethod(QStringLiteral("setPosition"), [this](const TJValueList &Args) -> TJValue {
        TERObject &object = Object();
        if (auto *Multi = dynamic_cast<TERMultiPageObject *>(&object)) {
            if (Args.Count() < 3)
                ThrowTooFewArguments();
            // A page argument that is not a String counts as an empty name here, whereas
            // getPosition and deletePosition refuse it.
            const QString sPage = LoosePageArg(Args);
            // The position is stored under the name StoredPageName gives, while the returned
            // object keeps the name as the script wrote it and looks it up at each access.
            Multi->SetPosition(StoredPageName(sPage), float(Args.At(1).ToInteger()), float(Args.At(2).ToInteger()));
            return TJValue(MakeJObject<TKqERObjectPosition>(&object, sPage));
        }
        if (dynamic_cast<TERPageObject *>(&object))
            throw EScriptError(ScriptText::InvalidAccess());
        if (auto *Relation = dynamic_cast<TERRelation *>(&object)) {
            // Page, line mode and three bar positions are required; the two sides and the last
            // text may be left out.
            if (Args.Count() < 5)
                ThrowTooFewArguments();
            const QString sPage = LoosePageArg(Args);
            // The mode is checked before the relation is touched: a value below 0 or above
            // lmFreeConnect raises the error naming arg[1], and no position is set.
            const auto LineMode
                = static_cast<TERRelLineMode>(ERField::Ordinal(Args.At(1), lmFreeConnect, QStringLiteral("arg[1]")));
            // Reads an optional argument. With six arguments, text(5) takes the script's value,
            // while text(6) and text(7) fall back to "R" and an empty text.
            const auto text = [&Args](int nIdx, const QString &sDefault) {
                return nIdx < Args.Count() ? Args.At(nIdx).ToString() : sDefault;
            };
            Relation->SetPosition(sPage, LineMode, Args.At(2).ToInteger(), Args.At(3).ToInteger(),
                Args.At(4).ToInteger(), text(5, QStringLiteral("R")), text(6, QStringLiteral("R")), text(7, QString()));
            return TJValue(MakeJObject<TKqERRelationPosition>(Relation, sPage));
        }
        return TJValue::Null();
    });
    RegistMethod(QStringLiteral("deletePosition"), [this](const TJValueList &Args) -> TJValue {
        TERObject &object = Object();
        // The casts follow the same order as in getPosition. For an object on one page the call
        // only checks that no argument was given, and its position stays.
        if (auto *Multi = dynamic_cast<TERMultiPageObject *>(&object))
            Multi->DeletePosition(PageArg(Args, "deletePosition"));
        else if (dynamic_cast<TERPageObject *>(&object))
            RefuseArguments(Args, "deletePosition");
        else if (auto *Relation = dynamic_cast<TERRelation *>(&object))
            Relation->DeletePosition(PageArg(Args, "deletePosition"));
        return TJValue::Null();
    });
    // Arguments given to these three are ignored.
    RegistMethod(QStringLiteral("isPageObject"),
        [this](const TJValueList &) { return TJValue(dynamic_cast<TERPageObject *>(&Object()) != nullptr); });
    RegistMethod(QStringLiteral("isMultiPageObject"),
        [this](const TJValueList &) { return TJValue(dynamic_cast<TERMultiPageObject *>(&Object()) != nullptr); });
    RegistMethod(QStringLiteral("isSelected"), [this](const TJValueList &) { return TJValue(Object().IsSelected()); });
    RegistMethod(QStringLiteral("checkPageShow"), [this](const TJValueList &Args) {
        TERObject &object = Object();
        const QString sPage = PageArg(Args, "checkPageShow");
        // An object on one page is shown where its page name matches, compared with ERSameText;
        // the other two kinds are shown where they have a position. The argument is checked before
        // the kind, so a missing page name fails for every object.
        if (auto *PageObject = dynamic_cast<TERPageObject *>(&object))
            return TJValue(ERSameText(PageObject->Page(), sPage));
        if (auto *Multi = dynamic_cast<TERMultiPageObject *>(&object))
            return TJValue(Multi->GetPosition(sPage) != nullptr);
        if (auto *Relation = dynamic_cast<TERRelation *>(&object))
            return TJValue(Relation->GetPosition(sPage) != nullptr);
        return TJValue(false);
    });
}

// ---- TKqEREntity

TKqEREntity::TKqEREntity(TEREntity *Entity)
    : TKqERObject(Entity)
{
    RegistName(QStringLiteral("KqEREntity"));
    // Each property access below goes through this function, which fetches the entity again from
    // the base wrapper.
    const auto entity = [this]() -> TEREntity & {
        return ObjectAs<TEREntity>();
    };
    RegistAccessor(
        QStringLiteral("lName"), [entity] { return TJValue(entity().LName()); },
        [entity](const TJValue &Value) { entity().SetLName(Value.ToString()); });
    RegistAccessor(
        QStringLiteral("pName"), [entity] { return TJValue(entity().PName()); },
        [entity](const TJValue &Value) {
            TEREntity &Entity = entity();
            const QString sName = Value.ToString();
            // Has to come before the search: the entity would find itself under its present name,
            // and writing that name back would be refused as a duplicate.
            if (sName == Entity.PName())
                return;
            // The entity itself counts: a change of letter case alone is refused.
            if (Entity.Document() && Entity.Document()->SearchEntity(sName))
                throw EScriptError(ScriptText::DuplicateName());
            Entity.SetPName(sName);
        });
    ERField::Regist(*this, QStringLiteral("tag"), entity, &TEREntity::Tag);
    ERField::Regist(*this, QStringLiteral("comment"), entity, &TEREntity::Comment);
    ERField::Regist(*this, QStringLiteral("noDDL"), entity, &TEREntity::NoDDL);
    ERField::Regist(*this, QStringLiteral("usingCommonAttributes"), entity, &TEREntity::UsingCommonAttributes);
    ERField::Regist(*this, QStringLiteral("color"), entity, &TEREntity::Color);
    ERField::Regist(*this, QStringLiteral("bkColor"), entity, &TEREntity::BkColor);
    // emGradation is passed as the highest value accepted, so an enumerator added after it has to
    // replace it here.
    ERField::RegistEnum(*this, QStringLiteral("effectMode"), entity, &TEREntity::EffectMode, emGradation,
        QStringLiteral("KqEREntity.effectMode"));
    ERField::Regist(*this, QStringLiteral("tableOption"), entity, &TEREntity::TableOption);
    RegistAccessor(QStringLiteral("attributes"), [this, entity] {
        // Fetched before the kept list is looked at, so the property fails once the entity is
        // gone. While it exists, each read through this wrapper gives the same list object.
        TEREntity &Entity = entity();
        if (!m_ERAttributeList)
            m_ERAttributeList = MakeJObject<TKqERAttributeList>(&Entity);
        return TJValue(m_ERAttributeList);
    });
    RegistAccessor(QStringLiteral("indexes"), [this, entity] {
        TEREntity &Entity = entity();
        if (!m_ERIndexList)
            m_ERIndexList = MakeJObject<TKqERIndexList>(&Entity);
        return TJValue(m_ERIndexList);
    });
}

// The parameter is any entity, but the properties below fetch the object as a TERView, so a view
// has to be passed, as CreateERObjectWrapper does. The entity's properties, such as attributes and
// indexes, come from the base constructor.
TKqERView::TKqERView(TEREntity *View)
    : TKqEREntity(View)
{
    const auto view = [this]() -> TERView & {
        return ObjectAs<TERView>();
    };
    // Each write rebuilds the view's attributes from its SELECT list.
    const auto rebuilding = [this, view](const char *pName, auto pField) {
        RegistAccessor(
            QLatin1String(pName), [view, pField] { return ERField::ToScript(view().*pField); },
            [view, pField](const TJValue &Value) {
                TERView &View = view();
                // The field is written before UpdateAttribute, which has to work from the new
                // value. Setting all three properties in a row means three rebuilds.
                ERField::FromScript(Value, View.*pField);
                View.UpdateAttribute();
            });
    };
    rebuilding("query", &TERView::Query);
    rebuilding("lNameByComment", &TERView::LNameByComment);
    rebuilding("MaterializedView", &TERView::MaterializedView);
}

// Built on the plain object wrapper although the model class is an entity, so scripts see no
// attributes, indexes or other entity properties on a subtype.
TKqERSubtype::TKqERSubtype(TEREntity *Subtype)
    : TKqERObject(Subtype)
{
    const auto subtype = [this]() -> TERSubtype & {
        return ObjectAs<TERSubtype>();
    };
    RegistAccessor(
        QStringLiteral("pName"), [subtype] { return TJValue(subtype().PName()); },
        [subtype](const TJValue &Value) {
            TERSubtype &Subtype = subtype();
            // Copied before SetPName replaces it, because the notification passes both the old and
            // the new name to the document.
            const QString sOld = Subtype.PName();
            const QString sNew = Value.ToString();
            Subtype.SetPName(sNew);
            if (TERDocument *Document = Subtype.Document())
                Document->NotifyRenameEntity(&Subtype, sOld, sNew);
        });
    ERField::Regist(*this, QStringLiteral("sharedMode"), subtype, &TERSubtype::SharedMode);
    ERField::Regist(*this, QStringLiteral("completeCategory"), subtype, &TERSubtype::CompleteCategory);
}

TKqERRelation::TKqERRelation(TERRelation *Relation)
    : TKqERObject(Relation)
{
    RegistName(QStringLiteral("KqERRelation"));
    const auto relation = [this]() -> TERRelation & {
        return ObjectAs<TERRelation>();
    };
    ERField::Regist(*this, QStringLiteral("pName"), relation, &TERRelation::PName);
    // The two entity names go through the model's setters, while the attribute lists and
    // cardinalities below are fields registered directly.
    RegistAccessor(
        QStringLiteral("entityPName1"), [relation] { return TJValue(relation().EntityPName1()); },
        [relation](const TJValue &Value) { relation().SetEntityPName1(Value.ToString()); });
    RegistAccessor(
        QStringLiteral("entityPName2"), [relation] { return TJValue(relation().EntityPName2()); },
        [relation](const TJValue &Value) { relation().SetEntityPName2(Value.ToString()); });
    ERField::Regist(*this, QStringLiteral("attributes1"), relation, &TERRelation::Attributes1);
    ERField::Regist(*this, QStringLiteral("attributes2"), relation, &TERRelation::Attributes2);
    ERField::Regist(*this, QStringLiteral("cardinarity1"), relation, &TERRelation::Cardinarity1);
    ERField::Regist(*this, QStringLiteral("cardinarity2"), relation, &TERRelation::Cardinarity2);
    // Both ends accept the same range up to rtFixedN, but each passes its own property name, so a
    // range error tells which end was wrong.
    ERField::RegistEnum(*this, QStringLiteral("relationType1"), relation, &TERRelation::RelationType1, rtFixedN,
        QStringLiteral("KqERRelation.relationType1"));
    ERField::RegistEnum(*this, QStringLiteral("relationType2"), relation, &TERRelation::RelationType2, rtFixedN,
        QStringLiteral("KqERRelation.relationType2"));
    ERField::Regist(*this, QStringLiteral("relationCaption"), relation, &TERRelation::RelationCaption);
    ERField::Regist(*this, QStringLiteral("lineColor"), relation, &TERRelation::LineColor);
}

TKqERComment::TKqERComment(TERObject *Comment)
    : TKqERObject(Comment)
{
    // All properties below share this function; it fetches the comment anew at each access and
    // keeps no pointer between calls.
    const auto comment = [this]() -> TERComment & {
        return ObjectAs<TERComment>();
    };
    ERField::Regist(*this, QStringLiteral("comment"), comment, &TERComment::Comment);
    ERField::Regist(*this, QStringLiteral("fontName"), comment, &TERComment::FontName);
    ERField::Regist(*this, QStringLiteral("fontSize"), comment, &TERComment::FontSize);
    ERField::Regist(*this, QStringLiteral("fontBold"), comment, &TERComment::FontBold);
    ERField::Regist(*this, QStringLiteral("fontItalic"), comment, &TERComment::FontItalic);
    ERField::Regist(*this, QStringLiteral("fontUnderline"), comment, &TERComment::FontUnderline);
    ERField::Regist(*this, QStringLiteral("fontColor"), comment, &TERComment::FontColor);
    ERField::Regist(*this, QStringLiteral("lineColor"), comment, &TERComment::LineColor);
    ERField::Regist(*this, QStringLiteral("bkColor"), comment, &TERComment::BkColor);
}

TKqERShape::TKqERShape(TERObject *Shape)
    : TKqERObject(Shape)
{
    RegistName(QStringLiteral("KqERShape"));
    const auto shape = [this]() -> TERShape & {
        return ObjectAs<TERShape>();
    };
    // For the four enumerated properties here the last enumerator is the limit, and the text after
    // it is the name used for range errors. Extending one of these enumerations means changing its
    // limit as well.
    ERField::RegistEnum(*this, QStringLiteral("shapeType"), shape, &TERShape::ShapeType, stWindow,
        QStringLiteral("KqERShape.shapeType"));
    ERField::Regist(*this, QStringLiteral("lineColor"), shape, &TERShape::LineColor);
    ERField::Regist(*this, QStringLiteral("lineWidth"), shape, &TERShape::LineWidth);
    ERField::RegistEnum(*this, QStringLiteral("lineType"), shape, &TERShape::LineType, ltDashDotDot,
        QStringLiteral("KqERShape.lineType"));
    ERField::Regist(*this, QStringLiteral("brushColor"), shape, &TERShape::BrushColor);
    ERField::Regist(*this, QStringLiteral("brushAlpha"), shape, &TERShape::BrushAlpha);
    ERField::Regist(*this, QStringLiteral("roundRectR"), shape, &TERShape::RoundRectR);
    ERField::Regist(*this, QStringLiteral("text"), shape, &TERShape::Text);
    ERField::Regist(*this, QStringLiteral("fontName"), shape, &TERShape::FontName);
    ERField::Regist(*this, QStringLiteral("fontSize"), shape, &TERShape::FontSize);
    ERField::Regist(*this, QStringLiteral("fontBold"), shape, &TERShape::FontBold);
    ERField::Regist(*this, QStringLiteral("fontItalic"), shape, &TERShape::FontItalic);
    ERField::Regist(*this, QStringLiteral("fontUnderline"), shape, &TERShape::FontUnderline);
    ERField::Regist(*this, QStringLiteral("fontColor"), shape, &TERShape::FontColor);
    ERField::RegistEnum(*this, QStringLiteral("textAlign"), shape, &TERShape::TextAlign, taRightBottom,
        QStringLiteral("KqERShape.textAlign"));
    ERField::Regist(*this, QStringLiteral("imageFileName"), shape, &TERShape::ImageFileName);
}

TKqERLine::TKqERLine(TERObject *Line)
    : TKqERObject(Line)
{
    RegistName(QStringLiteral("KqERLine"));
    const auto line = [this]() -> TERLine & {
        return ObjectAs<TERLine>();
    };
    ERField::Regist(*this, QStringLiteral("lineColor"), line, &TERLine::LineColor);
    ERField::Regist(*this, QStringLiteral("lineWidth"), line, &TERLine::LineWidth);
    // Uses the same limit as the line type of a shape, ltDashDotDot, but under the line's own
    // name.
    ERField::RegistEnum(
        *this, QStringLiteral("lineType"), line, &TERLine::LineType, ltDashDotDot, QStringLiteral("KqERLine.lineType"));
    // The two ends of a line are set independently, with lttFillDiamond as the highest value for
    // both.
    ERField::RegistEnum(*this, QStringLiteral("startLineTermType"), line, &TERLine::StartLineTermType, lttFillDiamond,
        QStringLiteral("KqERLine.startLineTermType"));
    ERField::RegistEnum(*this, QStringLiteral("endLineTermType"), line, &TERLine::EndLineTermType, lttFillDiamond,
        QStringLiteral("KqERLine.endLineTermType"));
    ERField::Regist(*this, QStringLiteral("termSize"), line, &TERLine::TermSize);
}

// ---- Positions

TKqERObjectPosition::TKqERObjectPosition(TERObject *Object, const QString &sPage)
    : m_ERObject(Object)
    , m_sPage(sPage)
{
    RegistName(QStringLiteral("KqObjectPosition"));
    // Finds the position at each access and keeps no pointer, since deletePosition may remove it
    // while a script still holds this object. Null means that the page has no position any more,
    // or that the object is of neither kind.
    const auto position = [this]() -> TERPosition * {
        TERObject &object = m_ERObject.Get();
        if (auto *Multi = dynamic_cast<TERMultiPageObject *>(&object))
            return Multi->GetPosition(m_sPage);
        if (auto *PageObject = dynamic_cast<TERPageObject *>(&object))
            return &PageObject->LPosition();
        return nullptr;
    };
    const auto field = [this, position](const char *pName, auto pField) {
        RegistAccessor(
            QLatin1String(pName),
            [position, pField] {
                TERPosition *Position = position();
                using TField = std::remove_cvref_t<decltype(Position->*pField)>;
                // A missing position reads as the empty value of the field's type, 0 for a number
                // and false for a flag. TField is only deduced from the expression, which is not
                // evaluated, so a null Position does no harm there.
                return ERField::ToScript(Position ? Position->*pField : TField {});
            },
            [position, pField](const TJValue &Value) {
                // A write to a missing position is dropped without an error. The position is not
                // created again; that takes a call of setPosition.
                if (TERPosition *Position = position())
                    ERField::FromScript(Value, Position->*pField);
            });
    };
    field("left", &TERPosition::Left);
    field("top", &TERPosition::Top);
    field("width", &TERPosition::Width);
    field("height", &TERPosition::Height);
    field("useSize", &TERPosition::UseSize);
}

TKqERRelationPosition::TKqERRelationPosition(TERRelation *Relation, const QString &sPage)
    : m_ERRelation(Relation)
    , m_sPage(sPage)
{
    RegistName(QStringLiteral("KqRelationPosition"));
    // Unlike the object position above, a missing route is an error for reads and writes alike.
    // Because it is looked up by page at each access, this object works again once setPosition has
    // made a route for the page.
    const auto route = [this]() -> TERRelationPosition & {
        TERRelationPosition *Position = m_ERRelation.Get().GetPosition(m_sPage);
        if (!Position)
            throw EScriptError(ScriptText::InvalidAccess());
        return *Position;
    };
    // Stored as given: none of the line-mode operation's adjustments of the
    // bends happen.
    ERField::RegistEnum(*this, QStringLiteral("LineMode"), route, &TERRelationPosition::LineMode, lmFreeConnect,
        QStringLiteral("KqRelationPosition.LineMode"));
    ERField::Regist(*this, QStringLiteral("BarPos1"), route, &TERRelationPosition::BarPos1);
    ERField::Regist(*this, QStringLiteral("BarPos2"), route, &TERRelationPosition::BarPos2);
    ERField::Regist(*this, QStringLiteral("BarPos3"), route, &TERRelationPosition::BarPos3);
    // Registers a property that holds one side of an entity, stored as "R" or "L" only.
    const auto side = [this, route](const char *pName, QString TERRelationPosition::*pField) {
        const QString sRangeName = QStringLiteral("KqRelationPosition.") + QLatin1String(pName);
        RegistAccessor(
            QLatin1String(pName), [route, pField] { return TJValue(route().*pField); },
            [route, pField, sRangeName](const TJValue &Value) {
                // The route is fetched before the value is looked at, so a missing route is
                // reported ahead of a wrong side.
                TERRelationPosition &Route = route();
                // Letter case does not matter: "l" is stored as "L". Any other text, the empty one
                // included, raises the range error, for example for KqRelationPosition.TermPos1,
                // and the stored side stays as it was.
                const QString sSide = Value.ToString().toUpper();
                if (sSide != QLatin1String("R") && sSide != QLatin1String("L"))
                    throw EScriptError(ScriptText::OutOfRange(sRangeName));
                Route.*pField = sSide;
            });
    };
    side("TermPos1", &TERRelationPosition::TermPos1);
    side("TermPos2", &TERRelationPosition::TermPos2);
}

} // namespace KqScript
