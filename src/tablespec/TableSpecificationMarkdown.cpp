/*
 * Turns what was read of a database table or an ER entity into Markdown text and saves one file
 * for each. Both OutputMarkdown forms let RunPerTable step through the chosen items, obtain a
 * TTableSpecificationTable for the current one and pass it to BodyTag, which puts the sections
 * together in their fixed order. Apart from the source, a section is a TPipeTable: the constructor
 * lays down heading and alignment lines, AddRow appends and Text joins. Tables write cells as
 * given, so the code filling the rows has to escape values with MD_Sanitize first.
 */
#include "tablespec/TableSpecificationMarkdown.h"

#include "core/Encoding.h"
#include "core/EncodingList.h"
#include "db/connection/ColumnList.h"
#include "db/connection/CommentDictionary.h"
#include "db/connection/ConstraintList.h"
#include "db/connection/FKList.h"
#include "db/connection/IndexList.h"
#include "db/connection/KqExConnection.h"
#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"
#include "er/model/ERHelper.h"
#include "sql/WidthSupport.h"

#include <QLocale>

#include <initializer_list>
#include <utility>

namespace {

using TColumns = std::initializer_list<std::pair<const char16_t *, int>>;

// A section: "## caption", an empty line and a pipe table whose first column
// is the row number "No." (width 3) unless bNumbered is false.
class TPipeTable
{
public:
    // Caption, heading and alignment line are complete once the constructor returns, so a table
    // without rows still gives a valid section. sHeadingEnd closes the heading line only; the
    // index table passes "| " and so gets a blank after its last bar.
    TPipeTable(const QString &sCaption, TColumns columns, const TWidthSupport &Width, bool bArrange,
        bool bNumbered = true, const QString &sHeadingEnd = QStringLiteral("|"))
        : m_Width(Width)
        , m_bArrange(bArrange)
        , m_bNumbered(bNumbered)
    {
        m_Lines << QStringLiteral("## ") + sCaption << QString();
        QString sHeading;
        QString sAlign = QStringLiteral("|");
        // The number column is not entered in m_Widths. The first cell passed to AddRow therefore
        // belongs to the first named column, numbered or not.
        if (bNumbered) {
            sHeading += Cell(QStringLiteral("No."), 3);
            sAlign += TTableSpecificationMarkdown::FixedSepR(3, bArrange) + u'|';
        }
        for (const auto &[pText, nWidth] : columns) {
            sHeading += Cell(QString::fromUtf16(pText), nWidth);
            sAlign += TTableSpecificationMarkdown::FixedSepL(nWidth, bArrange) + u'|';
            m_Widths.push_back(nWidth);
        }
        m_Lines << sHeading + sHeadingEnd << sAlign;
    }

    // Cells are written as given; callers sanitise values.
    void AddRow(const QStringList &cells)
    {
        // The row number is counted up before it is written, so rows start at 1. A number beyond
        // 999 is wider than the 3 cells and is written in full, which only shifts the bars of that
        // row.
        QString sLine;
        if (m_bNumbered)
            sLine += QStringLiteral("| ")
                + TTableSpecificationMarkdown::FixedStrR(QString::number(++m_nRows), 3, m_bArrange, m_Width) + u' ';
        // Each cell takes its width from the column at the same position, so a row must not have
        // more cells than the constructor got columns.
        for (qsizetype i = 0; i < cells.size(); ++i)
            sLine += Cell(cells[i], m_Widths[size_t(i)]);
        m_Lines << sLine + u'|';
    }

    QString Text() const { return JoinLines(m_Lines); }

private:
    // Opens a cell but does not close it: the bar after the last cell comes from the caller. "No."
    // at width 3 gives "| No. ", that is the bar and 3 + 2 characters, the length the alignment
    // cells are made to match.
    QString Cell(const QString &sText, int nWidth) const
    {
        return QStringLiteral("| ") + TTableSpecificationMarkdown::FixedStrL(sText, nWidth, m_bArrange, m_Width) + u' ';
    }

