// A newcomer's first start as build.sh makes it: the sample workspace with
// its database connected by the switches, the first SQL editor on it, the
// tree a fifth of the window and the window tabs right of the tree.
#include "core/DataSet.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/native/KqNativeConnectionProvider.h"
#include "editor/frmSqlQuery.h"
#include "shell/ShellFixture.h"
#include "shell/frmSqlEx.h"
#include "sql/editor/CodeAssistEditor.h"
#include "ui/components/TabInterface.h"

#include <QApplication>
#include <QSplitter>
#include <QTest>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

class FirstStart : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        m_PreviousNative = TKqNativeConnectionProvider::Register();
    }
    void TearDown() override
    {
        RegisterConnectionProvider(cpkInternal, m_PreviousNative);
        ShellFixture::TearDown();
    }

private:
    TKqConnectionProviderFactory m_PreviousNative;
};

// The tree's width on the window, and whether the tab strip starts right of
// the splitter handle.
void ExpectTreeAndTabs(TfrmSqlEx &window, int nTreeWidth)
{
    const auto *pSplitter = window.findChild<QSplitter *>(QStringLiteral("Splitter"));
    ASSERT_NE(pSplitter, nullptr);
    EXPECT_EQ(window.DatabaseTreeWidth(), std::clamp(nTreeWidth, 30, window.width() / 2));
    const QWidget *pHandle = pSplitter->handle(1);
    const int nHandleRight = pHandle->mapTo(&window, QPoint(pHandle->width(), 0)).x();
    const int nStripLeft = window.TabStrip()->mapTo(&window, QPoint(0, 0)).x();
    EXPECT_GE(nStripLeft, nHandleRight);
    EXPECT_LE(nStripLeft, nHandleRight + 4);
}

} // namespace

TEST_F(FirstStart, SampleIsConnectedAndTheFirstQueryNeedsNoChoice)
{
    const QStringList ssArguments { QStringLiteral("velq"), QStringLiteral("/WORKSPACE"), QStringLiteral("Sample"),
                                    QStringLiteral("/CONNECT"), QStringLiteral("Sample") };
    int nDraggedWidth = 0;
    {
        TfrmSqlEx window(ssArguments, false);
        RegisterSqlQueryDocument(window);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QApplication::processEvents();
        EXPECT_FALSE(window.LoadError());
        EXPECT_TRUE(window.IsFirstBoot());
        EXPECT_TRUE(m_Fake.MessageBoxCalls.empty());

        const TKqExConnection *pSample = window.GetConnection(QStringLiteral("Sample"));
        ASSERT_NE(pSample, nullptr);
        EXPECT_TRUE(pSample->Connected());
        EXPECT_EQ(window.SelectedDatabaseName(), QStringLiteral("Sample"));
        ASSERT_EQ(window.TabWindowCount(), 1);
        auto *pEditor = qobject_cast<TfrmSqlQuery *>(window.TabWindow(0));
        ASSERT_NE(pEditor, nullptr);
        EXPECT_EQ(pEditor->TabDatabaseName(), QStringLiteral("Sample"));
        ExpectTreeAndTabs(window, window.width() / 5);
        // A document window wider than the room beside the tree leaves the
        // tree as it is; the document area scrolls.
        pEditor->setMinimumWidth(window.width());
        QApplication::processEvents();
        ExpectTreeAndTabs(window, window.width() / 5);

        pEditor->memoSql->setFocus();
        QTest::keyClicks(pEditor->memoSql, QStringLiteral("select * from employee_list;"));
        QTest::keyClick(pEditor->memoSql, Qt::Key_Return, Qt::ControlModifier);
        EXPECT_TRUE(QTest::qWaitFor([pEditor] { return !pEditor->BusyAsyncSql() && pEditor->DataSet(); }, 10000));
        ASSERT_NE(pEditor->DataSet(), nullptr);
        EXPECT_GT(pEditor->DataSet()->RecordCount(), 0);
        EXPECT_EQ(pEditor->SqlErrorCount(), 0);

        // The user leaves a wider tree behind.
        auto *pSplitter = window.findChild<QSplitter *>(QStringLiteral("Splitter"));
        nDraggedWidth = window.DatabaseTreeWidth() + 60;
        pSplitter->setSizes({ nDraggedWidth, pSplitter->width() - nDraggedWidth });
    }
    // The next start is no first start and brings the width back.
    TfrmSqlEx again(ssArguments, false);
    RegisterSqlQueryDocument(again);
    again.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
    QApplication::processEvents();
    EXPECT_FALSE(again.IsFirstBoot());
    ExpectTreeAndTabs(again, nDraggedWidth);
}
