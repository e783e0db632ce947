/*
 * Turns an ER document into one SQL script. CreateDDL sets up the state of a run, collects and
 * sorts the objects, and lets the output steps append lines in a fixed order: header, tables,
 * views, relations, then comments where the target has them. Quoting signs, type decoder, object
 * list and lines live in m_Run, which exists only during CreateDDL, so the helpers that read it
 * need a run under way. Column lists are split into entries, each read into name and sort order,
 * and written back quoted for the target.
 */
#include "er/generate/ERCreateDDL.h"

#include "core/Utils.h"
#include "er/generate/ERCreateDDLRun.h"
#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"
#include "sql/ReservedWordList.h"
#include "sql/SqlIdentifier.h"
#include "sql/SqlScanner.h"

namespace {

// The lines are parted by a lone CR, which OutputHeader widens to CR LF.
const QString kNotice = QStringLiteral(
    "  << 注意！！ >>\r"
    "  BackupToTempTable, RestoreFromTempTable疑似命令が付加されています。\r"
    "  これにより、drop table, create table 後もデータが残ります。\r"
    "  この機能は一時的に $$TableName のような一時テーブルを作成します。\r"
    "  この機能は Kq:SQL Dv-4でのみ有効であることに注意してください。");

// How a target reads a name that stands unquoted.
enum TERNameFold
{
    nfNone,
    nfUpper,
    nfLower
};

// Targets that answer nfNone get no quotes for the sake of letter case, and their reserved words
// keep the case they were written in.
TERNameFold NameFold(TRDBMSType Type)
{
    switch (Type) {
    case rtPostgreSQL:
        return nfLower;
    case rtOracle:
    case rtDB2:
        return nfUpper;
    default:
        return nfNone;
    }
}

// Counts the letters A to Z and a to z alone: "OrderNo" has both cases, "ORDER_NO" has not.
bool HasBothCases(const QString &sName)
{
    bool bUpper = false;
    bool bLower = false;
    for (const QChar c : sName) {
        bUpper = bUpper || (c >= u'A' && c <= u'Z');
        bLower = bLower || (c >= u'a' && c <= u'z');
    }
    return bUpper && bLower;
}

// One entry of a column list: the name (or expression) and its sort order,
// "desc", "asc" or empty.
struct TERColumnEntry
{
    QString sName;
    QString sOrder;
};

// The items of a column list, cut at the commas that stand outside double
// quotes, string literals and parentheses, so that a quoted name and an
// expression stay whole.
QStringList SplitColumnItems(const QString &sColumns)
{
    QStringList items;
    QString sItem;
    // Null while outside quotes, otherwise the character that closes the stretch.
    QChar Quote;
    int nDepth = 0;
    for (qsizetype i = 0; i < sColumns.size(); ++i) {
        const QChar c = sColumns.at(i);
        // A doubled quote needs no case of its own: it closes the stretch and opens it again at
        // once. The text "a"",b",c is cut once, into "a"",b" and c.
        if (!Quote.isNull()) {
            if (c == Quote)
                Quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            Quote = c;
        } else if (c == u'(') {
            // Keeps the commas of a call together: round(a, 2),b gives round(a, 2) and b.
            ++nDepth;
        } else if (c == u')' && nDepth > 0) {
            // The depth never drops below zero. A stray closing parenthesis is plain text, and the
            // commas after it still cut.
            --nDepth;
        } else if (c == u',' && nDepth == 0) {
            items << sItem;
            sItem.clear();
            continue;
        }
        sItem += c;
    }
    // The last item has no comma behind it. A trailing comma therefore yields an empty last item.
    items << sItem;
    return items;
}

// The column lists of the model hold a name that needs it in double quotes,
// either with the sort order inside ("line # DESC", as key lists are written)
// or after it ("line #" desc, as the index column editor writes it).
TERColumnEntry ReadColumnEntry(const QString &sRaw)
{
    TERColumnEntry Entry;
    const QString sItem = TrimControls(sRaw);
    // Cuts a trailing sort order off a name and stores it in Entry as a side effect; a name
    // without one comes back as it is.
    const auto takeOrder = [&Entry](const QString &sName) {
        for (const QLatin1String sOrder : {QLatin1String("desc"), QLatin1String("asc")}) {
            const qsizetype nSuffix = sOrder.size() + 1;
            // The text must be longer than the suffix with its space, so a column called just
            // "desc" stays a name. "price DESC" has 10 characters and a suffix of 5: the character
            // at 5 is the space, which leaves "price" and the order "desc".
            if (sName.size() > nSuffix && sName.at(sName.size() - nSuffix) == u' '
                && sName.right(sOrder.size()).compare(sOrder, Qt::CaseInsensitive) == 0) {
                Entry.sOrder = sOrder;
                return TrimControls(sName.left(sName.size() - nSuffix));
            }
        }
        return sName;
    };
    if (!sItem.startsWith(u'"')) {
        Entry.sName = takeOrder(sItem);
        return Entry;
    }
    QString sName;
    qsizetype nPos = 1;
    bool bClosed = false;
    // Reads up to the closing quote and takes a doubled quote as one character: "a""b" desc gives
    // the name a"b and leaves desc as the rest.
    while (nPos < sItem.size() && !bClosed) {
        const QChar c = sItem.at(nPos++);
        if (c != u'"')
            sName += c;
        else if (nPos < sItem.size() && sItem.at(nPos) == u'"')
            sName += sItem.at(nPos++);
        else
            bClosed = true;
    }
    // Empty when the closing quote ends the item, and also when no closing quote was found;
    // bClosed tells the two apart.
    const QString sRest = sItem.mid(nPos).trimmed();
    if (bClosed && sRest.isEmpty()) {
        // Nothing follows the quotes, so the order may stand inside them: "line # DESC" becomes
        // the name line # with the order desc.
        Entry.sName = takeOrder(sName);
    } else if (bClosed
        && (sRest.compare(QLatin1String("desc"), Qt::CaseInsensitive) == 0
            || sRest.compare(QLatin1String("asc"), Qt::CaseInsensitive) == 0)) {
        // With the order outside, the quoted text is taken as it is: "total desc" asc names a
        // column total desc, sorted ascending.
        Entry.sName = sName;
        Entry.sOrder = sRest.toLower();
    } else {
        // Anything else after the closing quote: the whole text is one name.
        Entry.sName = sItem;
    }
    return Entry;
}

std::vector<TERColumnEntry> ReadColumnEntries(const QString &sColumns)
{
    std::vector<TERColumnEntry> entries;
    // Splitting an empty text would give one empty item, and so a column without a name.
    if (sColumns.isEmpty())
        return entries;
    for (const QString &sItem : SplitColumnItems(sColumns))
        entries.push_back(ReadColumnEntry(sItem));
    return entries;
}

} // namespace

