/*
 * Carries a relationship between its stored form and the rows and values the relationship page
 * edits. Load splits the two stored attribute lists into paired rows, Check finds a half-filled
 * row, and Write joins the rows again through Lists. Write does not call Check itself, so the
 * caller has to do so first. After the relationship's own fields, Write may also change NOT NULL
 * flags on the child entity, which it reaches through the relationship. The free functions at the
 * end supply pick lists, key names and combo texts.
 */
#include "er/editor/ERRelationPageData.h"

#include "core/DelimitedText.h"
#include "er/model/EREntity.h"

namespace {

// The list starts with an empty item so that "no action chosen" can be picked; an empty input
// still gives that one item.
QStringList Lowered(const QStringList &ssWords)
{
    QStringList ssItems { QString() };
    for (const QString &sWord : ssWords)
        ssItems << sWord.toLower();
    return ssItems;
}

QStringList CommaItems(const QString &sText)
{
    return ReadDelimitedText(sText, QLatin1Char(','), true);
}

// An empty list is answered here as an empty string, without asking the writer how it would
// express no items.
QString CommaText(const QStringList &ssItems)
{
    return ssItems.isEmpty() ? QString() : WriteDelimitedText(ssItems, QLatin1Char(','), true);
}

} // namespace

TERFkOptionLists TERFkOptionLists::For(TRDBMSType RDBMSType)
{
    const QStringList ssAll { QStringLiteral("NO ACTION"), QStringLiteral("RESTRICT"), QStringLiteral("CASCADE"),
        QStringLiteral("SET NULL"), QStringLiteral("SET DEFAULT") };
    TERFkOptionLists Lists;
    switch (RDBMSType) {
    case rtOracle:
        Lists.ssOnDelete = Lowered({ QStringLiteral("CASCADE") });
        Lists.ssOnUpdate = Lowered({});
        // Only this case clears the flag; the other database types keep the default of true from
        // the struct.
        Lists.bOnUpdateEnabled = false;
        break;
    case rtDB2:
        Lists.ssOnDelete = Lowered(ssAll);
        Lists.ssOnUpdate = Lowered({ QStringLiteral("NO ACTION"), QStringLiteral("RESTRICT") });
        break;
    default:
        Lists.ssOnDelete = Lowered(ssAll);
        Lists.ssOnUpdate = Lowered(ssAll);
        break;
    }
    return Lists;
}

void TERRelationPageData::Load(const TERRelation &Relation, const QString &sPage)
{
    RelationType1 = Relation.RelationType1;
    RelationType2 = Relation.RelationType2;
    sCardinarity1 = Relation.Cardinarity1;
    sCardinarity2 = Relation.Cardinarity2;
    // A dependence stored with another parent end is dropped here, so a later full Write of
    // unchanged data stores false over it.
    bDependence = Relation.Dependence && DependenceAllowed(RelationType1);
    bCreateDDL = !Relation.NoDDL;
    sFkOnDeleteOption = Relation.FkOnDeleteOption;
    sFkOnUpdateOption = Relation.FkOnUpdateOption;
    Rows = RowsFromLists(Relation.Attributes1, Relation.Attributes2);
    sRelationCaption = Relation.RelationCaption;
    sPName = Relation.PName;
    LineColor = Relation.LineColor;
    // Cleared first because the object may still hold the mode of an earlier load, which would
    // otherwise survive when this page has no route.
    LineMode.reset();
    if (const TERRelationPosition *Position = Relation.GetPosition(sPage))
        LineMode = Position->LineMode;
}

