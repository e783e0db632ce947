/*
 * Tests the property window of a diagram as a whole: which panel or frame an object gets, when
 * edits are saved, dropped or asked about, and how the comment and entity pages load and save.
 * frmPropertyTest opens a copy of golden.kqer, which holds the kinds of object used here, and puts
 * an object into the window by mouse, pop-up or SetERObj(). Edits set a modified flag on the
 * window or on a frame; leaving the object with that flag set asks a question, whose answer has to
 * be queued in m_Fake beforehand. Saves are judged by the model and by the count of undo steps.
 * frmPropertyEntityTest adds helpers for the entity page's tabs and grids.
 */
#include "ERWindowFixture.h"
#include "core/MessageBoxFlags.h"
#include "core/VelqError.h"
#include "er/editor/ERCommentPage.h"
#include "er/editor/EREntityPage.h"
#include "er/editor/EREntityPageData.h"
#include "er/editor/ERRelationPage.h"
#include "er/editor/ERViewMath.h"
#include "er/editor/FontSizeBox.h"
#include "er/editor/frERPropertyEditor_Line.h"
#include "er/editor/frERPropertyEditor_Shape.h"
#include "er/editor/frERPropertyEditor_Subtype.h"
#include "er/editor/frERPropertyEditor_View.h"
#include "er/editor/frmER.h"
#include "er/editor/frmProperty.h"
#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"
#include "er/model/ERPageKinds.h"
#include "shell/frmSqlEx.h"
#include "sql/editor/CodeAssistEditor.h"
#include "ui/components/ColorBox.h"
#include "ui/components/FontNameComboBox.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Asked when the window is to leave an object with unsaved edits, by a switch or by closing. A tab
// change on the entity page asks with another text.
const QString kApplyQuestion = QStringLiteral("オブジェクトは更新されています。適用しますか？");
// Caption of the undo step a save from this window records, the same for the comment page, the
// frames and the entity page.
const QString kStep = QStringLiteral("プロパティの更新");

// The main window with a diagram of every kind of object opened from a file.
class frmPropertyTest : public ERWindowFixture
{
protected:
    // Works on a copy in the test's own folder, so the shared golden file is not opened itself.
    // The fatal checks stop the test when the diagram is missing or came up read-only, since most
    // edits below would then mean nothing.
    void SetUp() override
    {
        ERWindowFixture::SetUp();
        const QString sPath = m_Files.filePath(QStringLiteral("all.kqer"));
        QFile::copy(
            qEnvironmentVariable("VELQ_TEST_SOURCE_DIR") + QStringLiteral("/er/editor/data/golden.kqer"), sPath);
        // QFile::copy takes over the permissions of its source, so a write-protected source tree
        // would give a write-protected copy.
        QFile(sPath).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        // The file recommends read-only mode: editable is answered.
        m_Fake.Answers.push_back(IDNO);
        m_frmER = qobject_cast<TfrmER *>(m_Window->OpenFile(sPath, nullptr));
        ASSERT_NE(m_frmER, nullptr);
        ASSERT_FALSE(m_frmER->GetReadOnly());
        m_Fake.MessageBoxCalls.clear();
    }
    TfrmProperty &Prop() { return m_frmER->PropertyWindow(); }
    // The first object of a kind.
    TERObject *Find(TERPropertyKind Kind) const
    {
        // Goes through the objects in document order and gives nullptr when there is none of the
        // kind, so the opened diagram has to hold the kinds a test asks for.
        for (TERObject *Object : m_frmER->Document().Objects())
            if (ERPropertyKind(Object) == Kind)
                return Object;
        return nullptr;
    }
    // Looks the comment up again at each call instead of keeping a pointer. That matters after an
    // undo or redo, which reloads the document and frees its old objects.
    TERComment *Comment() const { return static_cast<TERComment *>(Find(pkComment)); }
    // Where an object lies on the diagram's viewport, scrolled into view.
    QPoint At(const TERObject &Object) const { return ObjectPoint(*m_frmER, Object); }
    void DoubleClick(const TERObject &Object) { DoubleClickObject(*m_frmER, Object); }
    // A failed ASSERT in here leaves just this helper and not the test that called it.
    void ShowComment()
    {
        DoubleClick(*Comment());
        ASSERT_EQ(Prop().m_ERObj, Comment());
    }
    // Types into a control of the property window.
    static void Type(QWidget *pControl, const QString &sText)
    {
        // The caret of a freshly loaded memo is at the start, so typed text lands before the old
        // text: "Y" gives "Y" plus what was there.
        pControl->setFocus();
        QTest::keyClicks(pControl, sText);
    }
    QStringList Steps() const
    {
        QStringList ssSteps;
        for (int i = 0; i < m_frmER->UndoManager().Count(); ++i)
            ssSteps << m_frmER->UndoManager().Data(i).sCaption;
        return ssSteps;
    }

