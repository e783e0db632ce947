/*
 * Implements a table of the diagram: its name, its indexes and the lists derived from its
 * attributes. The DDL, key and display lists are caches that are cleared and refilled on each
 * read, so a reference returned earlier shows the new content after the next call. Relationships
 * are matched to an entity by name, which is why renaming or destroying one walks the document's
 * objects. When an attribute is deleted or renamed, the index column texts go through Split,
 * EntryNames and Join, which keep sort suffixes with their columns.
 */
#include "er/model/EREntity.h"

#include "core/DelimitedText.h"
#include "core/ListErrors.h"
#include "er/model/ERDocument.h"
#include "er/model/ERRelation.h"
#include "er/model/ERView.h"
#include "sql/SqlScanner.h"

#include <utility>

namespace {

bool IsSortSuffix(const QString &sWord)
{
    return sWord.compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0
        || sWord.compare(QLatin1String("ASC"), Qt::CaseInsensitive) == 0;
}

// The attributes with a key position, in key order; equal positions keep
// column order.
void BuildKeyList(const TERAttributeList &Attributes, TERAttributeList &List, bool bVisibleOnly)
{
    List.Clear();
    QList<TERAttribute *> keys;
    for (TERAttribute *Attribute : Attributes) {
        if (Attribute->KeyIdx < 0 || (bVisibleOnly && Attribute->Color == -2))
            continue;
        qsizetype nAt = keys.size();
        // Inserts before the first larger position, which keeps equal ones in column order: A, B,
        // C with KeyIdx 1, 0, 1 come out as B, A, C.
        for (qsizetype i = 0; i < keys.size(); ++i) {
            if (keys.at(i)->KeyIdx > Attribute->KeyIdx) {
                nAt = i;
                break;
            }
        }
        keys.insert(nAt, Attribute);
    }
    for (TERAttribute *Attribute : keys)
        List.AddAttribute(Attribute);
}

// A token as the SQL reader gives it, without its enclosing quotes.
QString Unquoted(const QString &sToken)
{
    // Only a matching pair is removed, so [Order Date] gives Order Date. Doubled quotes inside
    // stay doubled, and a lone quote character is no pair.
    if (sToken.size() >= 2) {
        const QChar c = sToken.front();
        const QChar e = sToken.back();
        if ((c == u'"' && e == u'"') || (c == u'[' && e == u']') || (c == u'`' && e == u'`'))
            return sToken.mid(1, sToken.size() - 2);
    }
    return sToken;
}

} // namespace

namespace ERColumnList {

QStringList Split(const QString &sText)
{
    return ReadDelimitedText(sText, QLatin1Char(','), true);
}

QString Join(const QStringList &entries)
{
    QStringList parts;
    for (const QString &sEntry : entries) {
        // The last blank separates a possible sort suffix, as column names may hold blanks
        // themselves. An entry whose last word is neither DESC nor ASC is treated as one name.
        const qsizetype nBlank = sEntry.lastIndexOf(QLatin1Char(' '));
        const QString sName = nBlank < 0 ? sEntry : sEntry.left(nBlank);
        // "B DESC" stays as it is; a name that needs quotes is quoted whole.
        if (nBlank > 0 && IsSortSuffix(sEntry.mid(nBlank + 1)) && !sName.isEmpty()
            && WriteDelimitedText({sName}, QLatin1Char(','), false) == sName)
            parts.append(sEntry);
        else if (sEntry.isEmpty())
            parts.append(sEntry);
        else
            parts.append(WriteDelimitedText({sEntry}, QLatin1Char(','), false));
    }
    return parts.join(QLatin1Char(','));
}

bool EntryNames(const QString &sEntry, const QString &sName, QString *psSuffix)
{
    const QString sTrimmed = sEntry.trimmed();
    // The whole entry is tried first, so a column really called "X DESC" is found under its full
    // name and reports no suffix.
    if (ERSameText(sTrimmed, sName)) {
        if (psSuffix)
            psSuffix->clear();
        return true;
    }
    const qsizetype nBlank = sTrimmed.lastIndexOf(QLatin1Char(' '));
    if (nBlank <= 0 || !IsSortSuffix(sTrimmed.mid(nBlank + 1)) || !ERSameText(sTrimmed.left(nBlank).trimmed(), sName))
        return false;
    // The suffix keeps its blank, so a caller can append it to a new name directly: "B DESC"
    // yields " DESC". When the entry does not match, *psSuffix is left untouched.
    if (psSuffix)
        *psSuffix = sTrimmed.mid(nBlank);
    return true;
}

} // namespace ERColumnList

