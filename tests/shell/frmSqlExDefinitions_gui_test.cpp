#include "shell/frmSqlEx.h"

#include "db/connection/DataSourceStore.h"
#include "shell/DatabaseTree.h"

#include "ShellFixture.h"

#include <QAction>

namespace {

const QString kDevRoot = QStringLiteral("Software\\dovrakel\\Velq(x64).Dev\\");

class frmSqlExDefinitions : public ShellFixture
{
protected:
    void TearDown() override
    {
        m_Window.reset();
        ShellFixture::TearDown();
    }
    TfrmSqlEx &Start()
    {
        SettingsHost().m_sSettingsRoot = kDevRoot;
        WriteDataSource(QStringLiteral("one"), QStringLiteral("__ConnectionType=Internal;ProviderName=Fake;X=1"));
        m_Window = std::make_unique<TfrmSqlEx>(
            QStringList { QStringLiteral("velq"), QStringLiteral("/WORKSPACE"), QStringLiteral("Dev") }, false);
        m_Window->RegisterDefinitionEditor(
            [this](const QString &sProduct, QString &sConnectionString, QString &sDatabaseName) {
                m_ssEditorCalls << sProduct + u'|' + sConnectionString;
                sConnectionString = QStringLiteral("__ConnectionType=Internal;ProviderName=Fake;Edited=1");
                sDatabaseName = QStringLiteral("host\\db");
                return true;
            });
        return *m_Window;
    }

    std::unique_ptr<TfrmSqlEx> m_Window;
    QStringList m_ssEditorCalls;
};

TEST_F(frmSqlExDefinitions, NewDatabaseIsStoredUnderTheConfirmedName)
{
    TfrmSqlEx &window = Start();
    ASSERT_TRUE(window.findChild<QAction *>(QStringLiteral("menuDBNewPostgreSQL")));
    ASSERT_TRUE(window.findChild<QAction *>(QStringLiteral("menuDBEditDefinition")));
    m_Fake.InputAnswers = { QStringLiteral("a\\b"), QStringLiteral("ONE"), QStringLiteral("two") };
    window.AddDatabaseDefinition(QStringLiteral("PostgreSQL"));

    EXPECT_EQ(m_ssEditorCalls, QStringList { QStringLiteral("PostgreSQL|") });
    ASSERT_EQ(m_Fake.InputBoxCalls.size(), 3u);
    EXPECT_EQ(m_Fake.InputBoxCalls[0].sText, QStringLiteral("host/db")) << "the proposal with \\ made /";
    ASSERT_EQ(m_Fake.MessageBoxCalls.size(), 2u);
    EXPECT_EQ(m_Fake.MessageBoxCalls[0].sText, QStringLiteral("登録するデータベース名には \\ を使うことはできません。"));
    EXPECT_EQ(m_Fake.MessageBoxCalls[1].sText, QStringLiteral("同じ名前のデータベースがすでに登録されています。"));
    EXPECT_EQ(ReadDataSource(QStringLiteral("two"), false, false),
        QStringLiteral("__ConnectionType=Internal;ProviderName=Fake;Edited=1"));
    EXPECT_TRUE(window.DatabaseTree().FindItemDB(QStringLiteral("two")));
}

TEST_F(frmSqlExDefinitions, EditRewritesTheStoredDefinition)
{
    TfrmSqlEx &window = Start();
    window.EditDatabaseDefinition(QStringLiteral("one"));
    EXPECT_EQ(m_ssEditorCalls, QStringList { QStringLiteral("|__ConnectionType=Internal;ProviderName=Fake;X=1") });
    EXPECT_EQ(ReadDataSource(QStringLiteral("one"), false, false),
        QStringLiteral("__ConnectionType=Internal;ProviderName=Fake;Edited=1"));
    EXPECT_TRUE(m_Fake.InputBoxCalls.empty());
}

} // namespace
