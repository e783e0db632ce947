/*
 * Builds the DDL or PL/SQL text that describes one Oracle object. GetSource is the way in: it
 * picks a route by server version and object type, tries GetSource_FromMetadata first where that
 * applies, and otherwise hands over to a builder that reads one dictionary view and puts the
 * statement together. Over ODBC, metadata and view texts travel through DBMS_OUTPUT: OutputBlock
 * writes a PL/SQL block and RunOutputBlock runs it and gathers the printed lines. The four
 * scheduler builders share SchedulerSource, giving it a select, a procedure name and a function
 * that turns the row into arguments. The dictionary builders other than the ODBC view branch
 * return an empty string when no row is found.
 */
#include "core/DataSet.h"
#include "core/Field.h"
#include "core/Logger.h"
#include "core/Utils.h"
#include "db/connection/KqConnectionProvider.h"
#include "db/connection/KqDBException.h"
#include "db/connection/KqExConnection.h"
#include "db/vendor/DBVendorOp_Oracle.h"
#include "db/vendor/OracleSupport.h"
#include "sql/SqlScanner.h"

#include <QRegularExpression>

// Object sources: DBMS_METADATA where the server has it, else texts built
// from the data dictionary.

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Without trailing blanks and control characters.
QString TrimRight(const QString &sText)
{
    // Counts back from the end, so blanks inside the text and at its start stay. Text made up of
    // nothing but blanks and control characters becomes empty, since n stops at 0.
    qsizetype n = sText.size();
    while (n > 0 && sText.at(n - 1) <= u' ')
        --n;
    return sText.left(n);
}

QStringList TextLines(const QString &sText)
{
    // The CR LF pair has to come first in the pattern. With a lone CR tried before it, each pair
    // would count as two breaks and add an empty line.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList ssLines = sText.split(lineBreak);
    // A closing line break makes split return an empty last entry, which is no line of the text.
    // "a\r\nb\r\n" gives "a", "b" and "", and the last one goes; empty text gives an empty list.
    // Only one entry is removed, so further blank lines at the end remain.
    if (!ssLines.isEmpty() && ssLines.last().isEmpty())
        ssLines.removeLast();
    return ssLines;
}

// An anonymous block that prints sSelect's text through DBMS_OUTPUT in
// pieces of 60 characters: whole characters (old servers take at most 255
// bytes a line, and a byte-wise cut splits multibyte characters).
QString OutputBlock(const QString &sSelect)
{
    // sSelect has to be a complete PL/SQL statement, semicolon included, that selects into the
    // variable ddl. The loop counts from 0 while substr counts from 1, hence n + 1: a text of 130
    // characters is printed as 60, 60 and 10. If ddl is null, its length is null too, the loop
    // condition is not true and nothing is printed.
    const QString lines[] = { QStringLiteral("declare"), QStringLiteral("  i number;"), QStringLiteral("  n number;"),
        QStringLiteral("  len number;"), QStringLiteral("  ddl varchar2(32000);"), QStringLiteral("begin"),
        QStringLiteral("  dbms_output.enable(32000);"), sSelect, QStringLiteral("  len := length(ddl);"),
        QStringLiteral("  n := 0;"), QStringLiteral("  while (n < len) loop"),
        QStringLiteral("   dbms_output.put_line(substr(ddl, n + 1, 60));"), QStringLiteral("  \tn := n + 60;"),
        QStringLiteral("  end loop;"), QStringLiteral("end;") };
    QString sBlock;
    for (const QString &sLine : lines)
        sBlock += sLine + kCrLf;
    return sBlock;
}

} // namespace

QString TDBVendorOp_Oracle::RunOutputBlock(TKqExConnection &Connection, const QString &sBlock)
{
    {
        // The inner braces end the life of detach as soon as the block has run, also when
        // ExecuteSQL throws, so that it no longer exists while the lines are fetched below.
        const TInfoMessageDetach detach(Connection);
        Connection.ExecuteSQL(sBlock);
    }
    QString sText;
    QString sLine;
    // The DBMS_OUTPUT buffer belongs to the session, so the lines must be fetched over the
    // connection that ran the block. They are joined with nothing between them, because each is a
    // slice of one text; a separator would put a break after every 60 characters.
    while (DbmsOutputGetLine(Connection, sLine))
        sText += sLine;
    return sText;
}

