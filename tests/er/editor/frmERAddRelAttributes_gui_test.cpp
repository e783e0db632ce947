/*
 * Shows the dialog that asks how a parent's key is to be added to the child entity, and checks the
 * answer that each way of closing it gives. The fixture builds a parent with one key attribute, an
 * empty child and a relationship in a bare document, without a diagram window. Show runs the
 * dialog on them and returns its mode; the attributes the child then has tell whether the key was
 * added.
 */
#include "ERWindowFixture.h"
#include "er/editor/ERAddRelAttributes.h"
#include "er/editor/frmERAddRelAttributes.h"
#include "er/model/EREntity.h"
#include "er/model/ERRelation.h"
#include "ui/components/ImageControls.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

class frmERAddRelAttributesTest : public ERWindowFixture
{
protected:
    void SetUp() override
    {
        ERWindowFixture::SetUp();
        m_Parent = std::make_unique<TEREntity>(&m_Doc, QStringLiteral("P"), QStringLiteral("P"));
        auto Key = std::make_unique<TERAttribute>();
        Key->PName = Key->LName = QStringLiteral("ID");
        // The child must not get this type as it stands: its copy is expected to be INTEGER.
        Key->DataType = QStringLiteral("SERIAL");
        // Index 0 is the first key part; the test below expects -1 for an attribute outside the
        // key.
        Key->KeyIdx = 0;
        m_Parent->Attributes().AddAttribute(std::move(Key));
        m_Child = std::make_unique<TEREntity>(&m_Doc, QStringLiteral("C"), QStringLiteral("C"));
        m_Relation = std::make_unique<TERRelation>(&m_Doc);
    }
    // Shows the dialog, Act running on it; answers the mode it ended with.
    int Show(std::function<void(TfrmERAddRelAttributes &)> Act, bool bSelf = false)
    {
        TfrmERAddRelAttributes frm(m_Window.get());
        // The flag only disables the button, as for a self relationship; the entities passed below
        // remain two different ones.
        frm.btAddPrimaryKey->setEnabled(!bSelf);
        WhenModal<TfrmERAddRelAttributes>(std::move(Act));
        frm.ShowERAddRelAttributes(m_Doc, *m_Relation, *m_Parent, *m_Child);
        return frm.m_nAddMode;
    }

    // Declared first and so destroyed last, since the entities and the relationship hold a pointer
    // to it from their construction.
    TERDocument m_Doc;
    std::unique_ptr<TEREntity> m_Parent;
    std::unique_ptr<TEREntity> m_Child;
    std::unique_ptr<TERRelation> m_Relation;
};

TEST_F(frmERAddRelAttributesTest, EachWayOfClosingGivesItsAnswer)
{
    using TAct = std::function<void(TfrmERAddRelAttributes &)>;
    // Return must answer like the data button and Escape like the no-action button, while closing
    // the window has an answer of its own, ramNone.
    const std::pair<TAct, int> cases[] = {
        { [](TfrmERAddRelAttributes &frm) { QTest::mouseClick(frm.btAddPrimaryKey, Qt::LeftButton); }, ramKeyPart },
        { [](TfrmERAddRelAttributes &frm) { QTest::mouseClick(frm.btAddData, Qt::LeftButton); }, ramData },
        { [](TfrmERAddRelAttributes &frm) { QTest::mouseClick(frm.btNoAction, Qt::LeftButton); }, ramNoAction },
        { [](TfrmERAddRelAttributes &frm) { QTest::keyClick(&frm, Qt::Key_Return); }, ramData },
        { [](TfrmERAddRelAttributes &frm) { QTest::keyClick(&frm, Qt::Key_Escape); }, ramNoAction },
        { [](TfrmERAddRelAttributes &frm) { frm.close(); }, ramNone },
    };
    for (const auto &[Act, nExpected] : cases) {
        // Empties the child again, or the attribute added in one row would be counted in the next.
        m_Child->Attributes().Clear();
        EXPECT_EQ(Show(Act), nExpected);
        // Only the two adding answers add the key, its type cleaned.
        const bool bAdds = nExpected == ramKeyPart || nExpected == ramData;
        // Fatal on purpose, as GetAttribute(0) below needs the attribute to exist.
        ASSERT_EQ(m_Child->AttributeCount(), bAdds ? 1 : 0) << nExpected;
        if (bAdds) {
            EXPECT_EQ(m_Child->GetAttribute(0)->DataType, QStringLiteral("INTEGER"));
            EXPECT_EQ(m_Child->GetAttribute(0)->KeyIdx, nExpected == ramKeyPart ? 0 : -1);
        }
    }
}

TEST_F(frmERAddRelAttributesTest, ASelfRelationshipOffersNoKeyPart)
{
    const int nMode = Show(
        [](TfrmERAddRelAttributes &frm) {
            EXPECT_FALSE(frm.btAddPrimaryKey->isEnabled());
            // This click must have no effect: the dialog has to stay open for Return to reach it
            // and give ramData.
            QTest::mouseClick(frm.btAddPrimaryKey, Qt::LeftButton);
            Shoot(frm, QStringLiteral("frmERAddRelAttributes.png"));
            QTest::keyClick(&frm, Qt::Key_Return);
        },
        true);
    EXPECT_EQ(nMode, ramData);
}

} // namespace
