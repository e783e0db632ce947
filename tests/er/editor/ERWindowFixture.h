#pragma once

#include "../../shell/ShellFixture.h"
#include "er/editor/frmER.h"
#include "er/model/ERDocument.h"
#include "shell/frmSqlEx.h"

#include <QApplication>
#include <QTemporaryDir>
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
