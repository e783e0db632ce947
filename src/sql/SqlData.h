#pragma once

// TSqlRunOption (which statements of a range run) and TMultiSqlSeparator
// (an editor pane's statement separator) are option values of the editor.
#include "settings/OptionTypes.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// What a statement does when run.
enum TSqlType
{
    stUnknown, // no statement seen yet
    stQuery, // returns rows
    stExec, // executes without rows
    stUnknownStatement, // begins with something that is no keyword
};

// Why the SQL editor runs a script.
enum TQueryRunMode
{
    rmNormalRun,
    rmExplain,
    rmCompare1, // first result of a result comparison
    rmCompare2, // second result of a result comparison
    rmExportCsv, // straight into a CSV file
    rmRunCTE, // test run of one common table expression
};

// One rewriting step's position map: entry k (k >= 1) is the 1-based
// position, in the text before the step, of character k of the text after
// it; entry 0 is a filler.
using TPositionMap = QList<int>;

// One statement cut from an editor script, from the split to the end of the
// run that uses it. Directives and parameter rewriting change Sql and append
// a position map per step.
class TSqlData
{
public:
    TSqlData() = default;
    TSqlData(const TSqlData &Other);
    TSqlData &operator=(const TSqlData &Other);
    TSqlData(TSqlData &&) noexcept = default;
    TSqlData &operator=(TSqlData &&) noexcept = default;
    ~TSqlData();

    const QString &Sql() const { return m_sSql; }
    void SetSql(const QString &s) { m_sSql = s; }
    // Upper-cased leading keyword; after WITH the main statement's keyword.
    const QString &Statement() const { return m_sStatement; }
    void SetStatement(const QString &s) { m_sStatement = s; }
    TSqlType SqlType() const { return m_SqlType; }
    void SetSqlType(TSqlType t) { m_SqlType = t; }
    // 0-based offset in the editor text of the statement's first significant
    // character.
    int StartPos() const { return m_nStartPos; }
    void SetStartPos(int n) { m_nStartPos = n; }
    // Characters from StartPos up to the separator, trailing blanks included.
    int Length() const { return m_nLength; }
    void SetLength(int n) { m_nLength = n; }
    // Directive lines from the statement's directive comments, each ending in
    // a line break.
    const QString &Directives() const { return m_sDirectives; }
    void SetDirectives(const QString &s) { m_sDirectives = s; }
    const QString &Title() const { return Rare().sTitle; }
    void SetTitle(const QString &s) { Rare().sTitle = s; }
    const QString &Captions() const { return Rare().sCaptions; }
    void SetCaptions(const QString &s) { Rare().sCaptions = s; }
    const QString &CaptionList() const { return Rare().sCaptionList; }
    void SetCaptionList(const QString &s) { Rare().sCaptionList = s; }
    TQueryRunMode RunMode() const { return m_RunMode; }
    void SetRunMode(TQueryRunMode m) { m_RunMode = m; }
    bool SqlRewrite() const { return m_bSqlRewrite; }
    void SetSqlRewrite(bool b) { m_bSqlRewrite = b; }
    // The common table expression the caret stands in (the last one that
    // begins at or before the caret).
    const QString &WithSubqueryAlias() const { return m_sWithSubqueryAlias; }
    void SetWithSubqueryAlias(const QString &s) { m_sWithSubqueryAlias = s; }
    // Every common table expression name of the statement, in order.
    const QStringList &WithSubqueryAliasList() const { return m_ssWithSubqueryAliasList; }
    QStringList &WithSubqueryAliasList() { return m_ssWithSubqueryAliasList; }
    bool RestoreFromTempTable() const { return Rare().bRestoreFromTempTable; }
    void SetRestoreFromTempTable(bool b) { Rare().bRestoreFromTempTable = b; }
    const QString &RestoreFromTempDestTable() const { return Rare().sRestoreFromTempDestTable; }
    void SetRestoreFromTempDestTable(const QString &s) { Rare().sRestoreFromTempDestTable = s; }
    const QString &RestoreFromTempSrcTable() const { return Rare().sRestoreFromTempSrcTable; }
    void SetRestoreFromTempSrcTable(const QString &s) { Rare().sRestoreFromTempSrcTable = s; }
    // Position maps, one per rewriting step, in the order of the steps.
    const QList<TPositionMap> &SourcePositionList() const { return Rare().SourcePositionList; }
    QList<TPositionMap> &SourcePositionList() { return Rare().SourcePositionList; }

    // Maps a position in the SQL as sent back to the statement as cut from the
    // editor, through the maps from the last step to the first. A map too
    // short for the position (or a negative position) leaves it unchanged and
    // is logged as an error.
    int ConvertSourcePosition(int nPosition) const;

private:
    // What only directives and rewriting steps set, apart: a script split into
    // hundreds of thousands of statements then needs a third less memory.
    struct TRare
    {
        QString sTitle;
        QString sCaptions;
        QString sCaptionList;
        bool bRestoreFromTempTable = false;
        QString sRestoreFromTempDestTable;
        QString sRestoreFromTempSrcTable;
        QList<TPositionMap> SourcePositionList;
    };
    const TRare &Rare() const;
    TRare &Rare();

    QString m_sSql;
    QString m_sStatement;
    TSqlType m_SqlType = stUnknown;
    int m_nStartPos = 0;
    int m_nLength = 0;
    TQueryRunMode m_RunMode = rmNormalRun;
    bool m_bSqlRewrite = false;
    QString m_sDirectives;
    QString m_sWithSubqueryAlias;
    QStringList m_ssWithSubqueryAliasList;
    std::unique_ptr<TRare> m_pRare; // created by the first write
};

// The records of one split, owned by the caller, in text order.
using TSqlDataList = std::vector<std::unique_ptr<TSqlData>>;
