/*
 * Resolves a relationship's two ends by physical name, pairs their key columns and stores one
 * route per page. Entity lookups go through FindEntity, so the ends follow the document's object
 * list instead of holding pointers into it. Attributes1 and Attributes2 are comma text whose items
 * pair by position, so an unmatched or deleted column leaves a blank item. Rename notices go
 * through the name setters, which pass the current page's route through SetLineMode again because
 * a self relation must be lmAuto.
 */
#include "er/model/ERRelation.h"

#include "core/AppMessageBox.h"
#include "core/DelimitedText.h"
#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"

namespace {

QStringList ReadCommaText(const QString &sText)
{
    return ReadDelimitedText(sText, QLatin1Char(','), false);
}

QString WriteCommaText(const QStringList &items)
{
    return items.isEmpty() ? QString() : WriteDelimitedText(items, QLatin1Char(','), false);
}

} // namespace

TERRelation::TERRelation(TERDocument *Document)
    : TERObject(Document)
{
}

void TERRelation::SetEntityPName1(const QString &sValue)
{
    m_sEntityPName1 = sValue;
    if (m_Document) {
        if (const TERRelationPosition *Position = GetPosition(m_Document->CurrentPage()))
            SetLineMode(m_Document->CurrentPage(), Position->LineMode);
    }
}

void TERRelation::SetEntityPName2(const QString &sValue)
{
    m_sEntityPName2 = sValue;
    if (m_Document) {
        if (const TERRelationPosition *Position = GetPosition(m_Document->CurrentPage()))
            SetLineMode(m_Document->CurrentPage(), Position->LineMode);
    }
}

// The hint is only a shortcut: objects may have moved since it was stored, so range, type and name
// are checked before it is used. A stale hint falls through to the full search, and a failed
// search leaves it unchanged.
TEREntity *TERRelation::FindEntity(const QString &sPName, int &nHint) const
{
    if (!m_Document)
        return nullptr;
    const TERObjectList &List = m_Document->Objects();
    if (nHint >= 0 && nHint < List.size()) {
        auto *Entity = dynamic_cast<TEREntity *>(List.at(nHint));
        if (Entity && ERSameText(Entity->PName(), sPName))
            return Entity;
    }
    const int nIdx = m_Document->IndexOfEntity(sPName);
    if (nIdx < 0)
        return nullptr;
    nHint = nIdx;
    return dynamic_cast<TEREntity *>(List.at(nIdx));
}

TEREntity *TERRelation::Entity1() const
{
    return FindEntity(m_sEntityPName1, m_nLastEntity1Idx);
}

TEREntity *TERRelation::Entity2() const
{
    return FindEntity(m_sEntityPName2, m_nLastEntity2Idx);
}

