#pragma once

#include "core/MemDataSet.h"

#include <memory>

// The rows of the filter benchmarks: one million rows of five columns (ID,
// NAME, PRICE, CREATED, ACTIVE) read through a provider cursor, and the
// filter they are tried with.
namespace velqbench {

inline constexpr int kFilterRows = 1000000;
inline const QString kFilterText = QStringLiteral("price > 100 and name like 'A%'");

class TFilterRowsCursor : public IProviderCursor
{
public:
    std::vector<TFieldDef> Open() override
    {
        m_nNext = 0;
        const std::pair<const char *, TFieldType> fields[] = { { "ID", ftInteger }, { "NAME", ftString },
            { "PRICE", ftFMTBcd }, { "CREATED", ftDateTime }, { "ACTIVE", ftBoolean } };
        std::vector<TFieldDef> defs;
        for (const auto &[name, type] : fields) {
            TFieldDef def;
            def.sName = QString::fromLatin1(name);
            def.nDataType = type;
            def.nSize = type == ftFMTBcd ? 2 : (type == ftString ? 20 : 0);
            defs.push_back(def);
        }
        return defs;
    }
    bool FetchBlock(TRowSink &sink, int nMaxRows) override
    {
        for (int n = 0; n < nMaxRows && m_nNext < kFilterRows; ++n, ++m_nNext) {
            TRecordBuffer &row = sink.BeginRow();
            row.SetInt32(0, m_nNext);
            row.SetVar(1, QByteArray(1, char('A' + m_nNext % 26)) + "name" + QByteArray::number(m_nNext));
            row.SetVar(2, QByteArray::number(m_nNext % 200) + ".50");
            row.SetDouble(3, 45000.0 + m_nNext / 86400.0);
            row.SetBool(4, m_nNext % 2 == 0);
            sink.EndRow();
        }
        return m_nNext < kFilterRows;
    }

private:
    int m_nNext = 0;
};

// The rows, all read, on the first one.
inline std::unique_ptr<TMemDataSet> MakeFilterRows()
{
    auto ds = std::make_unique<TMemDataSet>();
    ds->SetProviderCursor(std::make_unique<TFilterRowsCursor>());
    ds->Open();
    ds->FetchAll();
    ds->First();
    return ds;
}

} // namespace velqbench