    TfrmER *m_frmER = nullptr;
};

} // namespace

// Goes through the ways an object gets into the window: double click, single click while the
// window is open, the pop-up menu and a direct call. For each kind it checks that one panel shows
// and the others do not.
TEST_F(frmPropertyTest, DoubleClickAndThePopupShowEachKindOnItsPanelOrFrame)
{
    EXPECT_FALSE(Prop().isVisible());
    DoubleClick(*Comment());
    EXPECT_TRUE(Prop().isVisible());
    EXPECT_TRUE(Prop().windowFlags().testFlag(Qt::Tool));
    EXPECT_EQ(Prop().m_ERObj, Comment());
    EXPECT_TRUE(Prop().pnlComment->isVisible());
    EXPECT_EQ(Prop().windowTitle(), QStringLiteral("プロパティ : コメント"));
    // The window takes the size of the panel it shows, so it changes with the kind of object.
    EXPECT_EQ(Prop().size(), Prop().pnlComment->size());

    // A click on an entity while the window shows moves it there; the pop-up shows it too.
    TERObject *Entity = Find(pkEntity);
    QTest::mouseClick(m_frmER->imgERArea, Qt::LeftButton, Qt::NoModifier, At(*Entity));
    EXPECT_EQ(Prop().m_ERObj, Entity);
    // Hidden and emptied, so that the pop-up has to do both: find the entity, still selected from
    // the click, and open the window.
    Prop().hide();
    Prop().SetERObj(nullptr);
    m_frmER->popmenuObjProperty->trigger();
    EXPECT_TRUE(Prop().isVisible());
    EXPECT_EQ(Prop().m_ERObj, Entity);
    EXPECT_TRUE(Prop().pnlEntity->isVisible());

    const struct
    {
        TERPropertyKind Kind;
        QWidget *pShown;
    } Kinds[] = { { pkView, Prop().m_frView }, { pkLine, Prop().m_frLine }, { pkShape, Prop().m_frShape },
        { pkSubtype, Prop().m_frSubtype }, { pkEntity, Prop().pnlEntity }, { pkRelation, Prop().pnlRelation },
        { pkComment, Prop().pnlComment } };
    // The full set a shown object is checked against. It includes the empty panel, which must be
    // gone while an object is shown.
    const QList<QWidget *> Panels { Prop().pnlEmpty, Prop().pnlEntity, Prop().pnlRelation, Prop().pnlComment,
        Prop().m_frView, Prop().m_frLine, Prop().m_frShape, Prop().m_frSubtype };
    for (const auto &Kind : Kinds) {
        TERObject *Object = Find(Kind.Kind);
        ASSERT_NE(Object, nullptr) << int(Kind.Kind);
        Prop().SetERObj(Object);
        for (QWidget *pPanel : Panels)
            EXPECT_EQ(pPanel->isVisible(), pPanel == Kind.pShown)
                << int(Kind.Kind) << pPanel->objectName().toStdString();
        EXPECT_TRUE(Prop().windowTitle().startsWith(QStringLiteral("プロパティ : "))) << int(Kind.Kind);
    }
    EXPECT_EQ(Prop().m_frView->windowTitle(), QString());
    EXPECT_EQ(Prop().m_frSubtype->m_ERSubtype, Find(pkSubtype));
    EXPECT_THROW(Prop().m_frView->Init(m_frmER, Comment()), EVelqError) << "a frame takes its own kind only";

    // A press on empty paper empties the window.
    QTest::mouseClick(m_frmER->imgERArea, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(Prop().m_ERObj, nullptr);
    EXPECT_TRUE(Prop().pnlEmpty->isVisible());
    EXPECT_EQ(Prop().lbEmpty->text(), QStringLiteral("オブジェクトが選択されていません"));
    EXPECT_EQ(Prop().windowTitle(), QStringLiteral("プロパティ"));
    EXPECT_TRUE(m_Fake.MessageBoxCalls.empty());
}

// Showing the same object again is no switch: nothing is asked, and the page is not loaded over
// the pending edits.
TEST_F(frmPropertyTest, TheObjectShownKeepsItsEditsWhileHiddenAndShownAgain)
{
    ShowComment();
    Type(Prop().pnlComment->memoCommentComment, QStringLiteral("!"));
    ASSERT_TRUE(Prop().m_bModified);
    DoubleClick(*Comment());
    Prop().hide();
    m_frmER->popmenuObjProperty->trigger();
    EXPECT_TRUE(Prop().m_bModified);
    EXPECT_TRUE(Prop().pnlComment->memoCommentComment->toPlainText().startsWith(QStringLiteral("!")));
    EXPECT_TRUE(m_Fake.MessageBoxCalls.empty());
}

// Three switches away from an edited comment, answered Cancel, No and Yes, and then one away from
// a frame.
TEST_F(frmPropertyTest, SwitchingWithEditsAsksYesSavesNoDropsCancelStays)
{
    TERObject *Entity = Find(pkEntity);
    const QString sOld = Comment()->Comment;
    const int nSteps = m_frmER->UndoManager().Count();

    ShowComment();
    Type(Prop().pnlComment->memoCommentComment, QStringLiteral("X"));
    // Queued before the switch, because the question is asked and answered inside SetERObj().
    m_Fake.Answers.push_back(IDCANCEL);
    Prop().SetERObj(Entity);
    EXPECT_EQ(m_Fake.MessageTexts(), QStringList { kApplyQuestion });
    EXPECT_EQ(m_Fake.MessageBoxCalls.back().nFlags & MB_YESNOCANCEL, MB_YESNOCANCEL);
    EXPECT_EQ(Prop().m_ERObj, Comment());
    EXPECT_TRUE(Prop().pnlComment->isVisible());
    EXPECT_TRUE(Prop().m_bModified);
    EXPECT_EQ(Comment()->Comment, sOld);

    // The edit left over from the cancelled switch is still pending, so the same switch asks
    // again. No drops the "X" and records no step.
    m_Fake.Answers.push_back(IDNO);
    Prop().SetERObj(Entity);
    EXPECT_EQ(Prop().m_ERObj, Entity);
    EXPECT_EQ(Comment()->Comment, sOld);
    EXPECT_EQ(m_frmER->UndoManager().Count(), nSteps);

    Prop().SetERObj(Comment());
    Type(Prop().pnlComment->memoCommentComment, QStringLiteral("Y"));
    m_Fake.Answers.push_back(IDYES);
    Prop().SetERObj(Entity);
    EXPECT_EQ(Comment()->Comment, QStringLiteral("Y") + sOld);
    EXPECT_EQ(m_frmER->UndoManager().Count(), nSteps + 1);
    EXPECT_EQ(m_frmER->UndoManager().UndoCaption(), kStep);
    EXPECT_TRUE(m_frmER->GetModified());

    // A frame with its flag set asks the same; Yes records one step.
    Prop().SetERObj(Find(pkSubtype));
    // A frame keeps a modified flag of its own, apart from the window's. It is set by hand here,
    // as what was edited does not matter to the question.
    Prop().m_frSubtype->m_bModified = true;
    m_Fake.Answers.push_back(IDYES);
    Prop().SetERObj(Entity);
    // Four questions by now: Cancel, No and Yes for the comment, and Yes for the frame.
    EXPECT_EQ(m_Fake.MessageTexts().count(kApplyQuestion), 4);
    EXPECT_FALSE(Prop().m_frSubtype->m_bModified);
    EXPECT_EQ(m_frmER->UndoManager().Count(), nSteps + 2);
    EXPECT_EQ(m_frmER->UndoManager().UndoCaption(), kStep);
}

// The modified flags are forced on below, since locked controls cannot set them. Leaving the
// object must then stay silent and the save must write nothing.
TEST_F(frmPropertyTest, AReadOnlyDiagramAsksNothingAndEditsNothing)
{
    m_frmER->SetReadOnly(true);
    const int nSteps = m_frmER->UndoManager().Count();
    ShowComment();
    TERCommentPage &Page = *Prop().pnlComment;
    EXPECT_TRUE(Page.memoCommentComment->isReadOnly());
    for (QWidget *pControl : std::initializer_list<QWidget *> { Page.cbCommentFontname, Page.ckCommentFontBold,
             Page.cbCommentFontSize, Page.cbCommentBkColor, Page.btCommentApply })
        EXPECT_FALSE(pControl->isEnabled()) << pControl->objectName().toStdString();
    Prop().m_bModified = true;
    // click() does nothing on a disabled button, so here the lock on the control is what stops the
    // save.
    Page.btCommentApply->click();
    Prop().SetERObj(Find(pkView));
    EXPECT_FALSE(Prop().m_frView->btApply->isEnabled());
    Prop().m_frView->m_bModified = true;
    // Calls the handler directly and so goes round the disabled button: the handler itself must
    // not save on a read-only diagram.
    Prop().m_frView->btApplyClick();
    Prop().SetERObj(nullptr);
    EXPECT_TRUE(m_Fake.MessageBoxCalls.empty());
    EXPECT_EQ(m_frmER->UndoManager().Count(), nSteps);
    EXPECT_FALSE(m_frmER->GetModified());
}

// The same apply leaves the tool window open and closes a modal one. The step count is carried
// through the whole test, so each save has to add exactly one.
TEST_F(frmPropertyTest, ApplyRecordsOneStepAndClosesAModalInstance)
{
    ShowComment();
    const int nSteps = m_frmER->UndoManager().Count();
    Prop().pnlComment->ckCommentFontItalic->click();
    Prop().pnlComment->btCommentApply->click();
    EXPECT_TRUE(Comment()->FontItalic);
    EXPECT_FALSE(Prop().m_bModified);
    EXPECT_EQ(m_frmER->UndoManager().Count(), nSteps + 1);
    EXPECT_EQ(m_frmER->UndoManager().UndoCaption(), kStep);
    EXPECT_TRUE(Prop().isVisible()) << "the tool window stays";
    EXPECT_EQ(Comment()->ModifiedDateTime, QString()) << "a comment keeps its time";

    // An entity's save stamps its time of change.
    TERObject *Entity = Find(pkEntity);
    Prop().SetERObj(Entity);
    // Fixed-width digits from year down to second sort as text in the order of time: 095959 comes
    // before 100000. The stamp must lie between a reading taken before the save and one taken
    // after it, both ends included because it is exact to the second.
    const QString sBefore = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
    Prop().pnlEntity->btEntityApply->click();
    EXPECT_GE(Entity->ModifiedDateTime, sBefore);
    EXPECT_LE(Entity->ModifiedDateTime, QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")));
    EXPECT_EQ(m_frmER->UndoManager().Count(), nSteps + 2);

    // The entity list's modal instance closes with OK after an apply, a frame's too.
    for (TERPropertyKind Kind : { pkComment, pkView }) {
        // An instance of its own beside the diagram's window. show() returns at once even for a
        // modal dialog, unlike exec(), so the test can go on and press the button.
        TfrmProperty Modal(m_frmER, m_Window.get());
        Modal.setWindowFlags(Qt::Dialog);
        Modal.setModal(true);
        Modal.SetERObj(Find(Kind));
        Modal.show();
        if (Kind == pkComment)
            Modal.pnlComment->btCommentApply->click();
        else
            Modal.m_frView->btApply->click();
        EXPECT_EQ(Modal.result(), QDialog::Accepted) << int(Kind);
        EXPECT_FALSE(Modal.isVisible());
    }
    // Four steps: the comment, the entity, and one for each modal instance.
    EXPECT_EQ(m_frmER->UndoManager().Count(), nSteps + 4);

    // A save that refuses its input keeps a modal window open and records nothing.
    TfrmProperty Modal(m_frmER, m_Window.get());
    Modal.setModal(true);
    Modal.SetERObj(Comment());
    Modal.show();
    // A lone "." can be entered in the size box but is no number, so the conversion fails before
    // anything is written or recorded.
    Modal.pnlComment->cbCommentFontSize->setEditText(QStringLiteral("."));
    Modal.pnlComment->btCommentApply->click();
    EXPECT_TRUE(Modal.isVisible());
    EXPECT_EQ(m_frmER->UndoManager().Count(), nSteps + 4);
    EXPECT_EQ(m_Fake.MessageTexts(), QStringList { QStringLiteral("'.' は有効な浮動小数点数値ではありません。") });
}

TEST_F(frmPropertyTest, TheAutoApplyChoiceIsKeptInTheSettings)
{
    EXPECT_FALSE(Prop().pnlEntity->ckEntityPropertyAutoApply->isChecked());
    {
        // This window is destroyed at the end of the block, before the next one is built, so the
        // choice can come to the next one just from what was stored.
        TfrmProperty Other(m_frmER);
        Other.pnlEntity->ckEntityPropertyAutoApply->setChecked(true);
    }
    TfrmProperty Next(m_frmER);
    EXPECT_TRUE(Next.pnlEntity->ckEntityPropertyAutoApply->isChecked());
}

// The key goes to a combo, a memo and a check box in turn, because a control with its own key
// handling might otherwise keep Esc from the window.
TEST_F(frmPropertyTest, EscClosesFromAnyControlAskingAboutEdits)
{
    ShowComment();
    Type(Prop().pnlComment->memoCommentComment, QStringLiteral("Z"));
    m_Fake.Answers.push_back(IDCANCEL);
    QTest::keyClick(Prop().pnlComment->cbCommentFontSize, Qt::Key_Escape);
    EXPECT_TRUE(Prop().isVisible());
    EXPECT_EQ(m_Fake.MessageTexts(), QStringList { kApplyQuestion });
    EXPECT_TRUE(Prop().m_bModified);

    // After No the window closes and lets go of the comment, and the typed "Z" does not reach the
    // model.
    m_Fake.Answers.push_back(IDNO);
    QTest::keyClick(Prop().pnlComment->memoCommentComment, Qt::Key_Escape);
    EXPECT_FALSE(Prop().isVisible());
    EXPECT_EQ(Prop().m_ERObj, nullptr);
    EXPECT_FALSE(Comment()->Comment.startsWith(QLatin1Char('Z')));

    // Yes with a size that is no number: the close stops and the edits stay.
    ShowComment();
    Type(Prop().pnlComment->memoCommentComment, QStringLiteral("Z"));
    Prop().pnlComment->cbCommentFontSize->setEditText(QString());
    m_Fake.Answers.push_back(IDYES);
    QTest::keyClick(Prop().pnlComment->memoCommentComment, Qt::Key_Escape);
    EXPECT_TRUE(Prop().isVisible());
    // The first two messages belong to the cancelled and the dropped close above. This close adds
    // the question and then the conversion error.
    EXPECT_EQ(m_Fake.MessageTexts().mid(2),
        QStringList({ kApplyQuestion, QStringLiteral("'' は有効な浮動小数点数値ではありません。") }));
    EXPECT_TRUE(Prop().m_bModified);
    // A valid size is put back before the edits are dropped, so that the box holds a number again
    // when the window closes.
    Prop().pnlComment->cbCommentFontSize->setEditText(QStringLiteral("9"));
    m_Fake.Answers.push_back(IDNO);
    Prop().close();
    m_Fake.MessageBoxCalls.clear();

    // Without edits it closes unasked, from a check box too.
    ShowComment();
    QTest::keyClick(Prop().pnlComment->ckCommentFontItalic, Qt::Key_Escape);
    EXPECT_FALSE(Prop().isVisible());
    EXPECT_TRUE(m_Fake.MessageBoxCalls.empty());
}

// While the property window is active, the diagram's edit shortcuts gain Shift and its edit menu
// is off. Plain Ctrl+X and Ctrl+V then do not trigger the diagram's commands while someone edits
// text.
TEST_F(frmPropertyTest, ActivationMovesTheDiagramsCutShortcut)
{
    EXPECT_EQ(m_frmER->menuEditCut->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_X));
    ShowComment();
    Prop().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Prop()));
    EXPECT_EQ(m_frmER->menuEditCut->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_X));
    EXPECT_EQ(m_frmER->menuEditPaste->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V));
    EXPECT_FALSE(m_frmER->menuEdit->isEnabled());
    // Back in the main window, the diagram has its keys again.
    m_Window->activateWindow();
    // Activation is up to the window system and comes later, so the shortcuts are read once the
    // property window has really lost it.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !Prop().isActiveWindow(); }));
    EXPECT_EQ(m_frmER->menuEditCut->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_X));
    EXPECT_TRUE(m_frmER->menuEdit->isEnabled());
    // Any key in the property window moves them again.
    QTest::keyClick(Prop().pnlComment->memoCommentComment, Qt::Key_A);
    EXPECT_EQ(m_frmER->menuEditCut->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_X));
}

