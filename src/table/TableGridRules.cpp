/*
 * Settles how the table grid shows its cells and rows: zero padding, sort markers, sortable
 * columns, colours and soft-deleted rows. The free functions keep no state. TSoftDeleteVerdict
 * holds the parsed condition, a runtime bound to the data set and the verdict for the last
 * numbered row, so ResetCache has to be called when a row's values change under the same record
 * number.
 */
#include "table/TableGridRules.h"

#include "core/DataSet.h"
#include "core/DelimitedText.h"
#include "core/Field.h"
#include "table/ParsedExpression.h"
#include "table/Runtime.h"

int ZeroFillWidth(const QString &sColumnType)
{
    if (!sColumnType.contains(QLatin1String("ZEROFILL"), Qt::CaseInsensitive))
        return 0;
    constexpr int kDefault = 5;
    const qsizetype nOpen = sColumnType.indexOf(u'(');
    const qsizetype nClose = nOpen < 0 ? -1 : sColumnType.indexOf(u')', nOpen);
    // "INT(8) ZEROFILL" gives 8; without a closed pair of parentheses, or with no number inside,
    // the default applies.
    if (nClose < 0)
        return kDefault;
    QString sPart = sColumnType.mid(nOpen + 1, nClose - nOpen - 1);
    if (const qsizetype nComma = sPart.indexOf(u','); nComma >= 0)
        sPart = sPart.mid(nComma + 1);
    bool bOk = false;
    const int nWidth = sPart.trimmed().toInt(&bOk);
    return bOk ? nWidth : kDefault;
}

QString ZeroFillText(const QString &sText, int nWidth)
{
    constexpr qsizetype kMaxZeros = 20;
    // "42" at width 5 gets three zeros. A text already as long as the width gives zero or less and
    // stays unchanged, and a very large width adds 20 zeros at most.
    const qsizetype nZeros = std::min<qsizetype>(nWidth - sText.size(), kMaxZeros);
    return nZeros > 0 ? QString(nZeros, u'0') + sText : sText;
}

std::array<QPoint, 3> SortMarkerCorners(int nRight, int nTop, int nPPI, bool bVertical, bool bDescending)
{
    // Offsets are given for 96 PPI and scaled with integer division: 5 stays 5 at 96 and becomes 7
    // at 144. At 96 the ascending horizontal marker has its tip at (R - 5, T + 3) and its base at
    // T + 7, from R - 8 to R - 2.
    const auto s = [nPPI](int n) { return n * nPPI / 96; };
    const int R = nRight;
    const int T = nTop;
    if (!bVertical) {
        if (!bDescending)
            return { QPoint(R - s(5), T + s(3)), QPoint(R - nPPI / 12, T + s(7)), QPoint(R - nPPI / 48, T + s(7)) };
        return { QPoint(R - s(5), T + s(7)), QPoint(R - nPPI / 12, T + s(3)), QPoint(R - nPPI / 48, T + s(3)) };
    }
    if (!bDescending)
        return { QPoint(R - s(3), T + nPPI / 48), QPoint(R - s(3), T + nPPI / 12), QPoint(R - nPPI / 12, T + s(5)) };
    return { QPoint(R - nPPI / 12, T + nPPI / 48), QPoint(R - nPPI / 12, T + nPPI / 12), QPoint(R - s(3), T + s(5)) };
}

bool IsSortableFieldType(TFieldType Type)
{
    switch (Type) {
    case ftMemo:
    case ftGraphic:
    case ftFmtMemo:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftCursor:
    case ftArray:
    case ftReference:
    case ftDataSet:
    case ftOraBlob:
    case ftOraClob:
    case ftInterface:
    case ftIDispatch:
        return false;
    default:
        return true;
    }
}

QString FieldChoiceColorKey(const TDataSet &DataSet, const QString &sFields)
{
    QString sKey;
    bool bAnyValue = false;
    // The colour dialog writes comma text: names with blanks come quoted.
    for (const QString &sName : ReadDelimitedText(sFields, u',', false)) {
        const TField *pField = DataSet.FieldByName(sName.trimmed());
        if (!pField->IsNull()) {
            bAnyValue = true;
            sKey += pField->AsString();
        }
        // The tab is added for a null field too, so values keep their place: "a" then null gives a
        // different key from null then "a". If all fields are null, the result is empty and not a
        // row of tabs.
        sKey += u'\t';
    }
    return bAnyValue ? sKey : QString();
}

TColor SoftDeleteRowColor(TColor EditBackground)
{
    return ToMonochromeColor(ColorToRGB(EditBackground)) == clWhite ? RGBColor(0xCC, 0xCC, 0xCC)
                                                                      : RGBColor(0x66, 0x66, 0x66);
}

TSoftDeleteVerdict::TSoftDeleteVerdict() = default;
TSoftDeleteVerdict::~TSoftDeleteVerdict() = default;

void TSoftDeleteVerdict::SetCondition(const QString &sCondition)
{
    // The old condition goes first, so should parsing throw, no condition is left and rows count
    // as not deleted.
    Clear();
    if (!sCondition.trimmed().isEmpty())
        m_SoftDeleteDisablerExpression = TParsedExpression::Parse(sCondition);
}

void TSoftDeleteVerdict::Clear()
{
    m_SoftDeleteDisablerExpression.reset();
    ResetCache();
}

void TSoftDeleteVerdict::ResetCache()
{
    m_SoftDeleteDisablerCache_RecNo = -1;
    m_SoftDeleteDisablerCache_Disable = false;
}

bool TSoftDeleteVerdict::IsSoftDeleted(TDataSet &DataSet)
{
    if (!m_SoftDeleteDisablerExpression)
        return false;
    // The grid asks without moving the cursor: the row is the one the fields
    // read. A row being inserted has no number and is never cached.
    const int nRecNo = DataSet.ReadRecNo();
    // A reset cache also holds -1, so without the first test a row being inserted would take the
    // reset value for its verdict.
    if (nRecNo != -1 && nRecNo == m_SoftDeleteDisablerCache_RecNo)
        return m_SoftDeleteDisablerCache_Disable;
    if (!m_SoftDeleteDisablerRuntime) {
        m_SoftDeleteDisablerRuntime = std::make_unique<TDBRuntime>(&DefaultRuntime(), &DataSet);
        m_SoftDeleteDisablerRuntime->SetUndefinedAction(ruaEmpty);
    } else if (m_SoftDeleteDisablerRuntime->DataSet() != &DataSet || m_SoftDeleteDisablerCache_RecNo == -1)
        // A reset cache may mean a reopened data set: its fields are looked
        // up again.
        m_SoftDeleteDisablerRuntime->SetDataSet(&DataSet);
    const bool bDisable = m_SoftDeleteDisablerExpression->Evaluate(*m_SoftDeleteDisablerRuntime).IsTrue();
    // Stored only after the evaluation, so an exception there leaves the previous entry intact.
    if (nRecNo != -1) {
        m_SoftDeleteDisablerCache_RecNo = nRecNo;
        m_SoftDeleteDisablerCache_Disable = bDisable;
    }
    return bDisable;
}
