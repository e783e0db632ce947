/*
 * Drives the property window of a diagram and checks its frames for lines, subtypes, views and
 * shapes. Each round trip runs the same way: SetERObj loads an object into the frame for its kind,
 * the test changes the widgets, and the apply button writes the entries back to the object and
 * records an undo step. The results are then read from the object, the frame's modified flag, the
 * undo list and the message boxes caught by m_Fake. Tests that change an object behind the frame's
 * back pass nullptr to SetERObj before the object, so that it is loaded afresh.
 */
#include "ERWindowFixture.h"
#include "dbtools/frmActiveQueryBuilder.h"
#include "core/MessageBoxFlags.h"
#include "er/editor/FontSizeBox.h"
#include "er/editor/SQLCodeAssistER.h"
#include "er/editor/frERPropertyEditor_Line.h"
#include "er/editor/frERPropertyEditor_Shape.h"
#include "er/editor/frERPropertyEditor_Subtype.h"
#include "er/editor/frERPropertyEditor_View.h"
#include "er/editor/frmERPropertyEditor_View_ExampleComment.h"
#include "er/editor/frmProperty.h"
#include "er/model/ERDocument.h"
#include "er/model/ERPageKinds.h"
#include "er/model/ERView.h"
#include "ui/components/ColorBox.h"
#include "ui/components/ImageControls.h"

#include "er/model/ERRelation.h"
#include "sql/editor/CodeAssistEditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace {

// The diagram of every kind of object, its line and subtype shown in their
// frames by the property window.
class frERPropertyEditorsTest : public ERWindowFixture
{
protected:
    // The answer has to be queued before the diagram is opened, because the question comes up
    // during opening. The recorded calls are cleared afterwards so that a test sees only the
    // message boxes it causes itself.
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
    // Returns the first object of the type in the document's order, or null if there is none. The
    // cast is dynamic, so an object of a derived type matches as well.
    template<typename T> T *First()
    {
        for (TERObject *Object : m_frmER->Document().Objects())
            if (auto *Found = dynamic_cast<T *>(Object))
                return Found;
        return nullptr;
    }
    // The caption of the newest undo step. With no steps it is empty, so a comparison fails
    // cleanly instead of reading index -1.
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
    // Taken before the line is first loaded, as the measure for the count at the end of the test.
    const int nColors = Frame.cmbLineColor->count();
    // The combo box entries start at size 1: the stored 3 shows as the middle entry, and index 4
    // chosen further down is saved as 5.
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
    // Loading sets the widgets from code, which must not count as an edit by the user; the first
    // change of a value below does.
    EXPECT_FALSE(Frame.m_bModified);

    Frame.seLineWidth->setValue(7);
    EXPECT_TRUE(Frame.m_bModified);
    Frame.cmbLineType->setCurrentIndex(2);
    Frame.cmbTermSize->setCurrentIndex(4);
    // The index in this box equals the enum value, so the enum can be cast straight to an index.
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
    // Having gone through nullptr, the window loads the line a second time, which is when the
    // colour list could have been filled twice.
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
    // The two cases set each choice to both of its values, and the two choices are opposite to
    // each other in both, so a frame that mixed up the pairs would show.
    const struct
    {
        bool bShared;
        bool bComplete;
    } Cases[] = { { true, false }, { false, true } };
    for (const auto &Case : Cases) {
        Subtype->SharedMode = Case.bShared;
        Subtype->CompleteCategory = Case.bComplete;
        // Leaving the object first makes the next call a change of object, so the values just
        // written to the subtype reach the buttons.
        Prop().SetERObj(nullptr);
        Prop().SetERObj(Subtype);
        EXPECT_EQ(Frame.rbShared->isChecked(), Case.bShared);
        EXPECT_EQ(Frame.rbExclusive->isChecked(), !Case.bShared);
        EXPECT_EQ(Frame.rbComplete->isChecked(), Case.bComplete);
        EXPECT_EQ(Frame.rbIncomplete->isChecked(), !Case.bComplete);
    }
    Prop().show();
    EXPECT_EQ(Prop().windowTitle(), QStringLiteral("プロパティ : サブタイプ"));
    // The last case left the subtype exclusive and complete, so both clicks really change
    // something.
    Frame.rbShared->click();
    Frame.rbIncomplete->click();
    EXPECT_TRUE(Frame.m_bModified);
    Frame.btApplyProperty->click();
    EXPECT_TRUE(Subtype->SharedMode);
    EXPECT_FALSE(Subtype->CompleteCategory);
    EXPECT_EQ(LastStep(), QStringLiteral("プロパティの更新"));
    // Moving on to another object is the moment when unapplied edits would raise a question. Since
    // the apply button has taken them over, no message box may appear.
    Prop().SetERObj(First<TERLine>());
    EXPECT_TRUE(m_Fake.MessageBoxCalls.empty()) << "nothing left to apply";
    Prop().SetERObj(Subtype);
    Prop().resize(Frame.size());
    Shoot(Prop(), QStringLiteral("frSubtype.png"));
}

