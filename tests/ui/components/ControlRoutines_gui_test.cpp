/*
 * Tests the shared control helpers and the colour box: copying a grid selection, switching a form
 * between editing and viewing, hit testing, showing a file in its folder, HTML on the clipboard,
 * and the entries of TColorBox. Two small fakes stand in for grids, one giving cell texts and one
 * recording its editing state. The file manager launcher and the HTML writer are set globally, so
 * the tests that install them reset them at the end.
 */
#include "core/HtmlSupport.h"
#include "ui/components/ColorBox.h"
#include "ui/components/ControlRoutines.h"
#include "ui/components/CudColors.h"
#include "ui/components/StringGridSelection.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

class TFakeGrid : public IStringGridSelection
{
public:
    QRect Cells;
    // Letters run along two columns: row 0 is a, b and row 1 is c, d.
    QString CellText(int nCol, int nRow) const override { return QString(QChar('a' + nRow * 2 + nCol)); }
    QRect SelectedCells() const override { return Cells; }
};

class TFakeControlGrid : public QWidget, public IControlGridEditing
{
public:
    // Starts as true, so the first switch to viewing leaves a visible change.
    bool bEditing = true;
    void SetGridEditing(bool bEditable) override { bEditing = bEditable; }
};

} // namespace

TEST(ControlRoutines, CopiesGridSelectionAsTabText)
{
    TFakeGrid grid;
    // A QRect built from two points includes both corners, so equal points select one cell. Its
    // text is copied without a trailing tab or line break.
    grid.Cells = QRect(QPoint(1, 0), QPoint(1, 0));
    CopyStringGridSelection(grid);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("b"));
    // Tabs part the columns and CR LF the rows, with nothing after the last row.
    grid.Cells = QRect(QPoint(0, 0), QPoint(1, 1));
    CopyStringGridSelection(grid);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("a\tb\r\nc\td"));
}

TEST(ControlRoutines, FormSwitchesBetweenEditingAndViewing)
{
    QDialog form;
    auto *pLayout = new QVBoxLayout(&form);
    auto *pLabel = new QLabel(QStringLiteral("名前"));
    auto *pTool = new QToolButton;
    auto *pButton = new QPushButton(QStringLiteral("OK"));
    auto *pCombo = new QComboBox;
    // An editable combo box has a line edit inside, which the helper must not treat as a field of
    // its own.
    pCombo->setEditable(true);
    auto *pGroup = new QGroupBox;
    auto *pInGroup = new QLineEdit(pGroup);
    auto *pTabs = new QTabWidget;
    auto *pPage = new QWidget;
    auto *pEdit = new QLineEdit(pPage);
    auto *pMemo = new QPlainTextEdit(pPage);
    auto *pGrid = new TFakeControlGrid;
    // The grid has to sit below the form for the helper to find it.
    pGrid->setParent(pPage);
    pTabs->addTab(pPage, QStringLiteral("page"));
    for (QWidget *p : { static_cast<QWidget *>(pLabel), static_cast<QWidget *>(pTool), static_cast<QWidget *>(pButton),
                        static_cast<QWidget *>(pCombo), static_cast<QWidget *>(pGroup), static_cast<QWidget *>(pTabs) })
        pLayout->addWidget(p);

    // Viewing handles controls in three ways: labels, tool buttons, tabs and pages stay as they
    // are, push buttons, combo boxes and group boxes are disabled, and text fields turn read-only
    // while staying enabled. The grid is told through its interface.
    SetComponentsEditable(&form, false);
    EXPECT_TRUE(form.isEnabled());
    EXPECT_TRUE(pLabel->isEnabled());
    EXPECT_TRUE(pTool->isEnabled());
    EXPECT_FALSE(pButton->isEnabled());
    EXPECT_FALSE(pCombo->isEnabled());
    EXPECT_FALSE(pCombo->lineEdit()->isReadOnly()) << "a switched control's parts stay as they are";
    EXPECT_FALSE(pGroup->isEnabled());
    // The disabled group already blocks its contents, so the edit inside keeps its own flag.
    EXPECT_FALSE(pInGroup->isReadOnly());
    EXPECT_TRUE(pTabs->isEnabled());
    EXPECT_TRUE(pPage->isEnabled());
    EXPECT_TRUE(pEdit->isEnabled());
    EXPECT_TRUE(pEdit->isReadOnly());
    EXPECT_TRUE(pMemo->isEnabled());
    EXPECT_TRUE(pMemo->isReadOnly());
    EXPECT_FALSE(pGrid->bEditing);

    SetComponentsEditable(&form, true);
    EXPECT_TRUE(pButton->isEnabled());
    EXPECT_TRUE(pCombo->isEnabled());
    EXPECT_TRUE(pGroup->isEnabled());
    EXPECT_FALSE(pEdit->isReadOnly());
    EXPECT_FALSE(pMemo->isReadOnly());
    EXPECT_TRUE(pGrid->bEditing);
}

