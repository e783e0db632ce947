/*
 * Keeps the editable state of a procedure's parameters between runs and decides what the window
 * shows around a run. Build makes the rows from a parameter list, the box events change them,
 * Apply turns them into the values of a run and Read takes the values back. Build and Apply pair
 * rows with parameters by position, Read by name, so Apply needs the list the rows were built
 * from. The remaining functions depend only on their arguments.
 */
#include "dbtools/StoredProcParams.h"

#include "db/connection/DBVendorOp.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/SPParamList.h"
#include "sql/KqExParameters.h"

const QStringList &TSPParamRows::FieldTypeNames()
{
    static const QStringList ss { QStringLiteral("文字列"), QStringLiteral("16bit 整数"), QStringLiteral("32bit 整数"),
        QStringLiteral("16bit 符号なし整数"), QStringLiteral("論理型"), QStringLiteral("浮動小数点数値型"),
        QStringLiteral("金額型"), QStringLiteral("2 進化 10 進数型"), QStringLiteral("日付型"), QStringLiteral("時刻型"),
        QStringLiteral("日付／時刻型"), QStringLiteral("固定長バイト型"), QStringLiteral("可変長バイト型"),
        QStringLiteral("カウンタ型"), QStringLiteral("BLOB"), QStringLiteral("テキストメモ"), QStringLiteral("ビットマップ"),
        QStringLiteral("書式付きメモ"), QStringLiteral("Paradox OLE"), QStringLiteral("dBASE OLE"),
        QStringLiteral("型付きバイナリ"), QStringLiteral("出力カーソル") };
    return ss;
}

const QStringList &TSPParamRows::DirectionNames()
{
    static const QStringList ss { QStringLiteral("Input"), QStringLiteral("Output"), QStringLiteral("I/O"),
        QStringLiteral("Result") };
    return ss;
}

// Ordinals start at 1 and entries at 0: ordinal 1 gives entry 0, while ordinals 0 and 23 fall
// outside the 22 entries and give -1. Reordering the names would break this mapping.
int TSPParamRows::FieldTypeIndex(TFieldType FieldType)
{
    const int n = int(FieldType) - 1;
    return n >= 0 && n < FieldTypeNames().size() ? n : -1;
}

int TSPParamRows::DirectionIndex(TParamDirection Direction)
{
    const int n = int(Direction) - 1;
    return n >= 0 && n < DirectionNames().size() ? n : -1;
}

void TSPParamRows::Build(const TSPParamList &ParamList)
{
    m_lstRows.clear();
    for (qsizetype i = 0; i < ParamList.GetCount(); ++i) {
        const std::shared_ptr<TSPParamInfo> pInfo = ParamList.GetParamInfo(i);
        // A fresh row starts with NULL ticked and no value, so Build discards whatever was typed
        // before.
        TSPParamRow row;
        row.sName = ParamList.ParamList().Strings(i);
        row.nTypeIndex = FieldTypeIndex(pInfo->FieldType());
        row.nDirectionIndex = DirectionIndex(pInfo->Direction());
        m_lstRows.push_back(row);
    }
}

void TSPParamRows::Read(const TKqExParameters &Received)
{
    for (TSPParamRow &row : m_lstRows) {
        // The search does not stop at a match, so the last of several parameters with the same
        // name wins. A row without a match keeps its value and NULL state.
        for (qsizetype i = 0; i < Received.ParamCount(); ++i) {
            const TKqExParameter &param = Received.GetParam(i);
            if (param.ParamName != row.sName)
                continue;
            row.bNull = param.Value.isNull();
            row.sValue = row.bNull ? QString() : param.Value.toString();
        }
        // The boxes are reset for unmatched rows as well.
        row.bNameEnabled = false;
        row.bListsEnabled = false;
        row.bNullEnabled = true;
        row.bValueEnabled = !row.bNull && !row.sName.isEmpty();
    }
}

