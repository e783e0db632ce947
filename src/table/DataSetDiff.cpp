/*
 * Pairs the rows of two result sets by key and turns the pairing into a list of row codes, which
 * then drives a writer. Both sets are first read in full into key lists with a lookup from key to
 * row, and the pairing works on those lists alone. Output is a second pass: the sets stand on
 * their first rows again, and each code decides which row goes to the writer and which set moves
 * on. The codes must therefore come from the same sets in the same row order. A separate scan of
 * the SELECT text proposes default key columns.
 */
#include "table/DataSetDiff.h"

#include "core/DataSet.h"
#include "core/DelimitedText.h"
#include "core/EncodingList.h"
#include "core/Field.h"
#include "core/VelqError.h"
#include "sql/SqlIdentifier.h"
#include "sql/SqlScanner.h"
#include "transfer/CustomFriendOfExcel.h"

#include <QHash>

#include <vector>

namespace {

const QString kCodeDeleted = QStringLiteral("1");
const QString kCodeAdded = QStringLiteral("2");
const QString kCodePaired = QStringLiteral("3");

using TKeyFields = std::vector<const TField *>;

// Only a shorter second set is refused. Columns are matched by position up to the first set's
// count, so 3 against 4 columns passes, while 4 against 3 would ask for a field that is not there.
void CheckColumnCounts(const TDataSet &DataSet1, const TDataSet &DataSet2)
{
    if (DataSet2.FieldCount() < DataSet1.FieldCount())
        throw EVelqError(QStringLiteral("比較する結果セットの列数が足りません (1回目: %1 列, 2回目: %2 列)")
                             .arg(DataSet1.FieldCount())
                             .arg(DataSet2.FieldCount()));
}

TKeyFields KeyFields(const TDataSet &DataSet, const QStringList &keyNames)
{
    // The pointers lead to the set's own fields, which show its current row, so one list serves
    // the whole read. When no name is found the list is empty, every row gets the same empty key
    // and the second row of the set counts as a duplicate.
    TKeyFields fields;
    for (const QString &sName : keyNames) {
        if (const TField *field = DataSet.FindField(sName))
            fields.push_back(field);
    }
    return fields;
}

// The key of the current row as a list of its parts, so that ('a,b', 'c') is
// not ('a', 'b,c') and NULL is not '': "N" for NULL, else "V", the length in
// two characters and the edit text. Date-times and floating-point numbers
// add their exact value, so that keys apart by less than their texts show
// (a millisecond, the 16th digit) stay apart.
QString RowKey(const TKeyFields &fields)
{
    QString key;
    for (const TField *field : fields) {
        if (field->IsNull()) {
            key += u'N';
            continue;
        }
        QString sText = field->AsString();
        if (ComparesByValue(*field)) {
            const double dValue = field->Kind() == TValueKind::Double ? field->AsFloat() : field->AsDateTime();
            // Appended before the length is taken, so that the length covers it. 17 significant
            // digits tell any two different doubles apart; the offset separates equal values that
            // carry different offsets.
            sText += u'\0' + QString::number(dValue, 'g', 17) + u'@' + QString::number(field->OffsetMinutes());
        }
        const auto nLength = static_cast<quint32>(sText.size());
        if (key.isEmpty())
            key.reserve(sText.size() + 3);
        key += u'V';
        // The high 16 bits, then the low 16 bits: a text of 3 characters gives 0 and 3, one of
        // 70000 gives 1 and 4464.
        key += QChar(char16_t(nLength >> 16));
        key += QChar(char16_t(nLength & 0xFFFF));
        key += sText;
    }
    return key;
}

// The key as the user reads it: the edit texts joined with ",", an empty
// text at the start leaving no trace.
QString RowKeyText(const TKeyFields &fields)
{
    QString sText;
    for (const TField *field : fields) {
        const QString sPart = field->AsString();
        if (sText.isEmpty())
            sText = sPart;
        else
            sText += u',' + sPart;
    }
    return sText;
}

// The keys of every row in order, and where each key stands.
struct TRowKeys
{
    std::vector<QString> keys;
    // For each n, rowOf of keys[n] is n. This holds only while no key occurs twice, which
    // ReadRowKeys makes sure of.
    QHash<QString, int> rowOf;
};

TRowKeys ReadRowKeys(TDataSet &DataSet, const QStringList &keyNames)
{
    const TKeyFields fields = KeyFields(DataSet, keyNames);
    TRowKeys result;
    result.rowOf.reserve(DataSet.RecordCount());
    result.keys.reserve(DataSet.RecordCount());
    int nRow = 0;
    for (DataSet.First(); !DataSet.Eof(); DataSet.Next(), ++nRow) {
        QString key = RowKey(fields);
        // insert() replaces the row of a key already there and leaves the size as it was, so an
        // unchanged size means a duplicate. The set still stands on that row, which lets
        // RowKeyText read the key for the message.
        const qsizetype nBefore = result.rowOf.size();
        result.rowOf.insert(key, nRow);
        if (result.rowOf.size() == nBefore)
            throw EVelqError(QStringLiteral("指定されたキー項目ではユニークになりません : ") + RowKeyText(fields));
        result.keys.push_back(std::move(key));
    }
    return result;
}

// Writes the rows of both sets in row code order through the writer.
void WriteRows(TDataSetDiffMakeFile &writer, QStringList &ssFile, const QStringList &ssDiff, TDataSet &DataSet1,
    TDataSet &DataSet2, bool bNoOutputEQ)
{
    // A code that asks for a row beyond the end of its set raises here, before the writer is
    // called.
    const auto checkRow = [](const TDataSet &DataSet) {
        if (DataSet.Eof())
            throw EVelqError(QStringLiteral("The row codes do not match the result sets."));
    };
    for (const QString &sCode : ssDiff) {
        if (sCode == kCodeDeleted) {
            checkRow(DataSet1);
            writer.OutputMinus(ssFile, DataSet1);
            DataSet1.Next();
        } else if (sCode == kCodeAdded) {
            checkRow(DataSet2);
            writer.OutputPlus(ssFile, DataSet2);
            DataSet2.Next();
        } else if (sCode == kCodePaired) {
            checkRow(DataSet1);
            checkRow(DataSet2);
            writer.OutputEQ(ssFile, DataSet1, DataSet2, bNoOutputEQ);
            DataSet1.Next();
            DataSet2.Next();
        } else {
            throw EVelqError(QStringLiteral("Unknown row code: ") + sCode);
        }
    }
}

} // namespace

