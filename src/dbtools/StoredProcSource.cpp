/*
 * Applies an edited procedure source to the database and maps the server's error back to a place
 * in the text. ReadApplyStatement classifies the text, SourceDropStatement derives from that the
 * drop a plain CREATE needs, and ApplyProcedureSource runs both and recovers the old object if the
 * CREATE fails. Its outcome carries the failure instead of throwing it, so a caller has to check
 * it. SourceErrorCaret and SourceLines must split lines alike, since SourceErrorText uses the line
 * number of one as an index into the other.
 */
#include "dbtools/StoredProcSource.h"

#include "core/Logger.h"
#include "core/VelqError.h"
#include "db/connection/DBVendorOp.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/SavePointName.h"
#include "dbtools/ProcedureInfo.h"
#include "sql/SqlQuerySupport.h"
#include "sql/SqlScanner.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

// The tokens of a text from its start, blanks and comments stepped over.
class TSourceTokens
{
public:
    // Only a reference to the text is kept, so the text must outlive this object.
    TSourceTokens(const QString &sText, TSqlQuoteRules Rules) : m_sText(sText), m_Rules(Rules) { }
    // The next token in upper case; empty at the end.
    QString NextUpper()
    {
        m_nPos = SkipBlanksAndComments(m_sText, m_nPos);
        const QString sToken = GetSqlToken(m_sText, m_nPos, false, m_Rules);
        // Moving on by at least one position keeps an empty token from stalling the reader.
        m_nPos += std::max<int>(1, int(sToken.size()));
        return sToken.toUpper();
    }

private:
    const QString &m_sText;
    TSqlQuoteRules m_Rules;
    int m_nPos = 1;
};

} // namespace

bool CheckPLSQL(const QString &sText, TSqlQuoteRules Rules, QString &sTypeName, QString &sSchemaName, QString &sProcName)
{
    // The SQL editor's reading also knows triggers, which have no source unit
    // here.
    if (CheckCreateProcedure(sText, sTypeName, sSchemaName, sProcName, Rules)
        && sTypeName != QLatin1String("TRIGGER"))
        return true;
    // The check may have filled the names before the result is rejected, as it does for a trigger;
    // clearing them leaves the caller no half-valid answer.
    sTypeName.clear();
    sSchemaName.clear();
    sProcName.clear();
    return false;
}

TSourceApplyStatement ReadApplyStatement(const QString &sText, TSqlQuoteRules Rules)
{
    TSourceApplyStatement statement;
    TSourceTokens tokens(sText, Rules);
    if (tokens.NextUpper() != QLatin1String("CREATE"))
        return statement;
    statement.bCreate = true;
    // After OR, a word other than REPLACE is kept as the current token and goes through the same
    // steps as a kind.
    QString sToken = tokens.NextUpper();
    if (sToken == QLatin1String("OR")) {
        sToken = tokens.NextUpper();
        statement.bOrReplace = sToken == QLatin1String("REPLACE");
        if (statement.bOrReplace)
            sToken = tokens.NextUpper();
    }
    // What MySQL writes between CREATE and the kind: DEFINER = account (the
    // account in any quoting, with its host), AGGREGATE, SQL SECURITY ...
    static const QStringList kinds { QStringLiteral("PROCEDURE"), QStringLiteral("FUNCTION"), QStringLiteral("PACKAGE"),
        QStringLiteral("TRIGGER"), QStringLiteral("VIEW"), QStringLiteral("EVENT"), QStringLiteral("AGGREGATE"),
        QStringLiteral("SQL") };
    // The clauses are skipped until a word that starts none of them, which becomes the kind.
    // "CREATE DEFINER = `a`@`h` SQL SECURITY INVOKER PROCEDURE p" skips the account up to SQL,
    // then three words, and ends at PROCEDURE. At the end of the text the token is empty and the
    // loop ends.
    for (;;) {
        if (sToken == QLatin1String("DEFINER")) {
            do
                sToken = tokens.NextUpper();
            while (!sToken.isEmpty() && !kinds.contains(sToken));
        } else if (sToken == QLatin1String("AGGREGATE")) {
            sToken = tokens.NextUpper();
        } else if (sToken == QLatin1String("SQL")) {
            tokens.NextUpper(); // SECURITY
            // Consuming this word here keeps the DEFINER of SQL SECURITY from being read as an
            // account clause.
            tokens.NextUpper(); // DEFINER or INVOKER
            sToken = tokens.NextUpper();
        } else
            break;
    }
    statement.sKind = sToken;
    return statement;
}