TEST_F(frmPropertyTest, CommentPageLoadsAndSavesTextFontAndColours)
{
    TERComment &Model = *Comment();
    // The model keeps text on one line with escapes: a doubled backslash stands for one and \n for
    // a line break. So C:\\temp\nsecond is shown as C:\temp and, on the next line, second. The
    // doubling keeps a real backslash apart from an escape, and the save must turn it back
    // unchanged.
    Model.Comment = QStringLiteral("C:\\\\temp\\nsecond");
    Model.FontSize = 9;
    Model.FontName = QStringLiteral("Arial");
    Model.FontItalic = true;
    Model.LineColor = 0x0000FF;
    // An error mark left on the object; a save from the page clears it together with its message.
    Model.Error = true;
    Model.ErrorMessage = QStringLiteral("old");
    ShowComment();
    TERCommentPage &Page = *Prop().pnlComment;
    EXPECT_EQ(Page.memoCommentComment->toPlainText(), QStringLiteral("C:\\temp\nsecond"));
    EXPECT_EQ(Page.cbCommentFontSize->currentText(), QStringLiteral("9"));
    EXPECT_TRUE(Page.ckCommentFontItalic->isChecked());
    EXPECT_EQ(Page.cbCommentLineColor->Selected(), 0x0000FF);
    EXPECT_FALSE(Prop().m_bModified);

    // The size alone marks the page changed; an apply writes everything back.
    Page.cbCommentFontSize->setFocus();
    // Selects the old "9" so that the typed size replaces it.
    Page.cbCommentFontSize->lineEdit()->selectAll();
    QTest::keyClicks(Page.cbCommentFontSize, QStringLiteral("10.5"));
    EXPECT_TRUE(Prop().m_bModified);
    Page.btCommentApply->click();
    EXPECT_EQ(Model.Comment, QStringLiteral("C:\\\\temp\\nsecond"));
    EXPECT_DOUBLE_EQ(Model.FontSize, 10.5);
    EXPECT_EQ(Model.FontName, QStringLiteral("Arial"));
    EXPECT_TRUE(Model.FontItalic);
    EXPECT_EQ(Model.LineColor, 0x0000FF);
    EXPECT_FALSE(Model.Error);
    EXPECT_EQ(Model.ErrorMessage, QString());
}

