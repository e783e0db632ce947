/*
 * Holds an editable copy of a document's common attributes and writes it back on request. Two
 * lists run in parallel by index: the cells of the rows, and the physical name each row had when
 * loaded. FromDocument fills both, the row operations change both alike, Check validates the
 * cells, and SaveTo compares the two lists to announce renames and removals before it rebuilds the
 * document's list. DeleteFromAllEntities and TypeHint are static and work on the document without
 * any rows.
 */
#include "er/editor/ERCommonAttributeRows.h"

#include "er/model/ERAttribute.h"
#include "er/model/ERDocument.h"
#include "er/model/ERDomain.h"
#include "er/model/EREntity.h"
#include "er/model/ERView.h"

#include <memory>
#include <typeinfo>

namespace {

// The entities that receive the common attributes: subtypes too, no views.
QList<TEREntity *> UsingEntities(const TERDocument &Document)
{
    QList<TEREntity *> entities;
    for (int i = 0; i < Document.ObjectCount(); ++i) {
        auto *Entity = dynamic_cast<TEREntity *>(Document.GetObj(i));
        if (Entity && !dynamic_cast<TERView *>(Entity) && Entity->UsingCommonAttributes)
            entities << Entity;
    }
    return entities;
}

} // namespace

TERCommonAttributeRows TERCommonAttributeRows::FromDocument(const TERDocument &Document)
{
    TERCommonAttributeRows Rows;
    for (const TERAttribute *Attribute : Document.CommonAttributes()) {
        // The cells are copies, so editing the rows leaves the document alone until SaveTo.
        Rows.m_Rows.append({ Attribute->LName, Attribute->PName, Attribute->DataType,
            Attribute->NotNull ? QStringLiteral("1") : QStringLiteral("0"), Attribute->DefaultValue,
            Attribute->Comment });
        Rows.m_ssEntityFields << Attribute->PName;
    }
    // Guarantees at least one row to edit; Delete keeps to the same rule.
    if (Rows.m_Rows.isEmpty())
        Rows.Extend();
    return Rows;
}

// Pairs the new cells with the loaded names by position alone. With three loaded names, five rows
// add two empty names, while two rows drop the third name, which SaveTo then announces as removed.
// Reordered rows must go through Move, or the names would belong to the wrong rows.
void TERCommonAttributeRows::SetRows(const QList<TERCommonAttributeRow> &Rows)
{
    m_Rows = Rows;
    while (m_ssEntityFields.size() < m_Rows.size())
        m_ssEntityFields << QString();
    // After the loop above this can only shorten the list.
    m_ssEntityFields.resize(m_Rows.size());
}

void TERCommonAttributeRows::Insert(int nRow)
{
    m_Rows.insert(nRow, TERCommonAttributeRow());
    m_ssEntityFields.insert(nRow, QString());
}

void TERCommonAttributeRows::Delete(int nRow)
{
    if (m_Rows.size() == 1) {
        m_Rows[0] = TERCommonAttributeRow();
        // Forgetting the loaded name as well makes SaveTo treat the old column as removed and not
        // as renamed.
        m_ssEntityFields[0].clear();
        return;
    }
    m_Rows.removeAt(nRow);
    m_ssEntityFields.removeAt(nRow);
}

// The answer lets the caller's cursor follow the row; row 0 stays where it is.
int TERCommonAttributeRows::MoveUp(int nRow)
{
    if (nRow <= 0)
        return nRow;
    Move(nRow, nRow - 1);
    return nRow - 1;
}

int TERCommonAttributeRows::MoveDown(int nRow)
{
    // With three rows, row 2 is the last and stays, as does any larger index.
    if (nRow >= Count() - 1)
        return nRow;
    Move(nRow, nRow + 1);
    return nRow + 1;
}

// Takes the row out and puts it at nTo, shifting the rows between by one. The loaded name travels
// along, so a moved row is not mistaken for a renamed one.
void TERCommonAttributeRows::Move(int nFrom, int nTo)
{
    m_Rows.move(nFrom, nTo);
    m_ssEntityFields.move(nFrom, nTo);
}

void TERCommonAttributeRows::Extend()
{
    m_Rows.append(TERCommonAttributeRow());
    m_ssEntityFields << QString();
}

// Stops at the first row that fails. Physical names filled in from logical names stay filled in,
// even when a later row is refused.
int TERCommonAttributeRows::Check(int *pnCol, QString *psMessage)
{
    for (int i = 0; i < Count(); ++i) {
        TERCommonAttributeRow &Row = m_Rows[i];
        if (Row.PName.isEmpty())
            Row.PName = Row.LName;
        if (Row.PName.isEmpty()) {
            // A nameless row that holds any typed value would lose it.
            if (!Row.DataType.isEmpty() || !Row.DefaultValue.isEmpty() || !Row.Comment.isEmpty()) {
                *pnCol = 2;
                *psMessage = QStringLiteral("フィールドの物理名が空です。");
                return i;
            }
            // A row without names and typed values passes, whatever its NotNull cell says; SaveTo
            // leaves it out.
            continue;
        }
        // Compares with all other rows, not just the later ones, because names are filled in along
        // the way. If row 0 is "ID" and row 1 has just the logical name "id", row 0 passes, then
        // row 1 takes "id" and is refused.
        for (int j = 0; j < Count(); ++j) {
            if (j != i && m_Rows.at(j).PName.compare(Row.PName, Qt::CaseInsensitive) == 0) {
                *pnCol = 4;
                *psMessage = QStringLiteral("フィールドの物理名に重複があります。");
                return i;
            }
        }
    }
    return -1;
}