QString TDBVendorOp_Oracle::GetSource(
    TKqExConnection &Connection, const QString &sFullObjectName, const QString &sObjectType, const QString &)
{
    // Types that go straight to the dictionary builders, whatever the server version.
    static const QStringList noMetadata = { QStringLiteral("PROCEDURE"), QStringLiteral("FUNCTION"),
        QStringLiteral("PACKAGE"), QStringLiteral("PACKAGE BODY"), QStringLiteral("DATABASE LINK"),
        QStringLiteral("JOB"), QStringLiteral("PROGRAM"), QStringLiteral("SCHEDULE"), QStringLiteral("WINDOW") };
    if (GetRDBMSMajorVersionNo(Connection) >= 9 && !noMetadata.contains(sObjectType)) {
        try {
            const QString sDdl = GetSource_FromMetadata(Connection, sFullObjectName, sObjectType);
            // Metadata text is returned as it came, except for triggers, which are split into
            // lines and rebuilt with CR LF ends.
            if (sObjectType != QLatin1String("TRIGGER"))
                return sDdl;
            // The server adds the trigger's state as a statement of its own.
            QStringList ssLines = TextLines(sDdl);
            // 13 is the length of "ALTER TRIGGER". The text was trimmed before it got here, so no
            // blank line can follow that statement and looking at the last line is enough.
            if (!ssLines.isEmpty()
                && ssLines.last().left(13).compare(QLatin1String("ALTER TRIGGER"), Qt::CaseInsensitive) == 0)
                ssLines.removeLast();
            QString sText;
            for (const QString &sLine : ssLines)
                sText += sLine + kCrLf;
            return sText;
        } catch (const std::exception &e) {
            // A failed metadata call is not reported to the caller. It leaves a debug entry, and
            // control goes on to the dictionary builders below, just as for an older server.
            Connection.Logger().WriteDebug(QLatin1String("Oracle: source from the dictionary: ") + ExceptionMessage(e));
        }
    }
    if (sObjectType == QLatin1String("TABLE"))
        return GetTableSource(Connection, sFullObjectName);
    if (sObjectType == QLatin1String("VIEW"))
        return GetViewSource(Connection, sFullObjectName);
    if (sObjectType == QLatin1String("SYNONYM"))
        return GetSynonymSource(Connection, sFullObjectName);
    if (sObjectType == QLatin1String("SEQUENCE"))
        return GetSequenceSource(Connection, sFullObjectName);
    if (sObjectType == QLatin1String("DATABASE LINK"))
        return GetDatabaseLinkSource(Connection, sFullObjectName);
    if (sObjectType == QLatin1String("JOB"))
        return GetJobSource(Connection, sFullObjectName);
    if (sObjectType == QLatin1String("PROGRAM"))
        return GetProgramSource(Connection, sFullObjectName);
    if (sObjectType == QLatin1String("SCHEDULE"))
        return GetScheduleSource(Connection, sFullObjectName);
    if (sObjectType == QLatin1String("WINDOW"))
        return GetWindowSource(Connection, sFullObjectName);
    // Every type without a builder of its own ends here, and its name is looked up as TYPE in the
    // source view.
    return GetStoredSource(Connection, sFullObjectName, sObjectType);
}