// Accepts a bracketed group, or an identifier directly followed by one, that fills the whole text:
// (a + b) and lower(name) pass, lower(a) + 1 does not. The backslash flag decides how literals
// inside are read.
bool TERCreateDDL::IsIndexExpression(const QString &sText, bool bBackSlashEscape)
{
    // Nothing in it may end the statement or start a line of its own.
    if (sText.isEmpty() || sText.contains(u';') || sText.contains(u'\r') || sText.contains(u'\n'))
        return false;
    const TSqlQuoteRules Rules(bBackSlashEscape);
    // Positions count from 1 here. In lower(name) the token ends before position 6, so the first 5
    // characters are the identifier and position 6 must hold the opening bracket.
    int nOpen = 1;
    if (sText.at(0) != u'(') {
        nOpen = GetSqlTokenEnd(sText, 1, false, Rules);
        if (!IsSqlIdentifier(QStringView(sText).left(nOpen - 1)) || SqlCharAt(sText, nOpen) != u'(')
            return false;
    }
    try {
        // The group must end exactly at the end of the text: lower(name) has 11 characters, so the
        // position behind it must be 12. A text the scanner gives up on with an error is no
        // expression either.
        return SkipBracketGroup(sText, nOpen, false, true, Rules, true) == sText.size() + 1;
    } catch (const EVelqError &) {
        return false;
    }
}

QString TERCreateDDL::CommentLine(const QString &sText)
{
    // A line break would turn the rest of the text into statements.
    QString sLine = sText;
    // CR and LF each become a space, so a CR LF pair leaves two.
    for (QChar &c : sLine) {
        if (c == u'\r' || c == u'\n')
            c = u' ';
    }
    return QStringLiteral("-- ") + sLine;
}

// The clock and the user name are kept as callables and asked while the header is written, so the
// script carries the time of the run, not of the construction.
TERCreateDDL::TERCreateDDL()
    : m_Clock(&Now)
    , m_UserName(&GetOSUserName)
    , m_FormatSettings(DefaultFormatSettings())
{
}

// Defined here, where TRun is a complete type, which the owning pointer needs in order to delete
// it.
TERCreateDDL::~TERCreateDDL() = default;

