/*
 * Drives the dialog that turns live PostgreSQL tables into an ER diagram, and checks what it
 * lists, hands on and leaves behind. The fixture builds a database, shows the dialog on its
 * connection, and the tests then work the widgets directly. Message boxes and requests for a
 * diagram window land in the fake shell services, which the tests read afterwards. The diagram
 * arrives there as text, so it is loaded into a fresh document before entities, relations or boxes
 * are examined. The template path and a configuration variable are process-wide, so the fixture
 * saves them before a test and puts them back after it.
 */
#include "ERBoxOverlap.h"
#include "core/MessageBoxFlags.h"
#include "core/Utils.h"
#include "db/vendor/DBVendorOp_PostgreSQL.h"
#include "er/generate/ERServerTestSupport.h"
#include "er/generate/ui/frmERReverse.h"
#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"
#include "er/model/ERPage.h"
#include "er/model/ERRelation.h"
#include "settings/Settings.h"
#include "settings/SettingsHost.h"
#include "support/FakeShellServices.h"
#include "support/QtPrinters.h"
#include "ui/components/FontNameComboBox.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalResult.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The dialog over a database of its own on the PostgreSQL server: tables
// rv_a and rv_b (a foreign key to rv_a) and view rv_v in public, table
// rv_c in schema other, with a private settings store.
class frmERReverseTest : public ERServerTest
{
protected:
    void SetUp() override
    {
        ERServerTest::SetUp();
        // Presence is kept apart from the value because qgetenv returns an empty array both for an
        // unset variable and for one set to nothing.
        m_bHadConfig = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        m_OldConfig = qgetenv("XDG_CONFIG_HOME");
        // The variable is redirected before the settings root is chosen and the options are first
        // read here, so that both steps already see the temporary directory.
        qputenv("XDG_CONFIG_HOME", m_Dir.path().toUtf8());
        SettingsHost().m_sSettingsRoot = RegistrySettingsRoot(QStringLiteral("Velq(x64)"), QString());
        m_sTemplate = GlobalOption().ERTemplateFile;
    }

    void TearDown() override
    {
        // The dialog holds a bare pointer to the connection, so it is destroyed before the base
        // fixture tears down.
        m_Form.reset();
        GlobalOption().ERTemplateFile = m_sTemplate;
        if (m_bHadConfig)
            qputenv("XDG_CONFIG_HOME", m_OldConfig);
        else
            qunsetenv("XDG_CONFIG_HOME");
        ERServerTest::TearDown();
    }

    // Builds the sample tables, plus nExtraTables more in public that each refer to rv_a. The
    // database is named after the running test, for example erg_rvui_cancelledreadmakesnodiagram.
    // PostgreSQL by default cuts identifiers at 63 bytes, so two long test names that differ only
    // near the end could collide.
    TKqExConnection &OpenSample(const velqtest::TServerInfo &Server, int nExtraTables = 0)
    {
        // A database per test: the tests run side by side.
        const QString sName = QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name());
        TKqExConnection &c = OpenNewPostgres(Server, QStringLiteral("erg_rvui_") + sName.toLower(), m_VendorOp);
        c.ExecuteSQL("create table rv_a (id int primary key, name varchar(10))");
        // This comment is what the tests later expect as the logical name, both in the list's note
        // and on the entity.
        c.ExecuteSQL("comment on table rv_a is 'エー'");
        c.ExecuteSQL("create table rv_b (id int primary key, a_id int not null references rv_a)");
        c.ExecuteSQL("create view rv_v as select id from rv_a");
        c.ExecuteSQL("create schema other");
        c.ExecuteSQL("create table other.rv_c (id int)");
        for (int i = 0; i < nExtraTables; ++i)
            c.ExecuteSQL(QStringLiteral("create table rv_x%1 (id int primary key, a_id int references rv_a)").arg(i));
        // The tables were made by plain SQL, so a list cached earlier would not know them.
        c.ClearTableListCache();
        return c;
    }

    // Sets the connection before show(), because callers read the list as soon as this returns. A
    // second call constructs the new dialog before the old one is destroyed, unless the caller
    // resets m_Form first.
    TfrmERReverse &Show(TKqExConnection &Connection)
    {
        m_Form = std::make_unique<TfrmERReverse>();
        m_Form->m_TargetConnection = &Connection;
        m_Form->show();
        return *m_Form;
    }

    static QStringList Names(const TfrmERReverse &Form)
    {
        QStringList ssNames;
        for (int i = 0; i < Form.ltTableList->count(); ++i)
            ssNames << Form.ltTableList->item(i)->text();
        return ssNames;
    }

    // Sets the state of every item, so names left out of ssNames become deselected. A name that is
    // not listed is ignored without a failure.
    static void Select(TfrmERReverse &Form, const QStringList &ssNames)
    {
        for (int i = 0; i < Form.ltTableList->count(); ++i)
            Form.ltTableList->item(i)->setSelected(ssNames.contains(Form.ltTableList->item(i)->text()));
    }

    TFakeShellServices m_Shell;
    TDBVendorOp_PostgreSQL m_VendorOp;
    std::unique_ptr<TfrmERReverse> m_Form;
    QString m_sTemplate;
    QByteArray m_OldConfig;
    bool m_bHadConfig = false;
};

} // namespace

