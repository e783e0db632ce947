/*
 * Opens both table specification dialogs through the main window's actions and checks the state in
 * which they come up. The dialogs are modal, so a handler that records the state and closes the
 * dialog is set up first, and only then is the action triggered. Opened from the database menu
 * they must have no table selected; from a table node's pop-up they must have that table selected.
 */
#include "tablespec/ui/TableSpecificationDialogs.h"
#include "tablespec/ui/frmTableSpecification.h"
#include "tablespec/ui/frmTableSpecificationCSV.h"
#include "transfer/ui/ImportWindowFixture.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalAnswer.h"
#include "ui/components/TableListPicker.h"

#include <QComboBox>
#include <QListWidget>

namespace {

// The two dialogs as the main window opens them on the selected database.
class TableSpecificationMenusTest : public ImportWindowFixture
{
protected:
    // The dialogs are registered on the window, so that comes after a successful start. On false
    // the caller has to return at once.
    bool StartWithDialogs()
    {
        if (!Start())
            return false;
        RegisterTableSpecificationDialogs(*m_Window);
        return true;
    }
    // Gives null for an unknown name, so the test asserts that both items exist before it triggers
    // them.
    QAction *MenuItem(const char *pName) { return m_Window->findChild<QAction *>(QLatin1String(pName)); }

    // What a dialog showed when it came up, then closes it.
    struct TShown
    {
        QString sSchema;
        QStringList ssSelected;
        // Stays -1 if the dialog never came up, which then fails the check for at least one table.
        int nListed = -1;
    };
    // Shown is filled later, when the dialog appears, so it must outlive the trigger that opens
    // it.
    template<class TForm> void RecordAndClose(TShown &Shown, const char *pShot)
    {
        WhenModal<TForm>([&Shown, pShot](TForm &dialog) {
            Shown.sSchema = dialog.Picker->cbSchema->currentText();
            Shown.ssSelected = dialog.Picker->SelectedNames();
            Shown.nListed = dialog.Picker->ltTableList->count();
            // A picture is saved only when the environment names a folder for it; otherwise the
            // test leaves none.
            const QString sScreens = qEnvironmentVariable("VELQ_SCREENSHOT_DIR");
            if (!sScreens.isEmpty()) {
                EXPECT_TRUE(dialog.grab().save(sScreens + u'/' + QLatin1String(pShot)));
            }
            // Ends the modal dialog; until then the triggering call doesn't return.
            dialog.btClose->click();
        });
    }
    // The dialog the database menu's item opened.
    template<class TForm> TShown FromMenu(const char *pItem, const char *pShot)
    {
        // The handler is in place before the trigger, and the trigger returns after the dialog has
        // closed, so the record is complete when it is handed back.
        TShown shown;
        RecordAndClose<TForm>(shown, pShot);
        MenuItem(pItem)->trigger();
        return shown;
    }
};

// From the database menu the dialogs list every table of the current
// schema; from a table node's pop-up they come up with that table selected
// and the schema box on the current schema.
TEST_P(TableSpecificationMenusTest, OpenedFromTheMenuAndATableNode)
{
    if (!StartWithDialogs())
        return;
    const QString sTable = CreateTable(QStringLiteral("tspec_"), QStringLiteral("id int primary key, name varchar(20)"));
    ASSERT_TRUE(MenuItem("menuDBTableSpecification"));
    ASSERT_TRUE(MenuItem("menuDBTableSpecificationCSV"));
    // Both dialogs are opened and closed, in the order written, before the loop body checks the
    // first of them.
    for (const TShown &shown : { FromMenu<TfrmTableSpecification>("menuDBTableSpecification", "tablespec_menu.png"),
             FromMenu<TfrmTableSpecificationCSV>("menuDBTableSpecificationCSV", "tablespec_csv_menu.png") }) {
        EXPECT_EQ(shown.sSchema, QStringLiteral("public"));
        EXPECT_GE(shown.nListed, 1);
        EXPECT_TRUE(shown.ssSelected.isEmpty());
    }

    ASSERT_TRUE(SelectTable(sTable));
    const QString sFull = QStringLiteral("public.") + sTable;
    for (const char *pItem : { "popmenuDBTableSpecification", "popmenuDBTableSpecificationCSV" }) {
        SCOPED_TRACE(pItem);
        TShown fromNode;
        // The form is a template argument, so it can't be picked by the item's name at run time
        // without a branch.
        if (QLatin1String(pItem) == QLatin1String("popmenuDBTableSpecification"))
            RecordAndClose<TfrmTableSpecification>(fromNode, "tablespec_node.png");
        else
            RecordAndClose<TfrmTableSpecificationCSV>(fromNode, "tablespec_csv_node.png");
        // Returns the items the pop-up offered, which are printed if the wanted one is not among
        // them.
        const QStringList ssItems = PopupAndTrigger(pItem);
        EXPECT_TRUE(ssItems.contains(QLatin1String(pItem))) << ssItems.join(u' ').toStdString();
        EXPECT_EQ(fromNode.ssSelected, QStringList { sFull });
        EXPECT_EQ(fromNode.sSchema, QStringLiteral("public"));
    }
    EXPECT_TRUE(m_Fake.MessageTexts().isEmpty()) << m_Fake.MessageTexts().join(u'|').toStdString();
}

// Runs on a single product, since the test expects the current schema to be named public.
INSTANTIATE_TEST_SUITE_P(Products, TableSpecificationMenusTest, ::testing::Values(kImportProducts[1]),
    [](const auto &Info) { return std::string(Info.param.pszName); });

} // namespace
