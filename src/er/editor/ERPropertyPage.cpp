/*
 * Holds what the property pages share: the background, the apply button and its row, the keys of
 * combos over grid cells, and the line-number gutter.
 */
#include "er/editor/ERPropertyPage.h"

#include "core/ShellServices.h"
#include "sql/editor/CodeAssistEditor.h"
#include "ui/components/CtrlGrid.h"
#include "ui/components/GradationBox.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>

TERPropertyPage::TERPropertyPage(const char *pName, const char *pGradationName, QWidget *pParent)
    : QWidget(pParent)
    , GradationBox(new TGradationBox(this))
{
    setObjectName(QLatin1String(pName));
    GradationBox->setObjectName(QLatin1String(pGradationName));
    // Puts the background behind its sibling widgets, which it would otherwise cover.
    GradationBox->lower();
}

void TERPropertyPage::resizeEvent(QResizeEvent *pEvent)
{
    QWidget::resizeEvent(pEvent);
    GradationBox->setGeometry(rect());
}

QPushButton *TERPropertyPage::MakeApplyButton(const char *pName)
{
    auto *pButton = new QPushButton(QStringLiteral("適用(&A)"), this);
    pButton->setObjectName(QLatin1String(pName));
    pButton->setDefault(true);
    return pButton;
}

QHBoxLayout *ERApplyRow(QPushButton *pApply, QWidget *pLeft)
{
    ShellServices().MainWindow().LoadPicture(pApply, QStringLiteral("Common"), QStringLiteral("ok"));
    auto *pRow = new QHBoxLayout;
    if (pLeft)
        pRow->addWidget(pLeft);
    pRow->addStretch(1);
    pRow->addWidget(pApply);
    return pRow;
}

bool ERGridComboKey(TCtrlGrid &Grid, QComboBox &Combo, const QKeyEvent &Event, bool bExtend)
{
    // The keypad modifier is not in the mask, so Enter on the keypad works too. With the list open
    // the keys stay with the combo.
    if (Event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier) || Combo.view()->isVisible())
        return false;
    const int nRow = Grid.Row();
    int nTo = nRow;
    switch (Event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Grid.setFocus();
        return true;
    case Qt::Key_Down:
        if (bExtend && nRow == Grid.RowCount() - 1) {
            // On row 2 of 3 the count becomes 4, row 3 is blanked and nTo below becomes 3. Without
            // bExtend nTo stays 2.
            Grid.SetRowCount(Grid.RowCount() + 1);
            for (int nCol = 0; nCol < Grid.ColCount(); ++nCol)
                Grid.SetCells(nCol, nRow + 1, QString());
        }
        nTo = std::min(nRow + 1, Grid.RowCount() - 1);
        break;
    case Qt::Key_Up:
        nTo = std::max(nRow - 1, Grid.FixedRows());
        break;
    default:
        return false;
    }
    if (nTo != nRow) {
        Grid.SetRow(nTo);
        // Moving the row can bring up another control, which needs the focus for the next key to
        // reach it.
        if (QWidget *pShown = Grid.ControlShowing())
            pShown->setFocus();
    }
    // The key counts as used even at the first or last row, so the combo does not change its
    // choice instead.
    return true;
}

void ERShowGutter(TCodeAssistEditor &Editor, bool bShow)
{
    if (bShow) {
        Editor.setMarginWidth(0, QStringLiteral("00000"));
        Editor.setMarginLineNumbers(0, true);
        return;
    }
    // Hiding clears the width of every margin, while showing sets only margin 0.
    for (int nMargin = 0; nMargin < Editor.margins(); ++nMargin)
        Editor.setMarginWidth(nMargin, 0);
    Editor.setMarginLineNumbers(0, false);
}