QString TERCreateDDL::CreateDDL()
{
    if (!Document)
        throw EERError(QStringLiteral("No ER document to create DDL from."));
    // The run is dropped on every way out, a failure included.
    struct TRunGuard
    {
        std::unique_ptr<TRun> &Run;
        ~TRunGuard() { Run.reset(); }
    } guard {m_Run};
    m_Run = std::make_unique<TRun>();
    TRun &run = *m_Run;
    run.Decoder = std::make_unique<TERDomainDecoder>(Document->RDBMSType(), true, MySQLDecimal);
    // The signs are picked once per run, and the quoting helpers read them from there. SQL Server
    // is the one case where the opening and the closing sign differ.
    if (IsSQLServer()) {
        run.sQuoteStart = QStringLiteral("[");
        run.sQuoteEnd = QStringLiteral("]");
    } else if (Document->RDBMSType() == rtMySQL)
        run.sQuoteStart = run.sQuoteEnd = QStringLiteral("`");
    else
        run.sQuoteStart = run.sQuoteEnd = QStringLiteral("\"");

    run.Objects = Document->CreateObjectList();
    // Null entries go before sorting, so neither the sorts nor the output steps meet one.
    run.Objects.removeAll(nullptr);
    switch (Document->CreateOrder()) {
    case coDependent:
        run.Objects.SortDependent();
        break;
    case coPName:
        run.Objects.SortEntityPName();
        break;
    case coLName:
        run.Objects.SortEntityLName();
        break;
    case coTag:
        run.Objects.SortEntityTag();
        break;
    // Keeps the order in which CreateObjectList returned the objects.
    case coDefault:
        break;
    }

    OutputHeader();
    OutputTables();
    OutputViews();
    OutputRelations();
    switch (Document->RDBMSType()) {
    case rtOracle:
    case rtDB2:
    case rtPostgreSQL:
        OutputComments();
        break;
    case rtSQLServer2000:
    case rtSQLServer2005:
    case rtSQLServer2008:
    case rtSQLServer2016:
        OutputSqlServerComments();
        break;
    // MySQL gets no comment section at the end of the script.
    case rtMySQL:
        break;
    }

    QString sResult;
    // The last line gets its line break too.
    for (const QString &sLine : std::as_const(run.Lines))
        sResult += sLine + QStringLiteral("\r\n");
    return sResult;
}

void TERCreateDDL::OutputHeader()
{
    QStringList &lines = m_Run->Lines;
    const QString sProject = Document->ProjectName();
    const QString sAuthor = Document->Author();
    // Project name and author are free text and go through CommentLine, which keeps a line break
    // in them from leaving the comment. The user name is asked for only when the document names no
    // author.
    lines << CommentLine(QStringLiteral("Project Name : ") + (sProject.isEmpty() ? QStringLiteral("noname") : sProject))
          << QStringLiteral("-- Date/Time    : ") + DateTimeToStr(m_Clock(), m_FormatSettings)
          << CommentLine(QStringLiteral("Author       : ") + (sAuthor.isEmpty() ? m_UserName() : sAuthor))
          << QStringLiteral("-- RDBMS Type   : ") + TERDocument::GetRDBMSTypeLabel(Document->RDBMSType())
          << QStringLiteral("-- Application  : Kq:SQL Dv-4") << QString();
    if (Document->BackupRestoreTempTable())
        lines << QStringLiteral("/*") << ReplaceAll(kNotice, QStringLiteral("\r"), QStringLiteral("\r\n"))
              << QStringLiteral("*/") << QString();
}

bool TERCreateDDL::IsSQLServer() const
{
    const TRDBMSType Type = Document->RDBMSType();
    return Type == rtSQLServer2000 || Type == rtSQLServer2005 || Type == rtSQLServer2008 || Type == rtSQLServer2016;
}

bool TERCreateDDL::IsOracleOrDB2() const
{
    return Document->RDBMSType() == rtOracle || Document->RDBMSType() == rtDB2;
}

bool TERCreateDDL::Chosen(const TERObject *Object) const
{
    // Without DDL_SelectedOnly every object counts as chosen, whatever the selection.
    return !DDL_SelectedOnly || Object->IsSelected();
}

QString TERCreateDDL::SafedIdentifier(
    const QString &sIdentifier, const QString &sQuoteStart, const QString &sQuoteEnd, bool bSeparate) const
{
    // Asks for the letter case to be kept, so a name in both cases gets quotes on a target that
    // folds.
    return QuoteName(sIdentifier, sQuoteStart, sQuoteEnd, bSeparate, true);
}