// Three stages are told apart: keys refused while typing, a number pulled into the range 3 to 24
// on leaving the box, and text that is no number, which stays and is reported.
TEST_F(frmPropertyTest, FontSizeEntryFiltersKeysClampsOnLeavingAndRefusesNoNumber)
{
    ShowComment();
    TERCommentPage &Page = *Prop().pnlComment;
    TFontSizeBox &Size = *Page.cbCommentFontSize;
    // Focus moves only in the active window.
    Prop().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Prop()));
    // Empties the box, types key by key so that the key filter takes part, and moves the focus to
    // the memo, which is what triggers the check. It returns the text left after that.
    const auto typeAndLeave = [&](const QString &sText) {
        Size.setFocus();
        Size.lineEdit()->selectAll();
        QTest::keyClick(&Size, Qt::Key_Delete);
        QTest::keyClicks(&Size, sText);
        Page.memoCommentComment->setFocus();
        return Size.currentText();
    };
    // 2.5 lies below the smallest size and becomes 3; 30 lies above the largest and becomes 24.
    EXPECT_EQ(typeAndLeave(QStringLiteral("2.5")), QStringLiteral("3"));
    EXPECT_EQ(typeAndLeave(QStringLiteral("30")), QStringLiteral("24"));
    // The second "." is refused, which leaves 1.2, and leaving the box raises that to 3.
    EXPECT_EQ(typeAndLeave(QStringLiteral("1.2.")), QStringLiteral("3")) << "a second \".\" is not typed";
    EXPECT_EQ(typeAndLeave(QStringLiteral("1a2")), QStringLiteral("12"));
    // The fifth key is refused, and the 1234 that remains is brought down to 24.
    EXPECT_EQ(typeAndLeave(QStringLiteral("12345")), QStringLiteral("24")) << "four characters at most";
    EXPECT_TRUE(m_Fake.MessageBoxCalls.empty());

    // "" or "." alone: an error on leaving, and a save that writes nothing,
    // keeps the window on its object and records no step.
    const QString sText = Comment()->Comment;
    const int nSteps = m_frmER->UndoManager().Count();
    EXPECT_EQ(typeAndLeave(QStringLiteral(".")), QStringLiteral("."));
    EXPECT_EQ(m_Fake.MessageTexts(), QStringList { QStringLiteral("'.' は有効な浮動小数点数値ではありません。") });
    Type(Page.memoCommentComment, QStringLiteral("new "));
    Page.btCommentApply->click();
    m_Fake.Answers.push_back(IDYES);
    // Called directly, with no event handler around it to show the message, so the exception
    // arrives here. It is thrown before the window changes its object: the comment stays shown
    // with its edits.
    EXPECT_THROW(Prop().SetERObj(Find(pkEntity)), EConvertError);
    EXPECT_EQ(Prop().m_ERObj, Comment());
    EXPECT_EQ(Comment()->Comment, sText);
    EXPECT_EQ(m_frmER->UndoManager().Count(), nSteps);
    EXPECT_TRUE(Prop().m_bModified);
    // One report came from leaving the box and one from the apply button.
    EXPECT_EQ(m_Fake.MessageTexts().count(QStringLiteral("'.' は有効な浮動小数点数値ではありません。")), 2)
        << "the apply's refusal is shown; the switch's goes to its caller's guard";
}