    // Held by reference, so the width object has to outlive the table.
    const TWidthSupport &m_Width;
    bool m_bArrange;
    bool m_bNumbered;
    std::vector<int> m_Widths;
    QStringList m_Lines;
    int m_nRows = 0;
};

QString S(const QString &sText)
{
    return TTableSpecificationMarkdown::MD_Sanitize(sText);
}

// Builds one of the two key sections from the same list. With bReferenced false the rows are the
// keys of this table and the other side is the referenced one; with true they are the keys
// pointing at it, and the two column lists change places so that this table's own columns come
// first.
QString FkSection(const QString &sSchemaName, const QString &sTableName, const TFKList &FkList, bool bRelationshipMode,
    bool bReferenced, const TWidthSupport &Width, bool bArrange)
{
    const QString sCaption
        = bRelationshipMode ? QStringLiteral("リレーションシップ情報") : QStringLiteral("外部キー情報");
    TPipeTable table(sCaption + (bReferenced ? QStringLiteral("(PK側)") : QString()),
        { { bRelationshipMode ? u"動詞句" : u"外部キー名", 30 }, { u"カラムリスト", 40 },
            { bReferenced ? u"参照元" : u"参照先", 30 },
            { bReferenced ? u"参照元カラムリスト" : u"参照先カラムリスト", 40 }, { u"ON DELETE", 12 },
            { u"ON UPDATE", 12 } },
        Width, bArrange);
    for (qsizetype i = 0; i < FkList.Count(); ++i) {
        const std::shared_ptr<TFKInfo> fk = FkList.GetFkInfo(i);
        // FkOtherTable gives nothing for a key that has no row in this section. Skipping it before
        // AddRow keeps the row numbers without gaps.
        const std::optional<TFkOtherTable> other = FkOtherTable(*fk, sSchemaName, sTableName, bReferenced);
        if (!other)
            continue;
        const QString &sOtherSchema = other->sSchema;
        const QString &sOtherTable = other->sTable;
        table.AddRow({ S(fk->FkName), S(bReferenced ? fk->PkColumns : fk->FkColumns),
            S(sOtherSchema.isEmpty() ? sOtherTable : sOtherSchema + u'.' + sOtherTable),
            S(bReferenced ? fk->FkColumns : fk->PkColumns), S(fk->DeleteRule), S(fk->UpdateRule) });
    }
    return table.Text();
}

} // namespace

QString TTableSpecificationMarkdown::MD_Sanitize(const QString &sText)
{
    // CR LF becomes a single LF before lone CRs are converted; the other way round, one Windows
    // line break would end up as two "<br>".
    QString s = sText;
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    QString sResult;
    sResult.reserve(s.size());
    // A single pass over the characters keeps the inserted "<br>" and backslashes from being
    // escaped themselves. "a|b", a line break and "c" become "a\|b<br>c".
    for (const QChar c : s) {
        switch (c.unicode()) {
        case u'\n':
            sResult += QStringLiteral("<br>");
            break;
        case u'&':
        case u'<':
        case u'>':
        case u'\\':
        case u'|':
            sResult += u'\\';
            sResult += c;
            break;
        default:
            sResult += c;
        }
    }
    return sResult;
}

QString TTableSpecificationMarkdown::FixedStrL(
    const QString &sStr, int nLength, bool bCollumnArrange, const TWidthSupport &Width)
{
    // Without arranging, the text counts as exactly nLength wide and no blanks are added. With it,
    // a text 5 cells wide in a column of 8 gets 3 blanks, and one of 10 stays whole and pushes the
    // following bars to the right.
    const int nWidth = bCollumnArrange ? Width.Width(sStr) : nLength;
    return nWidth < nLength ? sStr + QString(nLength - nWidth, u' ') : sStr;
}

