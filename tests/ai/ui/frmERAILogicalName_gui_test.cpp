/*
 * Drives the logical-name dialog and the change-request form through their real modal loops, with
 * a prepared AI answer in place of a server's. The fixture builds a small diagram, and Run opens
 * the dialog on it while a callback clicks its controls. The answer travels from m_World through
 * the dialog to the preview, and after the preview's OK into the entities and attributes of m_Doc.
 * Message boxes take their replies from m_World.m_Shell.Answers, so those must be queued before
 * the dialog runs. The tests then compare the recorded messages, the request texts and the names
 * left in the document.
 */
#include "AiLogicalNameTestSupport.h"
#include "AiUiTestSupport.h"
#include "ai/ui/frmERAI.h"
#include "ai/ui/frmERAILogicalName.h"
#include "ai/ui/frmERAILogicalNamePreview.h"
#include "core/MessageBoxFlags.h"
#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"
#include "er/model/ERView.h"
#include "sql/editor/CodeAssistEditor.h"
#include "support/QtPrinters.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalAnswer.h"
#include "ui/components/ModalResult.h"
#include "ui/components/StringGrid.h"

#include <QCheckBox>
#include <QListWidget>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace {

// A PostgreSQL diagram: EMP and DEPT, a view and a subtype.
class frmERAILogicalNameTest : public ::testing::Test
{
protected:
    // The view and the subtype are added between the two tables, so a dialog that lists EMP and
    // DEPT must have chosen by kind of entity and not by position.
    void SetUp() override
    {
        m_Doc.SetRDBMSType(rtPostgreSQL);
        m_pEmp = Add(QStringLiteral("EMP"), QStringLiteral("社員"), { "ID", "NAME" });
        m_Doc.Add(std::make_unique<TERView>(&m_Doc, QStringLiteral("V_EMP"), QString()));
        m_Doc.Add(std::make_unique<TERSubtype>(&m_Doc, QStringLiteral("SUB1"), QString()));
        m_pDept = Add(QStringLiteral("DEPT"), QString(), { "CODE" });
    }
    // The document owns the new entity; the returned pointer is only borrowed and stays usable as
    // long as m_Doc keeps the entity. Each attribute gets the type @INT, which the request text
    // later shows as integer for PostgreSQL, and starts without a logical name.
    TEREntity *Add(const QString &sName, const QString &sLogical, std::initializer_list<const char *> Attributes)
    {
        auto *pEntity = m_Doc.Add(std::make_unique<TEREntity>(&m_Doc, sName, sLogical));
        for (const char *pName : Attributes) {
            auto attribute = std::make_unique<TERAttribute>();
            attribute->PName = QString::fromUtf8(pName);
            attribute->DataType = QStringLiteral("@INT");
            pEntity->Attributes().AddAttribute(std::move(attribute));
        }
        return pEntity;
    }
    // Runs the dialog; Act runs inside its modal loop.
    int Run(TfrmERAILogicalName &Dialog, const std::function<void()> &Act)
    {
        return velqtest::RunModal(Dialog, Act, [&] { return Dialog.ShowModalEx(m_Doc); });
    }

    TAiLogicalNameWorld m_World;
    TERDocument m_Doc;
    TEREntity *m_pEmp = nullptr;
    TEREntity *m_pDept = nullptr;
};

// Two rows have no counterpart in the diagram: the table NOSUCH and the column nosuch. Each raises
// one question when the names are applied. The lower-case dept and id must still find DEPT and ID,
// and a blank table cell in the column part continues the table above it, here EMP.
const QString kAnswer = QStringLiteral("| table name | logical name |\n|---|---|\n| EMP | 従業員 |\n| NOSUCH | 何か |\n"
                                       "| dept | 部門 |\n\n| table name | column name | logical name |\n|---|---|---|\n"
                                       "| EMP | id | 番号 |\n| | nosuch | x |\n| | NAME | 氏名 |\n");

} // namespace