// Guesses the child columns from how the first parent key is embedded in a child column name. With
// keys "ID,NO" and a child column "OWNER_ID", the prefix is "OWNER_" and the suffix empty, so the
// lookups are "OWNER_ID" and "OWNER_NO". Attributes1 is overwritten even when no child column
// fits, while Attributes2 then keeps its old text.
void TERRelation::AutoAttributeSet()
{
    TEREntity *Parent = Entity1();
    if (!Parent)
        return;
    Attributes1 = Parent->GetPk();
    if (Attributes1.isEmpty())
        return;
    TEREntity *Child = Entity2();
    if (!Child)
        return;
    Dependence = true;
    RelationType1 = rtOne;
    const QStringList keys = ReadCommaText(Attributes1);
    const QString &sFirst = keys.first();

    bool bExact = false;
    bool bAffixFound = false;
    QString sPrefix;
    QString sSuffix;
    for (const TERAttribute *Attribute : Child->Attributes()) {
        if (Attribute->IsFkFlag)
            continue;
        // An exact name beats an affix, so the scan goes on after an affix is found. In a self
        // relation the exact name is the key column itself and does not count.
        if (ERSameText(Attribute->PName, sFirst) && !IsSelfRelation()) {
            bExact = true;
            break;
        }
        if (bAffixFound)
            continue;
        const qsizetype nAt = Attribute->PName.indexOf(sFirst, 0, Qt::CaseInsensitive);
        if (nAt < 0)
            continue;
        sPrefix = Attribute->PName.left(nAt);
        sSuffix = Attribute->PName.mid(nAt + sFirst.size());
        bAffixFound = !sPrefix.isEmpty() || !sSuffix.isEmpty();
    }
    if (bExact) {
        sPrefix.clear();
        sSuffix.clear();
    } else if (!bAffixFound) {
        Dependence = false;
        RelationType1 = rtZeroOne;
        return;
    }

    QStringList children;
    for (const QString &sKey : keys) {
        TERAttribute *Match = Child->GetAttributeByName(sPrefix + sKey + sSuffix);
        if (!Match) {
            // The blank keeps later columns at the same position as their parent keys.
            children.append(QString());
            Dependence = false;
            RelationType1 = rtZeroOne;
            continue;
        }
        children.append(Match->PName);
        Child->NotifyFkFlag(Match->PName);
        // Dependence and rtOne were set before the loops and can only be lowered here, so one
        // column with a negative KeyIdx or one nullable column decides for the whole key.
        if (Match->KeyIdx < 0)
            Dependence = false;
        if (!Match->NotNull)
            RelationType1 = rtZeroOne;
    }
    Attributes2 = WriteCommaText(children);
}

// Starts from rtOne and drops to rtZeroOne at the first listed child column that allows null.
// Names without a matching column are skipped, and Dependence is left as it was.
void TERRelation::CheckRelationType()
{
    const TEREntity *Child = Entity2();
    RelationType1 = rtOne;
    if (!Child)
        return;
    for (const QString &sName : ReadCommaText(Attributes2)) {
        const TERAttribute *Attribute = Child->GetAttributeByName(sName);
        if (Attribute && !Attribute->NotNull) {
            RelationType1 = rtZeroOne;
            return;
        }
    }
}

// The entry owns the route on the heap, so the pointer survives growth of the vector but not
// DeletePosition for that page.
TERRelationPosition *TERRelation::GetPosition(const QString &sPage) const
{
    for (const TERRelationPageEntry &entry : m_ssPositions) {
        if (ERSameText(entry.sPage, sPage))
            return entry.Position.get();
    }
    return nullptr;
}

TERRelationPosition *TERRelation::FindOrAddPosition(const QString &sPage)
{
    TERRelationPosition *Position = GetPosition(sPage);
    if (!Position) {
        m_ssPositions.push_back(TERRelationPageEntry{sPage, std::make_unique<TERRelationPosition>()});
        Position = m_ssPositions.back().Position.get();
    }
    return Position;
}

TERRelationPosition *TERRelation::SetPosition(const QString &sPage, TERRelLineMode LineMode, int nPos1, int nPos2,
    int nPos3, const QString &sTermPos1, const QString &sTermPos2, const QString &sConnectPositions)
{
    // The vertices are read first so that a bad text changes nothing.
    QList<QPoint> vertices;
    if (!sConnectPositions.isEmpty()) {
        const QStringList items = ReadDelimitedText(sConnectPositions, QLatin1Char(';'), false);
        QList<int> numbers;
        for (const QString &sItem : items) {
            bool bOk = false;
            const int n = sItem.toInt(&bOk);
            if (!bOk)
                throw EConvertError(QStringLiteral("'%1' は有効な整数値ではありません。").arg(sItem));
            numbers.append(n);
        }
        // An odd trailing number is dropped: "10;20;30" gives the single vertex (10, 20).
        for (qsizetype i = 0; i + 1 < numbers.size(); i += 2)
            vertices.append(QPoint(numbers.at(i), numbers.at(i + 1)));
    }
    TERRelationPosition *Position = FindOrAddPosition(sPage);
    Position->LineMode = LineMode;
    Position->BarPos1 = nPos1;
    Position->BarPos2 = nPos2;
    Position->BarPos3 = nPos3;
    Position->TermPos1 = sTermPos1;
    Position->TermPos2 = sTermPos2;
    // Empty text leaves the stored vertices alone, so they survive a change of mode or bends.
    if (!sConnectPositions.isEmpty())
        Position->ConnectPositions() = vertices;
    return Position;
}