QString TTableSpecificationMarkdown::FixedStrR(
    const QString &sStr, int nLength, bool bCollumnArrange, const TWidthSupport &Width)
{
    const int nWidth = bCollumnArrange ? Width.Width(sStr) : nLength;
    return nWidth < nLength ? QString(nLength - nWidth, u' ') + sStr : sStr;
}

QString TTableSpecificationMarkdown::FixedSepL(int nLength, bool bCollumnArrange)
{
    // Colon and nLength + 1 hyphens make nLength + 2 characters, the same as a padded cell with
    // its blank on either side. For 8 that is ":" and 9 hyphens.
    return bCollumnArrange ? u':' + QString(nLength + 1, u'-') : QStringLiteral(":---");
}

QString TTableSpecificationMarkdown::FixedSepR(int nLength, bool bCollumnArrange)
{
    return bCollumnArrange ? QString(nLength + 1, u'-') + u':' : QStringLiteral("---:");
}

// Columns, ColumnLNames and ColumnComments are used without a test and must be set. Indexes,
// Constraints, Triggers, Properties and FkList may be null, which leaves their sections out; when
// set but empty they still give a section with its heading.
QString TTableSpecificationMarkdown::BodyTag(const TTableSpecificationTable &Table, const QString &sSystemName,
    const QString &sSubSystemName, const QString &sAuthor, const QString &sToday, const QString &sOptionalName,
    const QString &sOptionalValue, const TFKList *FkList, bool bEntityMode, const TWidthSupport &Width,
    bool bCollumnArrange)
{
    const bool a = bCollumnArrange;
    const QString &sName = Table.sTable;
    // The heading's names are escaped as the cells are: a comment's markup
    // must show as text.
    QStringList lines { QStringLiteral("# ")
            + (Table.sLName.isEmpty() || Table.sLName == sName
                    ? S(sName)
                    : S(Table.sLName) + QStringLiteral(" (") + S(sName) + u')'),
        QString() };

    // The last argument turns numbering off: this table lists item and value pairs, not records.
    TPipeTable info(QStringLiteral("テーブル情報"), { { u"項目", 30 }, { u"値", 100 } }, Width, a, false);
    const auto item = [&](const QString &sItem, const QString &sValue) {
        info.AddRow({ sItem, sValue });
    };
    item(QStringLiteral("システム名"), S(sSystemName));
    item(QStringLiteral("サブシステム名"), S(sSubSystemName));
    if (!Table.sSchema.isEmpty())
        item(QStringLiteral("スキーマ名"), S(Table.sSchema));
    item(bEntityMode ? QStringLiteral("物理エンティティ名") : QStringLiteral("物理テーブル名"), S(Table.sTable));
    item(bEntityMode ? QStringLiteral("論理エンティティ名") : QStringLiteral("論理テーブル名"), S(Table.sLName));
    item(QStringLiteral("作成者"), S(sAuthor));
    item(QStringLiteral("作成日"), sToday);
    // The item name is escaped here, unlike the fixed labels above, because it comes from the
    // caller. The row is written even if name and value are empty.
    item(S(sOptionalName), S(sOptionalValue));
    lines << info.Text();

    const auto section = [&](const QString &sText) {
        lines << QString() << QString() << sText;
    };
    TPipeTable columns(QStringLiteral("カラム情報"),
        { { u"論理名", 30 }, { u"物理名", 30 }, { u"データ型", 30 }, { u"Not Null", 8 }, { u"デフォルト", 20 },
            { u"備考", 30 } },
        Width, a);
    // Fetched once for all columns, as NotNullText needs the whole key list for each of them.
    const QString sPrimaryKeys = Table.Columns->PrimaryKeys();
    for (qsizetype i = 0; i < Table.Columns->Count(); ++i) {
        const std::shared_ptr<TColumnInfo> c = Table.Columns->GetColumnInfo(i);
        columns.AddRow({ S(Table.ColumnLNames->Get(c->Name())), S(c->Name()), S(c->DataType()),
            NotNullText(c->IsNotNull(), c->Name(), sPrimaryKeys), S(c->DefalutValue()),
            S(Table.ColumnComments->Get(c->Name())) });
    }
    section(columns.Text());
    // The source goes between code fences unescaped, since backslashes and "<br>" would show
    // literally there.
    if (!Table.sSource.isEmpty())
        section(
            JoinLines({ QStringLiteral("## ソース"), QStringLiteral("```"), Table.sSource, QStringLiteral("```") }));
    if (Table.Indexes) {
        TPipeTable indexes(QStringLiteral("インデックス情報"),
            { { u"インデックス名", 30 }, { u"カラムリスト", 40 }, { u"ユニーク", 10 }, { u"オプション", 30 } }, Width,
            a, true, QStringLiteral("| "));
        for (qsizetype i = 0; i < Table.Indexes->Count(); ++i) {
            const std::shared_ptr<TIndexInfo> index = Table.Indexes->GetIndexInfo(i);
            // The name comes from the list and the rest from the info object, both at position i.
            indexes.AddRow({ S(Table.Indexes->IndexList().Strings(i)), S(index->ColumnNameAndPropertyList()),
                UniqueText(*index), S(index->Option()) });
        }
        section(indexes.Text());
    }
    if (Table.Constraints) {
        TPipeTable constraints(
            QStringLiteral("制約情報"), { { u"制約名", 30 }, { u"種類", 30 }, { u"制約定義", 30 } }, Width, a);
        for (qsizetype i = 0; i < Table.Constraints->Count(); ++i) {
            const std::shared_ptr<TConstraintInfo> c = Table.Constraints->GetConstraintInfo(i);
            constraints.AddRow({ S(c->ConstraintName), S(c->ConstraintType), S(c->ConstraintContents) });
        }
        section(constraints.Text());
    }
    // One list serves both sections: first the keys this table has, then those that refer to it.
    if (FkList) {
        section(FkSection(Table.sSchema, Table.sTable, *FkList, bEntityMode, false, Width, a));
        section(FkSection(Table.sSchema, Table.sTable, *FkList, bEntityMode, true, Width, a));
    }
    if (Table.Triggers) {
        TPipeTable triggers(QStringLiteral("トリガー情報"),
            { { u"トリガー名", 30 }, { u"イベント", 40 }, { u"タイミング", 20 }, { u"条件", 30 } }, Width, a);
        for (qsizetype i = 0; i < Table.Triggers->Count(); ++i) {
            const std::shared_ptr<TTriggerInfo> t = Table.Triggers->GetTriggerInfo(i);
            // A trigger in the table's own schema is shown by its bare name, one from another
            // schema as the trigger list spells it.
            triggers.AddRow(
                { S(t->SchemaName == Table.sSchema ? t->TriggerName : Table.Triggers->TriggerList().Strings(i)),
                    S(TriggerEventText(*t)), S(TriggerTimingText(t->Timing)), S(t->WhenExpression) });
        }
        section(triggers.Text());
    }
    if (Table.Properties) {
        TPipeTable properties(
            QStringLiteral("RDBMS固有の情報"), { { u"プロパティ名", 30 }, { u"プロパティ値", 100 } }, Width, a);
        for (const QString &sLine : *Table.Properties) {
            // Inside this loop sName is the property name and hides the table's sName declared
            // above.
            const auto [sName, sValue] = SplitProperty(sLine);
            properties.AddRow({ S(sName), S(sValue) });
        }
        section(properties.Text());
    }
    return JoinLines(lines);
}