QList<TERRelAttributePair> TERRelationPageData::RowsFromLists(const QString &sAttributes1, const QString &sAttributes2)
{
    const QStringList ssParent = CommaItems(sAttributes1);
    const QStringList ssChild = CommaItems(sAttributes2);
    // The 1 gives the grid a blank row to edit even when both lists are empty.
    const qsizetype nRows = std::max<qsizetype>({ 1, ssParent.size(), ssChild.size() });
    QList<TERRelAttributePair> rows;
    // Past the end of the shorter list, value(i) yields an empty string instead of failing.
    // Parents "a,b" with child "x" give the rows (a, x) and (b, empty), and Check then refuses row
    // 1, column 1.
    for (qsizetype i = 0; i < nRows; ++i)
        rows.append({ ssParent.value(i), ssChild.value(i) });
    return rows;
}

std::optional<TERRelRefusal> TERRelationPageData::Check() const
{
    for (int nRow = 0; nRow < Rows.size(); ++nRow) {
        const bool bParentBlank = Rows[nRow].sParent.trimmed().isEmpty();
        const bool bChildBlank = Rows[nRow].sChild.trimmed().isEmpty();
        // Two blanks or two filled cells compare equal and pass, so wholly blank rows are allowed
        // anywhere in the grid. The column reported is that of the blank cell, where the user has
        // to type.
        if (bParentBlank != bChildBlank)
            return TERRelRefusal { QStringLiteral("入力されていないカラムがあります。"), nRow, bParentBlank ? 0 : 1 };
    }
    return std::nullopt;
}

std::pair<QString, QString> TERRelationPageData::Lists() const
{
    QStringList ssParent;
    QStringList ssChild;
    for (const TERRelAttributePair &Row : Rows) {
        const QString sParent = Row.sParent.trimmed();
        const QString sChild = Row.sChild.trimmed();
        // Only a row blank on both sides is left out. Dropping a single blank cell would shift one
        // list against the other and pair the wrong columns, since the lists are matched by
        // position alone.
        if (sParent.isEmpty() && sChild.isEmpty())
            continue;
        ssParent << sParent;
        ssChild << sChild;
    }
    return { CommaText(ssParent), CommaText(ssChild) };
}

bool TERRelationPageData::Write(
    TERRelation &Relation, const QString &sPage, bool bLineModeOnly, const TERAskYesNo &Ask) const
{
    // The child is taken before anything of the relationship changes.
    TEREntity *Child = Relation.Entity2();
    // Looked up once, because the answer both guards the line mode and is the return value on
    // either path.
    const bool bRoute = Relation.GetPosition(sPage) != nullptr;
    if (bRoute && LineMode)
        Relation.SetLineMode(sPage, *LineMode);
    // The line mode is already written at this point; everything below belongs to the relationship
    // itself and stays untouched in this mode.
    if (bLineModeOnly)
        return bRoute;

    // An error noted earlier described the old values, so it is cleared before the new ones go in.
    Relation.Error = false;
    Relation.ErrorMessage.clear();
    Relation.RelationType1 = RelationType1;
    Relation.RelationType2 = RelationType2;
    Relation.Cardinarity1 = sCardinarity1;
    Relation.Cardinarity2 = sCardinarity2;
    Relation.Dependence = bDependence;
    Relation.NoDDL = !bCreateDDL;
    Relation.FkOnDeleteOption = sFkOnDeleteOption;
    Relation.FkOnUpdateOption = sFkOnUpdateOption;
    // Both strings come from one call, so that they hold the same number of items in the same row
    // order.
    const auto [sParentList, sChildList] = Lists();
    Relation.Attributes1 = sParentList;
    Relation.Attributes2 = sChildList;
    Relation.RelationCaption = sRelationCaption;
    Relation.PName = sPName;
    Relation.LineColor = LineColor;
    // Without both ends the parent end says nothing about the child columns.
    if (Child && Relation.Entity1()) {
        QStringList ssChildNames;
        for (const TERRelAttributePair &Row : Rows)
            ssChildNames << Row.sChild.trimmed();
        // The question comes after all fields are stored, so answering No keeps the child columns
        // as they are but does not undo the edit. Blank names from blank rows are passed along and
        // skipped there.
        AdjustChildNotNull(*Child, RelationType1, ssChildNames, Ask);
    }
    return bRoute;
}

