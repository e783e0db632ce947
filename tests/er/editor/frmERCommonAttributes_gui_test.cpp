#include "ERDialogTestSupport.h"
#include "ERWindowFixture.h"
#include "core/MessageBoxFlags.h"
#include "er/editor/ERUndoManager.h"
#include "er/editor/frmERCommonAttributes.h"
#include "er/editor/frmERDomainEditor.h"
#include "er/model/ERDomain.h"
#include "ui/components/CtrlGrid.h"
#include "ui/components/HintWindow.h"
#include "ui/components/ImageControls.h"

#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A diagram with the common columns CREATED_AT, UPD_DATE, UPD_USER; the
// entity A uses them, B does not; both index all three and hold UPD_USER.
class frmERCommonAttributesTest : public ERWindowFixture
{
protected:
    void SetUp() override
    {
        ERWindowFixture::SetUp();
        TERDocument Doc;
        for (const char *pName : { "CREATED_AT", "UPD_DATE", "UPD_USER" }) {
            auto Attribute = std::make_unique<TERAttribute>();
            Attribute->PName = Attribute->LName = QString::fromLatin1(pName);
            Attribute->DataType = QStringLiteral("@DATETIME");
            Doc.CommonAttributes().AddAttribute(std::move(Attribute));
        }
        auto Domain = std::make_unique<TERDomain>();
        Domain->Name = QStringLiteral("AMOUNT");
        Domain->DataType = QStringLiteral("NUMERIC(12)");
        Doc.AddDomain(std::move(Domain));
        for (const char *pName : { "A", "B" }) {
            TEREntity *Entity = AddNamedEntity(Doc, QString::fromLatin1(pName),
                { { QStringLiteral("ID"), QStringLiteral("ID") },
                    { QStringLiteral("UPD_USER"), QStringLiteral("U") } });
            Entity->UsingCommonAttributes = *pName == 'A';
            Entity->AddIndex(QStringLiteral("IX_") + pName, 0, QStringLiteral("CREATED_AT,UPD_DATE DESC,UPD_USER"), {});
        }
        m_frmER = OpenDiagram(Doc);
        ASSERT_NE(m_frmER, nullptr);
        m_nSteps = m_frmER->UndoManager().Count();
    }
    TEREntity *Entity(int nIdx) const { return dynamic_cast<TEREntity *>(m_frmER->Document().GetObj(nIdx)); }
    static void SetRow(TfrmERCommonAttributes &frm, int nRow, const QStringList &cells)
    {
        for (int nCol = 1; nCol <= cells.size(); ++nCol)
            frm.gridEntityColumns->SetCells(nCol, nRow, cells.at(nCol - 1));
    }
    void Edit(std::function<void(TfrmERCommonAttributes &)> Act)
    {
        WhenModal<TfrmERCommonAttributes>(std::move(Act));
        m_frmER->menuEREditCommonAttributesClick();
    }

    TfrmER *m_frmER = nullptr;
    int m_nSteps = 0;
};

TEST_F(frmERCommonAttributesTest, OkRenamesAndRemovesColumnsInTheEntitiesUsingThem)
{
    Edit([](TfrmERCommonAttributes &frm) {
        EXPECT_EQ(frm.gridEntityColumns->Cells(2, 2), QStringLiteral("UPD_DATE"));
        frm.gridEntityColumns->SetCells(2, 2, QStringLiteral("UPDATED_AT"));
        frm.gridEntityColumns->SetRow(3);
        frm.btEntityColumnDel->click();
        frm.gridEntityColumns->SetRow(1);
        frm.btEntityColumnInsert->click();
        SetRow(frm, 1, { QStringLiteral("NOTE"), QString(), QStringLiteral("@VARCHAR(10)") });
        frm.gridEntityColumns->SetRow(2);
        frm.btEntityColumnLower->click();
        EXPECT_EQ(frm.gridEntityColumns->Row(), 3);
        EXPECT_EQ(frm.gridEntityColumns->Cells(0, 3), QStringLiteral("3"));
        frm.btOk->click();
    });
    TERDocument &Doc = m_frmER->Document();
    EXPECT_EQ(Doc.CommonAttributes().CommaPNames(), QStringLiteral("NOTE,UPDATED_AT,CREATED_AT"));
    EXPECT_EQ(Entity(0)->GetIndexAttributes(0), QStringLiteral("CREATED_AT,UPDATED_AT DESC,"));
    EXPECT_EQ(Entity(1)->GetIndexAttributes(0), QStringLiteral("CREATED_AT,UPD_DATE DESC,UPD_USER"));
    EXPECT_TRUE(Doc.Modified);
    EXPECT_EQ(m_frmER->UndoManager().Count(), m_nSteps + 1);
    EXPECT_EQ(m_frmER->UndoManager().UndoCaption(), QStringLiteral("共通列の編集"));
}

