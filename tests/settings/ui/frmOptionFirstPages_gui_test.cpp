/*
 * Checks the option dialog's first pages by driving its controls, mostly looked up by object name.
 * The fixture loads GlobalOption(), builds a TfrmOption and fills it with PropertyToForm(). A test
 * then changes fields or controls, and btOkClick() carries the controls back into the fields.
 * GlobalOption() is the state that test and dialog share, so a field changed by a test shows in
 * its control after another PropertyToForm(), not by itself.
 */
#include "../SettingsFixture.h"
#include "core/EncodingList.h"
#include "core/FormatSettings.h"
#include "settings/KqOption.h"
#include "settings/OptionKeys.h"
#include "settings/ui/AppearanceRules.h"
#include "settings/ui/frmEditKeywords.h"
#include "settings/ui/frmOption.h"
#include "support/FakeShellServices.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

class frmOptionFirstPagesTest : public SettingsTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, since loading the options and building the dialog rely on
        // the settings it prepares.
        SettingsTest::SetUp();
        ASSERT_TRUE(m_DataDir.isValid());
        // QTemporaryDir::path() ends without a separator, so the slash is added here.
        m_Shell.sAppInternalDir = m_DataDir.path() + QLatin1Char('/');
        // GlobalOption() outlives a single test. It is loaded before the dialog exists, so that
        // the dialog is built and filled from loaded fields.
        GlobalOption().LoadOption();
        m_frm = std::make_unique<TfrmOption>();
        m_frm->PropertyToForm();
    }

    void TearDown() override
    {
        // The dialog is destroyed here, while the fake shell and the base fixture's settings still
        // exist.
        m_frm.reset();
        SettingsTest::TearDown();
    }

    // Matches both the object name and the type T, so a control of another class also gives null.
    // The expectation is not fatal: it reports the name, and the caller still receives the null
    // pointer.
    template<class T> T *Find(const char *sName) const
    {
        T *control = m_frm->findChild<T *>(QLatin1String(sName));
        EXPECT_TRUE(control) << sName;
        return control;
    }

    QTemporaryDir m_DataDir;
    TFakeShellServices m_Shell;
    std::unique_ptr<TfrmOption> m_frm;
};

} // namespace

TEST_F(frmOptionFirstPagesTest, AnInitialTabBeyondTheListLeavesItsSelection)
{
    auto *tabs = Find<QComboBox>("cmbTableInitialTab");
    // Index 3 is shown first as a known valid selection. The 9 then finds no entry and leaves the
    // box at 3, and OK writes that 3 over the 9 in the field.
    GlobalOption().TableInitialTab = 3;
    m_frm->PropertyToForm();
    GlobalOption().TableInitialTab = 9;
    m_frm->PropertyToForm();
    EXPECT_EQ(tabs->currentIndex(), 3);
    m_frm->btOkClick();
    EXPECT_EQ(GlobalOption().TableInitialTab, 3);
}

TEST_F(frmOptionFirstPagesTest, EncodingBoxesShowTheirDefaultsForEmptyAndUnknownNames)
{
    auto *sqlFile = Find<QComboBox>("cmbSqlDefaultEncoding");
    auto *binary = Find<QComboBox>("cmbDBBinaryEncodingName");
    TKqOption &o = GlobalOption();
    // An empty name shows the entry for UTF-8N, while an unknown name shows entry 0. OK stores the
    // name of the entry shown, so the empty field becomes "UTF-8N" and "NoSuchEncoding" becomes
    // the name of entry 0.
    o.SqlDefaultEncodingName.clear();
    o.DBBinaryEncodingName = QStringLiteral("EUC-JP");
    m_frm->PropertyToForm();
    EXPECT_EQ(sqlFile->currentIndex(), IndexOfEncodingName(QStringLiteral("UTF-8N")));
    EXPECT_EQ(binary->currentIndex(), IndexOfEncodingName(QStringLiteral("EUC-JP")));
    m_frm->btOkClick();
    EXPECT_EQ(o.SqlDefaultEncodingName, QStringLiteral("UTF-8N"));

    o.SqlDefaultEncodingName = QStringLiteral("NoSuchEncoding");
    o.DBBinaryEncodingName = QStringLiteral("NoSuchEncoding");
    m_frm->PropertyToForm();
    EXPECT_EQ(sqlFile->currentIndex(), 0);
    EXPECT_EQ(binary->currentIndex(), 0);
    m_frm->btOkClick();
    EXPECT_EQ(o.SqlDefaultEncodingName, GetEncodingName(GetEncodingByIndex(0)));
}

