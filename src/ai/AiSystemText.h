#pragma once

#include "ai/AiAssistant.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

class TColumnList;
class TFKList;
class TIndexList;
class TKqExConnection;
class TTableInfo;
class TTableList;

// The system prompt of every AI request about a database: role, product,
// current schema, answer style, the definitions of the shared tables (as DDL
// or in the compact notation) and the user's additional text. With a
// question and more than 10 shared tables only the tables whose definitions
// are most similar to the question are written (embedding ranking, cache in
// AppInternalDir("AiEmbedding")).
//
// Headless: it never processes events. bAbortFlag is read at the start of
// each table and after each progress report (at most one per 50 ms); a set
// flag ends the build with "質問は取り消されました". Errors of the
// connection, the cache file and the embedding provider pass on unchanged.
QString BuildSystemText(TKqExConnection &Connection, const QStringList *TableNames, bool bSavingTokens,
    const QString &sRagText, bool bWithIndex, bool bWithFk, bool bDescriptiveComments, bool bAnswerOnly,
    bool bAnswerWithDescription, const QString &sAdditionalText, bool &bAbortFlag,
    const TAiSystemTextProgressEvent &OnProgress);

// "質問は取り消されました"
QString AiQuestionCancelledText();

// Hands the batch embedding's progress on as the second half of the build's
// progress (the first half being the shared tables), with the abort flag
// passed through.
class TEmbeddingProgressController
{
public:
    TEmbeddingProgressController(TAiSystemTextProgressEvent Event, qint32 nOffsetCount)
        : SystemTextProgressEvent(std::move(Event))
        , nOffset(nOffsetCount)
    {
    }
    void EmbeddingProgressEvent(TAiService &Sender, qint32 nProcessed, qint32 nTotal, bool &bAbort) const;

    TAiSystemTextProgressEvent SystemTextProgressEvent;
    qint32 nOffset;
};

// A shared table as the prompt writes it: from its catalog entry, or from
// the parts of its shared name when the catalog does not list it.
struct TAiTableRef
{
    QString sSchemaName;
    QString sTableName;
    bool bView = false;
    QString sObjectType = QStringLiteral("TABLE");
};

// Upper-cased, without double quotes, opening brackets and back-quotes.
QString NormalizeTableKey(const QString &sFullName);
// Normalised full name -> entry (the first entry of a key wins).
QHash<QString, std::shared_ptr<TTableInfo>> CreateTableInfoDictionary(const TTableList &TableList);
// 1-based position of the view source's top-level "AS" (before any SELECT or
// WITH), 0 when there is none.
qint32 FindViewAsPos(const QString &sSource, bool bBackSlashEscape);
// The compact notation's type of a column ("" for bit types).
QString CompactDataType(const QString &sDataType, bool bOracle);
// A comment the compact notation counts as an explanation, not a name.
bool IsDescriptiveComment(const QString &sComment);
// How many of n ranked tables the prompt takes.
qsizetype RagWriteCount(qsizetype nEntries);

// One table (or view) as DDL, every line followed by CR LF.
QString BuildTableDdlText(TKqExConnection &Connection, const TAiTableRef &Table, const TColumnList &Columns,
    const QString &sComment, const TIndexList *Indexes, const TFKList *FKs);
// The compact notation's lines of one table. sName is how the table line
// names it; Indexes and FKs are written when given.
QStringList BuildCompactTableLines(const TAiTableRef &Table, const QString &sName, const TColumnList &Columns,
    const QString &sComment, const TIndexList *Indexes, const TFKList *FKs, bool bDescriptiveComments, bool bOracle);