TDataSetDiff::TDataSetDiff()
    : m_nExcelVersion(TCustomFriendOfExcel::GetExcelVersion())
    , m_MakeFile(std::make_unique<TDataSetDiffMakeFile_XML>())
{
}

TDataSetDiff::~TDataSetDiff() = default;

QStringList TDataSetDiff::CreateDiff(TDataSet &DataSet1, TDataSet &DataSet2, const QString &sKeys) const
{
    CheckColumnCounts(DataSet1, DataSet2);
    const QStringList keyNames = ReadDelimitedText(sKeys, u',', false);
    const TRowKeys keys1 = ReadRowKeys(DataSet1, keyNames);
    const TRowKeys keys2 = ReadRowKeys(DataSet2, keyNames);

    // The cursors of the walk are row indexes: the sets are not read again.
    const int n1 = static_cast<int>(keys1.keys.size());
    const int n2 = static_cast<int>(keys2.keys.size());
    QStringList codes;
    codes.reserve(std::max(n1, n2));
    int i = 0;
    int j = 0;
    // A partner counts only when it lies after the other set's current row:
    // one already passed has been reported.
    const auto partner = [](const TRowKeys &keys, const QString &key, int nCurrent) {
        const auto it = keys.rowOf.constFind(key);
        return it != keys.rowOf.cend() && it.value() > nCurrent ? it.value() : -1;
    };
    // Each "1" or "3" moves i by one and each "2" or "3" moves j by one, so the codes use up both
    // sets exactly. Keys A B C against B D C give 1 3 2 3: A is deleted, B paired, D added, C
    // paired.
    while (i < n1 || j < n2) {
        if (i >= n1) {
            codes << kCodeAdded;
            ++j;
        } else if (j >= n2) {
            codes << kCodeDeleted;
            ++i;
        } else if (keys1.keys[i] == keys2.keys[j]) {
            codes << kCodePaired;
            ++i;
            ++j;
        } else if (const int k = partner(keys1, keys2.keys[j], i); k >= 0) {
            // The rows passed over are deleted even when their own partner comes later in the
            // second set. A B against B A gives 1 3 2: A is deleted, B paired, and A added at the
            // end.
            for (; i < k; ++i)
                codes << kCodeDeleted;
            codes << kCodePaired;
            ++i;
            ++j;
        } else if (const int k2 = partner(keys2, keys1.keys[i], j); k2 >= 0) {
            // Reached only when the second set's current row has no partner ahead in the first
            // set; when both searches would succeed, the one above wins.
            for (; j < k2; ++j)
                codes << kCodeAdded;
            codes << kCodePaired;
            ++i;
            ++j;
        } else {
            // Neither row has a partner ahead. Only the first set moves; the second set's row
            // stays current and is reported as added in a later step, so X against Y gives 1 2.
            codes << kCodeDeleted;
            ++i;
        }
    }
    return codes;
}

