/*
 * Tests how a diagram window turns its document into text and back, and into DDL. The text tests
 * take GetSourceText, alter the string, hand it to SetSourceText and compare text, page, undo
 * count and modified mark; a text that fails to load must leave these as they were. Patching
 * returns altered text and leaves the document alone. The DDL tests run TfrmER::CreateDDL with and
 * without the dialog and a new SQL editor. That editor or dialog has to be registered on the
 * shared m_Window before CreateDDL can use it.
 */
#include "er/editor/frmER.h"

#include "core/MessageBoxFlags.h"
#include "core/Patch.h"
#include "editor/frmSqlQuery.h"
#include "er/editor/ERSourceText.h"
#include "er/generate/ERCreateDDL.h"
#include "er/model/ERDocument.h"
#include "er/model/ERPage.h"
#include "er/model/ERRelation.h"
#include "er/model/ERTextFormat.h"
#include "shell/frmSqlEx.h"

#include "ERDialogTestSupport.h"
#include "ERWindowFixture.h"

#include <QRegularExpression>
#include <QTabBar>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// A diagram of two entities, one on each of the pages "Main" and "Sheet2",
// whose DDL separator is the GO line; "Sheet2" is shown.
class frmERDocumentTextTest : public ERWindowFixture
{
protected:
    // The document is complete before it is opened, so the window starts with no modified mark.
    // Showing "Sheet2" rather than "Main" lets the tests notice a reload that falls back to the
    // other page.
    TfrmER &OpenTwoPages()
    {
        TERDocument Doc;
        Doc.Pages().Add(QStringLiteral("Sheet2"), std::make_unique<TERPage>());
        // The SQL editor in the DDL test reports this value as mssGO.
        Doc.SetSqlSeparator(2);
        AddNamedEntity(Doc, QStringLiteral("CUSTOMER"), {{QStringLiteral("ID"), QStringLiteral("顧客ID")}});
        // AddNamedEntity places the entity on the page that is current, so the page is switched
        // between the two calls: CUSTOMER lands on "Main" and ORDERS on "Sheet2".
        Doc.SetCurrentPage(QStringLiteral("Sheet2"));
        AddNamedEntity(Doc, QStringLiteral("ORDERS"), {{QStringLiteral("ID"), QStringLiteral("注文ID")}});
        Doc.SetCurrentPage(QStringLiteral("Main"));
        TfrmER *frmER = OpenDiagram(Doc);
        frmER->SetCurrentPage(QStringLiteral("Sheet2"));
        return *frmER;
    }
    static QString SavedText(TfrmER &frmER)
    {
        QStringList ssText;
        // Uses the document's own save routine, so an equal GetSourceText means that the text
        // shown for editing and the saved text agree, line breaks included.
        TfrmER::SaveDocument(ssText, frmER.Document(), smComplate);
        return ssText.join(kCrLf);
    }
    // The script without its clock line, which changes from run to run.
    static QString Timeless(QString sDDL)
    {
        // The match ends before the line break, so an empty line stays behind and the other lines
        // keep their places: "-- Date/Time 10:00\r\n" becomes "\r\n".
        return sDDL.remove(QRegularExpression(QStringLiteral("-- Date/Time[^\r\n]*")));
    }
};

