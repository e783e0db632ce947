/*
 * Drives the candidate list with simulated key events: characters typed into a shown editor,
 * Ctrl+Space to open the list, Return to commit. The editor's handler passes the prefix and the
 * preceding words to the canned engine, whose entries the editor keeps, narrows on further typing
 * and inserts into the text.
 */
#include "AssistTestSupport.h"
#include "CannedCodeAssist.h"
#include "sql/editor/CodeAssistEditor.h"
#include "sql/editor/CodeAssistListWindow.h"

#include <QCoreApplication>
#include <QTest>

namespace {

// The editor asks the engine through its candidate handler, as the SQL
// windows wire it.
class SQLCodeAssistEditorTest : public AssistOptionsTest
{
protected:
    void SetUp() override
    {
        AssistOptionsTest::SetUp();
        m_Shell.Snipets.Assign({ TSnipet {
            QStringLiteral("explain_all"), QStringLiteral("Plan"), QStringLiteral("explain select * from") } });
        m_Editor = std::make_unique<TCodeAssistEditor>();
        m_Editor->resize(600, 300);
        m_Editor->show();
        m_Editor->SetOnCodeListup(
            [this](TCodeAssistEditor *pEditor, TCodeListupList &list, int, int, const QString &sPrefix,
                const QStringList &ssPrefixes) { m_Engine.CodeListup(*pEditor, list, sPrefix, ssPrefixes); });
    }

    void Type(const QString &sText)
    {
        QTest::keyClicks(m_Editor.get(), sText);
        QCoreApplication::processEvents();
    }

    void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyClick(m_Editor.get(), key, mods);
        QCoreApplication::processEvents();
    }

    QStringList Shown()
    {
        QStringList codes;
        for (int i = 0; i < m_Editor->CodeList().Count(); ++i)
            codes << m_Editor->CodeList().Item(i).Code;
        // Sorting makes the comparison independent of the order in the list; it is case-sensitive,
        // so AbX comes before abc.
        codes.sort();
        return codes;
    }

    // Declared before the editor so that it is destroyed after it; the editor's handler refers to
    // this engine.
    TCannedCodeAssist m_Engine;
    std::unique_ptr<TCodeAssistEditor> m_Editor;
};

TEST_F(SQLCodeAssistEditorTest, TablesNarrowAndCommit)
{
    Type("select * from e");
    Key(Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(m_Editor->IsPulldown());
    EXPECT_EQ(Shown(), QStringList({ "EMP", "EMP_MV", "EMP_SYN", "EMP_V", "explain_all" }));

    // With the list open, the prefix grows from e to em, which drops explain_all and leaves four
    // entries. Return then replaces the typed em with EMP, giving "select * from EMP".
    Type("m");
    ASSERT_TRUE(m_Editor->IsPulldown());
    EXPECT_EQ(m_Editor->ListBox()->Count(), 4);
    EXPECT_EQ(Shown(), QStringList({ "EMP", "EMP_MV", "EMP_SYN", "EMP_V" }));

    Key(Qt::Key_Return);
    EXPECT_FALSE(m_Editor->IsPulldown());
    EXPECT_EQ(m_Editor->text(), "select * from EMP");
}

TEST_F(SQLCodeAssistEditorTest, ColonListsTheParameters)
{
    Type("select * from emp where id = :");
    Key(Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(m_Editor->IsPulldown());
    EXPECT_EQ(Shown(), QStringList({ "AbX", "abc", "explain_all", "other" }));
    EXPECT_EQ(m_Editor->CodeList().Item(0).ImageIdx, 8);
}

} // namespace
