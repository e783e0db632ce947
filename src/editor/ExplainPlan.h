#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

class TExplainInfo;
class TKqExConnection;

// One line of a plan as the plan window shows it: its depth (0 for a root)
// and its text.
struct TExplainLine
{
    int nLevel = 0;
    QString sText;
};

// The plan as indented text: each node 3 blanks per level in, " +-" before
// a child, and "|" down the column of a parent whose later children follow;
// then, when there are index lines, an empty line and those lines. Lines
// end with CR LF between them.
QString ExplainPlanToText(const QList<TExplainLine> &Lines, const QStringList &ssIndexInfo);

// The plan window on a screen: a quarter of its width in from the left, a
// tenth of its height down, half its width wide and four fifths high.
QRect ExplainWindowPlacement(const QRect &ScreenGeometry);

// The tables the plan touches with their indexes, the ones it used first:
// a heading with name, alias and logical name, one line per index, and an
// empty line between tables.
QStringList ExplainIndexInfoLines(TKqExConnection &Connection, const TExplainInfo &Info);

// The question the plan window hands to the AI pane: the statement and its
// plan in fenced blocks, lines ended by a single CR.
QString ExplainAiQuestion(const QString &sSql, const QString &sPlanText);

namespace ExplainText {
inline const QString Caption = QStringLiteral("SQLの実行計画");
inline const QString NotSupported = QStringLiteral("このデータベースでは実行計画はサポートされません。");
// The advice after a failed plan request, lines separated by a single CR.
QString FailureAdvice();
} // namespace ExplainText
