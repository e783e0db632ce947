/*
 * Two benchmarks build the same diagram and the same list of names before their loops, so the
 * timings cover only the writing. Each one resets the peak memory mark, takes the current use as
 * its base and hands that base to Report after the last iteration. The writer gets the whole
 * document in one call, while the plain loop looks up each entity and places its cells by hand. No
 * code compares the results: the ratios are read from the two printed lines.
 */
#include "er/model/ERRelation.h"
#include "support/ERBenchDocument.h"
#include "support/PeakRss.h"
#include "tablespec/EntityDefinitionWorkbook.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

// The entity definitions of a diagram of 1,000 entities of 20 attributes
// and 1,500 relationships: the writer (summary, linked list, domain list and
// 1,000 entity sheets with their information, column, index and both
// relationship blocks, framed cell by cell) beside a plain libxlsxwriter
// loop that writes the same texts at the same places with formats made
// beforehand. Compare the times (the writer should keep at least 0.7 of the
// loop's speed) and the peak_MB counters (at most twice the loop's).

namespace {

constexpr int kEntities = 1000;

// Gives TABLE_0 to TABLE_999. Each name must be one that SearchEntity finds in the generated
// document, because the plain loop uses the returned entity without testing it.
QStringList EntityNames()
{
    QStringList ssNames;
    for (int e = 0; e < kEntities; ++e)
        ssNames << QStringLiteral("TABLE_%1").arg(e);
    return ssNames;
}

// Reports the peak above the base rather than the whole process, in units of 1e6: a rise of
// 250,000,000 is shown as 250.
void Report(benchmark::State &state, qint64 nStartRss)
{
    state.counters["peak_MB"] = double(velqbench::PeakRss() - nStartRss) / 1e6;
}

void BM_EntityDefinitionWorkbook(benchmark::State &state)
{
    const std::unique_ptr<TERDocument> doc = velqbench::MakeDocument(kEntities);
    const QStringList ssNames = EntityNames();
    QTemporaryDir dir;
    const QString sFile = dir.filePath(QStringLiteral("entities.xlsx"));
    // Resetting after the document is built keeps the memory peak of building it out of the
    // result; the base taken next already holds the finished document.
    velqbench::ResetPeakRss();
    const qint64 nStart = velqbench::CurrentRss();
    for (auto _ : state)
        OutputEntitySpecificationExcel(sFile, *doc, false, rtOracle, ssNames, doc->DomainList(), true, true, ecfNone,
            false, true, true, {}, QStringLiteral("タグ"));
    Report(state, nStart);
}
BENCHMARK(BM_EntityDefinitionWorkbook)->Unit(benchmark::kMillisecond)->Iterations(3);

// The loop's sheet writes: text with a format, merged cells' first text.
struct TPlainSheet
{
    // Both pointers belong to the workbook and are freed by workbook_close, so a TPlainSheet must
    // not be used after that.
    lxw_worksheet *ws;
    lxw_format *text;

