/*
 * Appends the DDL of the chosen entities to the line list of the current run. OutputTables picks
 * the entities, OutputTable writes one table, and OutputIndexes is called between the create
 * statement and a separately added primary key. They share the run's state: statements collect in
 * Lines, and the column sets tell later steps which indexes have been written. The run must
 * therefore exist before OutputTables is called, and tables come out in the order of its object
 * list.
 */
#include "er/generate/ERCreateDDL.h"
#include "er/generate/ERCreateDDLRun.h"
#include "er/generate/ERNameFormat.h"
#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"
#include "er/model/ERView.h"

// The table section: per table the drop and create statements with the
// primary key, then its indexes and unique constraints.

void TERCreateDDL::OutputTables()
{
    for (TERObject *Object : std::as_const(m_Run->Objects)) {
        auto *Entity = dynamic_cast<TEREntity *>(Object);
        // TERView is a kind of TEREntity, so the first cast lets views through and the second has
        // to drop them. An entity marked NoDDL is passed over here, before OutputTable could fail
        // on its missing attributes.
        if (!Entity || dynamic_cast<TERView *>(Entity) || !Chosen(Entity) || Entity->NoDDL)
            continue;
        OutputTable(*Entity);
    }
}

void TERCreateDDL::OutputTable(TEREntity &Entity)
{
    QStringList &lines = m_Run->Lines;
    const TRDBMSType Type = Document->RDBMSType();
    const bool bMySQL = Type == rtMySQL;
    const QString sTable = Quote(Entity.PName());
    const QString sPk = Entity.GetPk();
    const QString sPkColumns = QuoteColumns(sPk);
    const QString sObjectName = ObjectNamePart(Entity.PName());

    if (Document->GenerateComment())
        lines << CommentLine(Entity.LName());
    CheckColumns(Entity, sPk, &Entity);
    if (Entity.AttributeCount() == 0)
        FailWith(&Entity, QStringLiteral("エンティティが空です。 - %1").arg(Entity.LName()));

    if (Document->GenerateDropTableStatement()) {
        if (Document->BackupRestoreTempTable())
            lines << QStringLiteral("-- * BackupToTempTable");
        QString sEnding;
        if (Type == rtOracle)
            sEnding = KeywordText(QStringLiteral(" cascade constraints"));
        else if (bMySQL || Type == rtPostgreSQL)
            sEnding = KeywordText(QStringLiteral(" cascade"));
        lines << KeywordText(QStringLiteral("drop table "))
                + (Document->DropTableIfExists() ? QStringLiteral("if exists ") : QString()) + sTable + sEnding
                + Separator()
              << QString();
    }
    if (Document->BackupRestoreTempTable())
        lines << QStringLiteral("-- * RestoreFromTempTable");

    lines << KeywordText(QStringLiteral("create table ")) + sTable + QStringLiteral(" (");
    bool bFirst = true;
    for (const TERAttribute *Attribute : Entity.DDLAttributeList()) {
        const QString sType = DecodeType(Entity, *Attribute);
        // The comma leads the line, so the key constraint and the inner option below can follow
        // without changing the line before them.
        QString sLine = (bFirst ? QStringLiteral("  ") : QStringLiteral("  , "))
            + SafedIdentifier(Attribute->PName, m_Run->sQuoteStart, m_Run->sQuoteEnd, false) + u' ' + sType;
        bFirst = false;
        if (!Attribute->DefaultValue.isEmpty())
            sLine += KeywordText(QStringLiteral(" default ")) + Attribute->DefaultValue;
        // Null is spelled out for a nullable SQL Server timestamp, so that it does not depend on
        // the server's default for that type.
        if (Attribute->NotNull)
            sLine += KeywordText(QStringLiteral(" not null"));
        else if (IsSQLServer() && sType.compare(QLatin1String("timestamp"), Qt::CaseInsensitive) == 0)
            sLine += KeywordText(QStringLiteral(" null"));
        if (!Attribute->Option.isEmpty())
            sLine += u' ' + Attribute->Option;
        if (bMySQL && Document->GenerateCommentStatement()
            && Attribute->PName.compare(QLatin1String("FULLTEXT"), Qt::CaseInsensitive) != 0) {
            const QString sComment = CommentText(Attribute->LName, Attribute->Comment);
            if (!sComment.isEmpty())
                sLine += KeywordText(QStringLiteral(" comment '")) + Literal(sComment) + u'\'';
        }
        lines << sLine;
    }
    // Without CreatePkIndex the key is a constraint inside the create statement; with it the key
    // waits until the indexes are out and is added by alter table below. The two conditions
    // exclude each other, so the key is written once. The name pattern gets the object name as its
    // single argument; a pattern that asks for a second one makes FormatNamePattern throw.
    if (!Document->CreatePkIndex() && !sPk.isEmpty())
        lines << KeywordText(QStringLiteral("  , constraint "))
                + QuoteGenerated(FormatNamePattern(Document->DefaultPkName(), {sObjectName}))
                + KeywordText(QStringLiteral(" primary key (")) + sPkColumns + u')';
    if (Document->EnableTableOption() && !Entity.TableInnerOption.isEmpty())
        lines << QStringLiteral("  , ") + Entity.TableInnerOption;
    // The table's comment and option belong behind the closing parenthesis, so they are gathered
    // here before the separator ends the statement.
    QString sClose = QStringLiteral(")");
    if (bMySQL) {
        const QString sComment = CommentText(Entity.LName(), Entity.Comment);
        if (!sComment.isEmpty())
            sClose += KeywordText(QStringLiteral(" comment '")) + Literal(sComment) + u'\'';
    }
    if (Document->EnableTableOption())
        sClose += u' ' + Entity.TableOption;
    lines << sClose + Separator() << QString();

    // Has to run before the block below, which looks in IndexedColumns for an index that already
    // covers the key.
    OutputIndexes(Entity, sTable);

    if (Document->CreatePkIndex() && !sPk.isEmpty()) {
        // The same form of key as in OutputIndexes: table Orders with the primary key Id,No gives
        // "ORDERS,ID,NO". An index already written on these columns in this order, unique or not,
        // replaces the unique index here; the constraint is added in either case.
        const QString sKey = (Entity.PName() + u',' + sPk).toUpper();
        if (!m_Run->IndexedColumns.contains(sKey)) {
            const QString sName = QuoteGenerated((IsOracleOrDB2() ? SchemaPrefix(Entity.PName()) : QString())
                + FormatNamePattern(Document->DefaultPkIndexName(), {sObjectName}));
            lines << KeywordText(QStringLiteral("create unique index ")) + sName
                  << KeywordText(QStringLiteral("  on ")) + sTable + u'(' + sPkColumns + u')' + Separator()
                  << QString();
            m_Run->IndexedColumns.insert(sKey);
            m_Run->UniqueIndexedColumns.insert(sKey);
        }
        lines << KeywordText(QStringLiteral("alter table ")) + sTable
              << KeywordText(QStringLiteral("  add constraint "))
                + QuoteGenerated(FormatNamePattern(Document->DefaultPkName(), {sObjectName}))
                + KeywordText(QStringLiteral(" primary key (")) + sPkColumns + u')' + Separator()
              << QString();
    }
}

