#pragma once

#include "er/generate/ERCreateDDL.h"
#include "er/model/ERDomain.h"

#include <QSet>
#include <QStringList>

#include <memory>

// What one CreateDDL call builds up; made at its start and freed when it ends
// or fails. The name sets hold upper-cased texts, so that they compare
// without regard to case.
struct TERCreateDDL::TRun
{
    // An empty string is an empty line; an item may hold line breaks.
    QStringList Lines;
    // "table,columns" of every index written, and of the unique ones alone:
    // a plain index is left out after any index on its columns, a unique one
    // only after a unique one, so that no uniqueness is lost.
    QSet<QString> IndexedColumns;
    QSet<QString> UniqueIndexedColumns;
    // Index and foreign-key names as written (schema and quotes included).
    QSet<QString> IndexNames;
    QSet<QString> FkNames;
    // The document's objects in the chosen order; not owned.
    TERObjectList Objects;
    std::unique_ptr<TERDomainDecoder> Decoder;
    QString sQuoteStart;
    QString sQuoteEnd;
};
