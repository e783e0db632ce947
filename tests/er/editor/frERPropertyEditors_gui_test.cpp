#include "ERWindowFixture.h"
#include "core/MessageBoxFlags.h"
#include "er/editor/frERPropertyEditor_Line.h"
#include "er/editor/frERPropertyEditor_Subtype.h"
#include "er/editor/frmProperty.h"
#include "er/model/ERDocument.h"
#include "er/model/ERPageKinds.h"
#include "er/model/ERView.h"
#include "ui/components/ColorBox.h"

#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace {

// The diagram of every kind of object, its line and subtype shown in their
// frames by the property window.
class frERPropertyEditorsTest : public ERWindowFixture
{
protected:
    void SetUp() override
    {
        ERWindowFixture::SetUp();
        // The file recommends read-only mode: editable is answered.
        m_Fake.Answers.push_back(IDNO);
        m_frmER = OpenDataDiagram(QStringLiteral("golden.kqer"));
        ASSERT_NE(m_frmER, nullptr);
        m_Fake.MessageBoxCalls.clear();
    }
    TfrmProperty &Prop() { return m_frmER->PropertyWindow(); }
    template<typename T> T *First()
    {
        for (TERObject *Object : m_frmER->Document().Objects())
            if (auto *Found = dynamic_cast<T *>(Object))
                return Found;
        return nullptr;
    }
    QString LastStep() const
    {
        const TERUndoManager &Undo = m_frmER->UndoManager();
        return Undo.Count() ? Undo.Data(Undo.Count() - 1).sCaption : QString();
    }

    TfrmER *m_frmER = nullptr;
};

} // namespace

TEST_F(frERPropertyEditorsTest, LineFrameShowsAndSavesItsEntries)
{
    auto *Line = First<TERLine>();
    ASSERT_NE(Line, nullptr);
    TfrERPropertyEditor_Line &Frame = *Prop().m_frLine;
    const int nColors = Frame.cmbLineColor->count();
    Line->TermSize = 3;
    Prop().SetERObj(Line);
    Prop().show();
    EXPECT_EQ(Prop().windowTitle(), QStringLiteral("プロパティ : 線分"));
    EXPECT_EQ(Frame.cmbLineType->currentText(), QStringLiteral("点線"));
    EXPECT_EQ(Frame.cmbStartLineTermType->currentText(), QStringLiteral("矢印（塗りつぶし）"));
    EXPECT_EQ(Frame.cmbEndLineTermType->currentText(), QStringLiteral("菱形（塗りつぶし）"));
    EXPECT_EQ(Frame.cmbTermSize->currentText(), QStringLiteral("中"));
    EXPECT_EQ(Frame.seLineWidth->value(), 2);
    EXPECT_EQ(Frame.cmbLineColor->Selected(), 0xFF0000);
    EXPECT_FALSE(Frame.m_bModified);

    Frame.seLineWidth->setValue(7);
    EXPECT_TRUE(Frame.m_bModified);
    Frame.cmbLineType->setCurrentIndex(2);
    Frame.cmbTermSize->setCurrentIndex(4);
    Frame.cmbStartLineTermType->setCurrentIndex(int(lttRound));
    Frame.btApply->click();
    EXPECT_EQ(Line->LineWidth, 7);
    EXPECT_EQ(Line->LineType, ltDashDot);
    EXPECT_EQ(Line->TermSize, 5);
    EXPECT_EQ(Line->StartLineTermType, lttRound);
    EXPECT_EQ(LastStep(), QStringLiteral("プロパティの更新"));
    EXPECT_FALSE(Frame.m_bModified);

    // Shown again, the colour list does not grow.
    Prop().SetERObj(nullptr);
    Prop().SetERObj(Line);
    EXPECT_EQ(Frame.cmbLineColor->count(), nColors);
    Prop().resize(Frame.size());
    Shoot(Prop(), QStringLiteral("frLine.png"));
}

TEST_F(frERPropertyEditorsTest, SubtypeFrameMapsBothChoicesAndAppliedEditsAskNothing)
{
    auto *Subtype = First<TERSubtype>();
    ASSERT_NE(Subtype, nullptr);
    TfrERPropertyEditor_Subtype &Frame = *Prop().m_frSubtype;
    const struct
    {
        bool bShared;
        bool bComplete;
    } Cases[] = { { true, false }, { false, true } };
    for (const auto &Case : Cases) {
        Subtype->SharedMode = Case.bShared;
        Subtype->CompleteCategory = Case.bComplete;
        Prop().SetERObj(nullptr);
        Prop().SetERObj(Subtype);
        EXPECT_EQ(Frame.rbShared->isChecked(), Case.bShared);
        EXPECT_EQ(Frame.rbExclusive->isChecked(), !Case.bShared);
        EXPECT_EQ(Frame.rbComplete->isChecked(), Case.bComplete);
        EXPECT_EQ(Frame.rbIncomplete->isChecked(), !Case.bComplete);
    }
    Prop().show();
    EXPECT_EQ(Prop().windowTitle(), QStringLiteral("プロパティ : サブタイプ"));
    Frame.rbShared->click();
    Frame.rbIncomplete->click();
    EXPECT_TRUE(Frame.m_bModified);
    Frame.btApplyProperty->click();
    EXPECT_TRUE(Subtype->SharedMode);
    EXPECT_FALSE(Subtype->CompleteCategory);
    EXPECT_EQ(LastStep(), QStringLiteral("プロパティの更新"));
    Prop().SetERObj(First<TERLine>());
    EXPECT_TRUE(m_Fake.MessageBoxCalls.empty()) << "nothing left to apply";
    Prop().SetERObj(Subtype);
    Prop().resize(Frame.size());
    Shoot(Prop(), QStringLiteral("frSubtype.png"));
}