// The checks run from the strongest reason to quote to the weakest: forced quoting, characters
// that need it, letter case, reserved words. A name that passes them all stands bare. With
// bSeparate a schema before the first dot is quoted on its own.
QString TERCreateDDL::QuoteName(const QString &sIdentifier, const QString &sQuoteStart, const QString &sQuoteEnd,
    bool bSeparate, bool bKeepCase) const
{
    const bool bForce = Document && Document->ForceQuoteIdentifier();
    // Without a document the name is treated as for Oracle, which folds to upper case.
    const TERNameFold Fold = NameFold(Document ? Document->RDBMSType() : rtOracle);
    // Every text goes in between the quotes, the closing quote doubled inside,
    // so that no name can end the quoting early: a text that looks quoted
    // already is a name like any other.
    const auto quoted = [&](const QString &sPart) {
        // With brackets, a]b becomes [a]]b]; with double quotes, a"b becomes "a""b".
        return sQuoteStart + ReplaceAll(sPart, sQuoteEnd, sQuoteEnd + sQuoteEnd) + sQuoteEnd;
    };
    const auto part = [&](const QString &sPart, bool bKeepPartCase) {
        if (bForce)
            return quoted(sPart);
        // One letter of any script stands as a name on every target.
        if (sPart.isEmpty() || (sPart.size() == 1 && sPart.at(0).isLetter()))
            return sPart;
        // A leading underscore forces quotes on Oracle and DB2, the targets that fold to upper
        // case: _id is quoted there but can stand bare on PostgreSQL.
        if (!IsAsciiIdentifier(sPart) || (Fold == nfUpper && sPart.at(0) == u'_'))
            return quoted(sPart);
        // A target that folds unquoted names would lose the case of a name
        // written in both cases.
        if (bKeepPartCase && Fold != nfNone && HasBothCases(sPart))
            return quoted(sPart);
        // A reserved word names what it would name unquoted, in the case the
        // target folds it to.
        if (GetReservedWords().Contains(sPart))
            return quoted(Fold == nfUpper ? sPart.toUpper() : Fold == nfLower ? sPart.toLower() : sPart);
        return sPart;
    };
    // The first dot cuts and any later one stays in the name part: a.b.c gives a and b.c. No dot,
    // or bSeparate off, leaves the text in one piece.
    const qsizetype nDot = bSeparate ? sIdentifier.indexOf(u'.') : -1;
    if (nDot < 0)
        return part(sIdentifier, bKeepCase);
    // bKeepCase rules the part behind the dot; the schema part keeps its case either way.
    return part(sIdentifier.left(nDot), true) + u'.' + part(sIdentifier.mid(nDot + 1), bKeepCase);
}

QString TERCreateDDL::SafedIdentifiersCommaText(
    const QString &sIdentifiers, const QString &sQuoteStart, const QString &sQuoteEnd) const
{
    // No entity is passed, so every entry is taken as a column name and none as an expression.
    return QuoteColumnList(sIdentifiers, sQuoteStart, sQuoteEnd, nullptr);
}

QString TERCreateDDL::QuoteColumnList(
    const QString &sColumns, const QString &sQuoteStart, const QString &sQuoteEnd, const TEREntity *IndexOf) const
{
    const bool bBackSlashEscape = Document && Document->RDBMSType() == rtMySQL;
    QStringList items;
    for (const TERColumnEntry &Entry : ReadColumnEntries(sColumns)) {
        // A column of the entity wins over the reading as an expression, so a column really named
        // f(x) is still quoted. An expression goes out unquoted, which is why IsIndexExpression
        // has to accept it first.
        const bool bExpression = IndexOf && !IndexOf->GetDDLAttributeByName(Entry.sName)
            && IsIndexExpression(Entry.sName, bBackSlashEscape);
        QString sItem = bExpression ? Entry.sName : SafedIdentifier(Entry.sName, sQuoteStart, sQuoteEnd, true);
        // The order goes behind the quotes wherever it stood before: "line # DESC" comes out as
        // "line #" desc.
        if (!Entry.sOrder.isEmpty())
            sItem += u' ' + Entry.sOrder;
        items << sItem;
    }
    return items.join(u',');
}

// The counterpart of SchemaPrefix, cutting at the same first dot: sales.item gives item. A name
// without a dot comes back whole.
QString TERCreateDDL::ObjectNamePart(const QString &sPName)
{
    const qsizetype nDot = sPName.indexOf(u'.');
    return nDot < 0 ? sPName : sPName.mid(nDot + 1);
}

// Keeps the dot, so sales.item gives "sales." and the prefix followed by ObjectNamePart is the
// full name again; without a dot the prefix is empty.
QString TERCreateDDL::SchemaPrefix(const QString &sPName)
{
    const qsizetype nDot = sPName.indexOf(u'.');
    return nDot < 0 ? QString() : sPName.left(nDot + 1);
}