QString TEREntityNames::PName() const
{
    return m_Entity->PName();
}

QString TEREntityNames::LName() const
{
    return m_Entity->LName();
}

QString TEREntityNames::Comment() const
{
    return m_Entity->Comment;
}

QList<TERAttributeNames> TEREntityNames::DDLAttributeNames() const
{
    QList<TERAttributeNames> names;
    for (const TERAttribute *Attribute : m_Entity->DDLAttributeList())
        names.append({Attribute->PName, Attribute->LName, Attribute->Comment});
    return names;
}

TEREntity::TEREntity(TERDocument *Document, const QString &sEntityPName, const QString &sEntityLName)
    : TERMultiPageObject(Document)
    , m_sEntityLName(sEntityLName)
{
    QString sName = sEntityPName;
    // Without a document there is nobody to ask for a free name, so the name stays empty.
    if (sName.isEmpty() && Document)
        sName = Document->SearchNewEntityName(QStringLiteral("NEW_ENTITY"));
    SetPName(sName);
}

TEREntity::~TEREntity()
{
    // An entity freed while it still belongs to a document takes its
    // relationships with it (names matched without case, as everywhere).
    if (!m_Document)
        return;
    // Runs from the end because DelAndFreeObj shortens the list. m_Document must be null or still
    // alive here.
    for (int i = m_Document->Count() - 1; i >= 0; --i) {
        const auto *Relation = dynamic_cast<const TERRelation *>(m_Document->GetObj(i));
        if (Relation
            && (ERSameText(Relation->EntityPName1(), m_sEntityPName) || ERSameText(Relation->EntityPName2(), m_sEntityPName)))
            m_Document->DelAndFreeObj(i);
    }
}

void TEREntity::SetPName(const QString &sValue)
{
    // "*" is the reader's name for an entity whose name is still to come:
    // no relationship names it.
    if (m_Document && m_sEntityPName != QLatin1String("*") && m_Document->RelationMayName(m_sEntityPName)) {
        // Runs while m_sEntityPName is still the old name, which the relationships are matched
        // against. Both ends are tested, since a relationship may join the entity to itself.
        for (TERObject *Object : m_Document->Objects()) {
            auto *Relation = dynamic_cast<TERRelation *>(Object);
            if (!Relation)
                continue;
            if (ERSameText(Relation->EntityPName1(), m_sEntityPName))
                Relation->SetEntityPName1(sValue);
            if (ERSameText(Relation->EntityPName2(), m_sEntityPName))
                Relation->SetEntityPName2(sValue);
        }
    }
    const QString sOld = std::exchange(m_sEntityPName, sValue);
    // The document gets both names so that it can follow the change; the constructor comes through
    // here too, with an empty old name.
    if (m_Document)
        m_Document->NoteEntityName(this, sOld, sValue);
}

const TERAttributeList &TEREntity::DDLAttributeList() const
{
    m_DDLAttributeList.Clear();
    QStringList names;
    // Only enabled columns enter names, so a disabled own column does not keep out a common column
    // of the same name. ShowAttributeList differs: there any own column of that name hides the
    // common one.
    for (TERAttribute *Attribute : m_Attributes) {
        if (!Attribute->Enable)
            continue;
        m_DDLAttributeList.AddAttribute(Attribute);
        names.append(Attribute->PName.toUpper());
    }
    if (m_Document && IsUsingCommonColumns()) {
        for (TERAttribute *Attribute : m_Document->CommonAttributes()) {
            if (!names.contains(Attribute->PName.toUpper()))
                m_DDLAttributeList.AddAttribute(Attribute);
        }
    }
    return m_DDLAttributeList;
}

const TERAttributeList &TEREntity::KeyAttributeList() const
{
    BuildKeyList(m_Attributes, m_KeyAttributeList, false);
    return m_KeyAttributeList;
}

const TERAttributeList &TEREntity::ShowAttributeList() const
{
    m_ShowAttributeList.Clear();
    const bool bShowDisabled = m_Document && m_Document->ShowDisableAttributes();
    for (TERAttribute *Attribute : m_Attributes) {
        if (Attribute->Color != -2 && (Attribute->Enable || bShowDisabled))
            m_ShowAttributeList.AddAttribute(Attribute);
    }
    if (UsingCommonAttributes && m_Document && m_Document->ShowCommonAttributes()) {
        for (TERAttribute *Attribute : m_Document->CommonAttributes()) {
            if (Attribute->Color != -2 && m_Attributes.FindAttributeIdx(Attribute->PName) < 0)
                m_ShowAttributeList.AddAttribute(Attribute);
        }
    }
    return m_ShowAttributeList;
}

