#pragma once

#include "er/editor/ERPropertyPage.h"
#include "er/editor/ERRelationPageData.h"
#include "ui/components/CtrlGrid.h"

#include <QComboBox>

#include <functional>
#include <optional>

class QCheckBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class TColorBox;

// A drop-down of the attribute names of one end, each drawn as the shown
// name and, after it, the other name in the editor's comment colour. A
// name the list lacks (a stale name, an end missing from the diagram) is
// kept as an extra item while the combo stands on its cell.
class TERRelAttributeCombo : public QComboBox
{
    Q_OBJECT
public:
    explicit TERRelAttributeCombo(QWidget *pParent);

    void SetPickList(const QList<TERRelPickItem> &Items, bool bLogicalFirst);
    // The two texts of a physical name, shown name first; none for a name
    // the list lacks or an empty one.
    std::optional<std::pair<QString, QString>> DrawnNames(const QString &sPName) const;
    // Draws a physical name as the list does, 2 pixels inside the rectangle.
    void DrawName(QPainter &Painter, const QRect &Rect, const QString &sPName) const;
    // Takes a cell's text the list lacks as an extra item.
    void KeepText(const QString &sText);

protected:
    void paintEvent(QPaintEvent *pEvent) override;

private:
    QList<TERRelPickItem> m_Items;
    bool m_bLogicalFirst = true;
};

// The relationship page's grid of parent (column 0) and child (column 1)
// attributes: both columns share its width, and every cell the combo does
// not cover is drawn as the combos draw their items.
class TERRelationGrid : public TCtrlGrid
{
    Q_OBJECT
public:
    explicit TERRelationGrid(QWidget *pParent = nullptr);
    void FitColumns();

    TERRelAttributeCombo *Combos[2] = { nullptr, nullptr };

protected:
    void DrawCell(int ACol, int ARow, const QRect &ARect, TGridDrawState AState) override;
    void resizeEvent(QResizeEvent *pEvent) override;
};

// The relationship page of the property window: cardinalities, dependence,
// the foreign-key switch and actions, the attribute pairs, verb phrase,
// constraint name, the line mode on the page it was loaded for and the line
// colour. It shows and reads a TERRelationPageData; the window loads,
// checks and saves through it.
class TERRelationPage : public TERPropertyPage
{
    Q_OBJECT
public:
    explicit TERRelationPage(QWidget *pParent);

    void SetFkOptionLists(const TERFkOptionLists &Lists);
    void SetEntityNames(const QString &sParent, const QString &sChild);
    // Fills every control from the data but the grid.
    void Put(const TERRelationPageData &Data);
    // The grid's rows from pairs, at least one; the cell controls stay off
    // while it is filled.
    void PutRows(const QList<TERRelAttributePair> &Rows);
    // Reads every control, the cell the combo covers included.
    void Get(TERRelationPageData &Data);
    void SetPickLists(const QList<TERRelPickItem> &Parent, const QList<TERRelPickItem> &Child, bool bLogicalFirst);
    // A dependent relationship takes the parent's key columns as its parent
    // column, one row each; the child cells of those rows stay.
    void SetParentKeys(const QStringList &ssKeys);
    void SetLineMode(std::optional<TERRelLineMode> LineMode);
    // The grid cursor on the empty cell of a refusal, the grid focused.
    void ShowRefusal(const TERRelRefusal &Refusal);
    // Enables what the values allow: dependence for a parent end of "0または1"
    // or "1", the "N" edits for "N固定", the update action where the database
    // has one, the parent combo when not dependent. With bEditable false
    // (an end is a subtype symbol, or the document is read-only) only the
    // line mode follows bLineModeEditable.
    void ApplyRules(bool bEditable, bool bLineModeEditable);

    // A click on the dependence or the DDL box: the pick lists follow.
    std::function<void()> OnAttributeRulesChanged;

    QLabel *lbEntityName1;
    QLabel *lbEntityName2;
    QComboBox *cbRelType1;
    QComboBox *cbRelType2;
    QLabel *lbRelCardN1;
    QLabel *lbRelCardN2;
    QLineEdit *txRelCardN1;
    QLineEdit *txRelCardN2;
    QCheckBox *ckRelDependence;
    QCheckBox *ckRelCreateDDL;
    QComboBox *cbRelFkOnDeleteOption;
    QComboBox *cbRelFkOnUpdateOption;
    TERRelationGrid *gridRelAttributes;
    TERRelAttributeCombo *cbRelAttribute1;
    TERRelAttributeCombo *cbRelAttribute2;
    QLineEdit *txRelCaption;
    QLineEdit *txRelPName;
    QComboBox *cmbRelLineMode;
    TColorBox *cbRelLineColor;
    QPushButton *btRelApply;

protected:
    bool eventFilter(QObject *pWatched, QEvent *pEvent) override;

private:
    void RelTypeChanged();

    bool m_bOnUpdateEnabled = true;
};
