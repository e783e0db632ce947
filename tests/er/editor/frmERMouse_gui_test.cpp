#include "er/editor/frmER.h"

#include "core/MessageBoxFlags.h"
#include "db/connection/native/KqNativeConnectionProvider.h"
#include "db/vendor/DBVendorOpList.h"
#include "er/editor/ERViewMath.h"
#include "er/editor/frmProperty.h"
#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"
#include "settings/KqOption.h"
#include "shell/DBTreeModel.h"
#include "shell/DBTreeView.h"
#include "shell/SqlExItem.h"
#include "support/QtPrinters.h"
#include "support/TestData.h"
#include "support/TestServers.h"

#include "ERWindowFixture.h"

#include <QAbstractScrollArea>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// A diagram opened from the main window and worked with the mouse and keys.
class frmERMouseTest : public ERWindowFixture
{
protected:
    TfrmER *OpenMouseDiagram()
    {
        const QString sPath = m_Files.filePath(QStringLiteral("mouse.kqer"));
        QFile::copy(velqtest::TestDataPath(QStringLiteral("er/editor/data/mouse.kqer")), sPath);
        QFile::setPermissions(sPath, QFile::ReadOwner | QFile::WriteOwner);
        auto *frmER = qobject_cast<TfrmER *>(m_Window->OpenFile(sPath, nullptr));
        EXPECT_NE(frmER, nullptr);
        if (frmER)
            frmER->Document().SetCurrentPage(QStringLiteral("Main"));
        return frmER;
    }
    // A point of the page image in the pixels of the scroll box's viewport.
    static QPoint OnScreen(TfrmER &frmER, QPoint Page)
    {
        return Page + QPoint(TERViewMath::kMargin - frmER.GetScrollPosH(), TERViewMath::kMargin - frmER.GetScrollPosV());
    }
    static QPoint Inside(const TERObject &Object)
    {
        const TRect R = Object.GetPRect();
        return QPoint(R.Left + 12, R.Top + 12);
    }
    // A node of the main window's tree holding a table of the connection.
    TDBTreeNode *AddTableNode(TKqExConnection *pConnection, const QString &sName)
    {
        TDBTreeModel *pModel = m_Window->DatabaseTreeView()->TreeModel();
        TDBTreeNode *pNode = pModel->Root()->AddChild(sName);
        pNode->SetData(std::make_unique<TSqlExItemTB>(nullptr, m_Window.get(), QStringLiteral("pg"), pConnection, sName));
        pNode->Data()->SetObjectType(QStringLiteral("TABLE"));
        return pNode;
    }
    // Drags the node over the diagram and drops it there, as the tree does;
    // whether the diagram took the drag.
    static bool DragNode(TfrmER &frmER, const void *pNode, QPoint At, bool bDrop)
    {
        QMimeData Mime;
        Mime.setData(QStringLiteral("application/x-velq-dbtreenode"), QByteArray::number(quintptr(pNode)));
        QDragEnterEvent Enter(At, Qt::CopyAction | Qt::MoveAction, &Mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(frmER.imgERArea, &Enter);
        if (bDrop && Enter.isAccepted()) {
            QDropEvent Drop(QPointF(At), Qt::CopyAction | Qt::MoveAction, &Mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(frmER.imgERArea, &Drop);
        }
        return Enter.isAccepted();
    }
};

TEST_F(frmERMouseTest, DragsBandsKeysAndAddModes)
{
    TfrmER *frmER = OpenMouseDiagram();
    ASSERT_NE(frmER, nullptr);
    QWidget *pArea = frmER->imgERArea;
    TERDocument &Doc = frmER->Document();
    TEREntity *Orders = Doc.SearchEntity(QStringLiteral("ORDERS"));
    ASSERT_NE(Orders, nullptr);

    // An entity dragged 40 pixels to the right: one undo step.
    GlobalOption().ERSnapObjectFlag = false;
    const int nSteps = frmER->UndoManager().Count();
    const float nLeft = Orders->CurrentPosition()->Left;
    const QPoint From = OnScreen(*frmER, Inside(*Orders));
    QTest::mousePress(pArea, Qt::LeftButton, Qt::NoModifier, From);
    QTest::mouseMove(pArea, From + QPoint(20, 0));
    QTest::mouseMove(pArea, From + QPoint(40, 0));
    QTest::mouseRelease(pArea, Qt::LeftButton, Qt::NoModifier, From + QPoint(40, 0));
    EXPECT_NEAR(Orders->CurrentPosition()->Left - nLeft, Doc.P2L(40), 2);
    EXPECT_EQ(frmER->UndoManager().Count(), nSteps + 1);
    EXPECT_EQ(frmER->UndoManager().UndoCaption(), QStringLiteral("オブジェクトの移動・サイズ変更"));
    EXPECT_TRUE(frmER->GetModified());

    // Shift and a drag over empty space: a rubber band that selects.
    const QPoint BandFrom = OnScreen(*frmER, QPoint(2, 2));
    const QPoint BandTo = OnScreen(*frmER, QPoint(Orders->GetPRect().Right + 5, Orders->GetPRect().Bottom + 5));
    QTest::mousePress(pArea, Qt::LeftButton, Qt::ShiftModifier, BandFrom);
    QTest::mouseMove(pArea, BandTo);
    EXPECT_EQ(frmER->m_nMode, emSelect);
    EXPECT_TRUE(frmER->btModeSelect->isChecked());
    Shoot(*frmER, QStringLiteral("er-rubber-band.png"));
    QTest::mouseRelease(pArea, Qt::LeftButton, Qt::ShiftModifier, BandTo);
    EXPECT_EQ(frmER->m_nMode, emNormal);
    EXPECT_TRUE(Doc.SelectedObjects().contains(Orders));
    EXPECT_TRUE(Doc.SelectedObjects().contains(Doc.SearchEntity(QStringLiteral("CUSTOMER"))));
    EXPECT_EQ(frmER->UndoManager().Count(), nSteps + 1);

    // Keys: the next page tab, then zoom in by the keyboard's plus and by
    // PageUp.
    frmER->ERScrollBox->setFocus();
    QTest::keyClick(frmER->ERScrollBox, Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(Doc.CurrentPage(), QStringLiteral("Sheet2"));
    EXPECT_EQ(frmER->TabInterface->currentIndex(), 1);
    QTest::keyClick(frmER->ERScrollBox, Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(frmER->GetScale(), 110);
    QTest::keyClick(frmER->ERScrollBox, Qt::Key_PageUp);
    EXPECT_EQ(frmER->GetScale(), 120);
    EXPECT_EQ(frmER->trScale->value(), 120);

    // The entity mode's prompt, then an entity at the click.
    QTest::keyClick(frmER->ERScrollBox, Qt::Key_PageUp, Qt::ControlModifier);
    frmER->btModeAddEntity->click();
    EXPECT_TRUE(frmER->pnlMessage->isVisible());
    EXPECT_EQ(frmER->pnlMessage->text(), QStringLiteral("エンティティを追加する場所をクリックしてください。"));
    Shoot(*frmER, QStringLiteral("er-add-prompt.png"));
    const int nCount = Doc.Count();
    QTest::mouseClick(pArea, Qt::LeftButton, Qt::NoModifier, OnScreen(*frmER, QPoint(500, 400)));
    EXPECT_EQ(Doc.Count(), nCount + 1);
    EXPECT_NE(dynamic_cast<TEREntity *>(Doc.GetObj(0)), nullptr);
    EXPECT_FALSE(frmER->pnlMessage->isVisible());
    EXPECT_TRUE(frmER->btModeNormal->isChecked());

    // Ctrl+Shift+Alt and a click on the toolbar show the drawing rate.
    EXPECT_FALSE(frmER->txFps->isVisible());
    QTest::mouseClick(frmER->pnlToolbar, Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier,
        QPoint(frmER->pnlToolbar->width() / 2, 5));
    EXPECT_TRUE(frmER->txFps->isVisible());
    Doc.Modified = false;
}

// After an edit in the property window a click on another entity asks
// whether to apply it; the question's window takes the release, so the
// press ends with the question: moving the mouse afterwards drags nothing.
TEST_F(frmERMouseTest, AQuestionDuringAPressEndsThePress)
{
    TfrmER *frmER = OpenMouseDiagram();
    ASSERT_NE(frmER, nullptr);
    QWidget *pArea = frmER->imgERArea;
    TERDocument &Doc = frmER->Document();
    TEREntity *Orders = Doc.SearchEntity(QStringLiteral("ORDERS"));
    TEREntity *Customer = Doc.SearchEntity(QStringLiteral("CUSTOMER"));
    ASSERT_TRUE(Orders && Customer);
    GlobalOption().ERSnapObjectFlag = false;
    DoubleClickObject(*frmER, *Orders);
    ASSERT_TRUE(frmER->PropertyWindow().isVisible());
    auto *pLName = frmER->PropertyWindow().findChild<QLineEdit *>(QStringLiteral("txEntityLName"));
    ASSERT_NE(pLName, nullptr);
    QTest::keyClick(pLName, Qt::Key_X);
    const int nSteps = frmER->UndoManager().Count();
    Doc.Modified = false;
    const float nLeft = Customer->CurrentPosition()->Left;

    m_Fake.Answers = {IDNO};
    m_Fake.MessageBoxCalls.clear();
    const QPoint From = OnScreen(*frmER, Inside(*Customer));
    QTest::mousePress(pArea, Qt::LeftButton, Qt::NoModifier, From);
    ASSERT_EQ(m_Fake.MessageBoxCalls.size(), 1u);
    EXPECT_EQ(m_Fake.MessageBoxCalls[0].sText, QStringLiteral("オブジェクトは更新されています。適用しますか？"));
    // The release went to the question; the pointer moves on with no button.
    QTest::mouseMove(pArea, From + QPoint(30, 20));
    QTest::mouseMove(pArea, From + QPoint(60, 40));
    EXPECT_EQ(Customer->CurrentPosition()->Left, nLeft);
    EXPECT_FALSE(Doc.Modified);
    EXPECT_EQ(frmER->UndoManager().Count(), nSteps);
    EXPECT_TRUE(Customer->IsSelected());
}

// The steps of a drag draw the moved objects and their lines over the view
// kept from the first step, leaving nothing where they were: with both ends
// of the line moved, the picture is the one a draw of the whole view gives.
// (The moved objects float above the others until the release draws all.)
TEST_F(frmERMouseTest, DragStepsShowWhatAWholeDrawShows)
{
    TfrmER *frmER = OpenMouseDiagram();
    ASSERT_NE(frmER, nullptr);
    GlobalOption().ERUseDraftMode = true;
    TEREntity *Orders = frmER->Document().SearchEntity(QStringLiteral("ORDERS"));
    ASSERT_NE(Orders, nullptr);
    frmER->Document().SelectedObjects() = { frmER->Document().SearchEntity(QStringLiteral("CUSTOMER")), Orders };
    const QPoint From = Inside(*Orders);
    frmER->imgERAreaMouseDown(Qt::LeftButton, Qt::NoModifier, From.x(), From.y());
    const QSize View = frmER->ERScrollBox->viewport()->size();
    const QRect Visible = QRect(QPoint(frmER->GetScrollPosH() - TERViewMath::kMargin, frmER->GetScrollPosV() - TERViewMath::kMargin), View)
        & frmER->Bitmap().rect();
    for (const int nStep : { 15, 30, 45 })
        frmER->imgERAreaMouseMove(Qt::NoModifier, From.x() + nStep, From.y() + nStep / 3);
    const QImage Stepped = frmER->Bitmap().copy(Visible);
    frmER->Draw(true, false);
    EXPECT_EQ(frmER->Bitmap().copy(Visible), Stepped);
    if (const QString sDir = qEnvironmentVariable("VELQ_SCREENSHOT_DIR"); !sDir.isEmpty())
        Stepped.save(sDir + QStringLiteral("/er-drag-step.png"));
    frmER->imgERAreaMouseUp(Qt::LeftButton, Qt::NoModifier, From.x() + 45, From.y() + 15);
    frmER->Document().Modified = false;
}

TEST_F(frmERMouseTest, TreeDragsAreTakenOnlyWhileTheDiagramIsWritable)
{
    TfrmER *frmER = OpenMouseDiagram();
    ASSERT_NE(frmER, nullptr);
    TDBTreeNode *pTable = AddTableNode(nullptr, QStringLiteral("public.orders"));
    const QPoint At = OnScreen(*frmER, QPoint(300, 300));
    EXPECT_TRUE(DragNode(*frmER, pTable, At, false));
    frmER->SetReadOnly(true);
    EXPECT_FALSE(DragNode(*frmER, pTable, At, false)) << "refused while read-only";
    frmER->SetReadOnly(false);

    // A node the tree does not hold is never followed.
    const int Stray = 0;
    EXPECT_FALSE(DragNode(*frmER, &Stray, At, false));
}

TEST_F(frmERMouseTest, ATableDroppedFromTheTreeBecomesAnEntity)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    const TKqConnectionProviderFactory Previous = TKqNativeConnectionProvider::Register();
    const std::unique_ptr<TDBVendorOpList> VendorOps = TDBVendorOpList::CreateDefault();
    VendorOps->Install();
    {
        TKqExConnection Connection;
        Connection.SetDatabaseName(QStringLiteral("pg"));
        Connection.SetConnectionString(QStringLiteral("__ConnectionType=Internal;")
            + velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), pg));
        Connection.Connect();
        Connection.ExecuteSQL(QStringLiteral("drop schema if exists velq_ertree cascade"));
        Connection.ExecuteSQL(QStringLiteral("create schema velq_ertree"));
        Connection.ExecuteSQL(QStringLiteral("create table velq_ertree.payments (id integer primary key, amount numeric)"));

        TfrmER *frmER = OpenMouseDiagram();
        ASSERT_NE(frmER, nullptr);
        TDBTreeNode *pTable = AddTableNode(&Connection, QStringLiteral("velq_ertree.payments"));
        const int nCount = frmER->Document().Count();
        EXPECT_TRUE(DragNode(*frmER, pTable, OnScreen(*frmER, QPoint(300, 300)), true));
        TERDocument &Doc = frmER->Document();
        ASSERT_EQ(Doc.Count(), nCount + 1);
        auto *Payments = dynamic_cast<TEREntity *>(Doc.GetObj(0));
        ASSERT_NE(Payments, nullptr);
        EXPECT_EQ(Payments->PName(), QStringLiteral("payments"));
        EXPECT_EQ(Payments->AttributeCount(), 2);
        EXPECT_EQ(Payments->GetAttribute(0)->KeyIdx, 0);
        EXPECT_EQ(Doc.SelectedObjects(), QList<TERObject *>({ Payments }));
        EXPECT_EQ(frmER->UndoManager().UndoCaption(), QStringLiteral("エンティティの追加"));
        EXPECT_EQ(frmER->m_Connection, &Connection);
        pTable->Delete();
        frmER->Document().Modified = false;
        frmER->parentWidget()->close();
        QApplication::processEvents();
        Connection.ExecuteSQL(QStringLiteral("drop schema velq_ertree cascade"));
    }
    RegisterConnectionProvider(cpkInternal, Previous);
}

} // namespace