TEST_F(frERPropertyEditorsTest, LineFrameShowsEveryDashTypeAndSavesItBack)
{
    auto *Line = First<TERLine>();
    ASSERT_NE(Line, nullptr);
    TfrERPropertyEditor_Line &Frame = *Prop().m_frLine;
    // A line with ltNone is shown as solid and comes back as ltSolid, so applying normalises it.
    // The other two types return unchanged.
    const struct
    {
        TERLineType Stored;
        const char *pShown;
        TERLineType Saved;
    } Cases[] = { { ltNone, "実線", ltSolid }, { ltDashDot, "一点鎖線", ltDashDot },
        { ltDashDotDot, "二点鎖線", ltDashDotDot } };
    for (const auto &Case : Cases) {
        Line->LineType = Case.Stored;
        Prop().SetERObj(nullptr);
        Prop().SetERObj(Line);
        EXPECT_EQ(Frame.cmbLineType->currentText(), QString::fromUtf8(Case.pShown)) << int(Case.Stored);
        // Nothing was edited in the frame, yet applying still writes its entries to the line; the
        // step from ltNone to ltSolid depends on that.
        Frame.btApply->click();
        EXPECT_EQ(Line->LineType, Case.Saved) << int(Case.Stored);
    }
}

TEST_F(frERPropertyEditorsTest, FramesRefuseAnObjectOfAnotherKind)
{
    auto *Line = First<TERLine>();
    auto *Shape = First<TERShape>();
    auto *View = First<TERView>();
    // Each frame is paired with an object that is not of its kind.
    const struct
    {
        TfrERPropertyEditor *pFrame;
        TERObject *Wrong;
    } Cases[] = { { Prop().m_frView, Line }, { Prop().m_frLine, Shape }, { Prop().m_frShape, Line },
        { Prop().m_frSubtype, View } };
    for (const auto &Case : Cases) {
        // The check of the type has to come before the frame takes the object over. A refused Init
        // must leave the frame on the object it had, or later edits would go to the wrong one.
        TERObject *Before = Case.pFrame->EditedObject();
        EXPECT_THROW(Case.pFrame->Init(m_frmER, Case.Wrong), EVelqError) << Case.pFrame->objectName().toStdString();
        EXPECT_EQ(Case.pFrame->EditedObject(), Before);
    }
}

// ---- The view frame ----

TEST_F(frERPropertyEditorsTest, ViewFrameOffersTheMaterializedBoxWhereTheProductHasOneAndKeepsItsValue)
{
    auto *View = First<TERView>();
    ASSERT_NE(View, nullptr);
    TfrERPropertyEditor_View &Frame = *Prop().m_frView;
    // The test needs a view that is already materialized; with the flag off, a lost value would go
    // unnoticed.
    ASSERT_TRUE(View->MaterializedView);
    const struct
    {
        TRDBMSType Type;
        bool bShown;
    } Cases[] = { { rtOracle, true }, { rtDB2, true }, { rtPostgreSQL, true }, { rtSQLServer2008, false },
        { rtMySQL, false } };
    for (const auto &Case : Cases) {
        // The product is set before the view is loaded again, because the frame decides on the box
        // when it loads an object.
        m_frmER->Document().SetRDBMSType(Case.Type);
        Prop().SetERObj(nullptr);
        Prop().SetERObj(View);
        // The property window is not shown in this test, so isVisible() would be false for each
        // product. isVisibleTo() tells whether the box would appear together with its frame.
        EXPECT_EQ(Frame.ckMaterializedView->isVisibleTo(&Frame), Case.bShown) << int(Case.Type);
        // The box keeps the view's value even while hidden. If it did not, applying under a
        // product without materialized views would silently clear the flag.
        EXPECT_TRUE(Frame.ckMaterializedView->isChecked()) << int(Case.Type);
        Frame.btApply->click();
        EXPECT_TRUE(View->MaterializedView) << int(Case.Type);
    }
}

