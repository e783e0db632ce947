#pragma once

#include "core/DataSet.h"
#include "core/Field.h"
#include "core/MemDataSet.h"
#include "core/VelqError.h"
#include "support/QtPrinters.h"

#include <QStringList>
#include <QThread>

#include <memory>

namespace velqtest {

// n rows ID (integer) and NAME ("name<ID>"), positioned on the first; with
// nSleepMs every move to the next record takes that long, so progress
// callbacks come after a known number of rows.
inline std::unique_ptr<TMemDataSet> SlowDataSet(int n, int nSleepMs)
{
    auto ds = std::make_unique<TMemDataSet>();
    ds->AddFieldDef(QStringLiteral("ID"), ftInteger);
    ds->AddFieldDef(QStringLiteral("NAME"), ftString, 20);
    ds->CreateDataSet();
    for (int i = 1; i <= n; ++i)
        ds->AppendRecord({ i, QStringLiteral("name%1").arg(i) });
    ds->First();
    if (nSleepMs > 0)
        ds->SetAfterScroll([nSleepMs](TDataSet &) { QThread::msleep(nSleepMs); });
    return ds;
}

// A provider cursor over generated rows: ID (integer, 1..N) and NAME
// ("name<ID>"). It counts blocks and reports the largest block asked for.
class TCountingCursor : public IProviderCursor
{
public:
    explicit TCountingCursor(int rows)
        : m_nRows(rows)
    {
    }

    std::vector<TFieldDef> Open() override
    {
        m_nNext = 1;
        ++nOpens;
        TFieldDef id;
        id.sName = QStringLiteral("ID");
        id.nDataType = ftInteger;
        TFieldDef name;
        name.sName = QStringLiteral("NAME");
        name.nDataType = ftString;
        name.nSize = 20;
        return { id, name };
    }

    bool FetchBlock(TRowSink &sink, int nMaxRows) override
    {
        ++nBlocks;
        for (int i = 0; i < nMaxRows && m_nNext <= m_nRows; ++i, ++m_nNext) {
            TRecordBuffer &row = sink.BeginRow();
            row.SetInt32(0, m_nNext);
            row.SetVar(1, QStringLiteral("name%1").arg(m_nNext).toUtf8());
            sink.EndRow();
        }
        return m_nNext <= m_nRows;
    }

    int nOpens = 0;
    int nBlocks = 0;

private:
    int m_nRows;
    int m_nNext = 1;
};

// Records every change it is asked to write as "kind old->new" text of the
// first two fields, and fails on request.
class TRecordingWriter : public IRowWriter
{
public:
    void WriteRow(TRowChange &change) override
    {
        if (bFail || lstLog.size() == nFailAt)
            throw EVelqError(QStringLiteral("write refused"));
        static const char *const kinds[] = { "modify", "insert", "delete" };
        QStringList olds;
        QStringList news;
        for (int i = 0; i < std::min(2, change.FieldCount()); ++i) {
            olds << change.OldValue(i).toString();
            news << change.NewValue(i).toString();
        }
        lstLog
            << QStringLiteral("%1 %2->%3").arg(QLatin1String(kinds[change.Kind()]), olds.join(u','), news.join(u','));
        if (change.Kind() == ukInsert && bAssignIds && change.NewValue(0).isNull())
            change.SetNewValue(0, ++nLastId);
    }

    QStringList lstLog;
    bool bFail = false;
    // Refuses the write that would be logged at this position (-1: none).
    qsizetype nFailAt = -1;
    bool bAssignIds = false;
    int nLastId = 1000;
};

// Every row from the current one on as its values joined by "|", a null as
// "<null>".
inline QStringList RowTexts(TDataSet &Rows)
{
    QStringList out;
    for (; !Rows.Eof(); Rows.Next()) {
        QStringList values;
        for (int i = 0; i < Rows.FieldCount(); ++i)
            values << (Rows.Fields(i)->IsNull() ? QStringLiteral("<null>") : Rows.Fields(i)->AsString());
        out << values.join(u'|');
    }
    return out;
}

} // namespace velqtest
