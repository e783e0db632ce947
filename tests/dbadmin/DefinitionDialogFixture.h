#pragma once

#include "db/connection/KqConnectionProvider.h"
#include "db/connection/native/KqNativeConnectionProvider.h"
#include "dbadmin/dialogs/DefinitionProbes.h"
#include "dbadmin/dialogs/frmDBAddDelProperty.h"
#include "support/FakeConnectionProvider.h"
#include "support/FakeShellServices.h"
#include "ui/components/ImageControls.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

// Definition dialogs reach real servers through the native provider and
// report through the recording shell services.
class DefinitionDialogTest : public ::testing::Test
{
protected:
    void SetUp() override { m_PreviousNative = TKqNativeConnectionProvider::Register(); }
    void TearDown() override
    {
        // Abandoned checks end once their driver lets go.
        EXPECT_TRUE(WaitUntil([] { return TDefinitionProbes::LiveRuns() == 0; }, 20000));
        RegisterConnectionProvider(cpkInternal, m_PreviousNative);
    }

    // Clicks the test button and waits for its report.
    void TestConnection(TfrmDBAddDelProperty &Dialog)
    {
        const size_t nBefore = m_Shell.MessageBoxCalls.size() + m_Shell.SqlErrorCalls.size();
        QTest::mouseClick(Dialog.btTestConnect, Qt::LeftButton);
        ASSERT_TRUE(
            WaitUntil([&] { return m_Shell.MessageBoxCalls.size() + m_Shell.SqlErrorCalls.size() > nBefore; }, 30000));
    }
    // Enters a box as the focus would.
    static void Enter(QWidget *pBox)
    {
        QFocusEvent event(QEvent::FocusIn);
        QApplication::sendEvent(pBox, &event);
    }
    static QStringList Items(QComboBox *pBox)
    {
        QStringList items;
        for (int i = 0; i < pBox->count(); ++i)
            items << pBox->itemText(i);
        return items;
    }
    static void SetText(QLineEdit *pEdit, const QString &sText)
    {
        pEdit->selectAll();
        QTest::keyClicks(pEdit, sText);
        if (sText.isEmpty())
            QTest::keyClick(pEdit, Qt::Key_Delete);
    }

    TFakeShellServices m_Shell;
    TKqConnectionProviderFactory m_PreviousNative;
};