QString TDBVendorOp_Oracle::GetStoredSource(
    TKqExConnection &Connection, const QString &sFullObjectName, const QString &sObjectType)
{
    QString sOwner;
    QString sName;
    SplitOracleName(*this, Connection, AsciiUpperCase(sFullObjectName), true, sOwner, sName);
    // The statement is left with the quote around NAME still open; both branches below start by
    // closing it. Quotes inside the names are doubled, as a single one would end the literal
    // early.
    QString sSql = QLatin1String("select TEXT from ") + OraclePrefix(Connection)
        + QLatin1String("_SOURCE where OWNER='") + DoubleSingleQuotes(sOwner) + QLatin1String("' and NAME='")
        + DoubleSingleQuotes(sName);
    // Procedures and functions share one namespace in a schema, so asking for either type finds
    // the object even if the caller named the other. LINE gives the order of the text, which the
    // view does not promise by itself.
    if (sObjectType == QLatin1String("PROCEDURE") || sObjectType == QLatin1String("FUNCTION"))
        sSql += QLatin1String("' and TYPE in ('PROCEDURE', 'FUNCTION') order by LINE");
    else
        sSql += QLatin1String("' and TYPE='") + DoubleSingleQuotes(sObjectType) + QLatin1String("' order by LINE");
    const std::unique_ptr<TDataSet> dataSet = OpenOracleCatalog(Connection, sSql);
    QStringList ssLines;
    // The stored lines can carry their own line ends. These are cut off here so that the CR LF
    // added at the end is the only one.
    for (; !dataSet->Eof(); dataSet->Next())
        ssLines << TrimRight(OracleText(*dataSet, 0));
    if (ssLines.isEmpty())
        return QString();
    // Types that get "or replace" in the header; any other type gets a plain "create".
    static const QStringList replaced = { QStringLiteral("FUNCTION"), QStringLiteral("INDEX TYPE"),
        QStringLiteral("JAVA"), QStringLiteral("LIBRARY"), QStringLiteral("OPERATOR"), QStringLiteral("OUTLINE"),
        QStringLiteral("PACKAGE"), QStringLiteral("PACKAGE BODY"), QStringLiteral("PROCEDURE"),
        QStringLiteral("SYNONYM"), QStringLiteral("TRIGGER"), QStringLiteral("TYPE"), QStringLiteral("TYPE BODY") };
    QString sPrefix = QStringLiteral("create ");
    if (replaced.contains(sObjectType)) {
        const QString &sFirst = ssLines.first();
        // The header follows the case of the source, judged by its first character alone.
        // "procedure p" starts with a letter that upper-casing changes, so it gets "create or
        // replace "; "PROCEDURE P" gets the capital form, and so does an empty first line.
        const bool bLower = !sFirst.isEmpty() && sFirst.at(0) != QChar(AsciiUpperChar(sFirst.at(0).unicode()));
        sPrefix = bLower ? QStringLiteral("create or replace ") : QStringLiteral("CREATE OR REPLACE ");
    }
    ssLines.first().prepend(sPrefix);
    QString sText;
    // The lines were trimmed when read, so this second trim matters only when the first source
    // line was empty and the header's own trailing blank is left at its end.
    for (const QString &sLine : ssLines)
        sText += TrimRight(sLine) + kCrLf;
    return sText;
}

QString TDBVendorOp_Oracle::GetSource_FromMetadata(
    TKqExConnection &Connection, const QString &sFullObjectName, const QString &sObjectType)
{
    QString sOwner;
    QString sName;
    SplitOracleName(*this, Connection, AsciiUpperCase(sFullObjectName), true, sOwner, sName);
    // The order is that of get_ddl: type, name, schema. DBMS_METADATA spells its types with
    // underscores, so "MATERIALIZED VIEW" has to become "MATERIALIZED_VIEW". The replacement works
    // on a copy, as replace changes the string it is called on.
    const QString sArguments = u'\'' + DoubleSingleQuotes(AsciiUpperCase(QString(sObjectType).replace(u' ', u'_')))
        + QLatin1String("', '") + DoubleSingleQuotes(sName) + QLatin1String("', '") + DoubleSingleQuotes(sOwner)
        + u'\'';
    // Off ODBC the text is read as an ordinary column. If that select returns no row, control
    // falls through to the output block, which is the regular way on ODBC. Errors are not caught
    // here; GetSource relies on them to switch to the dictionary.
    if (!OracleOnOdbc(Connection)) {
        const std::unique_ptr<TDataSet> dataSet = OpenOracleCatalog(Connection,
            QLatin1String("select dbms_metadata.get_ddl(") + sArguments + QLatin1String(") as TEXT from DUAL"));
        if (!dataSet->Eof())
            return OracleText(*dataSet, 0).trimmed();
    }
    return RunOutputBlock(Connection,
        OutputBlock(QLatin1String("  select dbms_metadata.get_ddl(") + sArguments
            + QLatin1String(") as TEXT into ddl from DUAL;")))
        .trimmed();
}