TEST_F(frmERDocumentTextTest, ReplacingTheTextIsOneUndoStepOnTheSamePage)
{
    TfrmER &frmER = OpenTwoPages();
    const QString sOld = frmER.GetSourceText();
    EXPECT_EQ(sOld, SavedText(frmER));
    // Makes sure the line altered below is really there. Without it the replace could change
    // nothing and the later comparison would prove little.
    EXPECT_TRUE(sOld.contains(QStringLiteral("\r\nLName=CUSTOMER論理\r\n")));
    const int nSteps = frmER.UndoManager().Count();

    QString sNew = sOld;
    sNew.replace(QStringLiteral("LName=CUSTOMER論理"), QStringLiteral("LName=得意先"));
    frmER.SetSourceText(sNew, QStringLiteral("X"));
    // The new text must come back character for character, which holds only if loading and saving
    // lose and reorder nothing.
    EXPECT_EQ(frmER.GetSourceText(), sNew);
    EXPECT_EQ(frmER.GetCurrentPage(), QStringLiteral("Sheet2"));
    EXPECT_EQ(frmER.UndoManager().Count(), nSteps + 1);
    // The second argument of SetSourceText is the caption of the undo step.
    EXPECT_EQ(frmER.UndoManager().UndoCaption(), QStringLiteral("X"));
    EXPECT_TRUE(frmER.GetModified());
    EXPECT_TRUE(frmER.Caption().endsWith(QStringLiteral(" *")));

    frmER.menuEditUndoClick();
    EXPECT_EQ(frmER.GetSourceText(), sOld);
}

TEST_F(frmERDocumentTextTest, RefusedOrFailedTextLeavesTheDiagramAsItWas)
{
    TfrmER &frmER = OpenTwoPages();
    const QString sOld = frmER.GetSourceText();
    const int nSteps = frmER.UndoManager().Count();
    ASSERT_FALSE(frmER.GetModified());
    // A header and a manager section without a PageInfo line. The cases add sPage or sEntity to
    // it, so each text differs from a loadable one in a single respect.
    const QString sManager = QStringLiteral("# Kq:ER FORMAT:21\r\n[Manager]\r\nProjectName=p\r\n");
    const QString sPage = QStringLiteral("PageInfo=\"Main\",3,\"A4Landscape\",$FFFFFF\r\n");
    const QString sEntity = QStringLiteral("[Entity]\r\nPName=T1\r\nPage=Main\r\nLeft=1\r\nTop=1\r\n");
    const struct
    {
        const char *pszCase;
        QString sText;
        QString sMessage; // empty: the reader's line error
    } cases[] = {
        {"no manager section", sEntity, ERSourceText::NoPageMessage()},
        {"a manager without pages", sManager + sEntity, ERSourceText::NoPageMessage()},
        {"page keys outside the manager", sManager + sEntity + sPage, ERSourceText::NoPageMessage()},
        {"empty text", QString(), ERSourceText::NoPageMessage()},
        {"entity without a name", sManager + sPage + QStringLiteral("[Entity]\r\nPage=Main\r\n"), {}},
        {"page info without its view level", sManager + QStringLiteral("PageInfo=\"Main\"\r\n"), {}},
        {"object on an unknown page",
            sManager + sPage + QStringLiteral("[Entity]\r\nPName=T1\r\nPage=Nowhere\r\n"), {}},
    };
    // The cases share one window, so the state checked at the end of a pass is also the starting
    // state of the next one.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pszCase);
        try {
            frmER.SetSourceText(c.sText, QStringLiteral("X"));
            ADD_FAILURE() << "no error";
        } catch (const EERLoadError &e) {
            // A case with an empty sMessage passes through this handler, whatever the line error
            // says. The NoPageMessage cases must arrive in the other handler, as a plain
            // EVelqError with exactly that text.
            EXPECT_TRUE(c.sMessage.isEmpty()) << e.what();
        } catch (const EVelqError &e) {
            EXPECT_EQ(e.Message(), c.sMessage);
        }
        EXPECT_EQ(frmER.GetSourceText(), sOld);
        EXPECT_EQ(frmER.UndoManager().Count(), nSteps);
        EXPECT_EQ(frmER.GetCurrentPage(), QStringLiteral("Sheet2"));
        EXPECT_FALSE(frmER.GetModified());
        // One tab for each of the pages "Main" and "Sheet2"; a text that was half loaded could
        // leave a different number.
        EXPECT_EQ(frmER.TabInterface->count(), 2);
    }
    // A modified diagram stays marked so after a failure.
    frmER.Document().Modified = true;
    // Index 4 is the entity without a name, whose manager and page are valid, so the failure comes
    // from an object and not from the page check.
    EXPECT_THROW(frmER.SetSourceText(cases[4].sText, QStringLiteral("X")), EERLoadError);
    EXPECT_TRUE(frmER.GetModified());
}