    // An empty text writes no cell at all, so such a place gets no border either. A column without
    // NotNull therefore leaves column 4 untouched.
    void Text(int nRow, int nCol, const QString &s) const
    {
        if (!s.isEmpty())
            worksheet_write_string(ws, lxw_row_t(nRow), lxw_col_t(nCol), s.toUtf8().constData(), text);
    }
    // Merges within one row only. nTo must be greater than nFrom, since the library refuses to
    // merge a single cell. Without a text the range is still written and keeps its frame.
    void Merge(int nRow, int nFrom, int nTo, const QString &s = QString()) const
    {
        worksheet_merge_range(ws, lxw_row_t(nRow), lxw_col_t(nFrom), lxw_row_t(nRow), lxw_col_t(nTo),
            s.toUtf8().constData(), text);
    }
};

// The workbook and its formats are made anew in each iteration because workbook_close frees them
// all.
void BM_EntityDefinitionPlainLoop(benchmark::State &state)
{
    const std::unique_ptr<TERDocument> doc = velqbench::MakeDocument(kEntities);
    const QStringList ssNames = EntityNames();
    QTemporaryDir dir;
    const QByteArray file = QFile::encodeName(dir.filePath(QStringLiteral("plain.xlsx")));
    velqbench::ResetPeakRss();
    const qint64 nStart = velqbench::CurrentRss();
    for (auto _ : state) {
        lxw_workbook_options options = {};
        // In this mode a sheet keeps only its current row in memory, and a row already passed
        // can't be written again. Every sheet below must therefore be filled from top to bottom.
        options.constant_memory = LXW_TRUE;
        lxw_workbook *book = workbook_new_opt(file.constData(), &options);
        lxw_format *text = workbook_add_format(book);
        format_set_font_name(text, "游ゴシック");
        format_set_font_size(text, 9);
        format_set_left(text, LXW_BORDER_THIN);
        format_set_top(text, LXW_BORDER_DASHED);
        lxw_format *link = workbook_add_format(book);
        format_set_underline(link, LXW_UNDERLINE_SINGLE);
        format_set_font_color(link, 0x0000FF);
        const TPlainSheet summary { workbook_add_worksheet(book, "サマリ"), text };
        summary.Text(0, 0, QStringLiteral("エンティティ定義書　サマリ"));
        summary.Merge(1, 2, 3);
        worksheet_merge_range(summary.ws, 4, 1, 59, 6, "", text);
        const TPlainSheet list { workbook_add_worksheet(book, "エンティティ一覧"), text };
        for (int i = 0; i < kEntities; ++i) {
            const TEREntity *entity = doc->SearchEntity(ssNames[i]);
            worksheet_write_number(list.ws, lxw_row_t(i + 2), 0, i + 1, text);
            list.Text(i + 2, 1, entity->LName());
            const QByteArray name = entity->LName().toUtf8();
            // The link names a sheet that is only added further down. Both places take the name
            // from LName, and they must stay the same or the link leads nowhere.
            worksheet_write_url_opt(list.ws, lxw_row_t(i + 2), 2, ("internal:'" + name + "'!A1").constData(), link,
                entity->PName().toUtf8().constData(), nullptr);
        }
        workbook_add_worksheet(book, "ドメイン一覧");
        for (int i = 0; i < kEntities; ++i) {
            const TEREntity *entity = doc->SearchEntity(ssNames[i]);
            // LName must be a valid, unique sheet name of at most 31 characters; otherwise the
            // library returns no sheet to write to.
            const TPlainSheet sheet { workbook_add_worksheet(book, entity->LName().toUtf8().constData()), text };
            sheet.Text(0, 0, QStringLiteral("エンティティ情報"));
            for (int r = 1; r <= 5; ++r) {
                sheet.Text(r, 1, QStringLiteral("システム名"));
                sheet.Merge(r, 2, 3, r == 4 ? entity->LName() : entity->PName());
                sheet.Text(r, 4, QStringLiteral("作成者"));
                sheet.Merge(r, 5, 6);
            }
            worksheet_merge_range(sheet.ws, 7, 1, 9, 6, "", text);
            int nRow = 12;
            sheet.Text(nRow++, 0, QStringLiteral("No."));
            int k = 0;
            for (const TERAttribute *attribute : entity->Attributes()) {
                worksheet_write_number(sheet.ws, lxw_row_t(nRow), 0, ++k, text);
                sheet.Text(nRow, 1, attribute->LName);
                sheet.Text(nRow, 2, attribute->PName);
                sheet.Text(nRow, 3, attribute->DataType);
                sheet.Text(nRow, 4, attribute->NotNull ? QStringLiteral("Yes") : QString());
                ++nRow;
            }
            // With 20 attributes on rows 13 to 32, nRow is 33 here, so this heading goes to row
            // 34, its column list to 35 and the first relationship heading to 37.
            sheet.Text(++nRow, 0, QStringLiteral("インデックス情報"));
            sheet.Merge(++nRow, 2, 3, QStringLiteral("カラムリスト"));
            // The first pass takes the relationships whose second end is this entity, the second
            // pass those whose first end is. Each row shows the entity's own attributes, then the
            // other entity and its attributes; a relationship of an entity with itself appears in
            // both blocks.
            for (const bool bParent : { false, true }) {
                sheet.Text(nRow += 2, 0, QStringLiteral("リレーションシップ情報"));
                sheet.Merge(++nRow, 2, 3, QStringLiteral("カラムリスト"));
                // Walks all objects of the document twice per entity, so this search is part of
                // the loop's measured time and grows with entities times objects.
                for (int o = 0; o < doc->Count(); ++o) {
                    const auto *relation = dynamic_cast<const TERRelation *>(doc->GetObj(o));
                    if (!relation
                        || (bParent ? relation->EntityPName1() : relation->EntityPName2())
                                .compare(entity->PName(), Qt::CaseInsensitive)
                            != 0)
                        continue;
                    ++nRow;
                    sheet.Merge(nRow, 2, 3, bParent ? relation->Attributes1 : relation->Attributes2);
                    sheet.Merge(nRow, 4, 5, bParent ? relation->EntityPName2() : relation->EntityPName1());
                    sheet.Text(nRow, 6, bParent ? relation->Attributes2 : relation->Attributes1);
                }
            }
        }
        if (workbook_close(book) != LXW_NO_ERROR)
            state.SkipWithError("the plain workbook was not written");
    }
    Report(state, nStart);
}
BENCHMARK(BM_EntityDefinitionPlainLoop)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
