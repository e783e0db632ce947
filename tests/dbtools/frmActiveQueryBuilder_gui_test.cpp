/*
 * Exercises the query builder form as a diagram user and a connection user meet it. One path binds
 * an ER document and runs the form modally, another binds a fake connection whose vendor object
 * throws on purpose, and a third goes through the shared form reached by DesignERQuery. Each test
 * makes its TFakeShellServices before the form, so the message boxes the form raises can be read
 * back from it. A modal run needs its WhenModal handler set up first, because the call that shows
 * the form does not return until the handler has closed it.
 */
#include "dbtools/frmActiveQueryBuilder.h"
#include "dbtools/frmSqlStoredProc.h"

#include "core/MessageBoxFlags.h"
#include "db/connection/DBVendorOp.h"
#include "db/connection/ExplainTree.h"
#include "db/connection/KqDBException.h"
#include "db/connection/TableList.h"
#include "editor/ExplainPlan.h"
#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"
#include "er/model/ERView.h"
#include "sql/editor/CodeAssistEditor.h"
#include "support/FakeShellServices.h"
#include "support/FakeVendorConnection.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalAnswer.h"
#include "ui/components/ModalResult.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// A product whose plan request fails for statements naming "broken".
class TFailingPlanVendorOp : public TDBVendorOp
{
public:
    bool GetExplain(TKqExConnection &, const QString &sSql, TExplainTree &, TExplainInfo &) override
    {
        // Two outcomes are told apart here: a throw stands for a refused plan, and a plain false
        // for a product that gives no plan. The form answers each with different messages.
        if (sSql.contains(QLatin1String("broken")))
            throw TKqDBException(QStringLiteral("plan refused"));
        return false;
    }
};

// A product whose catalog cannot be read.
class TFailingCatalogVendorOp : public TDBVendorOp
{
public:
    std::unique_ptr<TTableList> CreateTableList(TKqExConnection &, const QString &, bool, bool) override
    {
        throw TKqDBException(QStringLiteral("catalog refused"));
    }
};

// Flattens the catalog tree's first two levels to "group:child" strings, such as "Views:V_EMP", in
// display order. A group without children adds nothing, and deeper levels are not read.
QStringList TreeTexts(const QTreeWidget &Tree)
{
    QStringList ss;
    for (int i = 0; i < Tree.topLevelItemCount(); ++i) {
        const QTreeWidgetItem *pGroup = Tree.topLevelItem(i);
        for (int j = 0; j < pGroup->childCount(); ++j)
            ss << pGroup->text(0) + u':' + pGroup->child(j)->text(0);
    }
    return ss;
}

} // namespace

TEST(frmActiveQueryBuilder, DocumentBindingOffersDesignAndSqlOnly)
{
    TFakeShellServices shell;
    TERDocument document;
    document.Add(std::make_unique<TEREntity>(&document, QStringLiteral("HR.EMP"), QString()));
    document.Add(std::make_unique<TERView>(&document, QStringLiteral("V_EMP"), QString()));
    TfrmActiveQueryBuilder form;
    // The page is chosen before the document is bound. Binding disables the Explain tab yet leaves
    // ActivePage() as stored, which is why the later modal run has to fall back to the design
    // page.
    form.SetActivePage(aqbapExplain);
    form.SetERDocument(&document);
    EXPECT_EQ(form.ActivePage(), aqbapExplain);
    EXPECT_FALSE(form.pageControl->isTabEnabled(aqbapRun));
    EXPECT_FALSE(form.pageControl->isTabEnabled(aqbapExplain));
    EXPECT_FALSE(form.btSqlRun->isEnabled());
    EXPECT_FALSE(form.ckCurrentSchemaOnly->isEnabled());
    // The dotted entity name is split and quoted part by part, HR.EMP becoming "HR"."EMP", while
    // the single-part view name is listed as it stands.
    EXPECT_EQ(TreeTexts(*form.treeCatalog),
        (QStringList { QStringLiteral("Tables:\"HR\".\"EMP\""), QStringLiteral("Views:V_EMP") }));

    // An empty statement is replaced by a starter text, so SQL() does not give back the empty
    // string that was set.
    form.SetSQL(QString());
    EXPECT_EQ(form.SQL(), QStringLiteral("SELECT * FROM"));
    const QString sStored = QStringLiteral("select *\n  from   HR.EMP");
    form.SetSQL(sStored);
    // Shown on the design page (the stored page cannot open here), the SQL
    // page edited, then OK.
    WhenModal<TfrmActiveQueryBuilder>([&](TfrmActiveQueryBuilder &Form) {
        // The handler runs inside exec(), so these checks see the form as it is shown, after the
        // fallback from the stored page.
        EXPECT_EQ(Form.pageControl->currentIndex(), int(aqbapDesigner));
        EXPECT_TRUE(Form.lbDesignerNotice->isVisible());
        EXPECT_TRUE(Form.lbDesignerNotice->text().contains(QStringLiteral("利用できません")));
        Form.pageControl->setCurrentIndex(aqbapSQL);
        EXPECT_EQ(Form.memoSql->text(), sStored);
        EXPECT_EQ(Form.windowTitle(), QStringLiteral("SQL - クエリーの設計と分析"));
        Form.pageControl->setCurrentIndex(aqbapDesigner);
        // A round trip over the design page must leave the statement's line break and its run of
        // spaces alone; sStored contains both to show any reformatting.
        EXPECT_EQ(Form.SQL(), sStored);
        Form.pageControl->setCurrentIndex(aqbapSQL);
        Form.memoSql->setText(QStringLiteral("select 1 from V_EMP"));
        Form.btOk->click();
    });
    // Starts the modal loop that the handler above ends with OK. The edited text and the page left
    // open are read only after it returns.
    EXPECT_EQ(form.exec(), int(mrOk));
    EXPECT_EQ(form.SQL(), QStringLiteral("select 1 from V_EMP"));
    EXPECT_EQ(form.ActivePage(), aqbapSQL);
    EXPECT_TRUE(shell.MessageBoxCalls.empty());
}