bool TERRelationPageData::DependenceAllowed(TERRelationType ParentType)
{
    return ParentType == rtZeroOne || ParentType == rtOne;
}

// The question is put off until a column is found that really differs, so a relationship whose
// child columns already fit asks nothing. With parent end "1" and columns a (NOT NULL), b and c
// (both nullable), the question appears at b; Yes changes b and c and returns 2, No returns 0.
int TERRelationPageData::AdjustChildNotNull(
    TEREntity &Child, TERRelationType ParentType, const QStringList &ssChildNames, const TERAskYesNo &Ask)
{
    if (ParentType != rtZeroOne && ParentType != rtOne)
        return 0;
    const bool bNotNull = ParentType == rtOne;
    const QString sQuestion = bNotNull
        ? QStringLiteral("親エンティティのカーディナリティが「1」に設定されました\r"
                         "子エンティティの対応するカラムのNot Null制約を設定してよろしいですか？")
        : QStringLiteral("親エンティティのカーディナリティが「0または1」に設定されました\r"
                         "子エンティティの対応するカラムのNot Null制約を解除してよろしいですか？");
    bool bAsked = false;
    int nChanged = 0;
    for (const QString &sName : ssChildNames) {
        if (sName.isEmpty())
            continue;
        TERAttribute *Attribute = Child.Attributes().FindAttribute(sName);
        // Names the child entity does not have are passed over. A name listed twice counts once,
        // since the first pass has already made its flag equal.
        if (!Attribute || Attribute->NotNull == bNotNull)
            continue;
        if (!bAsked) {
            bAsked = true;
            // The answer is asked for once and holds for all remaining columns; No can only come
            // before the first change.
            if (!Ask(sQuestion))
                return nChanged;
        }
        Attribute->NotNull = bNotNull;
        ++nChanged;
    }
    return nChanged;
}

QList<TERRelPickItem> ERRelationPickList(const TEREntity *Entity, bool bKeysOnly)
{
    // The blank first item lets a cell be emptied from the list, and it is there even when the
    // entity is missing.
    QList<TERRelPickItem> Items { TERRelPickItem {} };
    if (!Entity)
        return Items;
    for (const TERAttribute *Attribute : Entity->DDLAttributeList())
        if (!bKeysOnly || Attribute->KeyIdx != -1)
            Items.append({ Attribute->PName, Attribute->LName });
    return Items;
}

QStringList ERRelationParentKeys(const TEREntity &Parent)
{
    return CommaItems(Parent.GetPk());
}

QString ERRelationEndName(const TERRelation &Relation, bool bParent, bool bLogical)
{
    const TEREntity *Entity = bParent ? Relation.Entity1() : Relation.Entity2();
    // Only the stored physical name is available without the entity, so bLogical has no effect
    // here.
    if (!Entity)
        return bParent ? Relation.EntityPName1() : Relation.EntityPName2();
    return bLogical ? Entity->LName() : Entity->PName();
}

QStringList ERRelationTypeNames()
{
    // The blank entry takes index 0, which puts "0または1" at 1 and "1" at 2; inserting or reordering
    // items shifts what a combo index means.
    return { QString(), QStringLiteral("0または1"), QStringLiteral("1"), QStringLiteral("0以上"),
        QStringLiteral("1以上"), QStringLiteral("N固定") };
}

QStringList ERRelLineModeNames()
{
    return { QStringLiteral("自動"), QStringLiteral("縦－横－縦"), QStringLiteral("横－縦－横"),
        QStringLiteral("縦－横"), QStringLiteral("横－縦"), QStringLiteral("コ型"), QStringLiteral("逆コ型"),
        QStringLiteral("直線（自動）"), QStringLiteral("直線（縦 端子）"), QStringLiteral("直線（横 端子）"),
        QStringLiteral("自由結線") };
}