int TDataSetDiff::CompareRowData(const TDataSet &DataSet1, const TDataSet &DataSet2)
{
    CheckColumnCounts(DataSet1, DataSet2);
    // The first differing column decides. Further columns of a wider second set are not looked at.
    for (int n = 0; n < DataSet1.FieldCount(); ++n) {
        const TField &f1 = *DataSet1.Fields(n);
        const TField &f2 = *DataSet2.Fields(n);
        const bool bNull1 = f1.IsNull();
        const bool bNull2 = f2.IsNull();
        if (bNull1 != bNull2)
            return bNull1 ? -1 : 1;
        if (bNull1)
            continue;
        // Exact comparison: a collation could call different texts equal.
        if (const int nOrder = CompareCellValues(f1, f2); nOrder != 0)
            return nOrder;
    }
    return 0;
}

void TDataSetDiff::MakeDiffFile(const QString &sFileName, TDataSet &DataSet1, TDataSet &DataSet2, const QString &sKeys,
    bool bNoOutputEQ, bool bUsingZeroDate)
{
    const QStringList codes = CreateDiff(DataSet1, DataSet2, sKeys);
    // CreateDiff leaves both sets after their last rows, and WriteRows reads from wherever they
    // stand.
    DataSet1.First();
    DataSet2.First();
    MakeDiffFile(sFileName, codes, DataSet1, DataSet2, bNoOutputEQ, bUsingZeroDate);
}

void TDataSetDiff::MakeDiffFile(const QString &sFileName, const QStringList &ssDiff, TDataSet &DataSet1,
    TDataSet &DataSet2, bool bNoOutputEQ, bool bUsingZeroDate)
{
    CheckColumnCounts(DataSet1, DataSet2);
    // The writer lives on between calls, so this flag is set anew for each file, while its binary
    // mode and encoding stay as the caller left them.
    m_MakeFile->SetUsingZeroDate(bUsingZeroDate);
    QStringList lines;
    m_MakeFile->OutputInitialize(lines, DataSet1);
    WriteRows(*m_MakeFile, lines, ssDiff, DataSet1, DataSet2, bNoOutputEQ);
    m_MakeFile->OutputFinalize(lines, DataSet1);
    // Saving comes last: the document is built in memory, so an error in the codes or rows is
    // raised before the file is touched.
    SaveStringsWithEncoding(sFileName, lines, m_MakeFile->Encoding());
}

QStringList TDataSetDiff::CreateDiffHtml(TDataSet &DataSet1, TDataSet &DataSet2, const QString &sKeys, bool bNoOutputEQ,
    bool bOutputDisplayLabel, bool bOutputFieldName, bool bUsingZeroDate) const
{
    const QStringList codes = CreateDiff(DataSet1, DataSet2, sKeys);
    DataSet1.First();
    DataSet2.First();
    return CreateDiffHtml(
        codes, DataSet1, DataSet2, bNoOutputEQ, bOutputDisplayLabel, bOutputFieldName, bUsingZeroDate);
}