// Undo and redo load the document again, so the window may not keep a pointer to an object of the
// old state.
TEST_F(frmPropertyTest, UndoAndReloadLetGoOfTheObjectShown)
{
    ShowComment();
    Prop().pnlComment->ckCommentFontItalic->click();
    Prop().pnlComment->btCommentApply->click();
    Type(Prop().pnlComment->memoCommentComment, QStringLiteral("pending"));
    // Undo first asks about the pending text. No lets it go on, and the window is emptied and
    // closed.
    m_Fake.Answers.push_back(IDNO);
    m_frmER->menuEditUndoClick();
    EXPECT_EQ(Prop().m_ERObj, nullptr);
    EXPECT_FALSE(Prop().isVisible());
    m_frmER->menuEditRedoClick();
    EXPECT_EQ(Prop().m_ERObj, nullptr);
    // Read from the comment as it is after the redo; the pointer from before the undo would no
    // longer be valid.
    EXPECT_TRUE(Comment()->FontItalic);

    // A redo's reload frees what the window showed: it lets go unasked.
    ShowComment();
    m_frmER->menuEditUndoClick();
    ShowComment();
    Type(Prop().pnlComment->memoCommentComment, QStringLiteral("gone"));
    // With text pending again, the redo must not add a question: the count before and after is the
    // same.
    const size_t nAsked = m_Fake.MessageBoxCalls.size();
    m_frmER->menuEditRedoClick();
    EXPECT_EQ(Prop().m_ERObj, nullptr);
    EXPECT_EQ(m_Fake.MessageBoxCalls.size(), nAsked);
}