const TERAttributeList &TEREntity::ShowKeyAttributeList() const
{
    BuildKeyList(m_Attributes, m_ShowKeyAttributeList, true);
    return m_ShowKeyAttributeList;
}

TERAttribute *TEREntity::GetAttributeByName(const QString &sAttributePName) const
{
    return m_Attributes.FindAttribute(sAttributePName);
}

int TEREntity::GetAttributeIndex(const QString &sAttributePName) const
{
    return m_Attributes.FindAttributeIdx(sAttributePName);
}

TERAttribute *TEREntity::GetDDLAttributeByName(const QString &sAttributePName) const
{
    // Refills the shared DDL list, so do not call this inside a loop over DDLAttributeList() of
    // the same entity.
    return DDLAttributeList().FindAttribute(sAttributePName);
}

void TEREntity::DeleteAttribute(int nDelIdx)
{
    const TERAttribute *Deleted = m_Attributes.GetAttribute(nDelIdx);
    // Closes the gap in the key order, which GetPk relies on: with keys 0, 1, 2, deleting 1 turns
    // 2 into 1.
    if (Deleted->KeyIdx != -1) {
        for (TERAttribute *Attribute : m_Attributes) {
            if (Attribute->KeyIdx > Deleted->KeyIdx)
                --Attribute->KeyIdx;
        }
    }
    // Runs from the end because an index left without columns is erased. Only the first entry
    // naming the column is taken out of each index.
    for (int i = IndexCount() - 1; i >= 0; --i) {
        TERIndex *Index = m_Indexes[i].get();
        QStringList entries = ERColumnList::Split(Index->Attributes);
        for (qsizetype j = 0; j < entries.size(); ++j) {
            if (ERColumnList::EntryNames(entries.at(j), Deleted->PName)) {
                entries.removeAt(j);
                break;
            }
        }
        if (entries.isEmpty())
            m_Indexes.erase(m_Indexes.begin() + i);
        else
            Index->Attributes = ERColumnList::Join(entries);
    }
    // Comes last, as the loops above still read the name and key position through Deleted.
    m_Attributes.Delete(nDelIdx);
}

void TEREntity::DeleteAttributeByName(const QString &sAttributePName)
{
    const int nIdx = GetAttributeIndex(sAttributePName);
    if (nIdx < 0)
        throw EListError(QStringLiteral("Attribute not found (%1)").arg(sAttributePName));
    DeleteAttribute(nIdx);
}

TERIndex *TEREntity::GetIndex(int nIdx) const
{
    CheckListIndex(nIdx, IndexCount());
    // The entity keeps ownership. The pointer survives adding or moving other indexes, because the
    // vector holds pointers and not the objects.
    return m_Indexes[nIdx].get();
}

TERIndex *TEREntity::AddIndex(const QString &sName, int nType, const QString &sAttributes, const QString &sOption)
{
    auto Index = std::make_unique<TERIndex>();
    Index->Name = sName;
    Index->Type = nType;
    Index->Attributes = sAttributes;
    Index->Option = sOption;
    m_Indexes.push_back(std::move(Index));
    return m_Indexes.back().get();
}

TERIndex *TEREntity::InsertIndex(int nIdx, std::unique_ptr<TERIndex> Index)
{
    // One more than the count is allowed so that nIdx may equal IndexCount(), which appends.
    CheckListIndex(nIdx, IndexCount() + 1);
    return m_Indexes.insert(m_Indexes.begin() + nIdx, std::move(Index))->get();
}

void TEREntity::MoveIndex(int nFrom, int nTo)
{
    CheckListIndex(nFrom, IndexCount());
    CheckListIndex(nTo, IndexCount());
    // nTo applies after the erase: moving 2 to 0 in A, B, C gives C, A, B, and the highest nTo
    // puts the index at the end.
    std::unique_ptr<TERIndex> Index = std::move(m_Indexes[nFrom]);
    m_Indexes.erase(m_Indexes.begin() + nFrom);
    m_Indexes.insert(m_Indexes.begin() + nTo, std::move(Index));
}

void TEREntity::DeleteIndex(int nIdx)
{
    CheckListIndex(nIdx, IndexCount());
    m_Indexes.erase(m_Indexes.begin() + nIdx);
}

void TEREntity::ClearIndex()
{
    m_Indexes.clear();
}

