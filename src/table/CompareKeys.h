#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class TDataSet;

// A key line (comma text of column names) reduced to the names that are
// columns of the data set, matched without regard to case, written as the
// data set names them and in its column order; empty when none matches.
QString KeyNormalization(const QString &sKeys, const TDataSet &DataSet);

// The caption of the key choice for result set nIndex (0-based) of a
// comparison: "No.<n> (<title>)" with a title over 30 characters cut to 27
// and "...", or "<n>番目" without a title.
QString CompareKeyCaption(int nIndex, const QString &sTitle);

// One result set of a comparison side.
struct TCompareEntry
{
    TDataSet *pDataSet = nullptr;
    QString sSql;
    QString sTitle;
};

// Settles the key line of every result set of the first side, in order: the
// line is normalised against the set; an empty one brings the ORDER BY
// advice (once); the key choice (fnSelect with the set, the line, the
// caption and the SQL) is asked unless bOmitKeySelect holds and the line is
// not empty. The second side must hold at least as many result sets as the
// first: otherwise it raises naming both counts, before anything is asked.
// ssKeys gets one line per result set of the first side.
void CompareKeyLoop(const QList<TCompareEntry> &lstFirst, const QList<TCompareEntry> &lstSecond, QStringList &ssKeys,
    bool bOmitKeySelect, const std::function<void()> &fnAdvice,
    const std::function<QString(TDataSet &, const QString &, const QString &, const QString &)> &fnSelect);

// The one comparison across editor windows of the program: an editor window
// arms it with its shown result set as the first side; any editor window
// then compares its own shown result set with that one, or the first
// window cancels it. It is disarmed when used or cancelled and when the
// first side's window or result set goes away. Main thread only.
class TCrossCompare : public QObject
{
    Q_OBJECT
public:
    static TCrossCompare &Instance();

    void Arm(const QObject *pWindow, TDataSet *pDataSet);
    void Disarm();
    bool Armed() const { return m_pDataSet != nullptr; }
    TDataSet *DataSet() const { return m_pDataSet; }
    const QObject *Window() const { return m_pWindow; }
    // Disarms when the window, or the result set, is the first side.
    void ReleaseWindow(const QObject *pWindow);
    void ReleaseDataSet(const TDataSet *pDataSet);
    // The caption of a window's compare button while its current result set
    // is pCurrent; empty when nothing is armed (the button is hidden).
    QString ButtonCaption(const TDataSet *pCurrent) const;

signals:
    // Armed or disarmed: every editor window refreshes its button.
    void Changed();

private:
    const QObject *m_pWindow = nullptr;
    TDataSet *m_pDataSet = nullptr;
};

namespace CompareText {
inline const QString OrderByAdvice
    = QStringLiteral("SQLの比較実行機能を利用する時は SELECT 文に ORDER BY句をつけることを強く推奨します。１回目と２回目の実行結果で並び順が異なる場合、正しい比較結果を得ることが出来ません。");
inline const QString CancelCaption = QStringLiteral("比較の中止");
inline const QString CompareCaption = QStringLiteral("↓ この結果セットと比較");
inline const QString ShapeMismatch = QStringLiteral("この結果セットは列構成が異なるため比較できません。");
} // namespace CompareText

// True when both result sets have the same field names in the same order
// (names compared exactly).
bool SameFieldLayout(const TDataSet &DataSet1, const TDataSet &DataSet2);