TEST(ControlRoutines, GroupMouseAndRefresh)
{
    QWidget window;
    window.setGeometry(100, 100, 300, 200);
    auto *pGroup = new QGroupBox(&window);
    auto *pChild = new QPushButton(pGroup);
    SetGroupEnabled(pGroup, false);
    EXPECT_FALSE(pGroup->isEnabled());
    EXPECT_FALSE(pChild->isEnabled());
    SetGroupEnabled(pGroup, true);
    EXPECT_TRUE(pChild->isEnabled());

    pGroup->setGeometry(10, 20, 50, 40);
    // The geometry is set but the window is not visible yet, so even a point inside must give
    // false.
    EXPECT_FALSE(IsMouseOverControl(pGroup, pGroup->mapToGlobal(QPoint(0, 0)))) << "not shown";
    window.show();
    // Taken again after show, as the window may get its final position only then.
    const QPoint origin = pGroup->mapToGlobal(QPoint(0, 0));
    EXPECT_TRUE(IsMouseOverControl(pGroup, origin));
    // With a size of 50 x 40 the last pixel inside is (49, 39); x = 50 and y = 40 are the first
    // ones outside.
    EXPECT_TRUE(IsMouseOverControl(pGroup, origin + QPoint(49, 39)));
    EXPECT_FALSE(IsMouseOverControl(pGroup, origin + QPoint(50, 0)));
    EXPECT_FALSE(IsMouseOverControl(pGroup, origin + QPoint(0, 40)));
    RefreshControls(&window);
}