QString TEREntity::GetPk() const
{
    int nCount = 0;
    for (const TERAttribute *Attribute : m_Attributes) {
        if (Attribute->KeyIdx != -1)
            ++nCount;
    }
    if (nCount == 0)
        return QString();
    // One slot per key column, filled by position: C with KeyIdx 1 and A with KeyIdx 0 give "A,C".
    // With two key columns a KeyIdx of 5 raises. So does any negative value other than -1, which
    // BuildKeyList would just pass over.
    QStringList names(nCount);
    for (const TERAttribute *Attribute : m_Attributes) {
        if (Attribute->KeyIdx == -1)
            continue;
        if (Attribute->KeyIdx < 0 || Attribute->KeyIdx >= nCount)
            throw EListError(QStringLiteral("%1 の %2 の主キー順序 %3 は範囲外です。")
                                 .arg(m_sEntityPName, Attribute->PName, QString::number(Attribute->KeyIdx)));
        names[Attribute->KeyIdx] = Attribute->PName;
    }
    return WriteDelimitedText(names, QLatin1Char(','), false);
}

void TEREntity::ClearFkFlag()
{
    for (TERAttribute *Attribute : m_Attributes)
        Attribute->IsFkFlag = false;
}

void TEREntity::NotifyFkFlag(const QString &sAttributeName)
{
    // Marks every attribute of that name and never unmarks one; ClearFkFlag is the only reset
    // here.
    for (TERAttribute *Attribute : m_Attributes) {
        if (ERSameText(Attribute->PName, sAttributeName))
            Attribute->IsFkFlag = true;
    }
}

void TEREntity::CheckAttributes(const QString &sAttributes) const
{
    const TERAttributeList &DDLColumns = DDLAttributeList();
    for (const QString &sRaw : ERColumnList::Split(sAttributes)) {
        const QString sEntry = sRaw.trimmed();
        // A column whose name holds a blank is named by the whole entry.
        QString sName = sEntry;
        if (!DDLColumns.FindAttribute(sName) && !GetAttributeByName(sName)) {
            // Otherwise the first SQL token is taken as the column, which leaves out a sort
            // suffix. The keyword test comes before Unquoted, so a quoted "desc" still counts as a
            // column name.
            sName = GetSqlToken(sEntry, 1, false, TSqlQuoteRules());
            if (sName.compare(QLatin1String("desc"), Qt::CaseInsensitive) == 0)
                continue;
            sName = Unquoted(sName);
        }
        // Tested before the DDL list, which lacks disabled columns; the other order would report a
        // disabled column as unknown.
        const TERAttribute *Own = GetAttributeByName(sName);
        if (Own && !Own->Enable)
            throw EERError(QStringLiteral("%2 の %1 は無効列です。").arg(sName, m_sEntityPName));
        if (!DDLColumns.FindAttribute(sName))
            throw EERError(QStringLiteral("%1 は %2 の列名ではありません。").arg(sName, m_sEntityPName));
    }
}

// Nothing is recorded here: EndUpdate passes on the key as it then stands, whether or not it
// changed.
void TEREntity::BeginUpdate()
{
}

void TEREntity::EndUpdate()
{
    // A super-type's key change reaches its subtypes.
    if (!m_Document)
        return;
    for (TERObject *Object : m_Document->Objects()) {
        auto *Relation = dynamic_cast<TERRelation *>(Object);
        if (!Relation || !ERSameText(Relation->EntityPName1(), m_sEntityPName))
            continue;
        auto *Subtype = dynamic_cast<TERSubtype *>(Relation->Entity2());
        if (!Subtype)
            continue;
        // A subtype shares its super-type's key, so both ends get the same column text. Both are
        // set before UpdateAttributes runs. GetPk raises on key positions out of range, which ends
        // the loop at that relationship.
        Relation->Attributes1 = GetPk();
        Relation->Attributes2 = Relation->Attributes1;
        Subtype->UpdateAttributes();
    }
}

std::unique_ptr<TERPosition> TEREntity::CreatePositionObject() const
{
    return std::make_unique<TEREntityPosition>();
}

void TEREntity::NotifyRenameAttributes(
    TEREntity *EREntity, const QString &, const QString &sOldAttributePName, const QString &sNewAttributePName)
{
    // The document sends this to all its objects, so the entity is recognised by its address;
    // another one with the same name is not affected.
    if (EREntity != this)
        return;
    for (const std::unique_ptr<TERIndex> &Index : m_Indexes) {
        QStringList entries = ERColumnList::Split(Index->Attributes);
        for (QString &sEntry : entries) {
            QString sSuffix;
            if (ERColumnList::EntryNames(sEntry, sOldAttributePName, &sSuffix)) {
                // Puts the sort order back behind the new name: renaming B to C turns "B DESC"
                // into "C DESC".
                sEntry = sNewAttributePName + sSuffix;
                break;
            }
        }
        Index->Attributes = ERColumnList::Join(entries);
    }
}
