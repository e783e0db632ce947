/*
 * Holds the attribute grid's rows while they are edited and turns them into clipboard text and
 * back. Rows carries the cells and Fields the physical name each row was loaded with, matched by
 * position, so an operation that shifts one list has to shift the other. Fields may be shorter
 * than Rows, which is why its accesses are guarded or the list is padded first. The refusal
 * functions return a message for the user, or nothing when the action may go ahead; the deleting
 * code does not ask them itself. The free functions and TERPNameParts prepare hints and domain
 * names for display.
 */
#include "er/editor/ERAttributeRows.h"

#include "core/DelimitedText.h"
#include "core/Utils.h"
#include "er/editor/ERCommonAttributeRows.h"
#include "er/editor/EREntityPageData.h"
#include "er/model/ERAttribute.h"
#include "er/model/ERDocument.h"
#include "er/model/ERDomain.h"
#include "er/model/EREntity.h"

#include <QRegularExpression>

namespace {

const QString kOne = QStringLiteral("1");
// The texts ERColorCodeText gives for the default colour (-1) and the hidden one (-2).
const QString kDefaultColor = QStringLiteral("FFFFFFFF");
const QString kHiddenColor = QStringLiteral("FFFFFFFE");
const QString kDefaultColorName = QStringLiteral("Default Color");
const QString kHiddenColorName = QStringLiteral("Invisible");
const QString kNotNull = QStringLiteral("NOT NULL");

// The columns the clipboard text carries escaped, by field number (1 ..).
constexpr int kEscapedFields[] = { eacLName, eacPName, eacDataType, eacKey, eacDefault, eacComment, eacOption };

// The lines of a text as a string list splits them: CR, LF or CR LF end a
// line, and a break at the very end starts no further line.
QStringList TextLines(const QString &sText)
{
    if (sText.isEmpty())
        return {};
    // The pair has to come first in the pattern, or CR LF would count as two breaks. Only one
    // trailing break is dropped: "a\n\n" gives "a" and an empty line.
    static const QRegularExpression kBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList ssLines = sText.split(kBreak);
    if (ssLines.last().isEmpty())
        ssLines.removeLast();
    return ssLines;
}

} // namespace

void TERAttributeRows::Insert(int nRow)
{
    // A row number below 1 inserts at the top, one past the end appends. Where Fields is shorter,
    // the empty name goes to its end.
    const int nAt = std::clamp(nRow - 1, 0, Count());
    Rows.insert(nAt, TEREntityPageData::EmptyAttributeRow());
    Fields.insert(std::min(nAt, int(Fields.size())), QString());
}

std::optional<QString> TERAttributeRows::DeleteRefusal(int nRow, const QStringList &ssFkFields) const
{
    if (Count() <= 1)
        return QStringLiteral("行をこれ以上削除することは出来ません。");
    // Compares the name now in the cell, not the loaded one, and ignores case.
    if (nRow >= 1 && nRow <= Count() && ssFkFields.contains(Rows[nRow - 1][eacPName], Qt::CaseInsensitive))
        return QStringLiteral("リレーションシップで外部キー(FK)に指定されている列は削除できません。");
    return std::nullopt;
}

void TERAttributeRows::Delete(int nRow)
{
    if (nRow < 1 || nRow > Count())
        return;
    Rows.removeAt(nRow - 1);
    if (nRow - 1 < Fields.size())
        Fields.removeAt(nRow - 1);
}

int TERAttributeRows::MoveUp(int nRow)
{
    if (nRow <= 1 || nRow > Count())
        return nRow;
    Rows.swapItemsAt(nRow - 1, nRow - 2);
    if (nRow - 1 < Fields.size())
        Fields.swapItemsAt(nRow - 1, nRow - 2);
    return nRow - 1;
}

int TERAttributeRows::MoveDown(int nRow)
{
    if (nRow < 1 || nRow >= Count())
        return nRow;
    // Moving a row down is the same swap as moving the row below it up; the range check above
    // ensures that row exists.
    MoveUp(nRow + 1);
    return nRow + 1;
}

