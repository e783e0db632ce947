/*
 * Copies an entity into plain text rows that a grid can show, checks the edited rows and writes
 * them back into the entity. Loading fills the attribute rows and, beside them, a list of the
 * physical names they were loaded with; row and name share the same index, and this is how a later
 * write tells a rename from a removal. The check must pass before the write, since it trims keys,
 * fills in missing physical names and sizes the name list to the rows. The write then tells the
 * document of renamed and removed columns, rebuilds attributes and indexes from scratch, and marks
 * dependent relations when a key position changed.
 */
#include "er/editor/EREntityPageData.h"

#include "er/model/ERDocument.h"
#include "er/model/ERDomain.h"
#include "er/model/EREntity.h"
#include "er/model/ERHelper.h"
#include "er/model/ERRelation.h"
#include "sql/SqlIdentifier.h"
#include "sql/SqlScanner.h"

namespace {

const QString kKeyGap = QStringLiteral("フィールドのキー順に抜けがあります。");
const QString kKeyDuplicate = QStringLiteral("フィールドのキー順に重複があります。");
const QString kNameDuplicate = QStringLiteral("フィールドの物理名に重複があります。");
const QString kNameEmpty = QStringLiteral("フィールドの物理名が空です。");
const QString kEntityDuplicate = QStringLiteral("エンティティ物理名が重複します。");
const QString kColorNotHex = QStringLiteral("「色/表示設定」が16進数ではありません。");

// The entity's BeginUpdate .. EndUpdate, ended also when the write fails.
class TEntityUpdate
{
public:
    explicit TEntityUpdate(TEREntity &Entity)
        : m_Entity(Entity)
    {
        m_Entity.BeginUpdate();
    }
    // Runs when Write leaves its scope, so everything there, the reloading of the index rows
    // included, happens inside one update.
    ~TEntityUpdate() { m_Entity.EndUpdate(); }
    // A copy would call EndUpdate a second time for a single BeginUpdate.
    TEntityUpdate(const TEntityUpdate &) = delete;
    TEntityUpdate &operator=(const TEntityUpdate &) = delete;

private:
    TEREntity &m_Entity;
};

// A key-order text as a number; none when it is not a whole number.
std::optional<int> KeyOrder(const QString &sText)
{
    // An empty text, "1.5" and a number beyond the range of int all fail the conversion and give
    // none.
    bool bOk = false;
    const int nValue = sText.trimmed().toInt(&bOk);
    return bOk ? std::optional<int>(nValue) : std::nullopt;
}

// The column name a piece of an index list names, or nothing when it is an
// expression: a sort suffix cut off, quotes taken away.
std::optional<QString> PieceColumnName(const QString &sPiece)
{
    QString sName = sPiece.trimmed();
    for (const QString &sSuffix : { QStringLiteral("ASC"), QStringLiteral("DESC") }) {
        // Position of the blank that must stand before the suffix. For "Code DESC" it is 9 - 4 - 1
        // = 4, and the first four characters remain. Requiring more than 0 keeps a column that is
        // itself called "desc" from being cut.
        const int nAt = sName.size() - sSuffix.size() - 1;
        if (nAt > 0 && sName.endsWith(sSuffix, Qt::CaseInsensitive) && (sName[nAt] == u' ' || sName[nAt] == u'\t')) {
            sName = sName.left(nAt).trimmed();
            break;
        }
    }
    // A quoted name skips the identifier test below, so "[Order No]" gives "Order No" although it
    // contains a blank.
    if (sName.startsWith(u'"') || sName.startsWith(u'[') || sName.startsWith(u'`'))
        return sName.mid(1, sName.size() - 2);
    // Something like "lower(Name)" is no identifier and gives nothing, which tells
    // CleanIndexColumns to leave the piece alone.
    if (IsSqlIdentifier(sName))
        return sName;
    return std::nullopt;
}

} // namespace

QStringList TEREntityPageData::EmptyAttributeRow()
{
    // The other cells stay empty, which reads back as nullable, outside the key and with colour
    // -1.
    QStringList row(kEntityAttributeCols);
    row[eacEnable] = QStringLiteral("1");
    return row;
}

