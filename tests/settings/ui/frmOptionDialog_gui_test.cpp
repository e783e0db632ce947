/*
 * Runs the whole options dialog against a settings store of its own and follows values from the
 * option fields into the controls and back through OK, Cancel and the resets. Values move in fixed
 * steps: LoadOption fills the fields from the store, PropertyToForm copies them to the controls,
 * and OK writes the controls' values back to the store. Many tests therefore load again before
 * comparing, so that they see what was stored and not what was left in memory. Message boxes go to
 * the fake shell, which takes its answers in order from a prepared list.
 */
#include "../SettingsFixture.h"
#include "core/MessageBoxFlags.h"
#include "settings/KqOption.h"
#include "settings/OptionKeys.h"
#include "settings/ui/frmOption.h"
#include "support/FakeShellServices.h"
#include "ui/components/ColorBox.h"
#include "ui/components/FontNameComboBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

namespace {

class frmOptionDialogTest : public SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        // The global options must be loaded from the test's store before the dialog is built.
        GlobalOption().LoadOption();
        m_frm = std::make_unique<TfrmOption>();
    }

    void TearDown() override
    {
        // The dialog goes first, while the store and options it works with are still in place.
        m_frm.reset();
        SettingsTest::TearDown();
    }

    // Opens the key anew on each call, so a check sees the store's present state. In a chained
    // call the object lives only to the end of the statement.
    static std::unique_ptr<TSettings> OptionKey() { return CreateSettings(Root() + QStringLiteral("Option"), true); }

    void Click(const QString &sName) const
    {
        auto *button = m_frm->findChild<QPushButton *>(sName);
        // A failed assertion leaves this helper only: the null pointer is not used, but the
        // calling test goes on.
        ASSERT_TRUE(button) << sName.toStdString();
        button->click();
    }

    TFakeShellServices m_Shell;
    std::unique_ptr<TfrmOption> m_frm;
};

// The keys of the first eight pages, and the hidden ones shown there.
bool OnFirstPages(const TOptionKey &Key)
{
    static const QSet<QString> hidden { QStringLiteral("GenEnableBCD"), QStringLiteral("SqlEditorLineState"),
        QStringLiteral("SqlEditorDefaultShowStructuredTree") };
    // Only stored keys count; the hidden ones are let in by name, whatever their page.
    return Key.Use == ouStored && ((Key.Page >= opGeneral && Key.Page <= opSqlFormat) || hidden.contains(Key.Name()));
}

// A value other than the key's default that its control can show.
QVariant OtherValue(const TControlBinding &Binding)
{
    // The binding must have a key; the caller takes its bindings from a map that holds only those.
    const TOptionKey &Key = *Binding.pKey;
    if (Binding.Kind == bkEncoding)
        return QStringLiteral("EUC-JP");
    if (Binding.Kind == bkBits)
        return qint32(0xF0000009u);
    // Built from the key's own name, so two string fields that were mixed up would show different
    // texts.
    if (Key.Type == otString)
        return QStringLiteral("v_") + Key.Name();
    if (Key.Type == otBool)
        return Key.nDefault ? 0 : 1;
    // The key's limits are only the start: a spin box, a list or a radio group replaces them with
    // what it can really show.
    qint32 nMin = Key.nMin;
    qint32 nMax = Key.nMax;
    if (const auto *spin = qobject_cast<const QSpinBox *>(Binding.Controls.front())) {
        nMin = spin->minimum();
        nMax = spin->maximum();
    } else if (const auto *list = qobject_cast<const QComboBox *>(Binding.Controls.front());
               list && !qobject_cast<const TColorBox *>(list)) {
        nMax = list->count() - 1;
    } else if (Binding.Controls.size() > 1) {
        nMax = int(Binding.Controls.size()) - 1;
    }
    // One above the default, raised to the minimum if needed, or one below when the default is
    // already the maximum. With default 0 and a control from 10 to 100, it gives 10.
    return Key.nDefault < nMax ? std::max(Key.nDefault + 1, nMin) : Key.nDefault - 1;
}

} // namespace

