#pragma once

#include "../../shell/ShellFixture.h"
#include "er/editor/ERViewMath.h"
#include "er/editor/frmER.h"
#include "er/model/ERDocument.h"
#include "er/model/ERObject.h"
#include "shell/frmSqlEx.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

// The main window in a world of its own with the diagram window registered;
// diagrams the test makes open in it, and the modal dialogs they open can be
// acted on.
class ERWindowFixture : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        m_Window = std::make_unique<TfrmSqlEx>(
            QStringList { QStringLiteral("velq"), QStringLiteral("/WORKSPACE"), QStringLiteral("Dev") }, false);
        RegisterERDocument(*m_Window);
        m_Window->resize(1200, 800);
        m_Window->show();
        // The start-up questions come a second after the show, on the clock:
        // in a slow run they would ask in the middle of a diagram's test.
        auto *pStartup = m_Window->findChild<QTimer *>(QStringLiteral("timerStartup"));
        ASSERT_NE(pStartup, nullptr);
        pStartup->stop();
    }
    void TearDown() override
    {
        m_Window.reset();
        ShellFixture::TearDown();
    }
    // Saves the document into a file and opens it in a diagram window.
    TfrmER *OpenDiagram(TERDocument &Doc)
    {
        const QString sPath = m_Files.filePath(QStringLiteral("dialogs.kqer"));
        TfrmER::SaveDocument(sPath, Doc, nullptr);
        auto *frmER = qobject_cast<TfrmER *>(m_Window->OpenFile(sPath, nullptr));
        EXPECT_NE(frmER, nullptr);
        return frmER;
    }
    // Copies a diagram of the test data folder and opens it in a window.
    TfrmER *OpenDataDiagram(const QString &sName)
    {
        const QString sPath = m_Files.filePath(sName);
        QFile::copy(qEnvironmentVariable("VELQ_TEST_SOURCE_DIR") + QStringLiteral("/er/editor/data/") + sName, sPath);
        QFile(sPath).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        auto *frmER = qobject_cast<TfrmER *>(m_Window->OpenFile(sPath, nullptr));
        EXPECT_NE(frmER, nullptr);
        return frmER;
    }
    // Where an object lies on the diagram's viewport, scrolled into view.
    static QPoint ObjectPoint(TfrmER &frmER, const TERObject &Object)
    {
        const TRect r = Object.GetPRect();
        const QPoint Centre(
            (r.Left + r.Right) / 2 + TERViewMath::kMargin, (r.Top + r.Bottom) / 2 + TERViewMath::kMargin);
        frmER.SetScrollPosH(Centre.x() - 100);
        frmER.SetScrollPosV(Centre.y() - 100);
        const QPoint Pos = Centre - QPoint(frmER.GetScrollPosH(), frmER.GetScrollPosV());
        EXPECT_TRUE(frmER.imgERArea->rect().contains(Pos));
        return Pos;
    }
    // Double-clicks an object on the diagram: the press selects it.
    static void DoubleClickObject(TfrmER &frmER, const TERObject &Object)
    {
        const QPoint Pos = ObjectPoint(frmER, Object);
        QTest::mouseClick(frmER.imgERArea, Qt::LeftButton, Qt::NoModifier, Pos);
        QTest::mouseDClick(frmER.imgERArea, Qt::LeftButton, Qt::NoModifier, Pos);
    }

    // Runs Act on the dialog of type T once it is the modal window, then
    // closes whatever modal window is left so that no test hangs.
    template<typename T> static void WhenModal(std::function<void(T &)> Act)
    {
        QTimer::singleShot(0, [Act] {
            auto *pDialog = qobject_cast<T *>(QApplication::activeModalWidget());
            if (pDialog)
                Act(*pDialog);
            else
                ADD_FAILURE() << "the dialog is not shown";
            if (QWidget *pModal = QApplication::activeModalWidget())
                pModal->close();
        });
    }

    // With VELQ_SHOT_DIR set (under xvfb-run, say) saves a picture of the
    // window for a person to look at.
    static void Shoot(QWidget &Window, const QString &sFileName)
    {
        if (!qEnvironmentVariableIsEmpty("VELQ_SHOT_DIR"))
            Window.grab().save(qEnvironmentVariable("VELQ_SHOT_DIR") + u'/' + sFileName);
    }

    QTemporaryDir m_Files;
    std::unique_ptr<TfrmSqlEx> m_Window;
};
