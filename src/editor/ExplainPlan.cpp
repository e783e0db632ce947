/*
 * Prepares what a plan window shows: the plan drawn as a text tree, the window's rectangle, a
 * question for the AI and the advice after a failure. ExplainIndexInfoLines reads table names and
 * indexes through the connection, and its result fits the ssIndexInfo argument of
 * ExplainPlanToText, whose text can in turn serve as the plan in ExplainAiQuestion. The functions
 * keep no state between calls.
 */
#include "editor/ExplainPlan.h"

#include "db/connection/ExplainTree.h"
#include "db/connection/IndexList.h"
#include "db/connection/KqExConnection.h"

namespace {

// Unlike QString::trimmed, this leaves leading blanks alone, so a line's own indentation survives;
// a text of blanks only becomes empty.
QString TrimRight(const QString &sText)
{
    qsizetype n = sText.size();
    while (n > 0 && sText.at(n - 1).isSpace())
        --n;
    return sText.left(n);
}

} // namespace

QString ExplainPlanToText(const QList<TExplainLine> &Lines, const QStringList &ssIndexInfo)
{
    QStringList ssLines;
    for (const TExplainLine &line : Lines) {
        // A negative depth is drawn as a root, which also keeps the prefix length from going below
        // zero.
        const int nLevel = std::max(0, line.nLevel);
        QString sPrefix(3 * nLevel, u' ');
        if (nLevel > 0) {
            const int nBar = 3 * nLevel - 2; // 0-based column of the "+"
            sPrefix[nBar] = u'+';
            sPrefix[nBar + 1] = u'-';
            // A parent's later child: the lines since the previous sibling
            // get the connecting bar.
            for (qsizetype i = ssLines.size() - 1; i >= 0; --i) {
                QString &sAbove = ssLines[i];
                // The walk ends at the sibling's own "+" or at a line too short for the column.
                // For depths 0, 1, 2, 1 the last line has its "+" in column 1: the depth-2 line
                // above is blank there and gets "|", then the first depth-1 line has "+" and stops
                // the walk.
                if (sAbove.size() <= nBar || sAbove.at(nBar) != u' ')
                    break;
                sAbove[nBar] = u'|';
            }
        }
        ssLines << sPrefix + TrimRight(line.sText);
    }
    if (!ssIndexInfo.isEmpty())
        ssLines << QString() << ssIndexInfo;
    return ssLines.join(QLatin1String("\r\n"));
}

QRect ExplainWindowPlacement(const QRect &ScreenGeometry)
{
    const int nWidth = ScreenGeometry.width();
    const int nHeight = ScreenGeometry.height();
    // A 1920 x 1080 screen at the origin gives left 480, top 108, width 960 and height 864. The
    // screen's own left and top are added so that the window lands on that screen when several are
    // joined.
    return QRect(ScreenGeometry.left() + nWidth / 4, ScreenGeometry.top() + nHeight / 10, nWidth / 2,
        nHeight * 4 / 5);
}

QStringList ExplainIndexInfoLines(TKqExConnection &Connection, const TExplainInfo &Info)
{
    QStringList ssLines;
    for (const std::shared_ptr<TExplainTableAccess> &pAccess : Info.TableAccessList()) {
        if (!ssLines.isEmpty())
            ssLines << QString();
        QString sHeading = pAccess->TableName;
        if (!pAccess->TableAlias.isEmpty())
            sHeading += QStringLiteral("  (") + pAccess->TableAlias + u')';
        if (const QString sLName = Connection.GetTableLName(pAccess->TableName); !sLName.isEmpty())
            sHeading += QStringLiteral("  ") + sLName;
        ssLines << sHeading;

        QStringList ssUsed;
        // Only the name without its schema is kept, because it is compared with IndexName() below,
        // ignoring case.
        for (const QString &sFullName : pAccess->IndexNames) {
            QString sSchema;
            QString sName;
            Connection.SepalateFullObjectName(sFullName, sSchema, sName);
            ssUsed << sName;
        }
        const std::unique_ptr<TIndexList> pIndexes = Connection.CreateIndexList(pAccess->TableName);
        const qsizetype nCount = pIndexes ? pIndexes->GetCount() : 0;
        if (nCount == 0) {
            ssLines << QStringLiteral("    ** インデックスはありません **");
            continue;
        }
        // Unused indexes wait here until the loop ends, so the used ones come first while both
        // groups keep the list's order.
        QStringList ssOthers;
        for (qsizetype i = 0; i < nCount; ++i) {
            const std::shared_ptr<TIndexInfo> pIndex = pIndexes->GetIndexInfo(i);
            const QString sLine
                = QStringLiteral("    ") + pIndex->IndexName() + QStringLiteral(" (") + pIndex->ColumnNameAndPropertyList() + u')';
            if (ssUsed.contains(pIndex->IndexName(), Qt::CaseInsensitive))
                ssLines << sLine + QStringLiteral("  ← 利用したインデックス");
            else
                ssOthers << sLine;
        }
        ssLines << ssOthers;
    }
    return ssLines;
}

QString ExplainAiQuestion(const QString &sSql, const QString &sPlanText)
{
    const QString sFence = QStringLiteral("```");
    const QChar cr = u'\r';
    return QStringLiteral("以下のSQLを高速化する方法を考えてください。") + cr + QStringLiteral("（SQLの修正やインデックスの追加など）")
        + cr + cr + QStringLiteral("** SQL **") + cr + sFence + QStringLiteral("sql") + cr + sSql + cr + sFence + cr + cr
        + QStringLiteral("** Explain plan **") + cr + sFence + cr + sPlanText + cr + sFence + cr;
}

QString ExplainText::FailureAdvice()
{
    return QStringList { QStringLiteral("実行計画の取得に失敗しました。"),
        QStringLiteral("実行計画の取得はOracle, Db2, SQLServer, MySQL, PostgreSQLでのみ可能です。"),
        QStringLiteral("Oracle では事前に PLAN_TABLE 表を作成する必要があります。"),
        QStringLiteral("  (管理者に問い合わせてください)"),
        QStringLiteral("Db2 では事前に Explain 表を作成する必要があります。"),
        QStringLiteral("  (管理者に問い合わせてください)"),
        QStringLiteral("また、パラメータつきSQLの実行計画は取得できない事があります。"), QString(),
        QStringLiteral("オプション画面のSQLタブから「Ctrl+EでSQLを実行する」"),
        QStringLiteral("をチェックすることでCtrl+EをSQLの実行に割り当てられます。") }
        .join(u'\r');
}