QString TDBVendorOp_Oracle::GetViewSource(TKqExConnection &Connection, const QString &sFullViewName)
{
    QString sOwner;
    QString sName;
    Connection.SepalateFullObjectName(sFullViewName, sOwner, sName);
    const QString sPrefix = OraclePrefix(Connection);
    // Over ODBC the text is printed by a block instead of being read as a column, and the CREATE
    // line put before it uses the view name just as the caller wrote it.
    if (OracleOnOdbc(Connection)) {
        // Oracle treats an empty literal as null, and comparing OWNER with null matches no row, so
        // an unqualified name needs the current schema filled in.
        if (sOwner.isEmpty())
            sOwner = GetCurrentSchema(Connection);
        return QLatin1String("CREATE OR REPLACE VIEW ") + sFullViewName + QLatin1String(" AS ") + kCrLf
            + RunOutputBlock(Connection,
                OutputBlock(QLatin1String("  select text into ddl from ") + sPrefix
                    + QLatin1String("_VIEWS where OWNER='") + DoubleSingleQuotes(sOwner)
                    + QLatin1String("' and VIEW_NAME='") + DoubleSingleQuotes(sName) + QLatin1String("';")));
    }
    const std::unique_ptr<TDataSet> dataSet = OpenOracleCatalog(Connection,
        QLatin1String("select text from ") + sPrefix + QLatin1String("_VIEWS where OWNER='")
            + DoubleSingleQuotes(sOwner) + QLatin1String("' and VIEW_NAME='") + DoubleSingleQuotes(sName) + u'\'');
    return dataSet->Eof() ? QString() : OracleText(*dataSet, 0).trimmed();
}

QString TDBVendorOp_Oracle::GetSynonymSource(TKqExConnection &Connection, const QString &sSynonymName)
{
    QString sOwner;
    QString sName;
    SplitOracleName(*this, Connection, AsciiUpperCase(sSynonymName), true, sOwner, sName);
    const std::unique_ptr<TDataSet> dataSet = OpenOracleCatalog(Connection,
        QLatin1String("select * from ") + OraclePrefix(Connection) + QLatin1String("_synonyms where OWNER='")
            + DoubleSingleQuotes(sOwner) + QLatin1String("' and SYNONYM_NAME = '") + DoubleSingleQuotes(sName) + u'\'');
    if (dataSet->Eof())
        return QString();
    const QString sSynonym = OracleText(*dataSet, QStringLiteral("SYNONYM_NAME"));
    const QString sTarget = QLatin1String("  FOR ") + OracleText(*dataSet, QStringLiteral("TABLE_OWNER")) + u'.'
        + OracleText(*dataSet, QStringLiteral("TABLE_NAME"));
    // Public synonyms are listed under the owner PUBLIC, which is a keyword of the statement and
    // not a schema to put before the name. For owner HR, synonym EMP and table STAFF.PEOPLE the
    // text is "CREATE OR REPLACE SYNONYM HR.EMP", then "  FOR STAFF.PEOPLE" on the next line.
    QString sText = SameTextAscii(sOwner, u"PUBLIC")
        ? QLatin1String("CREATE OR REPLACE PUBLIC SYNONYM ") + sSynonym + kCrLf + sTarget
        : QLatin1String("CREATE OR REPLACE SYNONYM ") + DoubleSingleQuotes(sOwner) + u'.' + sSynonym + kCrLf + sTarget;
    // A link name belongs directly after the target, as in STAFF.PEOPLE@REMOTE, so it is appended
    // before any line end is written.
    const QString sLink = OracleText(*dataSet, QStringLiteral("DB_LINK"));
    if (!sLink.isEmpty())
        sText += u'@' + sLink;
    return sText;
}