void TEREntityPageData::Load(const TEREntity &Entity)
{
    sLName = Entity.LName();
    sPName = Entity.PName();
    sTag = Entity.Tag;
    sComment = Entity.Comment;
    sTableInnerOption = Entity.TableInnerOption;
    sTableOption = Entity.TableOption;
    Color = Entity.Color;
    BkColor = Entity.BkColor;
    // The entity stores the switch the other way round; Write negates it again.
    bCreateDDL = !Entity.NoDDL;
    bUsingCommonColumns = Entity.UsingCommonAttributes;
    bGradation = Entity.EffectMode == emGradation;

    // All three lists are refilled together, so that nothing of a previously loaded entity
    // remains.
    Attributes.clear();
    m_ssEntityFields.clear();
    m_ssFkFields.clear();
    for (const TERAttribute *Attribute : Entity.Attributes()) {
        QStringList row(kEntityAttributeCols);
        row[eacLName] = Attribute->LName;
        row[eacPName] = Attribute->PName;
        row[eacDataType] = Attribute->DataType;
        row[eacNotNull] = Attribute->NotNull ? QStringLiteral("1") : QStringLiteral("0");
        // The model counts key positions from 0 and uses a negative value for no key, while the
        // cell counts from 1: index 0 shows "1", index -1 shows nothing.
        row[eacKey] = Attribute->KeyIdx < 0 ? QString() : QString::number(Attribute->KeyIdx + 1);
        row[eacDefault] = Attribute->DefaultValue;
        row[eacComment] = Attribute->Comment;
        row[eacOption] = Attribute->Option;
        row[eacEnable] = Attribute->Enable ? QStringLiteral("1") : QStringLiteral("0");
        row[eacColor] = ColorText(Attribute->Color);
        Attributes.append(row);
        m_ssEntityFields.append(Attribute->PName);
        if (Attribute->IsFkFlag)
            m_ssFkFields.append(Attribute->PName);
    }
    // An entity without attributes still gets one row to type in, and an empty loaded name with it
    // to keep both lists the same length.
    if (Attributes.isEmpty()) {
        Attributes.append(EmptyAttributeRow());
        m_ssEntityFields.append(QString());
    }
    Number();
    LoadIndexes(Entity);
}

// Also called at the end of Write, so the rows then show exactly the indexes the entity took over.
void TEREntityPageData::LoadIndexes(const TEREntity &Entity)
{
    Indexes.clear();
    for (int i = 0; i < Entity.IndexCount(); ++i) {
        const TERIndex *Index = Entity.GetIndex(i);
        QStringList row(kEntityIndexCols);
        row[eicName] = Index->Name;
        row[eicType] = QString::number(Index->Type);
        row[eicAttributes] = Index->Attributes;
        row[eicOption] = Index->Option;
        Indexes.append(row);
    }
    // Keeps one blank row to edit; having no columns, it is passed over by Write.
    if (Indexes.isEmpty())
        Indexes.append(QStringList(kEntityIndexCols));
}

void TEREntityPageData::Number()
{
    for (int i = 0; i < Attributes.size(); ++i)
        Attributes[i][eacNo] = QString::number(i + 1);
}

QString TEREntityPageData::ColorText(TColor Color)
{
    // Going through quint32 gives negative values eight digits as well: 255 becomes "000000FF" and
    // -1 becomes "FFFFFFFF".
    return QStringLiteral("%1").arg(quint32(Color), 8, 16, QLatin1Char('0')).toUpper();
}

std::optional<TColor> TEREntityPageData::ColorFromText(const QString &sText)
{
    const QString sTrimmed = sText.trimmed();
    // An empty cell is valid and means -1; only text that is not hexadecimal, or does not fit 32
    // bits, gives none.
    if (sTrimmed.isEmpty())
        return -1;
    bool bOk = false;
    const quint32 nValue = sTrimmed.toUInt(&bOk, 16);
    return bOk ? std::optional<TColor>(TColor(nValue)) : std::nullopt;
}

// ---- Checks ----

std::optional<TEREntityRefusal> TEREntityPageData::Check(const TEREntity &Entity)
{
    // Rows appended in the grid have no loaded name yet.
    m_ssEntityFields.resize(Attributes.size());
    // Done before the duplicate test, so that a name taken from the logical name is tested too.
    if (sPName.isEmpty())
        sPName = sLName;
    // The search runs only when the name differs by more than case from the entity's present one;
    // otherwise the entity would find itself and be refused.
    if (sPName.compare(Entity.PName(), Qt::CaseInsensitive) != 0 && Entity.Document()
        && Entity.Document()->SearchEntity(sPName))
        return TEREntityRefusal { kEntityDuplicate, etEntity, 0, 0 };
    // The first refused row ends the check. Rows before it keep their trimmed keys and filled-in
    // names.
    for (int i = 0; i < Attributes.size(); ++i)
        if (auto Refusal = CheckRow(i))
            return Refusal;
    return std::nullopt;
}