// The diagram's objects are held aside while the new text loads: the old
// entities must neither take the new text's relationships of their names
// with them when freed, nor lose their own when they come back.
TEST_F(frmERDocumentTextTest, ReplacementsKeepTheRelationshipsOfTheEntities)
{
    TERDocument Doc;
    AddNamedEntity(Doc, QStringLiteral("CUSTOMER"), {{QStringLiteral("ID"), QStringLiteral("顧客ID")}});
    AddNamedEntity(Doc, QStringLiteral("ORDERS"), {{QStringLiteral("ID"), QStringLiteral("注文ID")}});
    // The relationship refers to its two entities by their PName, so it depends on entities of
    // these names being in the document.
    auto *Relation = Doc.Add(std::make_unique<TERRelation>(&Doc));
    Relation->SetEntityPName1(QStringLiteral("CUSTOMER"));
    Relation->SetEntityPName2(QStringLiteral("ORDERS"));
    TfrmER &frmER = *OpenDiagram(Doc);
    // Counts in the live document at each call. The window is captured by reference, so the same
    // lambda serves before and after the objects are replaced.
    const auto Relations = [&frmER] {
        return std::count_if(frmER.Document().Objects().begin(), frmER.Document().Objects().end(),
            [](const TERObject *Object) { return dynamic_cast<const TERRelation *>(Object) != nullptr; });
    };
    const QString sOld = frmER.GetSourceText();
    ASSERT_EQ(Relations(), 1);

    QString sNew = sOld;
    sNew.replace(QStringLiteral("LName=CUSTOMER論理"), QStringLiteral("LName=得意先"));
    frmER.SetSourceText(sNew, QStringLiteral("X"));
    EXPECT_EQ(Relations(), 1);
    EXPECT_EQ(frmER.GetSourceText(), sNew);

    // The failing text starts from sOld, not from sNew, and breaks in its last section. The two
    // differ in CUSTOMER's LName, so the comparison with sNew below would show any part of the
    // failed text that stayed.
    EXPECT_THROW(frmER.SetSourceText(sOld + QStringLiteral("\r\n[Entity]\r\nPage=Main\r\n"), QStringLiteral("X")),
        EERLoadError);
    EXPECT_EQ(Relations(), 1);
    EXPECT_EQ(frmER.GetSourceText(), sNew);
}

TEST_F(frmERDocumentTextTest, PatchedTextLeavesTheDocumentAlone)
{
    TfrmER &frmER = OpenTwoPages();
    const QString sOld = frmER.GetSourceText();
    // The header counts three lines on each side: two context lines plus the removed or the added
    // one. The patch uses LF while the diagram's text uses CRLF, and the expected result keeps
    // CRLF.
    const QString sPatch = QStringLiteral("--- a\n+++ b\n@@ -1,3 +1,3 @@\n [Entity]\n-PName=CUSTOMER\n+PName=CLIENT\n"
                                         " LName=CUSTOMER論理\n");
    QString sExpected = sOld;
    sExpected.replace(QStringLiteral("[Entity]\r\nPName=CUSTOMER"), QStringLiteral("[Entity]\r\nPName=CLIENT"));
    ASSERT_NE(sExpected, sOld);
    EXPECT_EQ(frmER.GetPatchedSourceText(sPatch), sExpected);
    EXPECT_EQ(frmER.GetSourceText(), sOld);
    EXPECT_FALSE(frmER.GetModified());

    try {
        // No entity is named NOBODY, so the hunk's lines match nowhere. Only the start of the
        // message is compared, the part that names hunk 1.
        frmER.GetPatchedSourceText(QStringLiteral("@@ -1,2 +1,2 @@\n [Entity]\n-PName=NOBODY\n+PName=X\n"));
        ADD_FAILURE() << "no error";
    } catch (const EPatchError &e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("1 番目のハンクを適用できません。"))) << e.what();
    }
    EXPECT_EQ(frmER.GetSourceText(), sOld);
}