TEST_F(frmOptionDialogTest, EveryKeyOfTheFirstPagesHasOneControlThatRoundTripsItsFieldThroughOk)
{
    TKqOption &o = GlobalOption();
    // Keys are matched by address, so both lists must refer to the same key objects.
    std::map<const TOptionKey *, const TControlBinding *> bindings;
    for (const TControlBinding &Binding : m_frm->Bindings())
        if (Binding.pKey) {
            // A failed insertion means that a second control is bound to the same key.
            EXPECT_TRUE(bindings.emplace(Binding.pKey, &Binding).second) << Binding.pKey->sName;
        }
    std::vector<std::pair<const TOptionKey *, QVariant>> expected;
    for (const TOptionKey &Key : OptionKeys()) {
        if (!OnFirstPages(Key))
            continue;
        const auto found = bindings.find(&Key);
        if (found == bindings.end()) {
            ADD_FAILURE() << "no control for " << Key.sName;
            continue;
        }
        // The theme boxes hold special lists, and the two record counts depend on each other, so a
        // generated value would not do.
        if (found->second->Kind == bkThemeColor || found->second->Kind == bkThemeName
            || &Key == &FindOptionKey("DBMaxRecords") || &Key == &FindOptionKey("DBFetchSize"))
            continue; // their own tests and values
        const QVariant value = OtherValue(*found->second);
        if (Key.Type == otString)
            o.*Key.pString = value.toString();
        else
            Key.SetInt(o, value.toInt());
        // Read back from the field, not taken from value, so an adjustment made by SetInt is part
        // of the expectation.
        expected.emplace_back(&Key, Key.Type == otString ? QVariant(o.*Key.pString) : QVariant(Key.GetInt(o)));
    }
    o.DBMaxRecords = 500;
    // Deliberately different from the maximum: filling the form must show 200 and not recompute
    // the fetch size as 500.
    o.DBFetchSize = 200;
    m_frm->PropertyToForm();
    EXPECT_EQ(m_frm->findChild<QSpinBox *>(QStringLiteral("seDBFetchSize"))->value(), 200);
    o.LoadOption(); // fields back to the stored defaults: only the form holds the values
    Click(QStringLiteral("btOk"));
    EXPECT_EQ(m_frm->result(), QDialog::Accepted);

    // Loads what OK wrote, so the comparison covers the store as well as the controls.
    o.LoadOption();
    for (const auto &[pKey, value] : expected) {
        const QVariant actual = pKey->Type == otString || pKey->Type == otCryptString ? QVariant(o.*pKey->pString)
                                                                                      : QVariant(pKey->GetInt(o));
        EXPECT_EQ(actual, value) << pKey->sName;
    }
    EXPECT_EQ(o.DBMaxRecords, 500);
    EXPECT_EQ(o.DBFetchSize, 200);
}

TEST_F(frmOptionDialogTest, StoredThemeValuesTheBoxesDoNotHoldShowTheFirstEntry)
{
    TKqOption &o = GlobalOption();
    o.GenThemeName = QStringLiteral("NoSuchStyle");
    // Past the end of the colour list, so the box has no such entry.
    o.GenThemeColorIndex3 = 40;
    m_frm->PropertyToForm();
    EXPECT_EQ(m_frm->cmbGenThemes->currentText(), QStringLiteral("Windows"));
    EXPECT_EQ(m_frm->cbGenThemeColorIndex->currentIndex(), 0);
    // PropertyToForm itself corrects this field. The theme name is checked after OK, when the
    // store must hold the entry shown.
    EXPECT_EQ(o.GenThemeColorIndex3, 0); // also when the dialog is cancelled
    Click(QStringLiteral("btOk"));
    o.LoadOption();
    EXPECT_EQ(o.GenThemeName, QStringLiteral("Windows"));
}

TEST_F(frmOptionDialogTest, EachPageResetAsksWithItsCaptionAndRemovesOnlyItsKeys)
{
    // The loader's one-time corrections write a few keys back at once.
    QSet<QString> rewritten;
    // Keys already present after the load in SetUp can come back after a reset too, so the check
    // below leaves them out.
    for (const TOptionKey &Key : OptionKeys())
        if (OptionKey()->ValueExists(Key.Name()))
            rewritten << Key.Name();
    QTabWidget *pages = m_frm->PageControl();
    ASSERT_EQ(pages->count(), 22);
    for (int i = 0; i < pages->count(); ++i) {
        // Page values start at 1 and tab indexes at 0.
        const auto Page = TOptionPage(i + 1);
        QPushButton *button = m_frm->ResetButton(Page);
        // This page has no reset button, so there is nothing to click.
        if (Page == opMcp) {
            EXPECT_FALSE(button);
            continue;
        }
        ASSERT_TRUE(button) << i;
        {
            // The inner block releases the key before the button is clicked. Each key of the page
            // gets an entry, whatever its type, because only its presence is checked.
            const auto key = OptionKey();
            for (const TOptionKey &Key : OptionKeys())
                if (Key.Page == Page)
                    key->WriteInteger(Key.Name(), 1);
            // An entry that must outlive the reset of each page.
            key->WriteString(QStringLiteral("IENullString"), QStringLiteral("<null>"));
        }
        // Cancel comes first: it must leave the entries alone, so the OK round can use them
        // without writing them again.
        for (const int nAnswer : { IDCANCEL, IDOK }) {
            m_Shell.MessageBoxCalls.clear();
            m_Shell.Answers = { nAnswer };
            button->click();
            ASSERT_EQ(m_Shell.MessageBoxCalls.size(), 1u);
            EXPECT_EQ(m_Shell.MessageBoxCalls[0].sText,
                pages->tabText(i) + QStringLiteral(" のオプションをデフォルトに戻してよろしいですか"));
            const auto key = OptionKey();
            for (const TOptionKey &Key : OptionKeys()) {
                if (Key.Page == Page && Key.Use != ouMigrate && !rewritten.contains(Key.Name())) {
                    // One comparison serves both answers: the entry must exist after Cancel and be
                    // gone after OK.
                    EXPECT_EQ(key->ValueExists(Key.Name()), nAnswer == IDCANCEL) << Key.sName;
                }
            }
            EXPECT_TRUE(key->ValueExists(QStringLiteral("IENullString")));
        }
    }
}