// Checks the state right after opening, then runs a table of schema, filter and view settings
// against one dialog. The check box keeps its state from one case to the next.
TEST_F(frmERReverseTest, ListingFollowsSchemaFilterAndKinds)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    TKqExConnection &c = OpenSample(pg);
    TfrmERReverse &Form = Show(c);
    EXPECT_EQ(Form.cbSchema->itemText(0), QString());
    EXPECT_EQ(Form.cbSchema->currentText(), QStringLiteral("public"));
    EXPECT_EQ(Form.lbTargetDatabase->text(), c.DatabaseName());
    EXPECT_EQ(Names(Form), QStringList({ "public.rv_a", "public.rv_b", "public.rv_v" }));
    // A note is the kind in angle brackets, a space and the comment. The view has no comment, so
    // its note ends with the space.
    EXPECT_EQ(Form.ItemNote(0), QStringLiteral("<Table> エー"));
    EXPECT_EQ(Form.ItemNote(2), QStringLiteral("<View> "));

    struct TCase
    {
        // An empty string picks the blank first entry, which lists across schemas: the first case
        // finds other.rv_c beside the public names.
        const char *pszSchema;
        // Plain text matches regardless of case, so RV_B finds rv_b. Text between slashes is a
        // regular expression, also case-blind, run over a string in which a tab follows the
        // qualified name: [ab] followed by \t admits rv_a and rv_b but not rv_v. The broken
        // pattern /(/ gives an empty list.
        const char *pszFilter;
        bool bViews;
        // Must be written in sorted order, since the listed names are sorted before the
        // comparison.
        QStringList Expected;
    } Cases[] = {
        { "", "rv_", true, { "other.rv_c", "public.rv_a", "public.rv_b", "public.rv_v" } },
        { "public", "RV_B", true, { "public.rv_b" } },
        // The logical name is searched too.
        { "public", "エー", true, { "public.rv_a" } },
        { "public", "/^PUBLIC\\.rv_[ab]\\t/", true, { "public.rv_a", "public.rv_b" } },
        { "public", "/(/", true, {} },
        { "public", "", false, { "public.rv_a", "public.rv_b" } },
    };
    for (const TCase &Case : Cases) {
        Form.cbSchema->setCurrentIndex(Form.cbSchema->findText(QString::fromUtf8(Case.pszSchema)));
        Form.txFilter->setText(QString::fromUtf8(Case.pszFilter));
        // A click is used only when the box has to change, and its handler must then refresh the
        // list. Otherwise the listing is called directly, so the result does not depend on when an
        // edit of the filter takes effect.
        if (Form.ckListupView->isChecked() != Case.bViews)
            Form.ckListupView->click();
        else
            Form.ListupTables(Form.cbSchema->currentText(), Form.txFilter->text());
        QStringList ssNames = Names(Form);
        // The filter also searches logical names, so an entry could match without rv_ in its own
        // name. Such entries are dropped here.
        ssNames.removeIf([](const QString &s) { return !s.contains(QStringLiteral("rv_")); });
        ssNames.sort();
        EXPECT_EQ(ssNames, Case.Expected) << Case.pszSchema << " " << Case.pszFilter;
    }
}