QString TDBVendorOp_Oracle::GetSequenceSource(TKqExConnection &Connection, const QString &sFullSequenceName)
{
    const QString sFullName = AsciiUpperCase(sFullSequenceName);
    QString sOwner;
    QString sName;
    SplitOracleName(*this, Connection, sFullName, true, sOwner, sName);
    // The limits and the increment are turned into text by the server, because sequence bounds can
    // have more digits than a 64-bit integer holds.
    const std::unique_ptr<TDataSet> dataSet = OpenOracleCatalog(Connection,
        QLatin1String(
            "select to_char(MIN_VALUE) as MIN_VALUE, to_char(MAX_VALUE) as MAX_VALUE, to_char(INCREMENT_BY) as "
            "INCREMENT_BY, CYCLE_FLAG, ORDER_FLAG, CACHE_SIZE from ")
            + OraclePrefix(Connection) + QLatin1String("_SEQUENCES where SEQUENCE_OWNER='") + DoubleSingleQuotes(sOwner)
            + QLatin1String("' and SEQUENCE_NAME = '") + DoubleSingleQuotes(sName) + u'\'');
    if (dataSet->Eof())
        return QString();
    QStringList ssLines = { QLatin1String("CREATE SEQUENCE ") + sFullName,
        QLatin1String("  INCREMENT BY ") + OracleText(*dataSet, QStringLiteral("INCREMENT_BY")),
        QLatin1String("  MINVALUE ") + OracleText(*dataSet, QStringLiteral("MIN_VALUE")),
        QLatin1String("  MAXVALUE ") + OracleText(*dataSet, QStringLiteral("MAX_VALUE")) };
    // CYCLE is written only when set, since its absence already means no cycling. ORDER and
    // NOORDER are both spelled out.
    if (OracleText(*dataSet, QStringLiteral("CYCLE_FLAG")) == QLatin1String("Y"))
        ssLines << QStringLiteral("  CYCLE");
    ssLines << (OracleText(*dataSet, QStringLiteral("ORDER_FLAG")) == QLatin1String("Y") ? QStringLiteral("  ORDER")
                                                                                         : QStringLiteral("  NOORDER"));
    const int nCache = OracleInt(*dataSet, QStringLiteral("CACHE_SIZE"), 0);
    // A cache size of 0 marks a sequence without a cache and must become NOCACHE, as CACHE 0 is
    // not valid. A size of 20 gives "  CACHE 20".
    ssLines << (nCache != 0 ? QLatin1String("  CACHE ") + QString::number(nCache) : QStringLiteral("  NOCACHE"));
    return ssLines.join(kCrLf) + kCrLf;
}

QString TDBVendorOp_Oracle::GetDatabaseLinkSource(TKqExConnection &Connection, const QString &sFullDBLinkName)
{
    QString sOwner;
    QString sName;
    // The link name is passed on in the caller's spelling, not upper-cased as in the stored
    // source, synonym and sequence builders.
    SplitOracleName(*this, Connection, sFullDBLinkName, true, sOwner, sName);
    const std::unique_ptr<TDataSet> dataSet
        = Connection.CreateResultSet(QLatin1String("select OWNER, DB_LINK, USERNAME, HOST from ")
            + OraclePrefix(Connection) + QLatin1String("_DB_LINKS where OWNER = ") + QuoteSqlString(sOwner)
            + QLatin1String(" and DB_LINK = ") + QuoteSqlString(sName));
    if (dataSet->Eof())
        return QString();
    const QString sLinkOwner = OracleText(*dataSet, QStringLiteral("OWNER"));
    const QString sLink = OracleText(*dataSet, QStringLiteral("DB_LINK"));
    const QString sUser = OracleText(*dataSet, QStringLiteral("USERNAME"));
    const QString sHost = OracleText(*dataSet, QStringLiteral("HOST"));
    // Lines here and in the scheduler texts end in a lone carriage return, not in kCrLf.
    QString sText = sLinkOwner != QLatin1String("PUBLIC")
        ? QLatin1String("CREATE DATABASE LINK ") + sLinkOwner + u'.' + sLink + u'\r'
        : QLatin1String("CREATE PUBLIC DATABASE LINK ") + sLink + u'\r';
    // A link without a stored user gets no CONNECT clause. CURRENT_USER is a keyword and takes no
    // password; for a named user asterisks are written, because the select reads no password. The
    // result must have the real one filled in before it can recreate the link.
    if (!sUser.isEmpty())
        sText += (sUser == QLatin1String("CURRENT_USER")
                         ? QStringLiteral("  CONNECT TO CURRENT_USER")
                         : QLatin1String("  CONNECT TO ") + sUser + QLatin1String(" IDENTIFIED BY ******** "))
            + u'\r';
    if (!sHost.isEmpty())
        sText += QLatin1String("  USING ") + QuoteSqlString(sHost) + u'\r';
    return sText;
}