QString SourceDropStatement(const TSourceApplyStatement &Statement, const QString &sFullName)
{
    // OR REPLACE needs no drop, and other kinds get none. The full name goes in as given, so it
    // must already be quoted where the database requires it.
    if (!Statement.bCreate || Statement.bOrReplace
        || (Statement.sKind != QLatin1String("PROCEDURE") && Statement.sKind != QLatin1String("FUNCTION")))
        return QString();
    return QStringLiteral("drop ") + Statement.sKind.toLower() + u' ' + sFullName;
}

TSourceApplyOutcome ApplyProcedureSource(TKqExConnection &Connection, const QString &sText, const QString &sDrop,
    const QString &sOldSource, const QString &sSchema)
{
    TKqExConnection &c = Connection;
    TSourceApplyOutcome outcome;
    // Only PostgreSQL gets the transactional path, and only when there is something to drop.
    // Elsewhere a lost object is recovered by running its old source again.
    const bool bTransactional = !sDrop.isEmpty() && c.VendorOp() && c.VendorOp()->VendorFamily() == dvfPostgreSQL;
    // The drop and the CREATE as one: a savepoint in the user's transaction,
    // else a transaction of their own.
    const QString sSavePoint = bTransactional && c.InTransaction() ? NewSavePointName() : QString();
    if (bTransactional) {
        // From here on an empty savepoint name means that the transaction was opened here. Each
        // later branch on it must end what this one began: commit or roll back its own
        // transaction, but only release or return to the savepoint in the user's.
        if (sSavePoint.isEmpty())
            c.BeginTrans();
        else
            c.ExecuteSQL(QStringLiteral("SAVEPOINT ") + sSavePoint);
    }
    if (!sDrop.isEmpty()) {
        // A failed drop would abort the transaction the CREATE runs in.
        const QString sDropPoint = bTransactional ? NewSavePointName() : QString();
        try {
            if (!sDropPoint.isEmpty())
                c.ExecuteSQL(QStringLiteral("SAVEPOINT ") + sDropPoint);
            c.ExecuteSQL(sDrop);
            // Set only after the drop succeeded, since it decides below whether an old object has
            // to be brought back.
            outcome.bDropped = true;
        } catch (const EVelqError &e) {
            // The object may not exist yet: the CREATE decides.
            c.Logger().WriteDebug(QStringLiteral("drop before create : ") + e.Message());
            if (!sDropPoint.isEmpty())
                c.ExecuteSQL(QStringLiteral("ROLLBACK TO SAVEPOINT ") + sDropPoint);
        }
    }

    // The object is created in its own schema; the session's schema is put
    // back whether the statement succeeds or not.
    QString sPrevious;
    bool bSwitched = false;
    if (c.IsSupport(dbfChangeSchema) && !sSchema.isEmpty()) {
        sPrevious = c.GetCurrentSchema();
        // An unchanged schema is left alone, and the flag is set only after the switch went
        // through, so there is no needless switch back.
        if (sSchema != sPrevious) {
            c.SetCurrentSchema(sSchema);
            bSwitched = true;
        }
    }
    try {
        c.ExecuteSQL(sText);
    } catch (...) {
        // Held rather than thrown, because the recovery and the switch back of the schema still
        // have to run.
        outcome.Failure = std::current_exception();
        // Read at once, before the recovery sends further statements over the same connection.
        outcome.Error = c.GetLastError();
    }
    if (outcome.Failure && outcome.bDropped) {
        // Going back to the state before the drop undoes the drop itself, so the old object is
        // there again without its source being needed.
        if (bTransactional) {
            if (sSavePoint.isEmpty())
                c.RollbackTrans();
            else
                c.ExecuteSQL(QStringLiteral("ROLLBACK TO SAVEPOINT ") + sSavePoint);
            outcome.bOldKept = true;
        } else if (sOldSource.trimmed().isEmpty()) {
            outcome.sRestoreError = QStringLiteral("The old source could not be read.");
        } else {
            // This runs before the session's schema is put back, so an unqualified name in the old
            // source resolves in the same schema as the new one. An error here is reported beside
            // the CREATE's failure, not in place of it.
            try {
                c.ExecuteSQL(sOldSource);
                outcome.bOldKept = true;
            } catch (const EVelqError &e) {
                outcome.sRestoreError = e.Message();
            }
        }
    } else if (bTransactional) {
        if (outcome.Failure) {
            // Nothing was dropped: the failed CREATE leaves the user's
            // transaction as it was.
            if (sSavePoint.isEmpty())
                c.RollbackTrans();
            else
                c.ExecuteSQL(QStringLiteral("ROLLBACK TO SAVEPOINT ") + sSavePoint);
        } else if (sSavePoint.isEmpty())
            c.CommitTrans();
        else
            c.ExecuteSQL(QStringLiteral("RELEASE SAVEPOINT ") + sSavePoint);
    }
    // In a transaction the failed statement aborted, the switch back fails
    // too: the statement's own error is the one to report.
    if (bSwitched && !sPrevious.isEmpty()) {
        try {
            c.SetCurrentSchema(sPrevious);
        } catch (...) {
            // After a successful CREATE, a failed switch back becomes the outcome's failure, so
            // Failure alone does not prove that the new source was rejected.
            if (!outcome.Failure)
                outcome.Failure = std::current_exception();
        }
    }
    return outcome;
}