TEST_F(frmERReverseTest, GenerationHandsTheDiagramToTheMainWindow)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    TKqExConnection &c = OpenSample(pg);
    // An unreadable template is reported and the diagram still made.
    GlobalOption().ERTemplateFile = m_Dir.filePath(QStringLiteral("missing.kqer"));
    QWidget Window;
    m_Shell.pERDocumentWindow = &Window;
    TfrmERReverse &Form = Show(c);
    // No diagram is attached to this connection, so there is nothing to take names from.
    EXPECT_FALSE(Form.ckUseERFile->isEnabled());
    EXPECT_FALSE(Form.ckUseERFile->isChecked());

    // With nothing selected the run is refused with a message and the dialog stays open without a
    // result.
    Form.btERReverse->click();
    ASSERT_EQ(m_Shell.MessageBoxCalls.size(), 1u);
    EXPECT_EQ(m_Shell.MessageBoxCalls[0].sText, QStringLiteral("テーブルを1つ以上選択してください。"));
    EXPECT_EQ(Form.result(), int(mrNone));
    // Cleared so that the indices below count from the second run.
    m_Shell.MessageBoxCalls.clear();

    Select(Form, { "public.rv_a", "public.rv_b" });
    Form.cbPaperSize->setCurrentIndex(1);
    Form.cbFontName->SetValue(QStringLiteral("DejaVu Sans"));
    Form.seFontSize->setValue(9);
    Form.btERReverse->click();

    // The first message names the file and the second says that loading the template failed.
    // Neither stops the run, which still ends in mrOk.
    ASSERT_EQ(m_Shell.MessageBoxCalls.size(), 2u);
    EXPECT_TRUE(m_Shell.MessageBoxCalls[0].sText.contains(QStringLiteral("missing.kqer")));
    EXPECT_EQ(m_Shell.MessageBoxCalls[1].sText, QStringLiteral("ER図のテンプレートファイルの読み込みに失敗しました。"));
    EXPECT_TRUE(m_Shell.MessageBoxCalls[1].nFlags & MB_ICONEXCLAMATION);
    EXPECT_EQ(Form.result(), int(mrOk));
    EXPECT_EQ(Form.m_frmER, &Window);
    ASSERT_EQ(m_Shell.ERDocumentWindowCalls.size(), 1u);
    EXPECT_EQ(m_Shell.ERDocumentWindowCalls[0].sUndoCaption, QStringLiteral("ER-Diagram Reverse"));
    TERDocument Doc;
    Doc.OpenDocument(m_Shell.ERDocumentWindowCalls[0].ssDocument, QString());
    // ASSERT rather than EXPECT, because the next line dereferences the entity that was found.
    ASSERT_TRUE(Doc.SearchEntity(QStringLiteral("rv_a")));
    EXPECT_EQ(Doc.SearchEntity(QStringLiteral("rv_a"))->LName(), QStringLiteral("エー"));
    ASSERT_TRUE(Doc.SearchEntity(QStringLiteral("rv_b")));
    EXPECT_FALSE(Doc.SearchEntity(QStringLiteral("rv_v")));
    int nRelations = 0;
    for (const TERObject *Object : Doc.Objects())
        nRelations += dynamic_cast<const TERRelation *>(Object) ? 1 : 0;
    // The foreign key from rv_b to rv_a is the one relation between the two selected tables.
    EXPECT_EQ(nRelations, 1);
    EXPECT_EQ(Doc.Pages().Page(0)->PaperSize(), psA4Portrait);
    EXPECT_EQ(Doc.FontName(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(Doc.FontSize(), 9.0);
    // The diagram is a PostgreSQL one, as its entity dialogs then offer.
    EXPECT_EQ(Doc.RDBMSType(), rtPostgreSQL);
}

// Boxes wider and higher than the grid's steps stand side by side and in
// rows by their drawn size.
TEST_F(frmERReverseTest, BoxesOfLargeTablesOverlapNothing)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    TKqExConnection &c = OpenNewPostgres(pg, QStringLiteral("erg_rvui_boxes"), m_VendorOp);
    for (int i = 0; i < 12; ++i) {
        QStringList columns;
        // The column count is 4 + (i % 5) * 4, giving 4, 8, 12, 16, 20 and then 4 again; table 7
        // gets 12. Neighbouring boxes therefore differ in height.
        for (int j = 0; j < 4 + i % 5 * 4; ++j)
            columns << QStringLiteral("a_rather_long_column_name_%1 varchar(200)").arg(j);
        c.ExecuteSQL(QStringLiteral("create table rv_table_with_a_long_name_%1 (%2)").arg(i).arg(columns.join(u',')));
    }
    c.ClearTableListCache();
    QWidget Window;
    m_Shell.pERDocumentWindow = &Window;
    TfrmERReverse &Form = Show(c);
    Form.btSelectAll->click();
    Form.btERReverse->click();
    ASSERT_EQ(m_Shell.ERDocumentWindowCalls.size(), 1u);
    TERDocument Doc;
    Doc.OpenDocument(m_Shell.ERDocumentWindowCalls[0].ssDocument, QString());
    // Without this count, a diagram with no boxes would also pass the overlap check.
    EXPECT_EQ(ERBoxTest::DrawnBoxes(Doc).size(), 12);
    EXPECT_EQ(ERBoxTest::Overlaps(Doc), QStringList());
}