TEST(frmActiveQueryBuilder, PlansThatCannotBeHadSayWhyAndLeaveTheTreeEmpty)
{
    TFakeShellServices shell;
    TFailingPlanVendorOp vendor;
    TFakeVendorConnection fake(&vendor);
    TfrmActiveQueryBuilder form;
    form.SetConnection(&fake.Connection());
    EXPECT_TRUE(form.pageControl->isTabEnabled(aqbapExplain));

    form.SetSQL(QStringLiteral("select 1"));
    form.ShowExplain();
    // GetExplain returned false for "select 1", so one message is expected and no failure advice.
    EXPECT_EQ(shell.MessageTexts(), QStringList { ExplainText::NotSupported });
    EXPECT_EQ(shell.MessageBoxCalls.back().nFlags, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_EQ(form.treeExplain->topLevelItemCount(), 0);

    shell.MessageBoxCalls.clear();
    form.SetSQL(QStringLiteral("select * from broken"));
    form.ShowExplain();
    EXPECT_EQ(shell.MessageTexts(), (QStringList { QStringLiteral("plan refused"), ExplainText::FailureAdvice() }));
    // Ten pieces from a split at CR mean nine CRs in the advice text.
    EXPECT_EQ(ExplainText::FailureAdvice().split(u'\r').size(), 10);
    EXPECT_EQ(form.treeExplain->topLevelItemCount(), 0);
}

TEST(frmActiveQueryBuilder, PlanCopiesAsIndentedTextAndMarksTokens)
{
    TFakeShellServices shell;
    TfrmActiveQueryBuilder form;
    auto *pRoot = new QTreeWidgetItem(form.treeExplain, { QStringLiteral("R") });
    auto *pA = new QTreeWidgetItem(pRoot, { QStringLiteral("A  ") });
    new QTreeWidgetItem(pA, { QStringLiteral("C") });
    new QTreeWidgetItem(pRoot, { QStringLiteral("B") });
    form.btCopyTextClick();
    // A has the later sibling B, so the line of its child C carries a "|" under A. B is the last
    // child and draws none. The trailing blanks of "A  " are trimmed, and each line, the last
    // included, ends in CRLF.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("R\r\n +-A\r\n |  +-C\r\n +-B\r\n"));

    TExplainInfo info;
    info.MarkTokens() << QStringLiteral("Seq Scan");
    // The token "Seq Scan" is found inside a longer line and without regard to case.
    EXPECT_TRUE(IsMarkedPlanText(info, QStringLiteral("->  seq scan on t")));
    EXPECT_FALSE(IsMarkedPlanText(info, QStringLiteral("Index Scan using t_pk")));
}

TEST(frmActiveQueryBuilder, SharedDiagramFormIsFreedByTheClearStep)
{
    TFakeShellServices shell;
    RegisterDbToolsWindows(shell);
    TERDocument document;
    document.Add(std::make_unique<TEREntity>(&document, QStringLiteral("EMP"), QString()));
    WhenModal<TfrmActiveQueryBuilder>([](TfrmActiveQueryBuilder &Form) {
        Form.pageControl->setCurrentIndex(aqbapSQL);
        Form.memoSql->setText(QStringLiteral("select * from EMP"));
        Form.btCancel->click();
    });
    EXPECT_FALSE(DesignERQuery(document, QStringLiteral("select 1")).has_value());
    // QPointer turns null when its object is destroyed, which lets the last check detect the
    // deletion without touching freed memory.
    QPointer<TfrmActiveQueryBuilder> pShared = &SharedERQueryBuilder();
    EXPECT_EQ(pShared->ERDocument(), &document);
    WhenModal<TfrmActiveQueryBuilder>([](TfrmActiveQueryBuilder &Form) { Form.btOk->click(); });
    // OK returns the statement, where the Cancel above returned no value even though the SQL page
    // had been edited.
    EXPECT_EQ(DesignERQuery(document, QStringLiteral("select 2 from EMP")), QStringLiteral("select 2 from EMP"));
    EXPECT_EQ(&SharedERQueryBuilder(), pShared.data());

    shell.ClearQueryBuilder();
    EXPECT_TRUE(pShared.isNull());
}

TEST(frmActiveQueryBuilder, CatalogErrorsWhileBindingReachTheCaller)
{
    TFakeShellServices shell;
    TFailingCatalogVendorOp vendor;
    TFakeVendorConnection fake(&vendor);
    TfrmActiveQueryBuilder form;
    // The exception has to leave SetConnection itself: no table list is kept and no message box is
    // shown, so reporting is up to the caller.
    EXPECT_THROW(form.SetConnection(&fake.Connection()), TKqDBException);
    EXPECT_EQ(form.TableList(), nullptr);
    EXPECT_TRUE(shell.MessageBoxCalls.empty());
}