void TERAttributeRows::RowDragged(int nFrom, int nTo)
{
    // Padding first gives every row a loaded name to move. Only Fields is shifted, because the
    // grid has moved the cells already: dragging row 1 to 3 turns names A, B, C into B, C, A.
    while (Fields.size() < Count())
        Fields.append(QString());
    if (nFrom >= 1 && nTo >= 1 && nFrom <= Fields.size() && nTo <= Fields.size())
        Fields.move(nFrom - 1, nTo - 1);
}

void TERAttributeRows::Extended()
{
    if (!Rows.isEmpty()) {
        QStringList &Row = Rows.last();
        // The whole row is replaced by empty cells, so anything the grid had put there is lost.
        Row = QStringList(kEntityAttributeCols);
        Row[eacEnable] = kOne;
    }
    while (Fields.size() < Count())
        Fields.append(QString());
}

// Inserting, deleting and moving leave the old numbers in place, so this has to run after them;
// Paste calls it itself.
void TERAttributeRows::Number()
{
    for (int i = 0; i < Count(); ++i)
        Rows[i][eacNo] = QString::number(i + 1);
}

int TERAttributeRows::Paste(int nRow, const QString &sText)
{
    const QStringList ssLines = TextLines(sText);
    int nAt = nRow;
    for (const QString &sLine : ssLines) {
        // Field 0 is the empty one before the tab put in front.
        const QStringList ssFields = ReadDelimitedText(u'\t' + sLine, u'\t', true);
        // A line may have fewer fields than there are columns. An absent field yields nothing, and
        // except for NOT NULL the new row keeps its initial cell.
        const auto Field = [&ssFields](int nField) -> std::optional<QString> {
            if (nField < ssFields.size())
                return ssFields[nField];
            return std::nullopt;
        };
        Insert(nAt);
        // Clamped to match Insert: with 3 rows and nAt = 9, Insert puts the row at index 3, and
        // here min(9, 4) - 1 is 3 as well.
        QStringList &Row = Rows[std::clamp(nAt, 1, Count()) - 1];
        for (const int nCol : kEscapedFields)
            if (const auto sValue = Field(nCol))
                Row[nCol] = UnescapeQuotesAndLineBreaks(*sValue);
        const auto sNotNull = Field(eacNotNull);
        // "NOT NULL" in any case or "1" sets the flag; other text and a missing field give "0".
        Row[eacNotNull]
            = sNotNull && (sNotNull->compare(kNotNull, Qt::CaseInsensitive) == 0 || *sNotNull == kOne)
            ? kOne
            : QStringLiteral("0");
        if (const auto sEnable = Field(eacEnable))
            Row[eacEnable] = *sEnable;
        // The two special colours travel by name and become codes again here; other text is taken
        // as the code itself.
        if (const auto sColor = Field(eacColor)) {
            if (sColor->compare(kDefaultColorName, Qt::CaseInsensitive) == 0)
                Row[eacColor] = kDefaultColor;
            else if (sColor->compare(kHiddenColorName, Qt::CaseInsensitive) == 0)
                Row[eacColor] = kHiddenColor;
            else
                Row[eacColor] = UnescapeQuotesAndLineBreaks(*sColor);
        }
        ++nAt;
    }
    Number();
    return int(ssLines.size());
}

// Writes the cells in column order without the row number, which is why Paste puts a tab in front
// of each line. A nullable column gives an empty field, read back as "0". Loaded names are not
// carried, so pasted rows count as added.
QString TERAttributeRows::CopyText() const
{
    QString sText;
    for (const QStringList &Row : Rows) {
        QStringList ssFields;
        for (int nCol = eacLName; nCol <= eacColor; ++nCol) {
            const QString &sCell = Row[nCol];
            if (nCol == eacNotNull)
                ssFields << (sCell == kOne ? kNotNull : QString());
            else if (nCol == eacEnable)
                ssFields << sCell;
            else if (nCol == eacColor && sCell.compare(kDefaultColor, Qt::CaseInsensitive) == 0)
                ssFields << kDefaultColorName;
            else if (nCol == eacColor && sCell.compare(kHiddenColor, Qt::CaseInsensitive) == 0)
                ssFields << kHiddenColorName;
            else
                ssFields << EscapeQuotesAndLineBreaks(sCell);
        }
        sText += ssFields.join(u'\t') + QStringLiteral("\r\n");
    }
    return sText;
}

