/*
 * Gathers what a table specification says about one table into a single record, either from a live
 * connection or from an ER document, and offers the small text helpers that go with it. A reader
 * object works on a list of names: its constructor fixes the date, counts the tables of each
 * schema and reads the foreign keys if wanted, and each Read call then fills one record. Between
 * calls it keeps the dictionaries of the schema read last, so the order of the names decides how
 * often they are loaded. ReadEntity fills the same record from an entity without a connection, and
 * RunPerTable drives such a run with progress and cancel.
 */
#include "tablespec/TableSpecificationDocument.h"

#include "core/DateTimeUtils.h"
#include "core/FormatSettings.h"
#include "core/VelqError.h"
#include "db/connection/KqDBException.h"
#include "db/connection/ColumnList.h"
#include "db/connection/CommentDictionary.h"
#include "db/connection/ConstraintList.h"
#include "db/connection/FKList.h"
#include "db/connection/IndexList.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/TableList.h"
#include "er/model/ERDocument.h"
#include "er/model/ERHelper.h"
#include "er/model/ERView.h"

QString StripNameQuotes(const QString &sName)
{
    // The characters go wherever they stand, not just at the ends: [dbo].[Order] becomes
    // dbo.Order.
    QString s = sName;
    s.remove(u'"').remove(u'[').remove(u']').remove(u'`');
    return s;
}

QString ReplacePageNameChars(const QString &sName)
{
    QString s = sName;
    for (QChar &c : s)
        if (QStringView(u"\\/:*?\"<>|").contains(c))
            c = u'_';
    return s;
}

QString NotNullText(bool bNotNull, const QString &sColumn, const QString &sPrimaryKeys)
{
    // Commas are put round both texts so that whole names are compared: with the keys "ID2,SEQ"
    // the column "ID" gives ",ID,", which ",ID2,SEQ," does not hold. Case counts.
    const bool bKey = (u',' + sPrimaryKeys + u',').contains(u',' + sColumn + u',');
    if (bNotNull)
        return bKey ? QStringLiteral("Yes (PK)") : QStringLiteral("Yes");
    return bKey ? QStringLiteral("(PK)") : QString();
}

QString UniqueText(const TIndexInfo &Index)
{
    // Tested first, so an index that is both a unique constraint and unique shows as the
    // constraint.
    if (Index.IsUniqueConstraint())
        return QStringLiteral("制約");
    return Index.IsUnique() ? QStringLiteral("Yes") : QString();
}