QString TERCreateDDL::Quote(const QString &sIdentifier) const
{
    return SafedIdentifier(sIdentifier, m_Run->sQuoteStart, m_Run->sQuoteEnd, true);
}

QString TERCreateDDL::QuoteGenerated(const QString &sName) const
{
    // Differs from Quote in not keeping the case: a name in both cases gets no quotes for that
    // reason and is left to the folding of the target.
    return QuoteName(sName, m_Run->sQuoteStart, m_Run->sQuoteEnd, true, false);
}

QString TERCreateDDL::QuoteColumns(const QString &sColumns) const
{
    return QuoteColumnList(sColumns, m_Run->sQuoteStart, m_Run->sQuoteEnd, nullptr);
}

QString TERCreateDDL::QuoteIndexColumns(const TEREntity &Entity, const QString &sColumns) const
{
    // Passing the entity is what lets an entry pass as an expression.
    return QuoteColumnList(sColumns, m_Run->sQuoteStart, m_Run->sQuoteEnd, &Entity);
}

QString TERCreateDDL::KeywordText(const QString &sText) const
{
    // The whole text is raised, so names and literals must not be passed in along with the
    // keywords.
    return Document->UpperCaseKeyword() ? sText.toUpper() : sText;
}

// The slash and GO begin with a CR because they stand on a line of their own; the semicolon
// follows the statement directly.
QString TERCreateDDL::Separator() const
{
    switch (Document->SqlSeparator()) {
    case 1:
        return QStringLiteral("\r/");
    case 2:
        return QStringLiteral("\rGO");
    default:
        return QStringLiteral(";");
    }
}

QString TERCreateDDL::CommentText(const QString &sLName, const QString &sComment) const
{
    QString sText;
    if (Document->GenerateCommentStatement_LName()) {
        // Without a comment the logical name stands alone, with no separator trailing behind it.
        if (!Document->GenerateCommentStatement_Comment() || sComment.isEmpty())
            sText = sLName;
        else {
            // A tab as separator gets a space behind it; any other separator is used as it is.
            // Name Item, separator ":" and comment Goods give Item:Goods.
            const QString sSeparator = Document->GenerateCommentStatement_Separator();
            sText = sLName + sSeparator + (sSeparator == QLatin1String("\t") ? QStringLiteral(" ") : QString())
                + sComment;
        }
    } else if (Document->GenerateCommentStatement_Comment())
        sText = sComment;
    return TrimControls(sText);
}

QString TERCreateDDL::Literal(const QString &sText) const
{
    // MySQL reads a backslash in a literal as an escape by default.
    return EscapeSqlString(sText, Document->RDBMSType() == rtMySQL);
}

QString TERCreateDDL::DecodeType(const TEREntity &Entity, const TERAttribute &Attribute) const
{
    return m_Run->Decoder->DecodeType(
        &Document->DomainDictionary(), Attribute.DataType, Entity.LName() + u'.' + Attribute.LName);
}

// Does not return. The faulty object replaces the document's selection before the throw, so the
// user finds it selected when the message appears.
void TERCreateDDL::FailWith(TERObject *Fault, const QString &sMessage) const
{
    Document->SelectedObjects().clear();
    Document->SelectedObjects().append(Fault);
    throw EERError(sMessage);
}

// Turns a complaint about the column list into a failure of the run. Fault is passed separately
// because the object to select need not be the entity that owns the columns.
void TERCreateDDL::CheckColumns(const TEREntity &Entity, const QString &sColumns, TERObject *Fault) const
{
    try {
        Entity.CheckAttributes(sColumns);
    } catch (const EVelqError &e) {
        FailWith(Fault, e.Message() + QStringLiteral("\r主キー・インデックス・制約に使用される列に問題があります。"));
    }
}

// Taken must hold its names in upper case, since each candidate is raised before the lookup. With
// IX_A1 taken, the candidates ix_a1 and ix_a2 give ix_a2. The set is not changed, so recording the
// chosen name is up to the caller.
QString TERCreateDDL::FirstFreeName(const std::function<QString(int)> &sNames, const QSet<QString> &Taken)
{
    // A pattern without its number gives one name only; stop rather than loop.
    for (int n = 1; n <= 100000; ++n) {
        const QString sName = sNames(n);
        if (!Taken.contains(sName.toUpper()))
            return sName;
        // The second try already shows a pattern without a number, because it repeats the first
        // name; the search then ends in the error below.
        if (n > 1 && sName == sNames(1))
            break;
    }
    throw EERError(QStringLiteral("No free name: %1").arg(sNames(1)));
}
