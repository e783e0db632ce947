#pragma once

#include "ui/components/StringGrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

// What a user does in the administration windows, with the mouse and the
// keyboard rather than by setting values.
namespace velqtest {

// Clicks the page's tab.
inline void ClickTab(QTabWidget &Pages, QWidget *pPage)
{
    QTabBar *pBar = Pages.tabBar();
    QTest::mouseClick(pBar, Qt::LeftButton, {}, pBar->tabRect(Pages.indexOf(pPage)).center());
    QApplication::processEvents();
    ASSERT_EQ(Pages.currentWidget(), pPage);
}

// Clicks the box on its mark, which toggles it.
inline void ClickBox(QCheckBox *pBox)
{
    const bool bBefore = pBox->isChecked();
    QTest::mouseClick(pBox, Qt::LeftButton, {}, QPoint(6, pBox->height() / 2));
    ASSERT_NE(pBox->isChecked(), bBefore) << pBox->objectName().toStdString();
}

// Clicks a cell of the grid's row, which makes it the current row.
inline void ClickRow(TStringGrid &Grid, int nRow)
{
    QApplication::processEvents();
    const QRect Cell = Grid.CellRect(2, nRow);
    ASSERT_FALSE(Cell.isEmpty()) << nRow;
    QTest::mouseClick(Grid.viewport(), Qt::LeftButton, {}, Cell.center());
    ASSERT_EQ(Grid.Row(), nRow);
}

// Clicks the list's item of that text.
inline void ClickItem(QListWidget &List, const QString &sText)
{
    const QList<QListWidgetItem *> Items = List.findItems(sText, Qt::MatchExactly);
    ASSERT_EQ(Items.size(), 1) << sText.toStdString();
    List.scrollToItem(Items.at(0));
    QTest::mouseClick(List.viewport(), Qt::LeftButton, {}, List.visualItemRect(Items.at(0)).center());
    ASSERT_EQ(List.currentItem(), Items.at(0));
}

// Clicks the edit (a line edit, a combo box's edit, a spin box) and types
// over its whole text; characters beyond ASCII come as an input method
// commits them.
inline void Type(QWidget *pEdit, const QString &sText)
{
    QTest::mouseClick(pEdit, Qt::LeftButton);
    QTest::keyClick(pEdit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(pEdit, Qt::Key_Delete);
    for (const QChar Char : sText) {
        if (Char.unicode() < 0x80) {
            QTest::keyClicks(pEdit, QString(Char));
            continue;
        }
        QInputMethodEvent Commit;
        Commit.setCommitString(QString(Char));
        QApplication::sendEvent(pEdit, &Commit);
    }
}

} // namespace velqtest
