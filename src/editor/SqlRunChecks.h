#pragma once

#include "settings/OptionTypes.h"
#include "sql/SqlData.h"
#include "sql/SqlDialect.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <initializer_list>

// The texts and checks of running a script in the SQL editor that need no
// window: what the checks before a run find, the console lines and the
// history rule.
namespace SqlRunText {
inline const QString NoDatabase = QStringLiteral("データベースが指定されていません。");
inline const QString DatabaseNotFound = QStringLiteral("データベースが見つかりません。");
inline const QString RunInProgress = QStringLiteral("SQLが実行中は新しいSQLを投入できません。");
inline const QString ConnectionBusy = QStringLiteral("SQLが実行中のため、この処理を行うことができません。");
inline const QString NotCte = QStringLiteral("このクエリは共通表式(CTE)ではありません。");
inline const QString ReadOnlyQueryOnly = QStringLiteral("読み取り専用のため、クエリー以外のSQLは実行できません。");
inline const QString ReadOnlySemicolon
    = QStringLiteral("読み取り専用モードの場合、セミコロンで区切られた複数のSQLを単一のSQLとして実行できません。");
inline const QString ReadOnlyStatement = QStringLiteral("読み取り専用のため、このSQLは実行できません。");
inline const QString SchemaChanged = QStringLiteral(
    "データベーススキーマを変更したら、メニューから [データベース(D)]-[データベース情報の再読み込み(L)]を行ってください。");
inline const QString NoSqlToRun = QStringLiteral(
    "実行すべきSQLがありません。\r\rキャレットをSQL区切り文字（セミコロンなど）の前に置いて実行してください。\r\r"
    "(SQL区切り文字の直後にキャレットがある状態等で実行すると、SQL区切り文字より後を実行範囲としてしまうので注意してください)");
inline const QString UndefinedParameter
    = QStringLiteral("定義されていないパラメータをパラメータ一覧に取り込みました。値を適切に設定してください。");
inline const QString UnappliedEdits = QStringLiteral("サーバーへ未反映の編集があります。破棄してよろしいですか？");
inline const QString TransactionBegun = QStringLiteral("トランザクションを開始しました - [%1]");
inline const QString ErrorCount = QStringLiteral("%1 件のエラーが発生しました。");
inline const QString CancelNotStopped = QStringLiteral(
    "SQLの停止リクエストを発行しましたが、SQLはまだ停止していません。\r\r長時間停止しない場合は、データベースツリーからデータベースを切断・再接続してください。");
inline const QString ConsoleSql = QStringLiteral("SQL   : ");
} // namespace SqlRunText

// The statement's leading keyword is one of the words.
bool IsStatementOf(const QString &sStatement, std::initializer_list<const char *> Words);

// What the checks over a script's statements found before anything is sent.
struct TSqlRunCheck
{
    bool bAllQuery = true; // every statement returns rows
    bool bSchemaChange = false; // a CREATE, ALTER or DROP is among them
    bool bNoWhere = false; // an UPDATE or DELETE without a top-level WHERE
    QStringList ssTables; // the first table of every UPDATE and DELETE, once each
};

// bWhereCheck: the no-WHERE check is on; Rules: the connection's quoting.
TSqlRunCheck CheckRunStatements(const TSqlDataList &SqlList, bool bWhereCheck, TSqlQuoteRules Rules);

// On a read-only connection: raises the refusal when the script changes
// anything or a query hides a second statement behind a semicolon.
void CheckReadOnlyStatements(const TSqlDataList &SqlList, const TSqlRunCheck &Check, TSqlQuoteRules Rules);

// The questions asked before a changing script runs.
QString ProductionQuestion(const QString &sDatabaseName);
QString NoWhereQuestion(const QStringList &ssTables);

// The statement's parameters are read from the parameter list.
bool UsesSqlParameters(const TSqlData &SqlData, TSqlParameterMode Mode, TSqlRunOption RunOption, bool bBackSlashEscape);

// The statement goes to the run history in this mode.
bool IsSqlHistoryTarget(const QString &sStatement, TSqlHistoryMode Mode);

// The console line after a statement without rows: the count of inserted,
// updated, deleted or touched rows; empty for a failed statement other than
// INSERT, UPDATE or DELETE.
QString AffectedRowsConsoleLine(const QString &sStatement, std::int32_t nRows, bool bFailed);
// The console line after a query: "%d 件選択しました。", or the "at least"
// form when the row limit was reached.
QString SelectedRowsConsoleLine(int nRecordCount, int nMaxRecords);

// The token at the 1-based position of an error, with a following ". name"
// joined to it so that a dotted name is marked whole.
QString GetErrorTokenText(const QString &sText, int nPos, TSqlQuoteRules Rules);