void TTableSpecificationMarkdown::OutputMarkdown(const QString &sFolder, const TNamedList &ssTableNames,
    TKqExConnection &Connection, const TTableSpecificationDocumentOptions &Options,
    const TDocumentOutputProgressEvent &OnProgress, const std::atomic<bool> *pCancel)
{
    // An empty folder stays empty, so the files get relative names; adding a slash would turn them
    // into paths from the root.
    const QString sDir = sFolder.isEmpty() || sFolder.endsWith(u'/') ? sFolder : sFolder + u'/';
    const TWidthSupport width(IsAmbiguousWideLocale(QLocale()));
    // One reader serves the whole run and also supplies the date, the RDBMS text and the key list,
    // so every file shows the same ones.
    TTableSpecificationReader reader(Connection, ssTableNames, Options, false);
    RunPerTable(int(ssTableNames.Count()), OnProgress, pCancel, [&](int i) {
        const TTableSpecificationTable t = reader.Read(i);
        // Characters are replaced in the complete name, after schema, dot and extension are
        // joined: "dbo" and "Item" give "dbo.Item.md".
        const QString sFile = ReplacePageNameChars(
            (t.sSchema.isEmpty() ? t.sTable : t.sSchema + u'.' + t.sTable) + QStringLiteral(".md"));
        const QString sText = BodyTag(t, Options.sSystemName, Options.sSubSystemName, Options.sAuthor, reader.Today(),
            QStringLiteral("RDBMS"), reader.Rdbms(), reader.FkList(), false, width, Options.bCollumnArrange);
        // Each file is saved before the next table is read, so an error or cancel later in the run
        // leaves the earlier files in place.
        SaveStringsWithEncoding(sDir + sFile, { sText }, TUTF8NEncoding::GetEncoding());
    });
}