namespace {

class frmPropertyEntityTest : public frmPropertyTest
{
protected:
    // Returns the document's own entity, the first in the diagram. The pointer holds as long as no
    // undo or redo reloads the document.
    TEREntity *ShowCustomer()
    {
        auto *Entity = static_cast<TEREntity *>(Find(pkEntity));
        EXPECT_EQ(Entity->PName(), QStringLiteral("CUSTOMER"));
        DoubleClick(*Entity);
        EXPECT_EQ(Prop().m_ERObj, Entity);
        return Entity;
    }
    TEREntityPage &Page() { return *Prop().pnlEntity; }
    void ClickTab(int nTab)
    {
        // Clicks the middle of the tab as a user would, so the question or automatic save that
        // belongs to a tab change takes part.
        QTabBar *pBar = Page().pageEntity->tabBar();
        QTest::mouseClick(pBar, Qt::LeftButton, Qt::NoModifier, pBar->tabRect(nTab).center());
    }
};

} // namespace

TEST_F(frmPropertyEntityTest, LoadsTheEntityIntoItsTabsAndGrids)
{
    ShowCustomer();
    EXPECT_TRUE(Page().isVisible());
    EXPECT_EQ(Page().txEntityPName->text(), QStringLiteral("CUSTOMER"));
    TCtrlGrid &Grid = *Page().gridEntityAttributes;
    // Row 0 is the header, so the two columns ID and NAME make three rows, and grid row n belongs
    // to GetAttribute(n - 1).
    ASSERT_EQ(Grid.RowCount(), 3);
    // The colour cell is the 32-bit value in hex: FFFFFFFF is the -1 held by the attribute.
    EXPECT_EQ(Grid.Rows(1), QStringList({ "1", "顧客ID", "ID", "@INT", "1", "1", "", "key", "", "1", "FFFFFFFF" }));
    EXPECT_EQ(Grid.Cells(eacColor, 2), QStringLiteral("000000FF"));
    EXPECT_EQ(Grid.Cells(eacEnable, 2), QStringLiteral("0"));
    EXPECT_EQ(Page().gridEntityIndex->Rows(1), QStringList({ "", "IX_NAME", "1", "NAME DESC", "TABLESPACE idx" }));
    EXPECT_EQ(Prop().m_ssEntityFields, QStringList({ "ID", "NAME" }));
    // Position 0, so the entry with "*" comes before the "@" entries.
    EXPECT_TRUE(Page().cbEntityType->findText(QStringLiteral("*MONEY")) == 0);
    EXPECT_GE(Page().cbEntityType->findText(QStringLiteral("@VARCHAR")), 1);
    EXPECT_FALSE(Prop().m_bModified);
    for (int nTab : { etEntity, etAttributes, etIndexes }) {
        Page().pageEntity->setCurrentIndex(nTab);
        Shoot(Prop(), QStringLiteral("entity-page-%1.png").arg(nTab));
    }
}