void TERCommonAttributeRows::SaveTo(TERDocument &Document) const
{
    const QList<TEREntity *> entities = UsingEntities(Document);
    // Tells the document about one column change for each using entity. An empty sNew stands for a
    // removal.
    auto Announce = [&](const QString &sOld, const QString &sNew) {
        for (TEREntity *Entity : entities)
            Document.NotifyRenameAttributes(Entity, Entity->PName(), sOld, sNew);
    };
    for (int i = 0; i < Count(); ++i) {
        // A row added since loading renames nothing.
        if (!m_ssEntityFields.at(i).isEmpty() && m_Rows.at(i).PName != m_ssEntityFields.at(i))
            Announce(m_ssEntityFields.at(i), m_Rows.at(i).PName);
    }
    // Has to run before Clear, since it reads the old list. A column counts as removed when no row
    // carries its name as loaded name; moved and renamed rows still carry theirs.
    for (const TERAttribute *Attribute : Document.CommonAttributes()) {
        if (!m_ssEntityFields.contains(Attribute->PName, Qt::CaseInsensitive))
            Announce(Attribute->PName, QString());
    }
    TERAttributeList &Common = Document.CommonAttributes();
    Common.Clear();
    for (const TERCommonAttributeRow &Row : m_Rows) {
        if (Row.PName.isEmpty())
            continue;
        auto Attribute = std::make_unique<TERAttribute>();
        Attribute->LName = Row.LName;
        Attribute->PName = Row.PName;
        Attribute->DataType = Row.DataType;
        // Exactly "1" sets the flag; any other text, an empty cell included, clears it.
        Attribute->NotNull = Row.NotNull == u'1';
        Attribute->DefaultValue = Row.DefaultValue;
        Attribute->Comment = Row.Comment;
        Common.AddAttribute(std::move(Attribute));
    }
    Document.Modified = true;
}

QStringList TERCommonAttributeRows::PNames() const
{
    QStringList names;
    for (const TERCommonAttributeRow &Row : m_Rows) {
        if (!Row.PName.isEmpty())
            names << Row.PName;
    }
    return names;
}

void TERCommonAttributeRows::DeleteFromAllEntities(TERDocument &Document, const QStringList &names)
{
    for (int i = 0; i < Document.ObjectCount(); ++i) {
        TERObject *Object = Document.GetObj(i);
        // The null test must come first, as typeid on a dereferenced null pointer throws.
        // Comparing typeid demands the exact class, where dynamic_cast would let derived classes
        // through.
        if (!Object || typeid(*Object) != typeid(TEREntity))
            continue;
        TERAttributeList &Attributes = static_cast<TEREntity *>(Object)->Attributes();
        // Runs backwards so that a deletion does not move a column still to be checked.
        for (int j = Attributes.Count() - 1; j >= 0; --j) {
            if (names.contains(Attributes.GetAttribute(j)->PName, Qt::CaseInsensitive))
                Attributes.Delete(j);
        }
    }
    Document.Modified = true;
}

QString TERCommonAttributeRows::TypeHint(const TERDocument &Document, const QString &sType, bool *pbHasHint)
{
    *pbHasHint = true;
    // Cuts the text at the first bracket, so "@CHAR(10)" is looked up as "@CHAR". A text that
    // starts with the bracket counts as empty.
    const QString sPart = sType.section(u'(', 0, 0);
    if (sPart.isEmpty())
        return QStringLiteral("RDBMSのデータ型またはドメインを指定して下さい。");
    if (sType.startsWith(u'@')) {
        static const std::pair<const char *, const char *> hints[] = {
            { "@CHAR", "固定長文字列です。 - \"@CHAR(n)\" 形式で指定してください。" },
            { "@VARCHAR", "可変長文字列です。 - \"@VARCHAR(n)\" 形式で指定してください。" },
            { "@DECIMAL", "10進数型です。 -  \"@DECIMAL(n, m)\" 形式または\"@DECIMAL(n)\" 形式で指定してください。" },
            { "@INT", "32ビット整数型です。" },
            { "@FLOAT", "単精度浮動小数点型です。" },
            { "@DOUBLE", "倍精度浮動小数点型です。" },
            { "@DATE", "日付型です。" },
            { "@TIME", "時刻型です。" },
            { "@DATETIME", "日付時刻型です。" },
            { "@BOOLEAN",
                "論理値型です。DB製品によっては1バイトまたは1ビットの数値型として表現されることがあります。" },
        };
        for (const auto &[pName, pHint] : hints) {
            // The match is case-sensitive: "@char" finds nothing and falls through to the empty
            // hint, which blanks the line because the flag stays true.
            if (sPart == QLatin1StringView(pName))
                return QString::fromUtf8(pHint);
        }
        return QString();
    }
    if (sType.startsWith(u'*')) {
        const QString sName = sPart.mid(1);
        for (const auto &Domain : Document.DomainList()) {
            // Domain names match in any case, and a domain without a data type is passed over as
            // if it did not exist.
            if (Domain->Name.compare(sName, Qt::CaseInsensitive) == 0 && !Domain->DataType.isEmpty())
                return QStringLiteral("ユーザー定義 : %1").arg(Domain->DataType);
        }
        return QString();
    }
    *pbHasHint = false;
    return QString();
}
