#pragma once

#include "tablespec/TableSpecificationDocument.h"

#include <QHash>

// The output page of each table, keyed by its name without quotes as
// "schema.table" (or the bare name when it has no schema).
using TTableSpecificationPages = QHash<QString, QString>;

// Whether schema.table (the bare table when it has no schema) has a page in
// this run, compared with case.
bool IsTableInOutput(const QString &sSchemaName, const QString &sTableName, const TTableSpecificationPages &Pages);

// The table specification as a small static site: "index.html" with a menu
// of the tables beside a frame, one page per table in "tables/" and the
// style sheet in both folders. Headless, so a worker can run it.
class TTableSpecificationHtml
{
public:
    TTableSpecificationHtml() = delete;

    // ssTableNames: full names as the chosen-table list spells them, each
    // carrying its TTableInfo or none. Progress runs per table; a set cancel
    // flag ends the run with EVelqAbort like an error: pages written stay,
    // no index or style sheet is written.
    static void OutputHtml(const QString &sFolder, const TNamedList &ssTableNames, TKqExConnection &Connection,
        const TTableSpecificationDocumentOptions &Options, const TDocumentOutputProgressEvent &OnProgress = {},
        const std::atomic<bool> *pCancel = nullptr);

    // The entity form: "entities/" holds a page per chosen entity (names
    // matching no entity are skipped) and, when the types are not decoded,
    // the domain list, which the menu then opens first.
    static void OutputHtml(const QString &sFolder, const QStringList &ssEntityNames, const TERDocument &ERDocument,
        const TEntitySpecificationOptions &Options, const TDocumentOutputProgressEvent &OnProgress = {},
        const std::atomic<bool> *pCancel = nullptr);

    static void OutputCSS(const QString &sFileName);
    static void OutputCSS_v2(const QString &sFileName);

    // The sections of a page; each text ends with CR LF.
    static QString TableTitleTag(const QString &sSchemaName, const QString &sTableName, const QString &sTableLName);
    static QString TableInfoTag(const QString &sSystemName, const QString &sSubSystemName, const QString &sAuthor,
        const QString &sToday, const QString &sComment, const QString &sOptionalName, const QString &sOptionalValue,
        bool bEntityMode);
    static QString ColumnInfoTag(const TColumnList &ColumnList, const TCommentDictionary &dicColumnLNames,
        const TCommentDictionary &dicComments);
    static QString SourceTag(const QString &sSource);
    static QString IndexInfoTag(const TIndexList &IndexList);
    static QString ConstraintInfoTag(const TConstraintList &ConstraintList);
    // The keys of the table (FkInfoTag) or those referencing it (FkPkInfoTag);
    // the other table is linked when it has a page among Pages.
    static QString FkInfoTag(const QString &sSchemaName, const QString &sTableName, const TFKList &FkList,
        const TTableSpecificationPages &Pages, bool bRelationshipMode, bool bWithSchema);
    static QString FkPkInfoTag(const QString &sSchemaName, const QString &sTableName, const TFKList &FkList,
        const TTableSpecificationPages &Pages, bool bRelationshipMode, bool bWithSchema);
    static QString TriggerInfoTag(const TTriggerList &TriggerList, const QString &sDefaultSchema);
    static QString PropertiesTag(const QStringList &ssProperties);

    // A page name as it goes into href and src: "%" and "#" percent-encoded.
    static QString PageHref(const QString &sPageName);
};