TEST_F(frmOptionFirstPagesTest, CheckBoxesEnableTheControlsTheyGovern)
{
    const struct
    {
        const char *sBox;
        // The state of the box in which the target is enabled. With false the rule is inverted:
        // checking ckDBAutoDefaultColWidth disables its spin box.
        bool bWhenChecked;
        const char *sTarget;
    } cases[] = {
        { "ckDBAutoDefaultColWidth", false, "seDBMaxColWidth_Other" },
        { "ckGenSessionBackup", true, "seGenSessionBackupInterval" },
        { "ckSqlAssistPeriodAssist", true, "seSqlAssistPeriodAssistInterval" },
        { "ckSqlAssistPeriodAssist", true, "lbSqlAssistPeriodAssistUnit" },
        { "ckSqlFormatIndentTabChar", false, "seSqlFormatIndentWidth" },
        { "ckSqlFormatIndentTabChar", false, "lbSqlFormatIndentWidth" },
        { "ckSqlFormatLineCommentIndependentLine", false, "seSqlFormatLineCommentPosition" },
        { "ckTableCommentSeparatorRegEx", true, "cmbTableCommentSeparatorRegExText" },
        { "ckClipboardWithHtmlFormat", true, "ckClipboardOutputFrame" },
    };
    for (const auto &c : cases) {
        auto *box = Find<QCheckBox>(c.sBox);
        auto *target = Find<QWidget>(c.sTarget);
        // A check box signals only a real change of state. Whatever its state at the start, this
        // sequence contains a change to unchecked and one back to checked.
        for (const bool bChecked : { true, false, true }) {
            box->setChecked(bChecked);
            EXPECT_EQ(target->isEnabled(), bChecked == c.bWhenChecked) << c.sTarget << bChecked;
        }
    }
    // Filling the pages applies the rules as well.
    GlobalOption().GenSessionBackup = false;
    // The loop left ckGenSessionBackup checked and its spin box enabled, so the disabled state
    // expected next must come from this fill.
    m_frm->PropertyToForm();
    EXPECT_FALSE(Find<QWidget>("seGenSessionBackupInterval")->isEnabled());
}

TEST_F(frmOptionFirstPagesTest, TheBinaryEncodingIsEnabledOnlyForEncodedText)
{
    auto *mode = Find<QComboBox>("cmbDBBinaryExpressionMode");
    // The loop index is compared with bemEncodingString, so the entries of the box must stand in
    // the order of the enum values.
    for (int i = 0; i < mode->count(); ++i) {
        mode->setCurrentIndex(i);
        EXPECT_EQ(Find<QWidget>("cmbDBBinaryEncodingName")->isEnabled(), i == bemEncodingString) << i;
        EXPECT_EQ(Find<QWidget>("lbDBBinaryEncodingName")->isEnabled(), i == bemEncodingString) << i;
    }
}

TEST_F(frmOptionFirstPagesTest, AThemeColourChoiceIsPreviewedAfterTheHandlerReturns)
{
    TKqOption &o = GlobalOption();
    o.GenThemeName = QStringLiteral("Windows");
    o.GenThemeColorIndex3 = 4;
    m_frm->PropertyToForm();
    // Gives the dialog its colours for index 4, so that the palette read next is a settled
    // starting point for the comparison.
    m_frm->ApplyForm(m_frm.get());
    const QColor before = m_frm->palette().color(QPalette::Window);
    m_frm->cbGenThemeColorIndex->setCurrentIndex(1); // a dark entry
    // Qt emits activated() for a choice by the user, not for setCurrentIndex(), so the test emits
    // it itself.
    Q_EMIT m_frm->cbGenThemeColorIndex->activated(1);
    // The palette is still the old one here because the preview waits in the event queue;
    // processEvents() below lets it run.
    EXPECT_EQ(m_frm->palette().color(QPalette::Window), before);
    QCoreApplication::processEvents();
    EXPECT_NE(m_frm->palette().color(QPalette::Window), before);
    EXPECT_EQ(o.GenThemeColorIndex3, 4); // the preview puts the option back

    // Any style but the first turns the theme colour off.
    m_frm->cmbGenThemes->addItem(QStringLiteral("Other"));
    m_frm->cmbGenThemes->setCurrentIndex(1);
    EXPECT_FALSE(m_frm->cbGenThemeColorIndex->isEnabled());
    m_frm->cmbGenThemes->setCurrentIndex(0);
    EXPECT_TRUE(m_frm->cbGenThemeColorIndex->isEnabled());
}

TEST_F(frmOptionFirstPagesTest, ThePreviewButtonOpensThePalettePage)
{
    QList<QUrl> opened;
    // Replaces the opening of the address, so the test records it and reports success without
    // starting a browser.
    m_frm->OpenUrl = [&opened](const QUrl &Url) {
        opened << Url;
        return true;
    };
    Find<QPushButton>("btStylePreview")->click();
    // Fatal on purpose: opened[0] is read next and must exist.
    ASSERT_EQ(opened.size(), 1);
    QFile page(opened[0].toLocalFile());
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QString sPage = QString::fromUtf8(page.readAll());
    // The page holds one table row for each entry of the colour box. The caption below is escaped
    // before the search because the page contains it as HTML text.
    EXPECT_EQ(sPage.count(QLatin1String("<tr>")), m_frm->cbGenThemeColorIndex->count());
    EXPECT_TRUE(sPage.contains(ThemeColorCaption(ThemeColorCountBasic - 1).toHtmlEscaped()));
}