std::optional<TSourceCaret> SourceErrorCaret(const QString &sText, const TSqlErrorInfo &Error)
{
    if (Error.Position >= 1) {
        // Lines end at CR LF, CR or LF, as the editor counts them.
        TSourceCaret caret;
        const qsizetype nEnd = std::min<qsizetype>(Error.Position - 1, sText.size());
        for (qsizetype i = 0; i < nEnd; ++i) {
            const QChar ch = sText.at(i);
            // The CR of a CR LF pair is passed over so that the pair counts as one line, at its
            // LF.
            if (ch == u'\r' && i + 1 < sText.size() && sText.at(i + 1) == u'\n')
                continue;
            if (ch == u'\r' || ch == u'\n') {
                ++caret.nLine;
                caret.nColumn = 0;
            } else
                ++caret.nColumn;
        }
        return caret;
    }
    // Used only without a position; a missing column (0) becomes the start of the line.
    if (Error.Line >= 1)
        return TSourceCaret { Error.Line - 1, std::max(0, Error.Col - 1) };
    return std::nullopt;
}

QString SourceErrorText(const QString &sText, const TSqlErrorInfo &Error)
{
    QString sMessage = Error.ServerText.isEmpty() ? Error.ErrorMessage : Error.ServerText;
    const std::optional<TSourceCaret> caret = SourceErrorCaret(sText, Error);
    // The excerpt is added only for an error with a position, and not when the message already has
    // a LINE part.
    if (Error.Position < 1 || !caret || sMessage.contains(QLatin1String("\nLINE ")))
        return sMessage;
    const QStringList ssLines = SourceLines(sText);
    if (caret->nLine >= ssLines.size())
        return sMessage;
    const QString sPrefix = QStringLiteral("LINE %1: ").arg(caret->nLine + 1);
    return sMessage + u'\n' + sPrefix + ssLines.at(caret->nLine) + u'\n'
        + QString(sPrefix.size() + caret->nColumn, u' ') + u'^';
}

QStringList SourceLines(const QString &sText)
{
    // CR LF comes first in the pattern, otherwise it would split as two breaks. An empty text
    // gives one empty line.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    return sText.split(lineBreak);
}

QList<int> CarryLineMarks(const QList<int> &OldMarks, int nNewLineCount)
{
    // Marks stay with their line number and do not follow moved text. {1, 0, 2} carried to five
    // lines gives {1, 0, 2, 0, 0}, to two lines {1, 0}; a negative count gives an empty list.
    QList<int> marks(std::max(0, nNewLineCount), 0);
    const qsizetype nKept = std::min<qsizetype>(marks.size(), OldMarks.size());
    std::copy(OldMarks.cbegin(), OldMarks.cbegin() + nKept, marks.begin());
    return marks;
}

QString ReadUnitSource(TKqExConnection &Connection, TProcedureInfo &Unit)
{
    if (!Unit.ObjectType.isEmpty())
        return Connection.GetSource(Unit.ObjectName, Unit.ObjectType, Unit.OverloadId);
    // With the type unknown, each is tried in turn and an empty source means "not this one". The
    // type found is stored in the unit, so the next read asks for it directly.
    for (const char *pType : { "PROCEDURE", "FUNCTION", "PACKAGE BODY" }) {
        const QString sType = QLatin1String(pType);
        const QString sSource = Connection.GetSource(Unit.ObjectName, sType, QString());
        if (!sSource.isEmpty()) {
            Unit.ObjectType = sType;
            return sSource;
        }
    }
    // When none has a source, the unit still leaves with a type, and later calls no longer probe.
    Unit.ObjectType = QStringLiteral("PACKAGE BODY");
    return QString();
}