TEST_F(frmERCommonAttributesTest, RefusedRowsKeepTheDialogOpenWithTheCursorOnThem)
{
    const struct
    {
        QStringList cells;
        int nCol;
        const char *pMessage;
    } cases[] = {
        { { QString(), QString(), QString(), QStringLiteral("0"), QStringLiteral("0") }, 2,
            "フィールドの物理名が空です。" },
        { { QString(), QStringLiteral("upd_user") }, 4, "フィールドの物理名に重複があります。" },
    };
    for (const auto &c : cases) {
        m_Fake.MessageBoxCalls.clear();
        Edit([&c](TfrmERCommonAttributes &frm) {
            SetRow(frm, 1, c.cells);
            frm.btOk->click();
            EXPECT_TRUE(frm.isVisible());
            EXPECT_EQ(frm.gridEntityColumns->Row(), 1);
            EXPECT_EQ(frm.gridEntityColumns->Col(), c.nCol);
            frm.btCancel->click();
        });
        ASSERT_EQ(m_Fake.MessageBoxCalls.size(), 1u);
        EXPECT_EQ(m_Fake.MessageBoxCalls[0].sText, QString::fromUtf8(c.pMessage));
        EXPECT_EQ(m_frmER->Document().CommonAttributes().CommaPNames(), QStringLiteral("CREATED_AT,UPD_DATE,UPD_USER"));
        EXPECT_FALSE(m_frmER->Document().Modified);
    }
}

TEST_F(frmERCommonAttributesTest, DeleteFromAllEntitiesAndTheDomainEditorAreUndoStepsOfTheWindow)
{
    m_Fake.Answers = { IDNO, IDYES };
    Edit([this](TfrmERCommonAttributes &frm) {
        frm.BitBtn1->click();
        EXPECT_EQ(Entity(0)->AttributeCount(), 2);
        EXPECT_FALSE(m_frmER->Document().Modified);
        EXPECT_EQ(m_frmER->UndoManager().Count(), m_nSteps);
        frm.BitBtn1->click();
        EXPECT_EQ(Entity(0)->AttributeCount(), 1);
        EXPECT_EQ(Entity(1)->AttributeCount(), 1);
        EXPECT_EQ(m_frmER->UndoManager().UndoCaption(), QStringLiteral("全エンティティで共通列で定義された列を削除"));
        WhenModal<TfrmERDomainEditor>([](TfrmERDomainEditor &Editor) { Editor.btOk->click(); });
        frm.btEntityDomainEdit->click();
        EXPECT_EQ(m_frmER->UndoManager().UndoCaption(), QStringLiteral("ドメインの編集"));
        EXPECT_EQ(m_frmER->UndoManager().Count(), m_nSteps + 2);
        frm.btCancel->click();
    });
    ASSERT_EQ(m_Fake.MessageBoxCalls.size(), 2u);
    EXPECT_EQ(m_Fake.MessageBoxCalls[0].sText,
        QStringLiteral("全エンティティで共通列で定義された物理名と同じ列を削除します。\r"
                       "削除する列 : CREATED_AT,UPD_DATE,UPD_USER\r\rよろしいですか？"));
    EXPECT_EQ(m_Fake.MessageBoxCalls[0].nFlags & MB_TYPEMASK, MB_YESNO);
    EXPECT_TRUE(m_frmER->Document().Modified);
    EXPECT_EQ(m_frmER->Document().CommonAttributes().Count(), 3);
}

