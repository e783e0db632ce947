#pragma once

#include "db/connection/DBCommentMode.h"
#include "er/generate/ERReverse.h"

#include <QString>

#include <atomic>
#include <functional>
#include <optional>

class TERDocument;
class TERObject;
class TEREntity;
class TKqExConnection;
class TTableList;

struct TERSyncOptions
{
    // The schema brought into the diagram; empty on products without schemas.
    QString sSchema;
    TDBCommentMode CommentMode = cmLNameAndComment;
    // Only the selected entities and relationships are updated or deleted,
    // and no relationship is created.
    bool bSelectedEntityOnly = false;
    // Views and materialized views take part; off, every view in scope goes.
    bool bSyncView = true;
    bool bIndexExcludeName = true;
    // Relationships without a foreign key in the database stay.
    bool bUndefinedRelationNotDelete = true;
    // An attribute typed by a domain ("@" built-in, "*" user) keeps its type.
    bool bNoUpdateDomain = true;
    // Columns that are common attributes of the document are left out.
    bool bNoCommonAttributes = true;
};

// Brings an open diagram in line with one schema of a live database. The
// database is only read, and read whole before the diagram changes: Read may
// run on a worker (it holds the connection's busy reservation, reports
// progress and stops at a cancel flag), Apply then changes the document on the
// main thread as one undo step.
class TERSync
{
public:
    static const QString UndoCaption;

    TERSyncOptions Options;
    // After each table read: tables done, tables of the schema.
    std::function<void(int nDone, int nTotal)> OnProgress;
    // Checked before each table; set from another thread to stop.
    const std::atomic<bool> *CancelFlag = nullptr;
    // The one undo step of a run: caption and the document's modified flag.
    std::function<void(const QString &sCaption, bool bModified)> OnRegistUndo;

    // The catalog of the schema with the caches emptied first and the
    // connection's ER document detached, so names and comments come from the
    // database; the document is back on every path. Null when cancelled;
    // catalog errors and a busy connection are raised.
    std::optional<TERCatalogSnapshot> Read(TKqExConnection &Connection) const;

    // Changes the document to match the snapshot and reports the undo step.
    // A failure puts the document's text as it was before and is raised,
    // without an undo step.
    void Apply(const TERCatalogSnapshot &Snapshot, TERDocument &Document) const;

    // Read, then Apply; false when cancelled (the document untouched).
    bool Run(TKqExConnection &Connection, TERDocument &Document) const;

    // How many entities, views and subtypes Apply would delete for want of a
    // table; the document is not changed.
    int DeletedEntityCount(const TERCatalogSnapshot &Snapshot, TERDocument &Document) const;

    // The schema a diagram was read from: the one of the connection's
    // schemas that holds most of its entities (by the schema a name carries,
    // else by the table's name alone); the current schema when that ties or
    // when none holds any.
    static QString DiagramSchema(
        const TERDocument &Document, const TTableList &AllSchemas, const QString &sCurrentSchema);

private:
    void ApplyChanges(const TERCatalogSnapshot &Snapshot, TERDocument &Document) const;
    // The objects in scope that the run may delete or update.
    QList<TERObject *> ObjectsInScope(TERDocument &Document) const;
    // The diagram object a table of the snapshot stands for, or none.
    TEREntity *MatchedEntity(TERDocument &Document, const TERCatalogTable &Table) const;
};
