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

    // One name quoted for the document's database type and options: every
    // part that the target would not read as that very name is quoted, the
    // closing quote doubled inside; with bSeparate a schema part before the
    // first "." is quoted on its own.
    QString SafedIdentifier(
        const QString &sIdentifier, const QString &sQuoteStart, const QString &sQuoteEnd, bool bSeparate) const;
    // A comma list of column names quoted one by one; an entry ending in
    // " DESC" or " ASC" keeps it in lower case.
    QString SafedIdentifiersCommaText(
        const QString &sIdentifiers, const QString &sQuoteStart, const QString &sQuoteEnd) const;

    // An index entry that is one parenthesised expression, or a function name
    // followed by its parenthesised arguments, with nothing after it and no
    // semicolon or line break in it: DDL writes it as it stands.
    static bool IsIndexExpression(const QString &sText, bool bBackSlashEscape);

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
    // A name made from a pattern and the table's name: its object part is
    // read in the target's own case, as a plain identifier would be, so that
    // "orders" gives orders_PKC and not "orders_PKC"; a schema part keeps its
    // case as the table's does.
    QString QuoteGenerated(const QString &sName) const;
    QString QuoteName(const QString &sIdentifier, const QString &sQuoteStart, const QString &sQuoteEnd, bool bSeparate,
        bool bKeepCase) const;
    QString QuoteColumns(const QString &sColumns) const;
    // An index's column list: an entry that names no column of the entity
    // but is one expression is written as it stands.
    QString QuoteIndexColumns(const TEREntity &Entity, const QString &sColumns) const;
    QString QuoteColumnList(const QString &sColumns, const QString &sQuoteStart, const QString &sQuoteEnd,
        const TEREntity *IndexOf) const;
    // "-- " and the text on one line.
    static QString CommentLine(const QString &sText);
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