std::optional<TFkOtherTable> FkOtherTable(
    const TFKInfo &Fk, const QString &sSchema, const QString &sTable, bool bReferenced)
{
    // The near end of the key is the one that must match the given table, and the far end is
    // returned. For a key from ORDERS to CUSTOMERS, asking for ORDERS with bReferenced false gives
    // CUSTOMERS, and asking for CUSTOMERS with true gives ORDERS. A key of a table to itself
    // matches both ways.
    const QString &sOwnSchema = bReferenced ? Fk.PkSchemaName : Fk.FkSchemaName;
    const QString &sOwnTable = bReferenced ? Fk.PkTableName : Fk.FkTableName;
    if (sOwnSchema.compare(sSchema, Qt::CaseInsensitive) != 0 || sOwnTable.compare(sTable, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    return TFkOtherTable { bReferenced ? Fk.FkSchemaName : Fk.PkSchemaName,
        bReferenced ? Fk.FkTableName : Fk.PkTableName };
}

bool EndsTheRun(const EVelqError &e)
{
    if (dynamic_cast<const EVelqAbort *>(&e))
        return true;
    // Busy and cancelled share their exception class with other database errors, so the message
    // text tells them apart. It must equal the KqConnectionText wording exactly.
    const QString sMessage = ExceptionMessage(e);
    return dynamic_cast<const TKqDBException *>(&e)
        && (sMessage == KqConnectionText::BusySql() || sMessage == KqConnectionText::SqlCancelled());
}

std::pair<QString, QString> SplitProperty(const QString &sLine)
{
    // The first equals sign divides, so a value may hold more of them: "a=b=c" gives "a" and
    // "b=c". A line without one is all name, with an empty value.
    const qsizetype nAt = sLine.indexOf(u'=');
    if (nAt < 0)
        return { sLine, QString() };
    return { sLine.left(nAt), sLine.mid(nAt + 1) };
}

// Defaulted here and not in the header, because the unique_ptr members point at types the header
// merely declares, and deleting them needs the full definitions included above.
TTableSpecificationTable::TTableSpecificationTable() = default;
TTableSpecificationTable::~TTableSpecificationTable() = default;
TTableSpecificationTable::TTableSpecificationTable(TTableSpecificationTable &&) noexcept = default;
TTableSpecificationTable &TTableSpecificationTable::operator=(TTableSpecificationTable &&) noexcept = default;

// The names and options are kept as references, so both must outlive the reader.
TTableSpecificationReader::TTableSpecificationReader(TKqExConnection &Connection, const TNamedList &ssTableNames,
    const TTableSpecificationDocumentOptions &Options, bool bLookUpTables)
    : m_Connection(Connection)
    , m_ssTableNames(ssTableNames)
    , m_Options(Options)
    , m_bLookUpTables(bLookUpTables)
{
    m_sToday = TodayText(Options.Now);
    // Read looks at these counts to decide whether a schema-wide detail read is worth its cost, so
    // they must be complete before the first call.
    for (qsizetype i = 0; i < ssTableNames.Count(); ++i) {
        QString sSchema;
        QString sTable;
        Split(ssTableNames.Strings(i), sSchema, sTable);
        ++m_SchemaTableCounts[sSchema];
    }
    if (Options.bOutputFk)
        m_FkList = Connection.CreateFkList(QString(), QString());
}

TTableSpecificationReader::~TTableSpecificationReader() = default;

QString TTableSpecificationReader::Rdbms()
{
    // A null string means not asked yet, so the server is questioned on first need and the text
    // reused.
    if (m_sRdbms.isNull())
        m_sRdbms = RdbmsText(m_Connection);
    return m_sRdbms;
}

QString TTableSpecificationReader::RdbmsText(TKqExConnection &Connection)
{
    const QString sName = Connection.GetRDBMSName();
    const QString sVersion = Connection.GetRDBMSVersion();
    // A name "Server 15.2" with version "15.2" stays as it is, while "Server" becomes "Server
    // 15.2". An empty version adds no trailing blank.
    if (sVersion.isEmpty() || sName.contains(sVersion))
        return sName;
    return sName + u' ' + sVersion;
}

void TTableSpecificationReader::Split(const QString &sFullName, QString &sSchema, QString &sTable) const
{
    m_Connection.SepalateFullObjectName(sFullName, sSchema, sTable);
}

std::shared_ptr<TTableInfo> TTableSpecificationReader::InfoOf(int nIndex)
{
    // Information carried by the list entry wins over a lookup. The result may be null, when
    // lookups are off for instance, and Read then handles the entry as a plain table.
    if (auto info = std::dynamic_pointer_cast<TTableInfo>(m_ssTableNames.Objects(nIndex)))
        return info;
    if (!m_bLookUpTables)
        return nullptr;
    if (!m_Tables)
        m_Tables = m_Connection.CreateTableList(QString(), true, true);
    return m_Tables->GetTableInfo(m_ssTableNames.Strings(nIndex));
}

TTableSpecificationTable TTableSpecificationReader::Read(int nIndex)
{
    TTableSpecificationTable t;
    t.sFullName = m_ssTableNames.Strings(nIndex);
    Split(t.sFullName, t.sSchema, t.sTable);
    const std::shared_ptr<TTableInfo> info = InfoOf(nIndex);
    // Compared with the schema of the previous call only: names ordered A, A, B load twice, but A,
    // B, A three times. The optional starts unset, so the first call loads even for an empty
    // schema name.
    if (!m_sSchema || *m_sSchema != t.sSchema) {
        m_LNames.reset();
        m_Comments.reset();
        m_LNames = m_Connection.CreateTableLNameList(t.sSchema, m_Options.cmCommentMode);
        m_Comments = m_Connection.CreateTableCommentList(t.sSchema, m_Options.cmCommentMode);
        m_Connection.CacheSchemaColumnList(t.sSchema);
        // One schema-wide read per kind pays off from the second table on.
        if (m_SchemaTableCounts.value(t.sSchema) > 1)
            m_Connection.CacheSchemaTableDetails(
                t.sSchema, m_Options.bOutputConstraint, m_Options.bOutputTrigger, m_Options.bOutputProperties);
        m_sSchema = t.sSchema;
    }
    t.sLName = m_LNames->Get(t.sFullName);
    t.sComment = m_Comments->Get(t.sFullName);
    // The first match decides the label. An ordinary table, or one without information, keeps it
    // empty.
    if (info) {
        if (info->IsMaterializedView())
            t.sTypeLabel = QStringLiteral("MView");
        else if (info->IsView())
            t.sTypeLabel = QStringLiteral("View");
        else if (info->IsSynonym())
            t.sTypeLabel = QStringLiteral("Synonym");
        else if (info->IsPartitionParent())
            t.sTypeLabel = QStringLiteral("Partition");
    }
    if (m_Options.bOutputIndexInfo)
        t.Indexes = m_Connection.CreateIndexList(t.sFullName);
    if (m_Options.bOutputConstraint)
        t.Constraints = m_Connection.CreateConstraintList(t.sFullName);
    if (m_Options.bOutputTrigger)
        t.Triggers = m_Connection.CreateTriggerList(t.sFullName);
    if (m_Options.bOutputProperties) {
        // The kind passed for the properties is coarser than the one for the source: a
        // materialized view asks for its properties as "VIEW" but for its source as "MATERIALIZED
        // VIEW". Partition parents and entries without information count as "TABLE".
        QString sKind = QStringLiteral("TABLE");
        if (info && info->IsMaterializedView()) {
            sKind = QStringLiteral("VIEW");
            t.sSource = m_Connection.GetSource(t.sFullName, QStringLiteral("MATERIALIZED VIEW"), QString());
        } else if (info && info->IsView()) {
            sKind = QStringLiteral("VIEW");
            t.sSource = m_Connection.GetSource(t.sFullName, QStringLiteral("VIEW"), QString());
        } else if (info && info->IsSynonym()) {
            sKind = QStringLiteral("SYNONYM");
        }
        t.Properties = m_Connection.CreateExtendProperty(t.sFullName, sKind);
    }
    t.Columns = m_Connection.CreateTableColumnDetailList(t.sFullName);
    t.ColumnLNames = m_Connection.CreateTableColumnLName(t.sFullName, m_Options.cmCommentMode);
    t.ColumnComments = m_Connection.CreateTableColumnComment(t.sFullName, m_Options.cmCommentMode, false);
    return t;
}

void RunPerTable(int nCount, const TDocumentOutputProgressEvent &OnProgress, const std::atomic<bool> *pCancel,
    const std::function<void(int)> &Step)
{
    if (OnProgress)
        OnProgress(0, nCount);
    for (int i = 0; i < nCount; ++i) {
        // Looked at before a step and not after the last one, so a flag set during the final step
        // no longer ends the run.
        if (pCancel && pCancel->load())
            throw EVelqAbort();
        Step(i);
        if (OnProgress)
            OnProgress(i + 1, nCount);
    }
}

QString JoinLines(const QStringList &lines)
{
    QString s;
    for (const QString &sLine : lines)
        s += sLine + QStringLiteral("\r\n");
    return s;
}

QString TodayText(const std::function<QDateTime()> &Now)
{
    return DateToStr(QDateTimeToDateTime(Now ? Now() : QDateTime::currentDateTime()));
}

std::vector<TEREntity *> FindEntities(const TERDocument &Document, const QStringList &ssEntityNames)
{
    std::vector<TEREntity *> entities;
    // A name listed twice gives its entity twice. The vector holds plain pointers and frees
    // nothing.
    for (const QString &sName : ssEntityNames)
        if (TEREntity *entity = Document.SearchEntity(sName))
            entities.push_back(entity);
    return entities;
}

TTableSpecificationTable ReadEntity(const TEREntity &Entity, const TERDocument &Document,
    const TEntitySpecificationOptions &Options, const QStringList &ssComments)
{
    TTableSpecificationTable t;
    t.sFullName = t.sTable = Entity.PName();
    t.sLName = Entity.LName();
    // Each line has the form "name=comment". The first whose name equals the physical name, case
    // included, is taken, and later ones are ignored.
    for (const QString &sLine : ssComments)
        if (const auto [sName, sValue] = SplitProperty(sLine); sName == Entity.PName()) {
            t.sComment = sValue;
            break;
        }
    if (const auto *view = dynamic_cast<const TERView *>(&Entity)) {
        t.sTypeLabel = QStringLiteral("View");
        t.sSource = view->Query;
    }
    // The common-column flag goes to all three column calls alike, so that names and comments are
    // asked for on the same terms as the columns. Schema, constraints, triggers and properties
    // stay unset for an entity.
    t.Columns = TERHelper::CreateColumnList(
        Entity, Document, Options.bOutputCommonColumn, Options.bDomainDecode, Options.rtRDBMSType);
    t.ColumnLNames = TERHelper::CreateColumnLNameList(Entity, Options.bOutputCommonColumn);
    t.ColumnComments = TERHelper::CreateColumnCommentList(Entity, Options.bOutputCommonColumn);
    if (Options.bOutputIndexInfo)
        t.Indexes = TERHelper::CreateIndexList(Entity);
    return t;
}