TEST_F(frERPropertyEditorsTest, ViewFrameSavesEveryFieldRebuildsTheAttributesAndRenamesRelationshipEnds)
{
    auto *View = First<TERView>();
    ASSERT_NE(View, nullptr);
    TERDocument &Doc = m_frmER->Document();
    // The document takes ownership and the returned pointer stays usable for the test. The
    // relation knows its ends by physical name, so renaming the view has to rename the second end
    // as well.
    auto *Relation = static_cast<TERRelation *>(Doc.AddObj(std::make_unique<TERRelation>(&Doc)));
    Relation->SetEntityPName1(QStringLiteral("CUSTOMER"));
    Relation->SetEntityPName2(QStringLiteral("V_ORDERS"));
    TfrERPropertyEditor_View &Frame = *Prop().m_frView;
    Prop().SetERObj(View);
    Prop().show();
    EXPECT_EQ(Prop().windowTitle(), QStringLiteral("プロパティ : ビュー"));
    EXPECT_EQ(Frame.txLName->text(), QStringLiteral("注文ビュー"));
    EXPECT_TRUE(Frame.ckGradation->isChecked());
    EXPECT_TRUE(Frame.ckLNameByComment->isChecked());
    EXPECT_EQ(Frame.memoQuery->text(), View->Query);
    EXPECT_TRUE(View->Query.startsWith(QStringLiteral("SELECT *")));
    EXPECT_FALSE(Frame.m_bModified);

    // An unchanged query applied still rebuilds the attributes.
    View->Attributes().Clear();
    // Reset after the changes made by the test itself, so that only the apply button can set it
    // again.
    Doc.Modified = false;
    Frame.btApply->click();
    EXPECT_EQ(View->Attributes().CommaPNames(), QStringLiteral("ORDER_ID,CUST_ID"));
    EXPECT_EQ(LastStep(), QStringLiteral("プロパティの更新"));
    EXPECT_TRUE(Doc.Modified);

    Frame.txPName->setText(QStringLiteral("V_ORDERS_NEW"));
    EXPECT_TRUE(Frame.m_bModified);
    Frame.txTag->setText(QStringLiteral("t2"));
    Frame.memoComment->setText(QStringLiteral("line1\nline2"));
    // The box was checked when the view was loaded, so this click turns the gradation off and
    // emNone is expected in the view.
    Frame.ckGradation->click();
    // The new query names one column, so the attributes shrink from ORDER_ID,CUST_ID to ORDER_ID
    // when it is applied.
    Frame.memoQuery->setText(QStringLiteral("SELECT ORDER_ID FROM ORDERS"));
    Frame.btApply->click();
    EXPECT_EQ(View->PName(), QStringLiteral("V_ORDERS_NEW"));
    EXPECT_EQ(Relation->EntityPName2(), QStringLiteral("V_ORDERS_NEW"));
    EXPECT_EQ(View->Tag, QStringLiteral("t2"));
    EXPECT_EQ(View->Comment, QStringLiteral("line1\nline2"));
    EXPECT_EQ(View->EffectMode, emNone);
    EXPECT_EQ(View->Attributes().CommaPNames(), QStringLiteral("ORDER_ID"));
    EXPECT_FALSE(Frame.m_bModified);
    Prop().resize(Frame.size());
    Shoot(Prop(), QStringLiteral("frView.png"));
}