TEST_F(frmOptionFirstPagesTest, HiddenControlsStayHiddenAndCreationSetsTheLocaleFormats)
{
    // The dialog is not shown in this test, so isVisible() would be false for all its controls.
    // isHidden() tells those that were hidden explicitly.
    for (const char *sName : { "ckGenEnableBCD", "ckTableFillSpace", "ckSqlEditorLineState",
             "ckSqlEditorDefaultShowStructuredTree", "ckSqlLogCrypt" })
        EXPECT_TRUE(Find<QWidget>(sName)->isHidden()) << sName; // no portable mode here
    EXPECT_EQ(GlobalOption().DefaultDateFormat, DefaultFormatSettings().ShortDateFormat);
    EXPECT_EQ(GlobalOption().DefaultTimeFormat, DefaultFormatSettings().LongTimeFormat);

    // The setting without key shows and takes its field, and no load keeps it.
    GlobalOption().TableFillSpace = true;
    m_frm->PropertyToForm();
    EXPECT_TRUE(Find<QCheckBox>("ckTableFillSpace")->isChecked());
    Find<QCheckBox>("ckTableFillSpace")->setChecked(false);
    m_frm->btOkClick();
    EXPECT_FALSE(GlobalOption().TableFillSpace);
}

TEST_F(frmOptionFirstPagesTest, TheKeywordButtonOpensTheKeywordEditor)
{
    QString sOpened;
    // The timer is set before the click because the click returns only after the modal editor has
    // closed. It fires inside the editor's own event loop, notes the class name and rejects the
    // dialog, which lets click() return. Without the reject the test would hang.
    QTimer::singleShot(0, [&sOpened] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            sOpened = QString::fromLatin1(modal->metaObject()->className());
            qobject_cast<QDialog *>(modal)->reject();
        }
    });
    Find<QPushButton>("btCreateKeywordsTxt")->click();
    EXPECT_EQ(sOpened, QStringLiteral("TfrmEditKeywords"));
}

TEST_F(frmOptionFirstPagesTest, TheFirstEightPagesFitTheDialogWithoutScrolling)
{
    // The pages get their real sizes once the dialog is shown. After each page change the events
    // are processed, so that the layout is done before the scroll bars are read. A maximum of 0
    // means there is nothing to scroll.
    m_frm->show();
    for (int i = 0; i < 8; ++i) {
        m_frm->PageControl()->setCurrentIndex(i);
        QCoreApplication::processEvents();
        auto *scroll = m_frm->PageControl()->widget(i)->findChild<QScrollArea *>();
        ASSERT_TRUE(scroll) << i;
        EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0) << m_frm->PageControl()->tabText(i).toStdString();
        EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0) << m_frm->PageControl()->tabText(i).toStdString();
    }
}

TEST_F(frmOptionFirstPagesTest, OptionGroupsWithNoButtonCheckedStoreTheirOwnValue)
{
    const struct
    {
        std::initializer_list<const char *> Buttons;
        const char *sKey;
        // nField is put into the option before OK, and nStored is what OK must leave there when no
        // button of the group is checked. For example, the double indent goes from 1 to 0, while
        // the keyword case keeps sfcLowerCase.
        qint32 nField;
        qint32 nStored;
    } cases[] = {
        { { "rbSqlEditorTabFocus", "rbSqlEditorTabChar" }, "SqlEditorTabAction", setaFocus, setaChar },
        { { "rbSqlFormatSelectIndentSingle", "rbSqlFormatSelectIndentDouble" }, "SqlFormatSelectDoubleIndent", 1, 0 },
        { { "rbSqlCaseKeywordNoProc", "rbSqlCaseKeywordUpperCase", "rbSqlCaseKeywordLowerCase" },
            "SqlFormatCaseKeyword", sfcLowerCase, sfcLowerCase }, // the field stays
    };
    for (const auto &c : cases) {
        for (const char *sName : c.Buttons) {
            auto *button = Find<QAbstractButton>(sName);
            // An auto-exclusive group does not let its checked button be unchecked, so the rule is
            // lifted for the moment of the change.
            button->setAutoExclusive(false);
            button->setChecked(false);
            button->setAutoExclusive(true);
        }
        // Set directly in the options, without PropertyToForm(), which could check a button of the
        // group again.
        FindOptionKey(c.sKey).SetInt(GlobalOption(), c.nField);
        m_frm->btOkClick();
        EXPECT_EQ(FindOptionKey(c.sKey).GetInt(GlobalOption()), c.nStored) << c.sKey;
    }
}