// Checks one row against all others and also tidies it. Refusals carry the row counted from 1, so
// index 0 is reported as row 1.
std::optional<TEREntityRefusal> TEREntityPageData::CheckRow(int nIdx)
{
    QStringList &row = Attributes[nIdx];
    const int nRow = nIdx + 1;
    const auto refuse = [&](const QString &sMessage, int nCol) {
        return TEREntityRefusal { sMessage, etAttributes, nRow, nCol };
    };
    if (row[eacPName].isEmpty())
        row[eacPName] = row[eacLName];
    // A row that holds anything besides its names would lose it unnoticed.
    if (row[eacPName].isEmpty()
        && !(row[eacDataType].isEmpty() && row[eacKey].trimmed().isEmpty() && row[eacDefault].isEmpty()
            && row[eacComment].isEmpty()))
        return refuse(kNameEmpty, eacPName);
    // Write tests the key for emptiness without trimming, so a cell of blanks has to become empty
    // here.
    row[eacKey] = row[eacKey].trimmed();
    const QString &sKey = row[eacKey];
    if (!sKey.isEmpty()) {
        const std::optional<int> nKey = KeyOrder(sKey);
        if (!nKey)
            return refuse(QStringLiteral("'%1' は有効な整数値ではありません。").arg(sKey), eacKey);
        // Each key other than "1" needs exactly one row holding the number before it. Keys 1, 2, 3
        // pass in any row order; with 1 and 3, the row with 3 finds no 2 and is refused as a gap.
        if (sKey != QStringLiteral("1")) {
            int nBefore = 0;
            for (const QStringList &other : std::as_const(Attributes)) {
                const QString sOther = other[eacKey].trimmed();
                if (!sOther.isEmpty() && KeyOrder(sOther) == *nKey - 1)
                    ++nBefore;
            }
            if (nBefore != 1)
                return refuse(kKeyGap, eacKey);
        }
        // The row counts itself, so more than one match means a duplicate. A later " 2" with a
        // blank does not match yet, but it is trimmed and compared when its own turn comes.
        int nSame = 0;
        for (const QStringList &other : std::as_const(Attributes))
            nSame += other[eacKey] == sKey ? 1 : 0;
        if (nSame > 1)
            return refuse(kKeyDuplicate, eacNotNull);
    }
    // Nameless rows are left out, as several blank rows may stand in the grid; Write drops them.
    if (!row[eacPName].isEmpty()) {
        int nSame = 0;
        for (const QStringList &other : std::as_const(Attributes))
            nSame += other[eacPName].compare(row[eacPName], Qt::CaseInsensitive) == 0 ? 1 : 0;
        if (nSame > 1)
            return refuse(kNameDuplicate, eacNotNull);
    }
    // Read before anything is written, so that a bad cell leaves the entity whole.
    if (!ColorFromText(row[eacColor]))
        return refuse(kColorNotHex, eacColor);
    return std::nullopt;
}

// ---- Write-back ----