TEST_F(frmERReverseTest, CancelledReadMakesNoDiagram)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    TKqExConnection &c = OpenSample(pg, 20);
    TfrmERReverse &Form = Show(c);
    Form.btSelectAll->click();
    // The zero timer cannot fire before events are next processed. Since it is queued ahead of the
    // click below, the cancel arrives while the run is handling events. The 20 extra tables leave
    // the run more to read at that point.
    QTimer::singleShot(0, Form.btCancelRun, [&Form] { Form.btCancelRun->click(); });
    Form.btERReverse->click();
    EXPECT_TRUE(m_Shell.ERDocumentWindowCalls.empty());
    EXPECT_TRUE(m_Shell.MessageBoxCalls.empty());
    EXPECT_EQ(Form.result(), int(mrNone));
    EXPECT_TRUE(Form.btERReverse->isEnabled());
    // isVisibleTo asks whether the button would show if the dialog did, so the check does not
    // depend on the dialog being on screen.
    EXPECT_FALSE(Form.btCancelRun->isVisibleTo(&Form));
    // The connection is free again.
    EXPECT_NO_THROW(c.ExecuteSQL("select 1"));
}

TEST_F(frmERReverseTest, EasyMultiSelectIsSharedThroughTheSettings)
{
    VELQ_TEST_SERVER(pg, velqtest::kPostgres);
    TKqExConnection &c = OpenSample(pg);
    {
        TfrmERReverse &Form = Show(c);
        EXPECT_FALSE(Form.ckEasyMultiSelect->isChecked());
        Form.ckEasyMultiSelect->click();
        EXPECT_EQ(Form.ltTableList->selectionMode(), QAbstractItemView::MultiSelection);
        // The dialog is gone before the store is read, so the value found there has outlived it.
        // The block also keeps the dangling reference out of reach.
        m_Form.reset();
    }
    // The fallback is false, so the check passes only if true was really stored.
    EXPECT_TRUE(CreateSettings(SettingsHost().m_sSettingsRoot + QStringLiteral("Option\\Etc"), true)
                    ->ReadBool(QStringLiteral("EasyMultiSelect"), false));
    TfrmERReverse &Again = Show(c);
    EXPECT_TRUE(Again.ckEasyMultiSelect->isChecked());

    // An attached diagram offers its names and comments.
    c.PutBackERDocument(std::make_unique<TERDocument>());
    // The document was attached after the dialog had been shown, so the enabled states are
    // recomputed by hand.
    Again.SettingEnabled();
    EXPECT_TRUE(Again.ckUseERFile->isEnabled());
    Again.ckUseERFile->setChecked(true);
    Again.SettingEnabled();
    // Once the attached diagram supplies the names and comments, the comment mode can no longer be
    // chosen.
    EXPECT_FALSE(Again.cmbCommentMode->isEnabled());
}
