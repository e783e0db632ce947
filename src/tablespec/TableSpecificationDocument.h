#pragma once

#include "db/connection/DBCommentMode.h"
#include "db/connection/TriggerList.h"
#include "er/model/ERDomain.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TColumnList;
class TERDocument;
class TEREntity;
class EVelqError;
class TCommentDictionary;
class TConstraintList;
class TFKInfo;
class TFKList;
class TIndexInfo;
class TIndexList;
class TKqExConnection;
class TNamedList;
class TTableInfo;

// What the text forms of the table specification (site and Markdown) hold.
struct TTableSpecificationDocumentOptions
{
    QString sSystemName;
    QString sSubSystemName;
    QString sAuthor;
    // Site only: pages and menu named with the schema, foreign-key names and
    // referenced tables shown with it.
    bool bWithSchema = false;
    bool bOutputIndexInfo = false;
    bool bOutputConstraint = false;
    bool bOutputFk = false;
    bool bOutputTrigger = false;
    // Product properties, and the source of views.
    bool bOutputProperties = false;
    TDBCommentMode cmCommentMode = cmNone;
    // Markdown only: cells padded so the pipes line up in a fixed-width font.
    bool bCollumnArrange = false;
    // The clock of the creation date; unset: now.
    std::function<QDateTime()> Now;
};

// (position, maximum) after each step of a run.
using TDocumentOutputProgressEvent = std::function<void(int nPosition, int nMax)>;

// A name without its double quotes, brackets and backquotes.
QString StripNameQuotes(const QString &sName);
// The name with each of \ / : * ? " < > | replaced by "_".
QString ReplacePageNameChars(const QString &sName);
// "Yes (PK)", "Yes", "(PK)" or empty: NOT NULL and whether the column is one
// of the comma-separated primary-key columns (exact).
QString NotNullText(bool bNotNull, const QString &sColumn, const QString &sPrimaryKeys);
// "制約" for a unique constraint, "Yes" for a unique index, else empty.
QString UniqueText(const TIndexInfo &Index);
// A failure no fallback may hide: a cancel, or the connection busy with or
// cancelling another run.
bool EndsTheRun(const EVelqError &e);
// The name and value parts of a property line "name=value".
std::pair<QString, QString> SplitProperty(const QString &sLine);

// The far table of a foreign key seen from sSchema.sTable: the referenced
// table, or with bReferenced the referencing one. None when the key does not
// start (or with bReferenced end) at that table; names compare ignoring case.
struct TFkOtherTable
{
    QString sSchema;
    QString sTable;
};
std::optional<TFkOtherTable> FkOtherTable(
    const TFKInfo &Fk, const QString &sSchema, const QString &sTable, bool bReferenced);

// One chosen table's catalog data, read as both text forms need it.
struct TTableSpecificationTable
{
    QString sFullName;
    QString sSchema;
    QString sTable;
    QString sLName;
    QString sComment;
    // "MView", "View", "Synonym", "Partition" or empty.
    QString sTypeLabel;
    QString sSource;
    std::unique_ptr<TColumnList> Columns;
    std::unique_ptr<TCommentDictionary> ColumnLNames;
    std::unique_ptr<TCommentDictionary> ColumnComments;
    // Unset when not asked for.
    std::unique_ptr<TIndexList> Indexes;
    std::unique_ptr<TConstraintList> Constraints;
    std::unique_ptr<TTriggerList> Triggers;
    std::optional<QStringList> Properties;

    TTableSpecificationTable();
    ~TTableSpecificationTable();
    TTableSpecificationTable(TTableSpecificationTable &&) noexcept;
    TTableSpecificationTable &operator=(TTableSpecificationTable &&) noexcept;
};

// Reads the chosen tables one by one: table dictionaries and the column
// cache once per schema, the foreign keys of the whole database once.
class TTableSpecificationReader
{
public:
    // bLookUpTables: a table listed without TTableInfo is looked up in the
    // connection's table list (fetched on first need).
    TTableSpecificationReader(TKqExConnection &Connection, const TNamedList &ssTableNames,
        const TTableSpecificationDocumentOptions &Options, bool bLookUpTables);
    ~TTableSpecificationReader();

    // Unset unless foreign keys are asked for.
    TFKList *FkList() const { return m_FkList.get(); }
    TTableSpecificationTable Read(int nIndex);
    // The date of the information sections in the short date format.
    const QString &Today() const { return m_sToday; }
    // The product name, a blank and its version.
    QString Rdbms();
    // The same of a connection: the version once, also where the name the
    // server gives holds it already.
    static QString RdbmsText(TKqExConnection &Connection);
    void Split(const QString &sFullName, QString &sSchema, QString &sTable) const;

private:
    std::shared_ptr<TTableInfo> InfoOf(int nIndex);

    TKqExConnection &m_Connection;
    const TNamedList &m_ssTableNames;
    const TTableSpecificationDocumentOptions &m_Options;
    bool m_bLookUpTables;
    std::unique_ptr<TFKList> m_FkList;
    std::unique_ptr<class TTableList> m_Tables;
    std::unique_ptr<TCommentDictionary> m_LNames;
    std::unique_ptr<TCommentDictionary> m_Comments;
    std::optional<QString> m_sSchema;
    // Schema -> how many of the chosen tables it holds.
    QHash<QString, int> m_SchemaTableCounts;
    QString m_sToday;
    QString m_sRdbms;
};

// What the entity form of the text specification holds.
struct TEntitySpecificationOptions
{
    // Data types decoded for rtRDBMSType; without, a domain list is written.
    bool bDomainDecode = false;
    TRDBMSType rtRDBMSType = rtOracle;
    QString sSystemName;
    QString sSubSystemName;
    QString sAuthor;
    bool bOutputCommonColumn = false;
    bool bOutputIndexInfo = false;
    bool bOutputFk = false;
    // The caption of the row showing the entity's tag.
    QString sTagCaption;
    bool bCollumnArrange = false;
    std::function<QDateTime()> Now;
};

// An entity of the document read as a table: its lists from the ER helper.
TTableSpecificationTable ReadEntity(const TEREntity &Entity, const TERDocument &Document,
    const TEntitySpecificationOptions &Options, const QStringList &ssComments);
// The physical names of the chosen entities found in the document (names
// matching no entity are skipped), in list order.
std::vector<TEREntity *> FindEntities(const TERDocument &Document, const QStringList &ssEntityNames);
QString TodayText(const std::function<QDateTime()> &Now);

// Calls Step for every table with progress (0, n) .. (n, n); a set cancel
// flag, looked at before each table, ends the run with EVelqAbort.
void RunPerTable(int nCount, const TDocumentOutputProgressEvent &OnProgress, const std::atomic<bool> *pCancel,
    const std::function<void(int)> &Step);

// Section texts: every line followed by CR LF, the last one too.
QString JoinLines(const QStringList &lines);