bool TERAttributeRows::CanDropLastRow(const QStringList &Row)
{
    // A default, comment, option or colour does not hold the row.
    return Row[eacLName].isEmpty() && Row[eacPName].isEmpty() && Row[eacDataType].isEmpty() && Row[eacKey].isEmpty();
}

std::optional<QString> TERAttributeRows::DisableRefusal(
    const TEREntity &Entity, const QStringList &Row, const QString &sLoadedName)
{
    // Looked up by the loaded name, so a row renamed in the grid still finds its stored attribute.
    // The key test then reads the grid's cell, while the foreign-key mark and the indexes come
    // from the entity.
    const TERAttribute *Attribute = sLoadedName.isEmpty() ? nullptr : Entity.Attributes().FindAttribute(sLoadedName);
    if (!Attribute)
        return std::nullopt;
    if (!Row[eacKey].isEmpty())
        return QStringLiteral("主キー列を無効化することはできません。");
    if (Attribute->IsFkFlag)
        return QStringLiteral("リレーションシップから使参照されている列を無効化することはできません。");
    // Commas on both sides make this a whole-name match: "id" is not found in ",user_id,name,".
    const QString sNeedle = u',' + sLoadedName + u',';
    for (int i = 0; i < Entity.IndexCount(); ++i)
        if ((u',' + Entity.GetIndexAttributes(i) + u',').contains(sNeedle))
            return QStringLiteral("インデックスに使用されている列を無効化することはできません。");
    return std::nullopt;
}

QString ERAttributeHint(const TERDocument &Document, int nCol, const QString &sType)
{
    if (nCol == eacOption)
        return QStringLiteral("列制約や、その他の列オプションを指定します。");
    if (nCol != eacDataType)
        return QString();
    if (sType.isEmpty())
        return QStringLiteral("RDBMSのデータ型またはドメインを指定して下さい。");
    // Here only an empty type asks for one; "(" alone names nothing.
    if (sType.section(u'(', 0, 0).isEmpty())
        return QString();
    bool bHasHint = false;
    const QString sHint = TERCommonAttributeRows::TypeHint(Document, sType, &bHasHint);
    // Text that comes back without the flag set is not shown.
    return bHasHint ? sHint : QString();
}

QString ERDomainColumnName(const TERDocument &Document, const QString &sType)
{
    if (!sType.startsWith(u'*'))
        return QString();
    const QString sName = sType.mid(1);
    for (const auto &Domain : Document.DomainList())
        if (Domain->Name.compare(sName, Qt::CaseInsensitive) == 0)
            return Domain->ColumnName;
    return QString();
}

TERPNameParts TERPNameParts::Of(const QString &sPName, const QString &sColumnName)
{
    TERPNameParts Parts;
    if (sColumnName.isEmpty() || sPName == sColumnName) {
        Parts.sBefore = sPName;
        return Parts;
    }
    // Case-sensitive, first occurrence: "user_id_2" with column name "id" is found at 5 and splits
    // into "user_", "id" and "_2". "USER_ID" does not contain "id" and gets the note instead.
    const qsizetype nAt = sPName.indexOf(sColumnName);
    if (nAt >= 0) {
        Parts.Kind = pkSplit;
        Parts.sBefore = sPName.left(nAt);
        Parts.sMatch = sColumnName;
        Parts.sAfter = sPName.mid(nAt + sColumnName.size());
        return Parts;
    }
    Parts.Kind = pkNote;
    Parts.sBefore = sPName;
    Parts.sNote = QStringLiteral("(ドメイン定義: %1)").arg(sColumnName);
    return Parts;
}