// ---- Scheduler objects

QString TDBVendorOp_Oracle::SchedulerSource(TKqExConnection &Connection, const QString &sFullName,
    const QString &sSelect, const char *sCreate,
    const std::function<QList<TSchedulerArgument>(const TDataSet &)> &Arguments)
{
    // Servers without the scheduler views give an empty text here, before a select on them could
    // fail.
    if (!IsSchedulerDictionaryAvailable(Connection))
        return QString();
    QString sOwner;
    QString sName;
    Connection.SepalateFullObjectName(sFullName, sOwner, sName);
    // sSelect carries %1 for the owner and %2 for the name, both already inside quotes, so the
    // values only need their own quotes doubled. Passing both in one arg call matters: with two
    // calls in a row, a "%2" inside the owner would be replaced as well.
    const std::unique_ptr<TDataSet> dataSet
        = Connection.CreateResultSet(sSelect.arg(DoubleSingleQuotes(sOwner), DoubleSingleQuotes(sName)));
    if (dataSet->Eof())
        return QString();
    QString sText;
    for (const TSchedulerArgument &argument : Arguments(*dataSet)) {
        // An empty value normally leaves the argument out, so the procedure's own default applies;
        // bAlways keeps it in.
        if (argument.sValue.isEmpty() && !argument.bAlways)
            continue;
        // Three cases: an empty value that must appear becomes the bare word null, text becomes a
        // quoted literal, and numbers and booleans go in as they are, such as "enabled => TRUE".
        // Quoting null would pass a four-letter string.
        const QString sValue = argument.sValue.isEmpty() && argument.bAlways ? QStringLiteral("null")
            : argument.bQuoted                                               ? QuoteSqlString(argument.sValue)
                                                                             : argument.sValue;
        sText += QLatin1String("    ") + QLatin1String(argument.sName) + QLatin1String(" => ") + sValue
            + QLatin1String(", \r");
    }
    // Each argument ends in a comma, a blank and a carriage return. The trim removes the last two,
    // which leaves the comma as the final character for chop; without the trim, chop would take
    // the carriage return and the comma would break the call.
    sText = TrimRight(sText);
    sText.chop(1);
    return QLatin1String("begin \r  DBMS_SCHEDULER.") + QLatin1String(sCreate) + QLatin1String("(\r") + sText
        + QLatin1String("\r  );\rend;");
}

namespace {

QString Value(const TDataSet &Row, const char *sName)
{
    return OracleText(Row, QLatin1String(sName));
}

// NAME, preceded by OWNER and "." when there is an owner.
QString Qualified(const TDataSet &Row, const char *sOwner, const char *sName)
{
    // With neither owner nor name the result is empty, and SchedulerSource then drops the
    // argument. That is how a job without a program gets no program_name.
    const QString sOwnerText = Value(Row, sOwner);
    return sOwnerText.isEmpty() ? Value(Row, sName) : sOwnerText + u'.' + Value(Row, sName);
}

} // namespace

