/*
 * Drives the masking dialog against each product in kMaskProducts. A test creates its tables over
 * the live connection, RunDialog opens the dialog through the main window's action, and a callback
 * works the controls while the dialog is modal. The callbacks copy what they see into locals, and
 * most expectations are checked after RunDialog has returned. The schema name is shared state:
 * Tables sets it, List selects it in the picker and TearDown drops it.
 */
#include "ImportWindowFixture.h"
#include "transfer/ui/frmMaskData.h"
#include "ui/components/ImageControls.h"
#include "ui/components/TableListPicker.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStatusBar>

namespace {

// The masking dialogs through the tree pop-up's hidden item, over tables of
// one schema of their own (PostgreSQL) or a database file of their own
// (SQLite, Firebird).
class frmMaskDataTest : public ImportWindowFixture
{
protected:
    void TearDown() override
    {
        // The drop needs the connection, so it goes before the base TearDown. The pointer check
        // covers a test that ended before a connection existed; an empty schema name means there
        // is nothing to drop.
        if (m_pConnection && !m_sSchema.isEmpty())
            m_pConnection->ExecuteSQL(QStringLiteral("drop schema if exists %1 cascade").arg(m_sSchema));
        ImportWindowFixture::TearDown();
    }
    // Creates the tables (names as the database spells them) in the test's
    // schema.
    void Tables(const QStringList &ssNames, const QString &sColumns = QStringLiteral("id int"))
    {
        // Only PostgreSQL gets a schema, and only on the first call in a test; a second call adds
        // its tables to the same one.
        if (GetParam().pszProvider && QLatin1String(GetParam().pszProvider) == QLatin1String("PostgreSQL")
            && m_sSchema.isEmpty()) {
            // Lower-case letters and digits survive PostgreSQL's folding of unquoted names, so the
            // name also matches the text that List puts into cbSchema.
            m_sSchema = QStringLiteral("mk%1").arg(SecureRandom(1 << 30));
            m_pConnection->ExecuteSQL(QStringLiteral("create schema ") + m_sSchema);
        }
        // The quotes keep the case of the table name, as in mk5."Oa1", while the column names stay
        // unquoted and follow the product's own folding.
        for (const QString &sName : ssNames)
            m_pConnection->ExecuteSQL(QStringLiteral("create table %1\"%2\" (%3)")
                                          .arg(m_sSchema.isEmpty() ? QString() : m_sSchema + u'.', sName, sColumns));
        // The tables were made by plain SQL, so a table list cached earlier would not have them.
        m_pConnection->ClearTableListCache();
    }
    void List(TfrmMaskData &Dialog, const QString &sFilter)
    {
        if (!m_sSchema.isEmpty())
            Dialog.Picker->cbSchema->setCurrentText(m_sSchema);
        // Schema and filter are both set before Relist, so the list reflects the two together when
        // this returns.
        Dialog.Picker->txFilter->setText(sFilter);
        Dialog.Picker->Relist();
    }
    void RunDialog(const std::function<void(TfrmMaskData &)> &Act)
    {
        // The answer is registered before the action is triggered, because the trigger does not
        // return until the modal dialog has closed.
        WhenModal<TfrmMaskData>([Act](TfrmMaskData &dialog) {
            Act(dialog);
            // A callback that leaves the dialog open would keep the modal loop going, so it is
            // closed here. During a run the same button cancels the export instead, hence the
            // check of IsRunning.
            if (dialog.isVisible() && !dialog.IsRunning())
                dialog.btCancel->click();
        });
        QAction *pItem = m_Window->findChild<QAction *>(QStringLiteral("popmenuDBMaskData"));
        ASSERT_TRUE(pItem);
        pItem->trigger();
    }
    // Cuts the schema and the quotes off listed names: mk5."Oa1" becomes Oa1. A name without a dot
    // stays whole, since lastIndexOf gives -1 and mid then starts at 0.
    static QStringList Bare(QStringList ssNames)
    {
        for (QString &sName : ssNames) {
            sName = sName.mid(sName.lastIndexOf(u'.') + 1);
            sName.remove(u'"');
        }
        return ssNames;
    }

    // Empty as long as no schema was created, which Tables, List and TearDown all test for.
    QString m_sSchema;
};

// The first two products are taken by position, so reordering kImportProducts changes what is
// tested here.
const TImportProduct kMaskProducts[] = {
    kImportProducts[0],
    kImportProducts[1],
    { "Firebird", velqtest::kFirebird, "Interbase" },
};

} // namespace

// An anchored expression lists the names beginning with the letter in either
// case, an unbalanced one nothing; two selected tables are walked and
// counted, and the dialog closes.
TEST_P(frmMaskDataTest, FiltersAndWalksTheSelectedTables)
{
    if (!Start())
        return;
    const QString sTag = QString::number(SecureRandom(1 << 30));
    // The first two names differ in the case of their first letter, and the third has its "o" in
    // second place, so that only the anchor keeps it out.
    Tables({ QStringLiteral("Oa") + sTag, QStringLiteral("ob") + sTag, QStringLiteral("xo") + sTag });
    QStringList ssAnchored;
    // Start values that fail the expectations below if the callback never runs.
    int nUnbalanced = -1;
    bool bOpen = true;
    RunDialog([&](TfrmMaskData &dialog) {
        // The slashes mark the filter as an expression; the single bracket inside makes it an
        // invalid one.
        List(dialog, QStringLiteral("/(/"));
        nUnbalanced = dialog.Picker->ltTableList->count();
        // The tag at the end of the expression keeps out tables that this test did not create.
        List(dialog, QStringLiteral("/^o.*") + sTag + u'/');
        ssAnchored = Bare(dialog.Picker->ListedNames());
        dialog.Picker->ltTableList->selectAll();
        dialog.btExport->click();
        // Read straight after the click, so the run and the closing of the dialog must both be
        // over when click returns.
        bOpen = dialog.isVisible();
    });
    EXPECT_EQ(nUnbalanced, 0);
    // Products may order upper and lower case differently, so the names are sorted before the
    // comparison.
    ssAnchored.sort(Qt::CaseInsensitive);
    EXPECT_EQ(ssAnchored, (QStringList { QStringLiteral("Oa") + sTag, QStringLiteral("ob") + sTag }));
    EXPECT_FALSE(bOpen);
    EXPECT_EQ(m_Fake.MessageTexts(), QStringList { QStringLiteral("2 個のテーブルをエクスポートしました。") });
}