TEST_F(frmPropertyEntityTest, TabChangeWithEditsAsksYesSavesNoReloadsCancelStays)
{
    TEREntity *Entity = ShowCustomer();
    const int nSteps = m_frmER->UndoManager().Count();
    ClickTab(etEntity);
    ASSERT_EQ(Page().pageEntity->currentIndex(), etEntity);
    EXPECT_TRUE(m_Fake.MessageBoxCalls.empty());

    // Aims at the box at the left edge; the middle of a wide check box may lie beside its text,
    // where a click does nothing.
    QTest::mouseClick(
        Page().ckEntityGradation, Qt::LeftButton, Qt::NoModifier, QPoint(8, Page().ckEntityGradation->height() / 2));
    EXPECT_TRUE(Prop().m_bModified);
    Type(Page().txEntityLName, QStringLiteral("X"));
    m_Fake.Answers.push_back(IDCANCEL);
    ClickTab(etIndexes);
    EXPECT_EQ(Page().pageEntity->currentIndex(), etEntity);
    ASSERT_EQ(m_Fake.MessageBoxCalls.size(), 1u);
    EXPECT_EQ(m_Fake.MessageBoxCalls[0].sText, QStringLiteral("変更を適用してもよろしいですか？"));
    EXPECT_EQ(m_Fake.MessageBoxCalls[0].nFlags & (MB_YESNOCANCEL | MB_ICONQUESTION), MB_YESNOCANCEL | MB_ICONQUESTION);
    EXPECT_TRUE(Prop().m_bModified);

    m_Fake.Answers.push_back(IDNO);
    ClickTab(etIndexes);
    EXPECT_EQ(Page().pageEntity->currentIndex(), etIndexes);
    // No loads the page again from the entity, so both the typed "X" and the gradation click are
    // gone before the new tab shows.
    EXPECT_EQ(Page().txEntityLName->text(), Entity->LName());
    EXPECT_EQ(Page().ckEntityGradation->isChecked(), Entity->EffectMode == emGradation);
    EXPECT_FALSE(Prop().m_bModified);
    EXPECT_EQ(m_frmER->UndoManager().Count(), nSteps);

    // SetEditText enters the value as an edit and so marks the page changed, which the next line
    // relies on: without the flag no question would come.
    Page().gridEntityIndex->SetEditText(eicOption, 1, QStringLiteral("TABLESPACE ix2"));
    ASSERT_TRUE(Prop().m_bModified);
    m_Fake.Answers.push_back(IDYES);
    ClickTab(etAttributes);
    EXPECT_EQ(Page().pageEntity->currentIndex(), etAttributes);
    // The index on a disabled column is no DDL index: it goes.
    EXPECT_EQ(Entity->IndexCount(), 0);
    EXPECT_EQ(m_frmER->UndoManager().Count(), nSteps + 1);
    EXPECT_EQ(m_frmER->UndoManager().UndoCaption(), kStep);

    // Asked nothing with auto-apply.
    m_Fake.MessageBoxCalls.clear();
    Page().ckEntityPropertyAutoApply->setChecked(true);
    // Grid row 2 is the entity's attribute 1 because of the header row.
    Page().gridEntityAttributes->SetEditText(eacComment, 2, QStringLiteral("full name"));
    ClickTab(etEntity);
    EXPECT_TRUE(m_Fake.MessageBoxCalls.empty());
    EXPECT_EQ(Entity->GetAttribute(1)->Comment, QStringLiteral("full name"));
    EXPECT_EQ(m_frmER->UndoManager().Count(), nSteps + 2);
}