QString TDBVendorOp_Oracle::GetJobSource(TKqExConnection &Connection, const QString &sFullJobName)
{
    // The placeholders are filled in by SchedulerSource. TO_CHAR without a format follows the
    // session's date settings, so the dates in the text depend on the connection that read them.
    const QString sSelect
        = QLatin1String("select   JOB_CREATOR   , OWNER   , CLIENT_ID   , JOB_NAME   , COMMENTS   , FLAGS   , "
                        "GLOBAL_UID   , PROGRAM_OWNER   , PROGRAM_NAME   , JOB_TYPE   , JOB_ACTION   , "
                        "NUMBER_OF_ARGUMENTS   , SCHEDULE_OWNER   , SCHEDULE_NAME   , TO_CHAR(START_DATE) as "
                        "START_DATE   , REPEAT_INTERVAL   , TO_CHAR(END_DATE) as END_DATE   , JOB_CLASS   , "
                        "ENABLED   , AUTO_DROP   , RESTARTABLE   , STATE   , JOB_PRIORITY   , RUN_COUNT   , "
                        "MAX_RUNS   , FAILURE_COUNT   , MAX_FAILURES   , RETRY_COUNT   , LAST_START_DATE   , "
                        "LAST_RUN_DURATION   , NEXT_RUN_DATE   , SCHEDULE_LIMIT   , MAX_RUN_DURATION   , "
                        "LOGGING_LEVEL   , STOP_ON_WINDOW_CLOSE   , INSTANCE_STICKINESS   , SYSTEM   , "
                        "JOB_WEIGHT   , NLS_ENV   , SOURCE   , DESTINATION   , JOB_SUBNAME   , SCHEDULE_TYPE   "
                        ", EVENT_QUEUE_OWNER   , EVENT_QUEUE_NAME   , EVENT_QUEUE_AGENT   , EVENT_CONDITION   , "
                        "EVENT_RULE   , RAISE_EVENTS from   ")
        + OraclePrefix(Connection) + QLatin1String("_SCHEDULER_JOBS where   OWNER = '%1'  and JOB_NAME = '%2'");
    return SchedulerSource(Connection, sFullJobName, sSelect, "CREATE_JOB", [](const TDataSet &Row) {
        // A job either carries its own type and action or points to a program, and likewise has
        // its own calendar or a named schedule. All of them are listed here, and the empty ones
        // fall out in SchedulerSource. The entries marked false are a number and two booleans,
        // which must stay unquoted.
        return QList<TSchedulerArgument> { { "job_name", Qualified(Row, "OWNER", "JOB_NAME"), true },
            { "job_type", Value(Row, "JOB_TYPE"), true }, { "job_action", Value(Row, "JOB_ACTION"), true },
            { "number_of_arguments", Value(Row, "NUMBER_OF_ARGUMENTS"), false },
            { "job_class", Value(Row, "JOB_CLASS"), true },
            { "program_name", Qualified(Row, "PROGRAM_OWNER", "PROGRAM_NAME"), true },
            { "start_date", Value(Row, "START_DATE"), true },
            { "event_condition", Value(Row, "EVENT_CONDITION"), true },
            { "repeat_interval", Value(Row, "REPEAT_INTERVAL"), true },
            { "schedule_name", Qualified(Row, "SCHEDULE_OWNER", "SCHEDULE_NAME"), true },
            { "end_date", Value(Row, "END_DATE"), true }, { "comments", Value(Row, "COMMENTS"), true },
            { "enabled", Value(Row, "ENABLED"), false }, { "auto_drop", Value(Row, "AUTO_DROP"), false } };
    });
}

QString TDBVendorOp_Oracle::GetProgramSource(TKqExConnection &Connection, const QString &sFullProgramName)
{
    const QString sSelect = QLatin1String("select   OWNER   , PROGRAM_NAME   , PROGRAM_TYPE   , PROGRAM_ACTION   , "
                                          "NUMBER_OF_ARGUMENTS   , ENABLED   , COMMENTS from   ")
        + OraclePrefix(Connection) + QLatin1String("_SCHEDULER_PROGRAMS where   OWNER = '%1'  and PROGRAM_NAME = '%2'");
    return SchedulerSource(Connection, sFullProgramName, sSelect, "CREATE_PROGRAM", [](const TDataSet &Row) {
        // The owner goes into the name itself, as in 'HR.LOAD', because CREATE_PROGRAM has no
        // separate argument for it.
        return QList<TSchedulerArgument> { { "program_name", Qualified(Row, "OWNER", "PROGRAM_NAME"), true },
            { "program_type", Value(Row, "PROGRAM_TYPE"), true },
            { "program_action", Value(Row, "PROGRAM_ACTION"), true },
            { "number_of_arguments", Value(Row, "NUMBER_OF_ARGUMENTS"), false },
            { "enabled", Value(Row, "ENABLED"), false }, { "comments", Value(Row, "COMMENTS"), true } };
    });
}

