#pragma once

#include "../../shell/ShellFixture.h"
#include "er/editor/frmER.h"
#include "shell/frmSqlEx.h"

#include <memory>

// The main window, shown, with the diagram window registered as a document
// kind: diagrams are opened from it as a user does.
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

    std::unique_ptr<TfrmSqlEx> m_Window;
};