// Writes the entity's indexes in model order. sTable is the name already quoted for output, while
// the unquoted Entity.PName() serves for the lookup keys and the generated names.
void TERCreateDDL::OutputIndexes(TEREntity &Entity, const QString &sTable)
{
    QStringList &lines = m_Run->Lines;
    const QString sObjectName = ObjectNamePart(Entity.PName());
    qint64 nCounter = 1;
    for (int i = 0; i < Entity.IndexCount(); ++i) {
        const TERIndex &Index = *Entity.GetIndex(i);
        QString sName = Index.Name;
        const bool bGenerated = sName.isEmpty();
        // The counter moves for unnamed indexes alone, and before the duplicate test, so a skipped
        // index leaves a gap: if the second of three unnamed indexes repeats the first, the
        // numbers used are 1 and 3.
        if (bGenerated)
            sName = FormatNamePattern(Document->DefaultIndexName(), {sObjectName, nCounter++});
        const auto quoteName = [&](const QString &sFullName) {
            return bGenerated ? QuoteGenerated(sFullName) : Quote(sFullName);
        };
        // Type 1 is a unique index and type 2 a unique constraint; other values give a plain
        // index.
        const bool bUnique = Index.Type == 1 || Index.Type == 2;
        // Apart from letter case the column list counts as it is written, so "a,b", "b,a" and "a
        // desc,b" are three different keys.
        const QString sColumnsKey = (Entity.PName() + u',' + Index.Attributes).toUpper();
        // An option extends the key that is looked up, so an index with an option is not dropped
        // just because one without it covers the same columns.
        const QString sKey
            = Index.Option.isEmpty() ? sColumnsKey : sColumnsKey + u':' + Index.Option.toUpper();
        if ((bUnique ? m_Run->UniqueIndexedColumns : m_Run->IndexedColumns).contains(sKey))
            continue;
        // A list with a parenthesis holds an expression, which cannot be checked as a column name.
        if (!Index.Attributes.contains(u'('))
            CheckColumns(Entity, Index.Attributes, &Entity);
        const QString sColumns = QuoteIndexColumns(Entity, Index.Attributes);
        QString sQuotedName;
        if (Index.Type == 2) {
            // The constraint's name gets no schema prefix on Oracle and DB2 either, unlike the
            // index name in the other branch.
            sQuotedName = quoteName(sName);
            if (Document->RDBMSType() == rtMySQL)
                lines << KeywordText(QStringLiteral("alter table ")) + sTable + KeywordText(QStringLiteral(" add unique "))
                        + sQuotedName + QStringLiteral(" (") + sColumns + QStringLiteral(") ") + Index.Option
                        + Separator();
            else
                lines << KeywordText(QStringLiteral("alter table ")) + sTable
                        + KeywordText(QStringLiteral(" add constraint ")) + sQuotedName
                      << KeywordText(QStringLiteral("  unique (")) + sColumns + QStringLiteral(") ") + Index.Option
                        + Separator();
        } else {
            sQuotedName = quoteName((IsOracleOrDB2() ? SchemaPrefix(Entity.PName()) : QString()) + sName);
            lines << KeywordText(Index.Type == 1 ? QStringLiteral("create unique index ") : QStringLiteral("create index "))
                    + sQuotedName;
            QString sOn = KeywordText(QStringLiteral("  on ")) + sTable + u'(' + sColumns + u')';
            if (!Index.Option.isEmpty())
                sOn += u' ' + Index.Option;
            lines << sOn + Separator();
        }
        lines << QString();
        // Recorded after the statement is written, so that a skipped index leaves neither a name
        // nor a key behind.
        m_Run->IndexNames.insert(sQuotedName.toUpper());
        m_Run->IndexedColumns.insert(sColumnsKey);
        if (bUnique)
            m_Run->UniqueIndexedColumns.insert(sColumnsKey);
    }
}