QString TDBVendorOp_Oracle::GetScheduleSource(TKqExConnection &Connection, const QString &sFullScheduleName)
{
    // Oracle folds unquoted column names to upper case, so the columns written in lower case here
    // are still found under the upper-case names used below.
    const QString sSelect = QLatin1String("select   OWNER   , schedule_name   , TO_CHAR(start_date) as start_date   , "
                                          "repeat_interval   , TO_CHAR(end_date) as end_date   , comments from   ")
        + OraclePrefix(Connection)
        + QLatin1String("_SCHEDULER_SCHEDULES where   OWNER = '%1'  and schedule_name = '%2'");
    return SchedulerSource(Connection, sFullScheduleName, sSelect, "CREATE_SCHEDULE", [](const TDataSet &Row) {
        return QList<TSchedulerArgument> { { "schedule_name", Qualified(Row, "OWNER", "SCHEDULE_NAME"), true },
            { "start_date", Value(Row, "START_DATE"), true },
            { "repeat_interval", Value(Row, "REPEAT_INTERVAL"), true }, { "end_date", Value(Row, "END_DATE"), true },
            { "comments", Value(Row, "COMMENTS"), true } };
    });
}

QString TDBVendorOp_Oracle::GetWindowSource(TKqExConnection &Connection, const QString &sFullWindowName)
{
    // This view has no owner column, as windows belong to SYS. The condition therefore compares
    // the requested owner with 'SYS', and any other owner finds no row.
    const QString sSelect
        = QLatin1String(
              "select   WINDOW_NAME   , RESOURCE_PLAN   , SCHEDULE_OWNER   , SCHEDULE_NAME   , START_DATE   , "
              "REPEAT_INTERVAL   , END_DATE   , TO_CHAR(DURATION) as DURATION   , WINDOW_PRIORITY   , "
              "NEXT_START_DATE   , LAST_START_DATE   , ENABLED   , ACTIVE   , COMMENTS from   ")
        + OraclePrefix(Connection) + QLatin1String("_SCHEDULER_WINDOWS where   'SYS' = '%1'  and WINDOW_NAME = '%2'");
    return SchedulerSource(Connection, sFullWindowName, sSelect, "CREATE_WINDOW", [](const TDataSet &Row) {
        const QString sSchedule = Qualified(Row, "SCHEDULE_OWNER", "SCHEDULE_NAME");
        // A window on its own calendar names all three dates, null or not.
        const bool bOwnCalendar = sSchedule.isEmpty();
        // The prefix is fixed for the same reason. An empty schedule_name is dropped later, which
        // leaves the call to the three calendar arguments below.
        QList<TSchedulerArgument> arguments { { "window_name", QLatin1String("SYS.") + Value(Row, "WINDOW_NAME"),
                                                  true },
            { "resource_plan", Value(Row, "RESOURCE_PLAN"), true }, { "schedule_name", sSchedule, true } };
        // CREATE_WINDOW exists in two forms, one with schedule_name and one with the calendar
        // arguments. The second true sets bAlways, so a window without an end date still gets
        // "end_date => null". With a named schedule none of the three may appear.
        if (bOwnCalendar)
            arguments << TSchedulerArgument { "start_date", Value(Row, "START_DATE"), true, true }
                      << TSchedulerArgument { "repeat_interval", Value(Row, "REPEAT_INTERVAL"), true, true }
                      << TSchedulerArgument { "end_date", Value(Row, "END_DATE"), true, true };
        arguments << TSchedulerArgument { "duration", Value(Row, "DURATION"), true }
                  << TSchedulerArgument { "window_priority", Value(Row, "WINDOW_PRIORITY"), true }
                  << TSchedulerArgument { "comments", Value(Row, "COMMENTS"), true };
        return arguments;
    });
}