TEST_F(frmERAILogicalNameTest, EveryEntitySelectedAndTheAnswerApplied)
{
    m_World.AnswerWith(kAnswer);
    // One reply for each of the two questions, in the order they appear. The first box offers OK
    // and Cancel and the second Yes and No, so the replies differ although both mean continue.
    m_World.m_Shell.Answers = { IDOK, IDYES };
    TfrmERAILogicalName dialog;
    QStringList ssListed;
    int nSelected = 0;
    QStringList ssAttributeRows;
    // The preview opens inside the dialog's own modal loop, so its handler has to be in place
    // before Run starts.
    WhenModal<TfrmERAILogicalNamePreview>([&](TfrmERAILogicalNamePreview &preview) {
        // Row 0 is not an answer row and the first column is left out, so each entry reads table,
        // column, logical name.
        for (int i = 1; i < preview.gridAttribute->RowCount(); ++i)
            ssAttributeRows << preview.gridAttribute->Rows(i).mid(1).join(u'|');
        m_World.SaveShot(preview, QStringLiteral("ai_er_logical_name_preview.png"));
        preview.btOk->click();
    });
    const int nResult = Run(dialog, [&] {
        for (int i = 0; i < dialog.ltEntityList->count(); ++i)
            ssListed << dialog.ltEntityList->item(i)->text();
        nSelected = int(dialog.ltEntityList->selectedItems().size());
        EXPECT_TRUE(dialog.ckOverride->isChecked());
        m_World.SaveShot(dialog, QStringLiteral("ai_er_logical_name.png"));
        dialog.btAILogicalName->click();
        // The answer arrives through the event loop. Waiting until the dialog has hidden itself
        // lets the preview, the questions and the update finish before the results are read.
        m_World.WaitUntil([&] { return !dialog.isVisible(); });
    });
    EXPECT_EQ(nResult, mrOk);
    EXPECT_EQ(ssListed, (QStringList { "EMP", "DEPT" }));
    EXPECT_EQ(nSelected, 2);
    // The blank table cells have been filled with EMP. The unknown column is listed as well,
    // because it is refused only when the names are applied.
    EXPECT_EQ(ssAttributeRows, (QStringList { "EMP|id|番号", "EMP|nosuch|x", "EMP|NAME|氏名" }));
    const QStringList texts = m_World.LastRequestTexts();
    EXPECT_TRUE(texts.contains(AiERLogicalNameRequestText(QStringLiteral("日本語"))));
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const QString &s) {
        // The existing logical name goes out as an SQL comment above its table, and lines end in
        // CR LF. A change of line ending or indentation in the generated DDL breaks this match.
        return s.contains(QStringLiteral("-- 社員\r\nCREATE TABLE EMP(\r\n  ID integer\r\n"));
    }));

    const QString sQuestion = QStringLiteral(
        "論理名(DBのコメント)のER図への登録でエラーが発生しました。残りのコメント登録を継続しますか？");
    EXPECT_EQ(m_World.m_Shell.MessageTexts(),
        (QStringList { sQuestion, sQuestion, QStringLiteral("ER図へ論理名登録を完了しました。") }));
    EXPECT_EQ(m_World.m_Shell.MessageBoxCalls.at(0).nFlags, MB_OKCANCEL | MB_ICONQUESTION);
    EXPECT_EQ(m_World.m_Shell.MessageBoxCalls.at(1).nFlags, MB_YESNO | MB_ICONQUESTION);
    // DEPT and NAME stand after the unknown rows in the answer, so their new names prove that the
    // update went on after each question.
    EXPECT_EQ(m_pEmp->LName(), QStringLiteral("従業員"));
    EXPECT_EQ(m_pDept->LName(), QStringLiteral("部門"));
    EXPECT_EQ(m_pEmp->GetAttribute(0)->LName, QStringLiteral("番号"));
    EXPECT_EQ(m_pEmp->GetAttribute(1)->LName, QStringLiteral("氏名"));
}

// Nothing selected, a domain that cannot be resolved, and a close while
// the request runs: no request or no completion, the controls idle.
TEST_F(frmERAILogicalNameTest, RefusalsAndACloseDuringTheRequest)
{
    TfrmERAILogicalName dialog;
    // Both refusals happen in one run of the dialog, which has to stay open and usable after each
    // of them until Close is clicked.
    Run(dialog, [&] {
        dialog.btUnselectAll->click();
        dialog.btAILogicalName->click();
        // The leading asterisk makes the type a reference to a user-defined domain. NOPE does not
        // exist, so the dialog fails while preparing the tables, before anything is sent.
        m_pDept->GetAttribute(0)->DataType = QStringLiteral("*NOPE");
        dialog.btSelectAll->click();
        dialog.btAILogicalName->click();
        EXPECT_TRUE(dialog.btAILogicalName->isEnabled());
        EXPECT_FALSE(dialog.btStop->isVisible());
        dialog.btClose->click();
    });
    EXPECT_EQ(m_World.m_Shell.MessageTexts(),
        (QStringList { QStringLiteral("エンティティを1つ以上選択してください。"),
            QStringLiteral("ユーザー定義ドメイン [NOPE] が見つかりません。: .") }));
    EXPECT_TRUE(m_World.m_Server.Requests().isEmpty());

    // The type must be resolvable again, or the second half would stop at the domain error and
    // never start a request.
    m_pDept->GetAttribute(0)->DataType = QStringLiteral("@INT");
    m_World.AnswerWith(kAnswer, 300);
    TModalWatch<TfrmERAILogicalNamePreview> previews;
    TfrmERAILogicalName closed;
    const int nResult = Run(closed, [&] {
        closed.btAILogicalName->click();
        EXPECT_TRUE(closed.RequestRunning());
        closed.btClose->click();
    });
    EXPECT_EQ(nResult, mrClose);
    EXPECT_FALSE(closed.RequestRunning());
    // Keeps the event loop turning after the close, so that an answer arriving late would have its
    // chance to open a preview or change EMP.
    QTest::qWait(800);
    EXPECT_EQ(previews.nSeen, 0);
    EXPECT_TRUE(m_World.m_Shell.AiTokens.empty());
    EXPECT_EQ(m_pEmp->LName(), QStringLiteral("社員"));
}

TEST_F(frmERAILogicalNameTest, ChangeRequestEndsWithCtrlEnter)
{
    TfrmERAI form;
    const int nResult = velqtest::RunModal(
        form,
        [&] {
            form.memoUserMessage->setText(QStringLiteral("EMPにメール列を追加"));
            m_World.SaveShot(form, QStringLiteral("ai_er_change.png"));
            // No button is clicked in this test, so the key press alone has to end the modal loop
            // with mrOk.
            QTest::keyClick(form.memoUserMessage, Qt::Key_Return, Qt::ControlModifier);
        },
        [&] { return form.exec(); });
    EXPECT_EQ(nResult, mrOk);
    EXPECT_EQ(form.UserMessage(), QStringLiteral("EMPにメール列を追加"));
}