std::unique_ptr<TKqExParameters> TSPParamRows::Apply(const TSPParamList &ParamList) const
{
    auto pParams = std::make_unique<TKqExParameters>();
    for (qsizetype i = 0; i < ParamList.GetCount(); ++i) {
        const std::shared_ptr<TSPParamInfo> pInfo = ParamList.GetParamInfo(i);
        // Rows may be fewer than the parameters; a parameter without a row is sent as Null.
        const TSPParamRow *pRow = i < qsizetype(m_lstRows.size()) ? &m_lstRows[size_t(i)] : nullptr;
        const QVariant value = !pRow || pRow->bNull ? QVariant() : QVariant(pRow->sValue);
        // Name, type and direction come from the list, not from the row: edits to those boxes do
        // not reach the run, only the NULL box and the value do.
        pParams->AddParam(pInfo->FieldName(), pInfo->FieldType(), 0, value, pInfo->Direction());
    }
    return pParams;
}

void TSPParamRows::SetName(int i, const QString &sName)
{
    // The checked access throws std::out_of_range for a bad index; a negative one turns into a
    // huge size_t and is caught too.
    TSPParamRow &row = m_lstRows.at(size_t(i));
    row.sName = sName;
    row.bListsEnabled = !sName.isEmpty();
    row.bNullEnabled = !sName.isEmpty();
    row.bValueEnabled = !sName.isEmpty() && !row.bNull;
}

void TSPParamRows::SetNull(int i, bool bNull)
{
    // The typed text stays in the row while NULL is ticked, so unticking brings it back. Apply
    // ignores it meanwhile.
    TSPParamRow &row = m_lstRows.at(size_t(i));
    row.bNull = bNull;
    row.bValueEnabled = !bNull && !row.sName.isEmpty();
}

void TSPParamRows::SetDirection(int i, int nIndex)
{
    m_lstRows.at(size_t(i)).nDirectionIndex = nIndex == DirectionIndex(pdReturnValue) ? DirectionIndex(pdOutput) : nIndex;
}

void ValidateStoredProcParams(TKqExConnection &Connection, const TSPParamList &ParamList)
{
    // Without vendor operations the list is accepted unchecked, as for the other vendors.
    if (!Connection.VendorOp() || Connection.VendorOp()->VendorFamily() != dvfOracle)
        return;
    for (qsizetype i = 0; i < ParamList.GetCount(); ++i) {
        if (ParamList.GetParamInfo(i)->FieldType() == ftBoolean)
            throw EVelqError(
                QStringLiteral("引数または戻り値がBoolean型であるプロシージャ（ファンクション）の実行はサポートされません。"));
    }
}

TStoredProcCommandState TStoredProcCommandState::Idle(bool bReadOnly)
{
    // The values follow the field order of the struct: run, run query, cancel, result commands.
    // Reordering the fields would silently change their meaning here and in Busy.
    return { !bReadOnly, !bReadOnly, false, true };
}

TStoredProcCommandState TStoredProcCommandState::Busy(bool bQuery)
{
    return { !bQuery, bQuery, true, false };
}

QString StoredProcElapsedText(quint32 nMilliseconds)
{
    // The division is done in floating point to keep the milliseconds: 1234 gives "1.234".
    return QString::asprintf("%.3f", double(nMilliseconds) / 1000.0);
}

QString StoredProcRowLimitHint(int nRecordCount, int nMaxRecords)
{
    // A count equal to the limit already gives the hint: with a limit of 100, 100 rows show it and
    // 99 do not.
    if (nMaxRecords == 0 || nRecordCount < nMaxRecords)
        return QString();
    return QStringLiteral("最初に取得された %1 件のみ表示されます。\r\nこれ以上取得する場合は[データベース(D)] - [オプション(Z)...] - "
                          "[データベース]タブ から、結果セット最大行数を指定してください。")
        .arg(nRecordCount);
}
