/*
 * Builds an open data set of a million generated rows without a server. MillionRows hands the data
 * set a cursor whose Open lists the columns and whose FetchBlock writes rows straight into the
 * sink. The row number m_nNext is the only state kept between calls, and the values are computed
 * from it, so repeated runs read the same data.
 */
#pragma once

#include "core/DataSet.h"

#include <memory>

// A generated result of a million rows in ten columns of the usual types,
// fetched from a provider cursor in blocks of 500 as a server result is.
namespace velqbench {

inline constexpr int kRows = 1000000;

class TTenColumnCursor : public IProviderCursor
{
public:
    std::vector<TFieldDef> Open() override
    {
        m_nNext = 0;
        std::vector<TFieldDef> defs;
        const std::pair<const char *, TFieldType> fields[]
            = { { "ID", ftInteger },      { "NAME", ftString },  { "AMOUNT", ftFloat },  { "CREATED", ftDateTime },
                { "PRICE", ftBCD },       { "CODE", ftString },  { "QTY", ftInteger },   { "RATE", ftFloat },
                { "ACTIVE", ftBoolean }, { "COMMENT", ftString } };
        for (const auto &[name, type] : fields) {
            TFieldDef def;
            def.sName = QString::fromLatin1(name);
            def.nDataType = type;
            // Size 2 fits the two decimals of PRICE, and 20 holds the longest text: COMMENT takes
            // 17 characters.
            def.nSize = type == ftBCD ? 2 : (type == ftString ? 20 : 0);
            defs.push_back(def);
        }
        return defs;
    }
    bool FetchBlock(TRowSink &sink, int nMaxRows) override
    {
        for (int n = 0; n < nMaxRows && m_nNext < kRows; ++n, ++m_nNext) {
            TRecordBuffer &row = sink.BeginRow();
            const int i = m_nNext;
            row.SetInt32(0, i);
            // The offset keeps the number at six digits. Row 900,000 starts over at name100000, so
            // names are not unique.
            row.SetVar(1, QByteArray("name") + QByteArray::number(100000 + i % 900000));
            row.SetDouble(2, 1000000.25 + i % 1000);
            row.SetDouble(3, 45000.0 + (i % 86400) / 86400.0);
            row.SetVar(4, QByteArray::number(10000 + i % 90000) + ".25");
            row.SetVar(5, QByteArray("C") + QByteArray::number(1000 + i % 9000));
            row.SetInt32(6, 1000 + i % 9000);
            row.SetDouble(7, 0.125 + i % 7);
            row.SetInt32(8, i % 2);
            row.SetVar(9, QByteArray("line one\r\nline ") + QByteArray::number(10 + i % 90));
            sink.EndRow();
        }
        // False can come together with rows: in blocks of 500, the 2,000th call delivers the last
        // 500 and ends the fetch.
        return m_nNext < kRows;
    }

private:
    int m_nNext = 0;
};

inline std::unique_ptr<TDataSet> MillionRows()
{
    auto ds = std::make_unique<TDataSet>();
    ds->SetFetchRows(500);
    ds->SetProviderCursor(std::make_unique<TTenColumnCursor>());
    ds->Open();
    return ds;
}

} // namespace velqbench