// Cancel while the second of three tables is opened: the notice, then one.
TEST_P(frmMaskDataTest, CancelDuringTheSecondTable)
{
    if (!Start())
        return;
    const QString sTag = QStringLiteral("mc%1_").arg(SecureRandom(1 << 30));
    Tables({ sTag + u'1', sTag + u'2', sTag + u'3' });
    RunDialog([&](TfrmMaskData &dialog) {
        List(dialog, sTag);
        dialog.Picker->ltTableList->selectAll();
        // The click on btExport returns only when the run has ended, so the cancel has to come
        // from a timer that fires while the run processes events.
        auto *pPoll = new QTimer(&dialog);
        QObject::connect(pPoll, &QTimer::timeout, &dialog, [&, pPoll] {
            // The status bar names the table in progress; until it shows the second one, the timer
            // just tries again.
            if (!dialog.IsRunning() || !dialog.StatusBar->currentMessage().contains(sTag + u'2'))
                return;
            // Stopped first, so that Cancel is clicked once only.
            pPoll->stop();
            dialog.btCancel->click();
        });
        pPoll->start(0);
        dialog.btExport->click();
    });
    // Only the first table was finished, so the count is 1: the table that was interrupted is not
    // included.
    EXPECT_EQ(m_Fake.MessageTexts(), (QStringList { QStringLiteral("エクスポート処理はキャンセルされました。"),
                                         QStringLiteral("1 個のテーブルをエクスポートしました。") }));
}

// Each column enables the options of its type: text the whole string group,
// a fixed-point number the group label and the two number options, integer
// and date their groups, Boolean nothing.
TEST_P(frmMaskDataTest, ColumnTypesEnableTheirOptions)
{
    if (!Start())
        return;
    const QString sTable = QStringLiteral("mt%1").arg(SecureRandom(1 << 30));
    Tables({ sTable }, QStringLiteral("t varchar(20), i int, d date, n numeric(10,2), b boolean"));
    std::map<QString, QStringList> enabled;
    RunDialog([&](TfrmMaskData &dialog) {
        List(dialog, sTable);
        ASSERT_EQ(dialog.Picker->ltTableList->count(), 1);
        dialog.Picker->ltTableList->setCurrentRow(0);
        // Registered before the click on BitBtn1 below, which opens this second dialog on top of
        // the first.
        WhenModal<TfrmMaskDataColumns>([&](TfrmMaskDataColumns &columns) {
            for (int i = 0; i < columns.ltColumnList->count(); ++i) {
                columns.ltColumnList->setCurrentRow(i);
                QStringList ssOn;
                // The name prefixes pick out the option controls. isEnabled is also false for a
                // control whose parent is disabled, so a disabled group counts as off.
                for (QWidget *pControl : columns.findChildren<QWidget *>())
                    if (pControl->objectName().startsWith(QLatin1String("lbMask"))
                        || pControl->objectName().startsWith(QLatin1String("ckMask"))
                        || pControl->objectName().startsWith(QLatin1String("txMask"))
                        || pControl->objectName().startsWith(QLatin1String("dtMask")))
                        if (pControl->isEnabled())
                            ssOn << pControl->objectName();
                // findChildren follows the object tree, so the names are sorted to match the
                // alphabetical lists expected below.
                ssOn.sort();
                // Firebird spells the unquoted names in capitals.
                enabled[columns.ltColumnList->item(i)->text().toLower()] = ssOn;
            }
            columns.btCancel->click();
        });
        dialog.BitBtn1->click();
    });
    EXPECT_EQ(enabled[QStringLiteral("t")], (QStringList { QStringLiteral("ckMaskNum"), QStringLiteral("ckMaskNumNotZero"),
                                                QStringLiteral("ckMaskStrEven"), QStringLiteral("ckMaskStrOdd"),
                                                QStringLiteral("lbMaskStr") }));
    EXPECT_EQ(enabled[QStringLiteral("n")],
        (QStringList { QStringLiteral("ckMaskNum"), QStringLiteral("ckMaskNumNotZero"), QStringLiteral("lbMaskStr") }));
    // The limits of the integer group are called txMaskNumMin and txMaskNumMax, though ckMaskNum
    // belongs to the string group.
    EXPECT_EQ(enabled[QStringLiteral("i")], (QStringList { QStringLiteral("ckMaskInt"), QStringLiteral("lbMaskInt"),
                                                QStringLiteral("txMaskNumMax"), QStringLiteral("txMaskNumMin") }));
    EXPECT_EQ(enabled[QStringLiteral("d")], (QStringList { QStringLiteral("ckMaskDate"), QStringLiteral("dtMaskDateMax"),
                                                QStringLiteral("dtMaskDateMin"), QStringLiteral("lbMaskDate") }));
    EXPECT_EQ(enabled[QStringLiteral("b")], QStringList {});
}

// The product's name becomes the suffix of the test name, so it must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Products, frmMaskDataTest, ::testing::ValuesIn(kMaskProducts),
    [](const ::testing::TestParamInfo<TImportProduct> &info) { return std::string(info.param.pszName); });