QStringList TEREntityPageData::Write(TEREntity &Entity)
{
    // Expects rows that Check has accepted. The returned texts are notices for the user about
    // relations to revisit, and the list is empty when there are none.
    TERDocument *Document = Entity.Document();
    QStringList ssMessages;
    TEntityUpdate Update(Entity);
    Entity.Error = false;
    Entity.ErrorMessage.clear();
    // The document is told while the entity still carries its old name; both names are passed
    // along.
    if (sPName != Entity.PName()) {
        if (Document)
            Document->NotifyRenameEntity(&Entity, Entity.PName(), sPName);
        Entity.SetPName(sPName);
    }
    Entity.SetLName(sLName);
    Entity.Comment = sComment;
    Entity.Tag = sTag;
    Entity.Color = Color;
    Entity.BkColor = BkColor;
    Entity.TableInnerOption = sTableInnerOption;
    Entity.TableOption = sTableOption;
    Entity.NoDDL = !bCreateDDL;
    Entity.UsingCommonAttributes = bUsingCommonColumns;
    Entity.EffectMode = bGradation ? emGradation : emNone;

    // This call and KeyChanged compare the rows with the entity's old attributes, so both must
    // come before the attributes are cleared.
    AnnounceRemovedAttributes(Entity);
    const bool bKeyChanged = KeyChanged(Entity);

    Entity.Attributes().Clear();
    for (const QStringList &row : std::as_const(Attributes)) {
        if (row[eacPName].isEmpty())
            continue;
        auto Attribute = std::make_unique<TERAttribute>();
        Attribute->LName = row[eacLName];
        Attribute->PName = row[eacPName];
        Attribute->DataType = row[eacDataType];
        Attribute->NotNull = row[eacNotNull] == QStringLiteral("1");
        // Turns the counted-from-1 text back into an index from 0: "1" is stored as 0. An empty
        // cell leaves the new attribute's initial value.
        if (!row[eacKey].isEmpty())
            Attribute->KeyIdx = KeyOrder(row[eacKey]).value_or(0) - 1;
        Attribute->DefaultValue = row[eacDefault];
        Attribute->Comment = row[eacComment];
        Attribute->Color = ColorFromText(row[eacColor]).value_or(-1);
        Attribute->Option = row[eacOption];
        Attribute->Enable = row[eacEnable] == QStringLiteral("1");
        Entity.Attributes().AddAttribute(std::move(Attribute));
    }

    // Runs over all rows, the skipped nameless ones too, because emptying a name is also a change
    // to announce. An empty old name stands for a new column, an empty new name for a dropped one.
    for (int i = 0; i < Attributes.size(); ++i) {
        const QString sOld = m_ssEntityFields.value(i);
        const QString sNew = Attributes[i][eacPName];
        // A change of case alone is not announced, and the loaded name keeps its old spelling.
        if (sOld.compare(sNew, Qt::CaseInsensitive) == 0)
            continue;
        if (Document)
            Document->NotifyRenameAttributes(&Entity, Entity.PName(), sOld, sNew);
        // From here on the row counts as loaded under its new name, so a second Write does not
        // announce the rename again. The index is valid because Check sized the list.
        m_ssEntityFields[i] = sNew;
        if (!sOld.isEmpty() && !sNew.isEmpty())
            RenameInIndexes(sOld, sNew);
    }

    Entity.ClearIndex();
    // Must follow both the attribute rebuild and the renames: columns are looked up among the new
    // attributes, and an index still naming an old column would lose it.
    for (int i = Indexes.size() - 1; i >= 0; --i)
        Indexes[i][eicAttributes] = CleanIndexColumns(Indexes[i][eicAttributes], Entity);
    for (QStringList &row : Indexes) {
        // An index whose columns have all gone is not added again, and so disappears from the
        // entity.
        if (row[eicAttributes].isEmpty())
            continue;
        bool bOk = false;
        int nType = row[eicType].trimmed().toInt(&bOk);
        if (!bOk) {
            nType = 0;
            row[eicType] = QStringLiteral("0");
        }
        Entity.AddIndex(row[eicName], nType, row[eicAttributes], row[eicOption]);
    }

    // Only relations with Dependence set are touched. The first entity's side also receives the
    // new key list, the second side is merely marked, and a relation of the entity to itself goes
    // through both branches.
    if (bKeyChanged && Document) {
        const QString sPk = Entity.GetPk();
        bool bParent = false;
        bool bChild = false;
        for (int i = 0; i < Document->Count(); ++i) {
            auto *Relation = dynamic_cast<TERRelation *>(Document->GetObj(i));
            if (!Relation || !Relation->Dependence)
                continue;
            if (ERSameText(Relation->EntityPName1(), Entity.PName())) {
                Relation->Attributes1 = sPk;
                Relation->Error = true;
                Relation->ErrorMessage = QStringLiteral("Error");
                bParent = true;
            }
            if (ERSameText(Relation->EntityPName2(), Entity.PName())) {
                Relation->Error = true;
                Relation->ErrorMessage = QStringLiteral("Error");
                bChild = true;
            }
        }
        if (bParent)
            ssMessages.append(QStringLiteral(
                "主キーが変更されました。このエンティティに依存するリレーションの設定を修正してください。\r"
                "修正するまで依存するリレーションは赤で表示されます。"));
        if (bChild)
            ssMessages.append(
                QStringLiteral("主キーが変更されました。このエンティティは他のエンティティに依存します。\r"
                               "チェックするまで依存リレーションは赤で表示されます。"));
    }
    LoadIndexes(Entity);
    return ssMessages;
}