void TTableSpecificationMarkdown::OutputMarkdown(const QString &sFolder, const QStringList &ssEntityNames,
    const TERDocument &ERDocument, const TEntitySpecificationOptions &Options,
    const TDocumentOutputProgressEvent &OnProgress, const std::atomic<bool> *pCancel)
{
    const QString sDir = sFolder.isEmpty() || sFolder.endsWith(u'/') ? sFolder : sFolder + u'/';
    const TWidthSupport width(IsAmbiguousWideLocale(QLocale()));
    const QString sToday = TodayText(Options.Now);
    // Names without a matching entity drop out here, which is why the run counts the entities
    // found and not the names given.
    const std::vector<TEREntity *> entities = FindEntities(ERDocument, ssEntityNames);
    const QStringList comments = TERHelper::CreateTableCommentList(ERDocument);
    // Built once from the whole document and kept until the run ends, because BodyTag only gets
    // the bare pointer. Null when keys are not wanted, which drops both key sections.
    const std::unique_ptr<TFKList> keys = Options.bOutputFk ? TERHelper::CreateFkList(ERDocument) : nullptr;
    RunPerTable(int(entities.size()), OnProgress, pCancel, [&](int i) {
        const TEREntity &entity = *entities[size_t(i)];
        const TTableSpecificationTable t = ReadEntity(entity, ERDocument, Options, comments);
        const QString sText = BodyTag(t, Options.sSystemName, Options.sSubSystemName, Options.sAuthor, sToday,
            Options.sTagCaption, entity.Tag, keys.get(), true, width, Options.bCollumnArrange);
        SaveStringsWithEncoding(sDir + ReplacePageNameChars(entity.PName() + QStringLiteral(".md")), { sText },
            TUTF8NEncoding::GetEncoding());
    });
    // With decoded types no domain list is needed. The list comes after the entities, so a
    // cancelled run ends before writing it.
    if (Options.bDomainDecode)
        return;
    TPipeTable domains(QStringLiteral("ドメイン一覧"),
        { { u"ドメイン名", 20 }, { u"データ型", 30 }, { u"コメント", 30 } }, width, Options.bCollumnArrange);
    for (const auto &domain : ERDocument.DomainList())
        domains.AddRow({ S(domain->Name), S(domain->DataType), S(domain->Comment) });
    QString sText = domains.Text();
    // Text starts with "## " as a section does. Here it heads a file of its own, so the two "#"
    // are replaced by one.
    sText.replace(0, 2, QStringLiteral("#"));
    sText.chop(2); // the file's own line break ends the last row
    SaveStringsWithEncoding(sDir + QStringLiteral("_domain_list.md"), { sText }, TUTF8NEncoding::GetEncoding());
}