TEST_F(frmOptionDialogTest, GeneralResetGivesTheMigratedThemeDefault)
{
    // A stored value for the reset to remove.
    GlobalOption().GenThemeColorIndex3 = 5;
    GlobalOption().SaveOption();
    m_Shell.Answers = { IDOK };
    m_frm->ResetPageClick(opGeneral);
    // A second options object loaded from the store after the reset gives the default including
    // the loader's corrections, so the expected index is not fixed here. The field and the box
    // must both agree with it.
    TKqOption fresh;
    fresh.LoadOption();
    EXPECT_EQ(GlobalOption().GenThemeColorIndex3, fresh.GenThemeColorIndex3);
    EXPECT_EQ(m_frm->cbGenThemeColorIndex->currentIndex(), fresh.GenThemeColorIndex3);
}

TEST_F(frmOptionDialogTest, ResetOfEverythingAsksWithNoAsDefaultThenClearsTheOptions)
{
    OptionKey()->WriteString(QStringLiteral("IENullString"), QStringLiteral("<null>"));
    // The first click is answered No and must change nothing; the second is answered Yes.
    m_Shell.Answers = { IDNO, IDYES };
    Click(QStringLiteral("btResetDefault"));
    EXPECT_TRUE(OptionKey()->ValueExists(QStringLiteral("IENullString")));
    Click(QStringLiteral("btResetDefault"));
    ASSERT_EQ(m_Shell.MessageBoxCalls.size(), 2u);
    EXPECT_EQ(m_Shell.MessageBoxCalls[0].sText, QStringLiteral("すべてのオプションをデフォルトに戻してよろしいですか"));
    // The masks pick out the button set and the default button; other flags, such as an icon, are
    // not compared.
    EXPECT_EQ(m_Shell.MessageBoxCalls[0].nFlags & (MB_TYPEMASK | MB_DEFMASK), MB_YESNO | MB_DEFBUTTON2);
    // Unlike the page resets, this one also drops IENullString, and the field in memory must
    // follow.
    EXPECT_NE(GlobalOption().IENullString, QStringLiteral("<null>"));
}

TEST_F(frmOptionDialogTest, ExtraOptionAddsTheSixThemeEntriesOnce)
{
    // Written after the dialog was built, so nBefore counts the list without the extra entries.
    OptionKey()->WriteInteger(QStringLiteral("ExtraOption"), 1);
    const int nBefore = m_frm->cbGenThemeColorIndex->count();
    m_frm->LoadOption();
    // The second load must notice that the entries are already there, or the count would grow by
    // 12.
    m_frm->LoadOption();
    EXPECT_EQ(m_frm->cbGenThemeColorIndex->count(), nBefore + 6);
}