TEST(ControlRoutines, ShowFileInExplorerFallsBackToTheFolder)
{
    QStringList calls;
    // The first function shows a file and reports failure, which makes the helper go on to the
    // second one, which opens a folder.
    SetFileManagerLauncher({ [&calls](const QUrl &url) {
                                calls << QStringLiteral("show ") + url.toLocalFile();
                                return false;
                            },
                             [&calls](const QUrl &url) {
                                 calls << QStringLiteral("open ") + url.toLocalFile();
                                 return true;
                             } });
    QTemporaryDir dir;
    ShowFileInExplorer(dir.filePath(QStringLiteral("missing.sql")));
    // For a file that does not exist neither function is called, not even for its folder.
    EXPECT_TRUE(calls.isEmpty());
    const QString sFile = dir.filePath(QStringLiteral("a.sql"));
    QFile f(sFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    ShowFileInExplorer(sFile);
    EXPECT_EQ(calls, QStringList({ QStringLiteral("show ") + sFile, QStringLiteral("open ") + dir.path() }));
    // The functions hold a reference to the local list, so they must not stay installed after the
    // test.
    SetFileManagerLauncher({});
}

TEST(ControlRoutines, HtmlCopyPutsBothFormats)
{
    InstallHtmlClipboardWriter();
    CopyHtmlToClipboard(QStringLiteral("<b>x</b>"), QStringLiteral("x"));
    const QMimeData *pData = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(pData, nullptr);
    EXPECT_TRUE(pData->hasHtml());
    // Checks for the fragment rather than equality, which leaves room for markup round it.
    EXPECT_TRUE(pData->html().contains(QStringLiteral("<b>x</b>")));
    EXPECT_EQ(pData->text(), QStringLiteral("x"));
    SetHtmlClipboardWriter(nullptr);
}

TEST(ColorBox, EntriesByStyleAndCustomColour)
{
    TColorBox box(nullptr, cbCustomColor | cbStandardColors | cbExtendedColors | cbIncludeNone | cbIncludeDefault
                               | cbPrettyNames);
    // One custom entry, 16 standard, 4 extended, then none and default: 23 in all, with the custom
    // one first and the last two at 21 and 22.
    ASSERT_EQ(box.count(), 1 + 16 + 4 + 2);
    EXPECT_EQ(box.itemText(0), QStringLiteral("Custom..."));
    EXPECT_EQ(box.itemText(1), QStringLiteral("Black"));
    EXPECT_EQ(box.ItemColor(box.count() - 2), clNone);
    EXPECT_EQ(box.ItemColor(box.count() - 1), clDefault);
    EXPECT_EQ(box.currentIndex(), -1);

    // The list now has clNone twice, at 1 and further down; selecting it must take the first.
    box.InsertItem(1, QStringLiteral("なし"), clNone);
    EXPECT_EQ(box.itemText(1), QStringLiteral("なし"));
    box.SetSelected(clNone);
    EXPECT_EQ(box.currentIndex(), 1);
    box.SetSelected(clRed);
    EXPECT_EQ(box.Selected(), clRed);
    // A colour that is not in the list goes into the custom entry at index 0.
    box.SetSelected(0x123456);
    EXPECT_EQ(box.currentIndex(), 0);
    EXPECT_EQ(box.Selected(), 0x123456);

    // Choosing the custom entry asks for a colour; cancelling goes back.
    box.SetSelected(clBlue);
    std::optional<TColor> answer;
    // Captures the answer by reference, so one function serves both cases: empty means cancelled,
    // a value means chosen.
    box.ColorDialog = [&answer](TColor) { return answer; };
    box.setCurrentIndex(0);
    // setCurrentIndex does not emit activated, which Qt sends only for a choice by the user, so
    // the test emits it.
    emit box.activated(0);
    EXPECT_EQ(box.Selected(), clBlue);
    answer = 0x00AA00;
    box.setCurrentIndex(0);
    emit box.activated(0);
    EXPECT_EQ(box.Selected(), 0x00AA00);

    // Without the pretty names the entries keep their "cl" prefix, and without a custom entry an
    // unknown colour leaves nothing selected.
    TColorBox plain(nullptr, cbStandardColors);
    EXPECT_EQ(plain.itemText(0), QStringLiteral("clBlack"));
    plain.SetSelected(0x123456);
    EXPECT_EQ(plain.currentIndex(), -1);
}

TEST(ColorBox, CudColoursAddedOnce)
{
    TColorBox box(nullptr, cbCustomColor);
    AddCudColors(box, true, false);
    EXPECT_EQ(box.count(), 1 + 9);
    EXPECT_EQ(box.itemText(1), QStringLiteral("赤 (CUD)"));
    // The low byte is red, so 0x0028FF is full red with a little green.
    EXPECT_EQ(box.ItemColor(1), 0x0028FF);
    // Asks for both sets: the nine already there are not added again and the second set follows
    // them, from index 10.
    AddCudColors(box, true, true);
    EXPECT_EQ(box.count(), 1 + 9 + 7);
    EXPECT_EQ(box.itemText(10), QStringLiteral("明るいピンク (CUD)"));
    AddCudColors(box, true, true);
    EXPECT_EQ(box.count(), 1 + 9 + 7);
}
