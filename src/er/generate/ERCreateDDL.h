#pragma once

#include "core/DateTimeUtils.h"
#include "core/FormatSettings.h"
#include "er/model/ERObject.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TERAttribute;
class TERDocument;
class TERDomainDecoder;
class TEREntity;
class TERRelation;
class TERView;

// Turns an ER document into one DDL script for the document's database type:
// header, tables with their keys and indexes, views, parent indexes and
// foreign keys, and database comments, as the document's DDL options say.
// The document is left as it was, except that every view's columns are
// rebuilt from its query, and that a modelling error makes the object at
// fault the only selected one before it is raised.
class TERCreateDDL
{
public:
    TERCreateDDL();
    ~TERCreateDDL();
    TERCreateDDL(const TERCreateDDL &) = delete;
    TERCreateDDL &operator=(const TERCreateDDL &) = delete;

    // Not owned.
    TERDocument *Document = nullptr;
    // Only the selected objects produce statements.
    bool DDL_SelectedOnly = false;
    // The built-in "@DECIMAL" is DECIMAL on MySQL (off: DOUBLE).
    bool MySQLDecimal = true;

    // The header's time and user (the logged-on user when the document names
    // no author) and the conventions its date-time is shown in; tests fix them.
    void SetClock(std::function<TDateTime()> Clock) { m_Clock = std::move(Clock); }
    void SetUserNameSource(std::function<QString()> UserName) { m_UserName = std::move(UserName); }
    void SetFormatSettings(const TFormatSettings &Settings) { m_FormatSettings = Settings; }

    // The whole script, each line ending in CR LF. Raises EERError on a
    // modelling error or a name pattern the formatter refuses; nothing is kept
    // between calls.
    QString CreateDDL();

    // One name quoted for the document's database type and options; with
    // bSeparate a schema part before the first "." is quoted on its own.
    QString SafedIdentifier(
        const QString &sIdentifier, const QString &sQuoteStart, const QString &sQuoteEnd, bool bSeparate) const;
    // A comma list of column names quoted one by one; an entry ending in
    // " DESC" keeps a lower-case " desc".
    QString SafedIdentifiersCommaText(
        const QString &sIdentifiers, const QString &sQuoteStart, const QString &sQuoteEnd) const;

    // Physical-name parts: the text after the first "." (all of it without
    // one), and the text up to and including that ".".
    static QString ObjectNamePart(const QString &sPName);
    static QString SchemaPrefix(const QString &sPName);

private:
    // The state of one CreateDDL call.
    struct TRun;

    void OutputHeader();
    void OutputTables();
    void OutputTable(TEREntity &Entity);
    void OutputIndexes(TEREntity &Entity, const QString &sTable);
    void OutputViews();
    void OutputRelations();
    void OutputParentIndex(const TERRelation &Relation, const TEREntity &Parent);
    void OutputForeignKey(TERRelation &Relation, TEREntity &Parent, TEREntity &Child);
    void OutputComments();
    void OutputSqlServerComments();

    bool IsSQLServer() const;
    bool IsOracleOrDB2() const;
    bool Chosen(const TERObject *Object) const;
    QString Quote(const QString &sIdentifier) const;
    QString QuoteColumns(const QString &sColumns) const;
    QString KeywordText(const QString &sText) const;
    QString Separator() const;
    QString CommentText(const QString &sLName, const QString &sComment) const;
    // Text for inside a string literal of the script.
    QString Literal(const QString &sText) const;
    QString DecodeType(const TEREntity &Entity, const TERAttribute &Attribute) const;
    void CheckColumns(const TEREntity &Entity, const QString &sColumns, TERObject *Fault) const;
    [[noreturn]] void FailWith(TERObject *Fault, const QString &sMessage) const;
    // The first of sNames(1), sNames(2), ... that is not in Taken.
    static QString FirstFreeName(const std::function<QString(int)> &sNames, const QSet<QString> &Taken);

    std::function<TDateTime()> m_Clock;
    std::function<QString()> m_UserName;
    TFormatSettings m_FormatSettings;
    std::unique_ptr<TRun> m_Run;
};