TEST_F(frERPropertyEditorsTest, ViewQueryCandidatesComeFromTheDiagram)
{
    auto *View = First<TERView>();
    TfrERPropertyEditor_View &Frame = *Prop().m_frView;
    Prop().SetERObj(View);
    Prop().show();
    Prop().activateWindow();
    // The requests below work through keyboard focus, which needs an active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Prop()));
    TCodeAssistEditor &Memo = *Frame.memoQuery;
    // Types a one-line query, puts the caret at its end and asks for candidates with Ctrl+Space.
    // Each entry becomes the code, a blank and the comment. The list is read before the pulldown
    // is closed, and closing it lets the next request start afresh.
    const auto request = [&Memo](const QString &sText) {
        Memo.setFocus();
        Memo.setText(sText);
        Memo.SetCaret(0, int(sText.size()));
        QTest::keyClick(&Memo, Qt::Key_Space, Qt::ControlModifier);
        QStringList ssCandidates;
        for (int i = 0; i < Memo.CodeList().Count(); ++i)
            ssCandidates << Memo.CodeList().Item(i).Code + u' ' + Memo.CodeList().Item(i).Comment;
        Memo.PulldownClose();
        return ssCandidates;
    };
    EXPECT_TRUE(request(QStringLiteral("select 1.")).isEmpty()) << "a number being typed";
    // The engine is created on demand: a dot after a digit does not get that far, and the first
    // real request below creates it and binds it to the diagram's document.
    EXPECT_EQ(Frame.m_CodeAssist, nullptr);
    const QStringList ssCandidates = request(QStringLiteral("select * from CU"));
    // The expression wants the table name at the start and the logical name behind it, which shows
    // that the comment comes from the diagram too.
    EXPECT_TRUE(ssCandidates.filter(QRegularExpression(QStringLiteral("^CUSTOMER .*顧客"))).size() == 1)
        << ssCandidates.join(u'|').toStdString();
    EXPECT_TRUE(ssCandidates.filter(QStringLiteral("ORDERS")).isEmpty()) << "the prefix narrows";
    ASSERT_NE(Frame.m_CodeAssist, nullptr);
    EXPECT_EQ(Frame.m_CodeAssist->m_Document, &m_frmER->Document());

    // The comment offers nothing, and Ctrl+A selects the text of the
    // editor it is pressed in.
    Frame.memoComment->setFocus();
    Frame.memoComment->setText(QStringLiteral("note"));
    QTest::keyClick(Frame.memoComment, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_FALSE(Frame.memoComment->IsPulldown());
    QTest::keyClick(Frame.memoComment, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(Frame.memoComment->selectedText(), QStringLiteral("note"));
    EXPECT_FALSE(Memo.hasSelectedText());
    Memo.setFocus();
    QTest::keyClick(&Memo, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(Memo.selectedText(), QStringLiteral("select * from CU"));
}

TEST_F(frERPropertyEditorsTest, ViewDesignerCancelledKeepsTheQueryButCountsAsAnEdit)
{
    auto *View = First<TERView>();
    TfrERPropertyEditor_View &Frame = *Prop().m_frView;
    Prop().SetERObj(View);
    // Kept for comparison: the text in the dialog is changed before it is cancelled, so finding
    // this query again proves that the change was dropped.
    const QString sQuery = Frame.memoQuery->text();
    // The diagrams' query builder, bound to this document, holds the query.
    WhenModal<TfrmActiveQueryBuilder>([&](TfrmActiveQueryBuilder &Form) {
        EXPECT_EQ(Form.ERDocument(), View->Document());
        // The builder opens with a default statement if the view has no query.
        EXPECT_EQ(Form.SQL(), sQuery.isEmpty() ? QStringLiteral("SELECT * FROM") : sQuery);
        Form.pageControl->setCurrentIndex(aqbapSQL);
        Form.memoSql->setText(QStringLiteral("select 1"));
        Form.btCancel->click();
    });
    // The click returns only when the dialog has been closed, so the action must be scheduled
    // before it, and the lambda may safely refer to locals of this test.
    Frame.btDesigner->click();
    EXPECT_EQ(Frame.memoQuery->text(), sQuery);
    // Opening the designer marks the frame as modified even when it is cancelled, so code that
    // relies on the flag cannot take it as proof of a changed query.
    EXPECT_TRUE(Frame.m_bModified);
    EXPECT_TRUE(m_Fake.MessageBoxCalls.empty());
    WhenModal<TfrmActiveQueryBuilder>([](TfrmActiveQueryBuilder &Form) {
        Form.memoSql->setText(QStringLiteral("select 2"));
        Form.btOk->click();
    });
    Frame.btDesigner->click();
    EXPECT_EQ(Frame.memoQuery->text(), QStringLiteral("select 2"));
    // The second query was never applied, so the view is released with an edit still pending. Both
    // this and the clearing of the shared builder happen while the document still exists; TearDown
    // destroys the window afterwards.
    Prop().ReleaseERObj();
    ClearSharedERQueryBuilder();
}

TEST_F(frERPropertyEditorsTest, ViewExampleShowsHowCommentsBecomeLogicalNames)
{
    Prop().SetERObj(First<TERView>());
    bool bShown = false;
    WhenModal<TfrmERPropertyEditor_View_ExampleComment>([&bShown](TfrmERPropertyEditor_View_ExampleComment &frm) {
        // Set before the checks, because a failing ASSERT inside the lambda leaves only the lambda
        // and not the test.
        bShown = true;
        EXPECT_EQ(frm.windowTitle(), QStringLiteral("クエリー文字列の論理名コメント記述例"));
        QStringList ssLabels;
        // Only direct children are collected, so labels that belong to nested widgets do not get
        // into the comparison.
        for (const QLabel *pLabel : frm.findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly))
            ssLabels << pLabel->text();
        EXPECT_EQ(ssLabels,
            (QStringList { QStringLiteral("論理名はコメントとして列の後ろに記述します。"),
                QStringLiteral("コメントは -- でも /**/形式でも構いませんが、１行で記述してください。"),
                QStringLiteral("カンマの位置は列の前でも後ろでも構いません。") }));
        const QStringList ssLines = frm.memoExample->text().split(u'\n');
        // Stops here on a wrong count, since the checks below read up to index 7.
        ASSERT_EQ(ssLines.size(), 8);
        EXPECT_EQ(ssLines.at(1), QStringLiteral("  O.ORDER_NO,                 -- 受注番号"));
        EXPECT_TRUE(ssLines.at(4).endsWith(QStringLiteral("*/ ")));
        EXPECT_EQ(ssLines.at(7), QStringLiteral("  TB_ORDER O"));
        EXPECT_TRUE(frm.memoExample->isReadOnly());
        Shoot(frm, QStringLiteral("frmERPropertyEditor_View_ExampleComment.png"));
    });
    Prop().m_frView->btExampleSqlComment->click();
    EXPECT_TRUE(bShown);
}

// ---- The shape frame ----

TEST_F(frERPropertyEditorsTest, ShapeRadiusIsStoredInTenthsAndABadOneChangesNothing)
{
    auto *Shape = First<TERShape>();
    ASSERT_NE(Shape, nullptr);
    TfrERPropertyEditor_Shape &Frame = *Prop().m_frShape;
    Prop().SetERObj(Shape);
    EXPECT_EQ(Frame.txRoundRectR->text(), QStringLiteral("5.0"));
    EXPECT_EQ(Frame.cmbType->currentText(), QStringLiteral("データベース"));
    EXPECT_EQ(Frame.cmbLineType->currentText(), QStringLiteral("一点鎖線"));
    EXPECT_EQ(Frame.cmbTextAlign->currentText(), QStringLiteral("右下"));
    EXPECT_EQ(Frame.cbFontSize->currentText(), QStringLiteral("12"));
    // The radius is multiplied by ten and rounded, with a half going to the even neighbour: 0.25
    // becomes 2.5 and is stored as 2, while 0.35 becomes 3.5 and is stored as 4. The text is then
    // rewritten from the stored value, so 0.25 is shown as 0.2.
    const struct
    {
        const char *pText;
        int nStored;
        const char *pShown;
    } Cases[] = { { "2.5", 25, "2.5" }, { "0.04", 0, "0.0" }, { "0.25", 2, "0.2" }, { "0.35", 4, "0.4" } };
    for (const auto &Case : Cases) {
        Frame.txRoundRectR->setText(QLatin1String(Case.pText));
        Frame.btApply->click();
        EXPECT_EQ(Shape->RoundRectR, Case.nStored) << Case.pText;
        EXPECT_EQ(Frame.txRoundRectR->text(), QLatin1String(Case.pShown)) << Case.pText;
    }

    // A radius or a font size that is no number: the error, nothing written.
    const struct
    {
        const char *pRadius;
        const char *pFontSize;
        const char *pMessage;
        // A radius that cannot be read is replaced by the stored one, 4 tenths shown as 0.4. A
        // readable radius stays as typed when the font size is what fails, so "3" does not become
        // "3.0".
        const char *pRadiusAfter;
    } Bad[] = { { "abc", "12", "角の丸い四角・角の半径は実数でなければなりません。", "0.4" },
        { "3", ".", "'.'", "3" } };
    for (const auto &Case : Bad) {
        m_Fake.MessageBoxCalls.clear();
        TERDocument &Doc = m_frmER->Document();
        Doc.Modified = false;
        const int nSteps = m_frmER->UndoManager().Count();
        // A valid entry changed along with the bad one. The stored width must remain 3, which
        // shows that nothing is written until all the entries have been read.
        Frame.seLineWidth->setValue(9);
        Frame.txRoundRectR->setText(QLatin1String(Case.pRadius));
        Frame.cbFontSize->setEditText(QLatin1String(Case.pFontSize));
        Frame.btApply->click();
        ASSERT_EQ(m_Fake.MessageBoxCalls.size(), 1u) << Case.pRadius;
        EXPECT_TRUE(m_Fake.MessageBoxCalls.front().sText.contains(QString::fromUtf8(Case.pMessage)))
            << m_Fake.MessageBoxCalls.front().sText.toStdString();
        EXPECT_EQ(Frame.txRoundRectR->text(), QLatin1String(Case.pRadiusAfter));
        EXPECT_EQ(Shape->LineWidth, 3) << Case.pRadius;
        EXPECT_EQ(Shape->RoundRectR, 4) << Case.pRadius;
        EXPECT_EQ(Shape->FontSize, 12) << Case.pRadius;
        EXPECT_FALSE(Doc.Modified) << Case.pRadius;
        EXPECT_EQ(m_frmER->UndoManager().Count(), nSteps) << Case.pRadius;
        EXPECT_TRUE(Frame.m_bModified) << "the edits stay to be mended";
    }
    // The refused edits are still pending at this point, so the shape is released here.
    Prop().ReleaseERObj();
}

TEST_F(frERPropertyEditorsTest, ShapeFontSizeIsBroughtIntoRangeWhenLeft)
{
    TfrERPropertyEditor_Shape &Frame = *Prop().m_frShape;
    Prop().SetERObj(First<TERShape>());
    Prop().show();
    Frame.pageShape->setCurrentIndex(1);
    // Sizes are limited to the range from 3 to 24, so 2 becomes 3 and 30 becomes 24. Characters
    // that do not fit a number drop out: "1,2.5." loses the comma and the second dot and leaves
    // 12.5.
    const struct
    {
        const char *pKeys;
        const char *pShown;
    } Cases[] = { { "2", "3" }, { "30", "24" }, { "1,2.5.", "12.5" } };
    for (const auto &Case : Cases) {
        Frame.cbFontSize->clearEditText();
        // Sent as single keys, the way a person types, rather than set as a finished text.
        QTest::keyClicks(Frame.cbFontSize, QLatin1String(Case.pKeys));
        // Left by Tab; sent directly, since which window is active is the
        // desktop's business.
        QFocusEvent Leave(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(Frame.cbFontSize, &Leave);
        EXPECT_EQ(Frame.cbFontSize->currentText(), QLatin1String(Case.pShown)) << Case.pKeys;
    }
    // The box still holds 12.5 from the last case, so this also shows that a fractional size is
    // stored without rounding.
    Frame.btApply->click();
    EXPECT_EQ(First<TERShape>()->FontSize, 12.5);
    Prop().resize(Frame.size());
    Shoot(Prop(), QStringLiteral("frShape_Text.png"));
    Frame.pageShape->setCurrentIndex(0);
    Shoot(Prop(), QStringLiteral("frShape.png"));
}

TEST_F(frERPropertyEditorsTest, ShapePicturePathTurnsRelativeAndBackAndSavingReadsThePictureAgain)
{
    auto *Shape = First<TERShape>();
    TfrERPropertyEditor_Shape &Frame = *Prop().m_frShape;
    // The folder of the diagram file is the base for relative picture paths; without a saved file
    // there would be nothing to measure them from.
    const QString sFolder = QFileInfo(m_frmER->GetFileName()).absolutePath();
    ASSERT_FALSE(sFolder.isEmpty());
    Prop().SetERObj(Shape);
    EXPECT_TRUE(Frame.rbRelative->isEnabled());
    EXPECT_TRUE(Frame.rbRelative->isChecked()) << "the stored name is relative";

    Frame.txtFileName->setText(sFolder + QStringLiteral("/img/a.png"));
    // Clicking a button converts the text at once, before anything is applied. The click on the
    // other button restores the full path.
    Frame.rbRelative->click();
    EXPECT_EQ(Frame.txtFileName->text(), QStringLiteral("img/a.png"));
    Frame.rbAbsolute->click();
    EXPECT_EQ(Frame.txtFileName->text(), sFolder + QStringLiteral("/img/a.png"));
    Frame.rbRelative->click();
    Frame.ChosenImageFile(sFolder + QStringLiteral("/img/b.png"));
    EXPECT_EQ(Frame.txtFileName->text(), QStringLiteral("img/b.png")) << "a chosen file follows the checked button";

    // Saving drops the cached picture, so that a changed file shows.
    ASSERT_TRUE(QDir(sFolder).mkpath(QStringLiteral("img")));
    const QString sPicture = sFolder + QStringLiteral("/img/a.png");
    // Writes a small picture of one colour over the same file, so that its first pixel tells which
    // version was read.
    const auto paint = [&sPicture](Qt::GlobalColor Color) {
        QImage Image(4, 4, QImage::Format_RGB32);
        Image.fill(Color);
        ASSERT_TRUE(Image.save(sPicture));
    };
    paint(Qt::red);
    TERImageCache &Cache = m_frmER->Document().ImageCache();
    // This first read puts the red picture into the cache. Without it the later check for blue
    // would pass even if applying left the cache alone.
    ASSERT_NE(Cache.GetImage(QStringLiteral("img/a.png")), nullptr);
    EXPECT_EQ(Cache.GetImage(QStringLiteral("img/a.png"))->pixelColor(0, 0), QColor(Qt::red));
    // Only the content changes and the name stays the same, so the cache cannot notice the new
    // picture by its key.
    paint(Qt::blue);
    Frame.txtFileName->setText(QStringLiteral("img/a.png"));
    Frame.btApply->click();
    EXPECT_EQ(Shape->ImageFileName, QStringLiteral("img/a.png"));
    ASSERT_NE(Cache.GetImage(QStringLiteral("img/a.png")), nullptr);
    EXPECT_EQ(Cache.GetImage(QStringLiteral("img/a.png"))->pixelColor(0, 0), QColor(Qt::blue));

    // A network share is absolute and stays so.
    Shape->ImageFileName = QStringLiteral("\\\\srv\\a.png");
    Prop().SetERObj(nullptr);
    Prop().SetERObj(Shape);
    EXPECT_TRUE(Frame.rbAbsolute->isChecked());
    // The share does not lie under the diagram's folder, so the click finds no relative form and
    // leaves the text as it is.
    Frame.rbRelative->click();
    EXPECT_EQ(Frame.txtFileName->text(), QStringLiteral("\\\\srv\\a.png"));
    Prop().ReleaseERObj();
}

TEST_F(frERPropertyEditorsTest, ShapeOfANeverSavedDiagramKeepsItsPathAsTyped)
{
    // A new diagram has no file name and therefore no folder to relate a path to. Both buttons are
    // disabled with the absolute one checked, and a chosen file is taken over unchanged even if
    // its path is relative.
    auto *frmNew = qobject_cast<TfrmER *>(m_Window->NewEREditor(false));
    ASSERT_NE(frmNew, nullptr);
    ASSERT_TRUE(frmNew->GetFileName().isEmpty());
    TERDocument &Doc = frmNew->Document();
    auto *Shape = static_cast<TERShape *>(Doc.AddObj(std::make_unique<TERShape>(&Doc)));
    TfrERPropertyEditor_Shape &Frame = *frmNew->PropertyWindow().m_frShape;
    frmNew->PropertyWindow().SetERObj(Shape);
    EXPECT_FALSE(Frame.rbRelative->isEnabled());
    EXPECT_FALSE(Frame.rbAbsolute->isEnabled());
    EXPECT_TRUE(Frame.rbAbsolute->isChecked());
    Frame.ChosenImageFile(QStringLiteral("img/x.png"));
    EXPECT_EQ(Frame.txtFileName->text(), QStringLiteral("img/x.png"));
    frmNew->PropertyWindow().ReleaseERObj();
    // Adding the shape changed the document; the flag is cleared so that the diagram does not
    // count as unsaved when TearDown destroys the window.
    Doc.Modified = false;
}