void TEREntityPageData::AnnounceRemovedAttributes(TEREntity &Entity) const
{
    QStringList ssRemoved;
    for (const TERAttribute *Attribute : Entity.Attributes()) {
        // A name still in the loaded list belongs to a row that is present, perhaps renamed, and
        // the rename loop in Write reports it. Only names in neither list are announced here, with
        // an empty new name.
        bool bKept = m_ssEntityFields.contains(Attribute->PName);
        for (const QStringList &row : Attributes)
            bKept = bKept || row[eacPName] == Attribute->PName;
        if (!bKept)
            ssRemoved.append(Attribute->PName);
    }
    if (Entity.Document())
        for (const QString &sName : std::as_const(ssRemoved))
            Entity.Document()->NotifyRenameAttributes(&Entity, Entity.PName(), sName, QString());
}

bool TEREntityPageData::KeyChanged(const TEREntity &Entity) const
{
    for (int i = 0; i < Attributes.size(); ++i) {
        const QString sLoaded = m_ssEntityFields.value(i);
        // Looks up the attribute by the name it was loaded with, so a renamed column keeping its
        // key position does not count as a key change.
        const TERAttribute *Attribute = sLoaded.isEmpty() ? nullptr : Entity.Attributes().FindAttribute(sLoaded);
        if (!Attribute)
            continue;
        const QString &sKey = Attributes[i][eacKey];
        const int nKeyIdx = sKey.isEmpty() ? -1 : KeyOrder(sKey).value_or(0) - 1;
        if (nKeyIdx != Attribute->KeyIdx)
            return true;
    }
    return false;
}

void TEREntityPageData::RenameInIndexes(const QString &sOld, const QString &sNew)
{
    for (QStringList &row : Indexes) {
        QStringList pieces = SplitColumnList(row[eicAttributes]);
        bool bRenamed = false;
        for (QString &sPiece : pieces) {
            QString sSuffix;
            // Whatever the entry holds after the name comes back in sSuffix and is appended to the
            // new name, so a sort order survives the rename.
            if (!ERColumnList::EntryNames(sPiece.trimmed(), sOld, &sSuffix))
                continue;
            // Blanks after the comma stay where they were.
            sPiece = sPiece.left(sPiece.indexOf(sPiece.trimmed())) + sNew + sSuffix;
            bRenamed = true;
        }
        if (bRenamed)
            row[eicAttributes] = pieces.join(u',');
    }
}

// ---- Index column lists ----

QStringList TEREntityPageData::SplitColumnList(const QString &sList)
{
    QStringList pieces;
    const TSqlQuoteRules Rules;
    // Positions count from 1, as the scanner helpers expect, hence the loop runs up to and
    // including the size.
    int nStart = 1;
    int nPos = 1;
    while (nPos <= sList.size()) {
        const QChar c = SqlCharAt(sList, nPos);
        if (c == u'"' || c == u'[' || c == u'`')
            nPos = SkipQuotedString(sList, nPos, Rules);
        else if (c == u'(' || c == u'{')
            nPos = SkipBracketGroup(sList, nPos, false, true, Rules, false);
        else if (c == u',') {
            pieces.append(SqlCopy(sList, nStart, nPos - nStart));
            nStart = ++nPos;
        } else
            ++nPos;
    }
    // The rest after the last comma is always added, so an empty list yields one empty piece.
    pieces.append(SqlCopy(sList, nStart, sList.size() + 1 - nStart));
    return pieces;
}

QString TEREntityPageData::CleanIndexColumns(const QString &sList, const TEREntity &Entity)
{
    QStringList pieces = SplitColumnList(sList);
    // Goes backwards so that a removal does not shift the pieces still to be visited. Expressions
    // have no column name and stay; only plain names the entity does not know are removed.
    for (int i = pieces.size() - 1; i >= 0; --i) {
        const std::optional<QString> sName = PieceColumnName(pieces[i]);
        if (sName && !Entity.GetDDLAttributeByName(*sName))
            pieces.removeAt(i);
    }
    return pieces.join(u',');
}

QStringList EREntityTypeList(const TERDocument &Document)
{
    QStringList ssTypes;
    // Domains come first, marked with a leading "*" that sets them apart from the data types of
    // the document's database at the end.
    for (const auto &Domain : Document.DomainList())
        ssTypes.append(QStringLiteral("*") + Domain->Name);
    ssTypes.append(TERDomainDecoder::GetDefaultDomainList());
    ssTypes.append(TERHelper::CreateDataTypes(Document.RDBMSType()));
    return ssTypes;
}
