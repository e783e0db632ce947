#pragma once

#include "sql/SqlData.h"

#include <QString>
#include <QStringView>

#include <functional>

class TDataSet;

// Directive comments: lines a user writes into "/**", "/* *", "--*" or "-- *"
// comments next to a statement to steer its run (result title, column
// captions, bind-parameter values, text replacements, a table backup around a
// DROP TABLE / CREATE TABLE pair). The splitter collects the lines into
// TSqlData::Directives; ApplySqlDirectives interprets them just before the
// statement runs. Positions are 1-based; everything runs on the UI thread.
//
// A directive line is trimmed; its first token, compared ignoring case, names
// the directive. A quoted argument is a '...' literal in which '' stands for
// one quote.

// The directive text of one whole comment (from its "/*" or "--" to its end,
// the line break that ends a line comment included): the text after the
// directive asterisk, followed by CR LF for a block comment. Empty for a
// comment of any other form.
QString DirectiveCommentText(QStringView sComment);

// The directive text of the directive comments that stand before the
// statement's first keyword (SELECT, INSERT, UPDATE, DELETE, CREATE, ALTER,
// DROP, COMMENT, VALUES, SHOW, DESCRIBE, DESC, WITH, EXPLAIN).
QString ExtractLeadingDirectives(const QString &sSql);

// Skips spaces and tabs, one optional comma, and spaces and tabs again.
int SkipBlanksAndComma(const QString &sText, int nPos);

// What the directives need of the caller that has the connection: its
// backslash rule and the two directives that work on the database. A missing
// handler leaves its directive without effect.
struct TSqlDirectiveHooks
{
    bool bBackSlashEscape = false;
    std::function<void(const QString &sLine, TSqlData &SqlData)> OnBackupToTempTable;
    std::function<void(const QString &sLine, TSqlData &SqlData)> OnRestoreFromTempTable;
};

// Interprets the directive lines in order. Empty lines are skipped; the first
// line whose word is no directive ends the interpretation. Raises on a
// directive error, and the statement must then not run.
void ApplySqlDirectives(const QString &sDirectives, TSqlData &SqlData, const TSqlDirectiveHooks &Hooks);

// The handlers, each given the trimmed directive line (directive word
// included) and the statement record.
void ApplyDataTitleDirective(const QString &sLine, TSqlData &SqlData);
void ApplyCaptionsDirective(const QString &sLine, TSqlData &SqlData);
void ApplyCaptionListDirective(const QString &sLine, TSqlData &SqlData);
void ApplyCaptionFromCommentDirective(const QString &sLine, TSqlData &SqlData, bool bBackSlashEscape);
// Sets the parameter in the global parameter list and saves the list.
void ApplySetParameterDirective(const QString &sLine, TSqlData &SqlData);
void ApplyShowParameterWindowDirective(const QString &sLine, TSqlData &SqlData);
// Rewrites Sql and appends the step's position map. An invalid regular
// expression or an unknown parameter raises with Sql unchanged.
void ApplyReplaceDirective(const QString &sLine, TSqlData &SqlData);

// Display labels of the result's fields: Captions by column order, then
// CaptionList by field name (a caption by name wins).
void ApplyCaptionsToDataSet(TDataSet &DataSet, const TSqlData &SqlData);

// Shows the SQL parameter window (modally when bModal) and returns when it is
// hidden again. The main window installs it at start-up; returns the handler
// it replaces. Without one, SHOWPARAMETERWINDOW has no effect.
using TShowParameterWindowHandler = std::function<void(bool bModal)>;
TShowParameterWindowHandler SetShowParameterWindowHandler(TShowParameterWindowHandler Handler);
// Shows the parameter window through the installed handler (nothing without
// one).
void ShowParameterWindow(bool bModal);