void TERRelation::SetLineMode(const QString &sPage, TERRelLineMode LineMode)
{
    TERRelationPosition *Position = GetPosition(sPage);
    if (!Position) {
        Position = IsSelfRelation()
            ? SetPosition(sPage, lmAuto, 7500, 2500, 9500, QStringLiteral("R"), QStringLiteral("R"), QString())
            : SetPosition(sPage, lmAuto, 5000, 5000, 5000, QStringLiteral("R"), QStringLiteral("R"), QString());
    }
    if (IsSelfRelation())
        LineMode = lmAuto;
    const auto isKO = [](TERRelLineMode Mode) { return Mode == lmKO || Mode == lmReverseKO; };
    // Entering a KO mode from another mode puts the middle bend at 500 of 10000, or 5 percent of
    // its range. Switching between lmKO and lmReverseKO keeps the bend. The test must run before
    // the mode is overwritten.
    if (!isKO(Position->LineMode) && isKO(LineMode))
        Position->BarPos2 = 500;
    Position->LineMode = LineMode;
}

void TERRelation::SetTermPos1(const QString &sPage, const QString &sValue)
{
    FindOrAddPosition(sPage)->TermPos1 = sValue;
}

void TERRelation::SetTermPos2(const QString &sPage, const QString &sValue)
{
    FindOrAddPosition(sPage)->TermPos2 = sValue;
}

void TERRelation::DeletePosition(const QString &sPage)
{
    for (auto it = m_ssPositions.begin(); it != m_ssPositions.end(); ++it) {
        if (ERSameText(it->sPage, sPage)) {
            m_ssPositions.erase(it);
            return;
        }
    }
}

void TERRelation::RenamePositionPage(const QString &sOldPage, const QString &sNewPage)
{
    for (TERRelationPageEntry &entry : m_ssPositions) {
        if (ERSameText(entry.sPage, sOldPage)) {
            entry.sPage = sNewPage;
            return;
        }
    }
}

void TERRelation::NotifyRenameEntity(TEREntity *, const QString &sOldEntityPName, const QString &sNewEntityPName)
{
    if (ERSameText(m_sEntityPName1, sOldEntityPName))
        SetEntityPName1(sNewEntityPName);
    if (ERSameText(m_sEntityPName2, sOldEntityPName))
        SetEntityPName2(sNewEntityPName);
}

// Replaces the first match only. An empty sNew leaves a blank item in place, so the remaining
// columns keep their partners.
bool TERRelation::RenameInList(QString &sAttributes, const QString &sOld, const QString &sNew)
{
    QStringList items = ReadCommaText(sAttributes);
    for (QString &sItem : items) {
        if (ERSameText(sItem, sOld)) {
            sItem = sNew;
            sAttributes = WriteCommaText(items);
            return true;
        }
    }
    return false;
}

void TERRelation::NotifyRenameAttributes(
    TEREntity *, const QString &sEntityPName, const QString &sOldAttributePName, const QString &sNewAttributePName)
{
    const auto renameEnd = [&](const QString &sEndName, QString &sAttributes) {
        if (!ERSameText(sEndName, sEntityPName))
            return;
        // An empty new name stands for a deleted column. The rename runs first, so the error is
        // raised only when this list held the column; Draw then shows ErrorMessage in place of the
        // caption.
        if (RenameInList(sAttributes, sOldAttributePName, sNewAttributePName) && sNewAttributePName.isEmpty()) {
            Error = true;
            ErrorMessage = QStringLiteral("Error");
            AppMessageBox(QStringLiteral("リレーションシップのキーが削除されました。\rチェックするまで依存リレーションシップは赤で表示されます。"), MB_OK);
        }
    };
    renameEnd(m_sEntityPName1, Attributes1);
    renameEnd(m_sEntityPName2, Attributes2);
}