TEST_F(frmERCommonAttributesTest, TheTypeEditorShowsItsHint)
{
    Edit([](TfrmERCommonAttributes &frm) {
        frm.gridEntityColumns->setFocus();
        frm.gridEntityColumns->SetRow(1);
        frm.gridEntityColumns->SetCol(3);
        frm.gridEntityColumns->ShowControlAt(3, 1);
        frm.cbEntityType->setFocus();
        QApplication::processEvents();
        EXPECT_TRUE(frm.lbHint->isVisible());
        EXPECT_EQ(frm.lbHint->text(), QStringLiteral("日付時刻型です。"));
        const std::pair<const char *, const char *> cases[] = {
            { "@decimal", "" },
            { "*AMOUNT", "ユーザー定義 : NUMERIC(12)" },
            { "@DECIMAL(10,2)",
                "10進数型です。 -  \"@DECIMAL(n, m)\" 形式または\"@DECIMAL(n)\" 形式で指定してください。" },
        };
        for (const auto &[pType, pHint] : cases) {
            frm.cbEntityType->setEditText(QString::fromUtf8(pType));
            EXPECT_EQ(frm.lbHint->text(), QString::fromUtf8(pHint)) << pType;
        }
        Shoot(frm, QStringLiteral("er_common_attributes.png"));

        // Up and Down move the editor between the data rows; Enter returns
        // to the grid.
        QWidget *pEdit = frm.cbEntityType->lineEdit();
        const std::pair<Qt::Key, int> keys[]
            = { { Qt::Key_Up, 1 }, { Qt::Key_Down, 2 }, { Qt::Key_Down, 3 }, { Qt::Key_Down, 3 } };
        for (const auto &[nKey, nRow] : keys) {
            QTest::keyClick(pEdit, nKey);
            EXPECT_EQ(frm.gridEntityColumns->Row(), nRow);
            EXPECT_EQ(frm.gridEntityColumns->RowCount(), 4);
        }
        EXPECT_EQ(frm.cbEntityType->currentText(), QStringLiteral("@DATETIME"));
        QTest::keyClick(pEdit, Qt::Key_Return);
        EXPECT_TRUE(frm.gridEntityColumns->hasFocus());
        EXPECT_EQ(frm.gridEntityColumns->Cells(3, 1), QStringLiteral("@DECIMAL(10,2)"));
        frm.btCancel->click();
    });
}

TEST_F(frmERCommonAttributesTest, ALongCellShowsItsWholeTextInTheHintWindow)
{
    Edit([](TfrmERCommonAttributes &frm) {
        const QString sLong = QStringLiteral("a comment far too long for its cell to show it whole");
        frm.gridEntityColumns->SetCells(6, 1, sLong);
        QWidget *pViewport = frm.gridEntityColumns->viewport();
        auto MoveTo = [pViewport](const QPoint &At) {
            QMouseEvent Move(
                QEvent::MouseMove, At, pViewport->mapToGlobal(At), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(pViewport, &Move);
        };
        MoveTo(frm.gridEntityColumns->CellRect(6, 1).center());
        // The shown hint window, if any; moving off frees it.
        auto ShownHint = [] {
            for (QWidget *pWidget : QApplication::topLevelWidgets()) {
                if (auto *pHint = qobject_cast<TfrmHintWindow *>(pWidget); pHint && pHint->isVisible())
                    return pHint->memoHint()->toPlainText();
            }
            return QString();
        };
        EXPECT_EQ(ShownHint(), sLong);
        Shoot(frm, QStringLiteral("er_common_attributes_long_cell.png"));
        MoveTo(frm.gridEntityColumns->CellRect(2, 2).center());
        QApplication::processEvents();
        EXPECT_EQ(ShownHint(), QString());
        frm.btCancel->click();
    });
}

TEST_F(frmERCommonAttributesTest, AReadOnlyDocumentLeavesOnlyCancel)
{
    m_frmER->SetReadOnly(true);
    Edit([](TfrmERCommonAttributes &frm) {
        for (TBitBtn *pButton : { frm.btEntityColumnInsert, frm.btEntityColumnDel, frm.btEntityColumnUpper,
                 frm.btEntityColumnLower, frm.btEntityDomainEdit, frm.BitBtn1, frm.btOk })
            EXPECT_FALSE(pButton->isEnabled()) << pButton->objectName().toStdString();
        EXPECT_TRUE(frm.btCancel->isEnabled());
        EXPECT_FALSE(frm.gridEntityColumns->AutoExtend());
        frm.btCancel->click();
    });
    EXPECT_FALSE(m_frmER->Document().Modified);
}

} // namespace