QStringList TDataSetDiff::CreateDiffHtml(const QStringList &ssDiff, TDataSet &DataSet1, TDataSet &DataSet2,
    bool bNoOutputEQ, bool bOutputDisplayLabel, bool bOutputFieldName, bool bUsingZeroDate) const
{
    CheckColumnCounts(DataSet1, DataSet2);
    // A separate writer for each call: the settings below do not change m_MakeFile, and binary
    // settings made there do not reach this one.
    TDataSetDiffMakeFile_HTML writer;
    writer.SetLogicalCaption(bOutputDisplayLabel);
    writer.SetPhysicalCaption(bOutputFieldName);
    writer.SetUsingZeroDate(bUsingZeroDate);
    QStringList lines;
    writer.OutputInitialize(lines, DataSet1);
    WriteRows(writer, lines, ssDiff, DataSet1, DataSet2, bNoOutputEQ);
    writer.OutputFinalize(lines, DataSet1);
    return lines;
}

QString OrderByKeyColumns(const QString &sSql, const TDataSet &DataSet, bool bBackSlashEscape)
{
    // The trailing comma ends the last listed column like the others; the
    // line break keeps a final line comment from swallowing it.
    const QString sText = sSql + QStringLiteral("\n,");
    const TSqlQuoteRules rules(bBackSlashEscape);
    QStringList result;
    bool bCollecting = false;
    QString sPrev;
    QString sPrevUpper;
    // Positions count from 1, so the last character is at size().
    int nPos = SkipBlanksAndComments(sText, 1);
    while (nPos <= sText.size()) {
        QString sToken = GetSqlToken(sText, nPos, false, rules);
        nPos += static_cast<int>(sToken.size());
        QString sUpper = AsciiUpperCase(sToken);
        if (sUpper == QLatin1String("BY")
            && (sPrevUpper == QLatin1String("ORDER") || sPrevUpper == QLatin1String("GROUP"))) {
            // Each clause starts the list afresh, so the last one in the text wins: GROUP BY a
            // ORDER BY b keeps only b. A LIMIT in an earlier subquery therefore has no effect on
            // it.
            bCollecting = true;
            result.clear();
        } else if (sUpper == QLatin1String("LIMIT")) {
            bCollecting = false;
            result.clear();
        } else if (bCollecting) {
            const QChar first = sToken.isEmpty() ? QChar() : sToken.front();
            const QChar last = sToken.isEmpty() ? QChar() : sToken.back();
            if (sToken.size() >= 2
                && ((first == u'"' && last == u'"') || (first == u'`' && last == u'`')
                    || (first == u'[' && last == u']'))) {
                // The bare name is what the field lookup needs, and it is also what sPrev holds
                // for the next token.
                sToken = sToken.mid(1, sToken.size() - 2);
                sUpper = AsciiUpperCase(sToken);
            }
            if (sUpper == QLatin1String("ASC") || sUpper == QLatin1String("DESC") || sToken == QLatin1String(",")) {
                // A column is taken when the token after it ends it. For "ORDER BY 2 DESC, name",
                // DESC takes the 2, the comma finds DESC before it and normally adds nothing, and
                // the appended comma takes name.
                if (IsSqlIdentifier(sPrev) && DataSet.FindField(sPrev)) {
                    result << sPrev;
                } else if (!sPrev.isEmpty() && IsDigitsOnly(sPrev)) {
                    bool bOk = false;
                    // toInt fails on a number too large for int. With 3 fields, 1 to 3 select
                    // Fields(0) to Fields(2); 0 and 4 are skipped.
                    const int n = sPrev.toInt(&bOk);
                    if (bOk && n >= 1 && n <= DataSet.FieldCount())
                        result << DataSet.Fields(n - 1)->FieldName();
                }
            }
        }
        sPrev = sToken;
        sPrevUpper = sUpper;
        nPos = SkipBlanksAndComments(sText, nPos);
    }
    return result.join(u',');
}