// A save that fails its check must write nothing at all, not even the valid changes made beside
// the wrong one.
TEST_F(frmPropertyEntityTest, ARefusedSaveKeepsTheEntityAndTheTabAndPointsAtTheCell)
{
    TEREntity *Entity = ShowCustomer();
    const int nSteps = m_frmER->UndoManager().Count();
    TCtrlGrid &Grid = *Page().gridEntityAttributes;
    // ID has key position 1, so 3 for NAME leaves position 2 free, and a key order has to run
    // without a gap.
    Grid.SetEditText(eacKey, 2, QStringLiteral("3"));
    // A valid edit, FFFFFFFE for -2, made in the same go. It shows whether a refused save writes
    // part of the page.
    Grid.SetEditText(eacColor, 1, QStringLiteral("FFFFFFFE"));
    Page().btEntityApply->click();
    EXPECT_EQ(m_Fake.MessageTexts(), QStringList({ "フィールドのキー順に抜けがあります。" }));
    EXPECT_EQ(Page().pageEntity->currentIndex(), etAttributes);
    EXPECT_EQ(Grid.Row(), 2);
    EXPECT_EQ(Grid.Col(), eacKey);
    EXPECT_EQ(Entity->GetAttribute(0)->Color, -1);
    EXPECT_EQ(m_frmER->UndoManager().Count(), nSteps);
    EXPECT_TRUE(Prop().m_bModified);

    // Switching tabs with auto-apply refuses the same way and stays.
    Page().ckEntityPropertyAutoApply->setChecked(true);
    // The automatic save runs into the same gap, so the tab does not change and no step is
    // recorded.
    ClickTab(etIndexes);
    EXPECT_EQ(Page().pageEntity->currentIndex(), etAttributes);
    EXPECT_EQ(m_frmER->UndoManager().Count(), nSteps);

    // Spaces round the number are cut off. Positions 1 and 2 now follow each other, so the save
    // gives the key ID,NAME and writes the colour that waited.
    Grid.SetEditText(eacKey, 2, QStringLiteral(" 2 "));
    Page().btEntityApply->click();
    EXPECT_EQ(Grid.Cells(eacKey, 2), QStringLiteral("2"));
    EXPECT_EQ(Entity->GetAttribute(0)->Color, -2);
    EXPECT_EQ(Entity->GetPk(), QStringLiteral("ID,NAME"));
    EXPECT_EQ(m_frmER->UndoManager().Count(), nSteps + 1);
}

TEST_F(frmPropertyEntityTest, AReadOnlyDiagramShowsTheEntityWithNothingEditable)
{
    // Set before the entity is shown, so the page is loaded with its controls already locked.
    m_frmER->SetReadOnly(true);
    ShowCustomer();
    EXPECT_TRUE(Page().txEntityLName->isReadOnly());
    EXPECT_TRUE(Page().memoEntityComment->isReadOnly());
    EXPECT_FALSE(Page().ckEntityCreateDDL->isEnabled());
    EXPECT_FALSE(Page().btEntityApply->isEnabled());
    // Both grids must refuse typing and also stop adding rows by themselves, since a new row would
    // be a change too.
    for (TCtrlGrid *pGrid : { Page().gridEntityAttributes, Page().gridEntityIndex }) {
        EXPECT_FALSE(pGrid->Options().testFlag(goEditing));
        EXPECT_FALSE(pGrid->AutoExtend());
    }
}