TEST_F(frmOptionDialogTest, MaxRecordsDrivesTheFetchSizeAndIsCorrectedToTen)
{
    auto *maxRecords = m_frm->findChild<QSpinBox *>(QStringLiteral("seDBMaxRecords"));
    auto *fetchSize = m_frm->findChild<QSpinBox *>(QStringLiteral("seDBFetchSize"));
    maxRecords->setValue(300);
    EXPECT_EQ(fetchSize->value(), 300);
    maxRecords->setValue(5000);
    EXPECT_EQ(fetchSize->value(), 1000);
    // Setting the value updates the fetch size at once, but the correction to 10 waits until
    // editing is finished.
    maxRecords->setValue(5);
    // Leaving the fetch size box also corrects the maximum: 5 becomes 10, and the fetch size
    // follows.
    Q_EMIT fetchSize->editingFinished();
    EXPECT_EQ(maxRecords->value(), 10);
    EXPECT_EQ(fetchSize->value(), 10);
    ASSERT_EQ(m_Shell.MessageBoxCalls.size(), 1u);
    EXPECT_EQ(m_Shell.MessageBoxCalls[0].sText, QStringLiteral("結果セット最大行数は10以上または0を指定して下さい"));
    // Zero is accepted as it is, although it is below 10.
    maxRecords->setValue(0);
    Q_EMIT maxRecords->editingFinished();
    EXPECT_EQ(maxRecords->value(), 0);
}

TEST_F(frmOptionDialogTest, UnderWineAResetForcesThemeZeroAndTheFormFontOnTheGrid)
{
    m_Shell.bIsWine = true;
    TKqOption &o = GlobalOption();
    o.GenThemeColorIndex3 = 7;
    o.GenFormFontSize = 11;
    o.GenGridFontName = QStringLiteral("Other");
    o.SaveOption();
    m_Shell.Answers = { IDOK };
    // The page being reset has nothing to do with themes or fonts; under Wine these values are
    // forced all the same.
    m_frm->ResetPageClick(opDb2);
    EXPECT_EQ(o.GenThemeColorIndex3, 0);
    EXPECT_EQ(o.GenGridFontName, o.GenFormFontName);
    // The grid takes the form font's size of 11 along with its name.
    EXPECT_EQ(o.GenGridFontSize, 11);
    TKqOption stored;
    stored.LoadOption();
    EXPECT_EQ(stored.GenGridFontSize, 11); // saved, so Cancel keeps it
}

TEST_F(frmOptionDialogTest, DeletingAllHostKeysRemovesTheSshKeyAfterConfirmation)
{
    // Gives the store an ssh key with one host entry for the button to delete.
    CreateSettings(Root() + QStringLiteral("ssh"), true)->WriteString(QStringLiteral("host:22"), QStringLiteral("fp"));
    const auto root = [] {
        return CreateSettings(Root(), true);
    };
    // The same button is clicked twice: Cancel must keep the key, OK must remove it with its
    // entry.
    m_Shell.Answers = { IDCANCEL, IDOK };
    Click(QStringLiteral("btSshFingerPrintAllDelete"));
    EXPECT_TRUE(root()->KeyExists(QStringLiteral("ssh")));
    Click(QStringLiteral("btSshFingerPrintAllDelete"));
    EXPECT_FALSE(root()->KeyExists(QStringLiteral("ssh")));
}

TEST_F(frmOptionDialogTest, CancelAfterAResetKeepsTheResetInTheStore)
{
    // Stored and shown in the form first, so the 30 seen after the reset can only be the default.
    GlobalOption().SqlTimeout = 99;
    GlobalOption().SaveOption();
    m_frm->PropertyToForm();
    m_Shell.Answers = { IDOK };
    Click(QStringLiteral("btResetDefault_sheetSql"));
    EXPECT_EQ(m_frm->findChild<QSpinBox *>(QStringLiteral("seSqlTimeout"))->value(), 30);
    Click(QStringLiteral("btCancel"));
    EXPECT_EQ(m_frm->result(), QDialog::Rejected);
    // Cancel neither brings back the 99 nor writes the default: the entry stays absent.
    EXPECT_FALSE(OptionKey()->ValueExists(QStringLiteral("SqlTimeout")));
}

TEST_F(frmOptionDialogTest, AMistypedStoredValueIsReportedAndThePagesShowWhatLoaded)
{
    {
        // One valid value beside one of the wrong type. The block releases the key before the
        // dialog loads.
        const auto key = OptionKey();
        key->WriteInteger(QStringLiteral("GenOpningSplash"), 0);
        key->WriteString(QStringLiteral("GenTabUseIndexCount"), QStringLiteral("ten"));
    }
    // The load reports the bad key in a single message and still takes the other value: the splash
    // box ends up unchecked, as stored.
    m_frm->LoadOption();
    m_frm->PropertyToForm();
    ASSERT_EQ(m_Shell.MessageBoxCalls.size(), 1u);
    EXPECT_TRUE(m_Shell.MessageBoxCalls[0].sText.contains(QLatin1String("GenTabUseIndexCount")));
    EXPECT_FALSE(m_frm->findChild<QCheckBox *>(QStringLiteral("ckGenOpningSplash"))->isChecked());
}