TEST_F(frmERDocumentTextTest, CreateDDLWithoutDialogIntoASqlEditor)
{
    // CreateDDL opens the SQL editor through the main window, which needs this document kind
    // registered first.
    RegisterSqlQueryDocument(*m_Window);
    TfrmER &frmER = OpenTwoPages();
    TERCreateDDL Generator;
    Generator.Document = &frmER.Document();
    const QString sExpected = Timeless(Generator.CreateDDL());
    // Proves that the script contains a GO line. The break ahead of GO is a CR alone, so the
    // comparison with the editor's text below also covers that odd break.
    ASSERT_TRUE(sExpected.contains(QStringLiteral("\rGO\r\n")));

    // Serves as the old tab count and later as the index of the added tab: indexes start at 0, so
    // with 1 tab open the new one is at index 1.
    const int nTabs = m_Window->TabWindowCount();
    // The third argument asks for the dialog, the fourth for a SQL editor. With both false the
    // script is only returned and no tab appears.
    EXPECT_EQ(Timeless(TfrmER::CreateDDL(frmER.Document(), nullptr, false, false)), sExpected);
    EXPECT_EQ(m_Window->TabWindowCount(), nTabs);

    EXPECT_EQ(Timeless(TfrmER::CreateDDL(frmER.Document(), &frmER.UndoManager(), false, true)), sExpected);
    ASSERT_EQ(m_Window->TabWindowCount(), nTabs + 1);
    auto *pEditor = qobject_cast<TfrmSqlQuery *>(m_Window->TabWindow(nTabs));
    ASSERT_NE(pEditor, nullptr);
    EXPECT_EQ(Timeless(pEditor->GetEditorText()), sExpected);
    EXPECT_EQ(pEditor->RunOption(), roAll);
    EXPECT_EQ(pEditor->SqlSeparator(), mssGO);
    EXPECT_FALSE(frmER.GetModified());
}

TEST_F(frmERDocumentTextTest, CreateDDLWithDialogAsksTheMainWindow)
{
    TfrmER &frmER = OpenTwoPages();
    // Headless, nothing registered: no script.
    EXPECT_TRUE(TfrmER::CreateDDL(frmER.Document(), nullptr, true, true).isEmpty());

    struct TCall
    {
        TERDocument *pDocument;
        bool bCreateSqlEditor;
    };
    // The document is kept as a pointer so that its address can be compared, which shows that the
    // dialog receives the window's own document and not a copy.
    std::vector<TCall> calls;
    m_Window->RegisterCreateDDLDialog([&calls](TERDocument &Document, const IMainWindowService::TRegistUndo &RegistUndo,
                                          bool bCreateSqlEditor) {
        calls.push_back({&Document, bCreateSqlEditor});
        // RegistUndo is empty when CreateDDL was given no undo manager, as in the second call
        // below, so it has to be tested before it is called.
        if (RegistUndo)
            RegistUndo(QStringLiteral("DDLオプションの変更"), true);
        return QStringLiteral("create table t (id int)");
    });
    const int nSteps = frmER.UndoManager().Count();
    // The dialog's string must come back unchanged, and its undo step must land in the manager
    // passed here.
    EXPECT_EQ(TfrmER::CreateDDL(frmER.Document(), &frmER.UndoManager(), true, false),
        QStringLiteral("create table t (id int)"));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].pDocument, &frmER.Document());
    EXPECT_FALSE(calls[0].bCreateSqlEditor);
    EXPECT_EQ(frmER.UndoManager().Count(), nSteps + 1);
    EXPECT_EQ(frmER.UndoManager().UndoCaption(), QStringLiteral("DDLオプションの変更"));

    // Without an undo manager the dialog gets no step to record.
    TfrmER::CreateDDL(frmER.Document(), nullptr, true, true);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_TRUE(calls[1].bCreateSqlEditor);
    EXPECT_EQ(frmER.UndoManager().Count(), nSteps + 1);
}

} // namespace
