/*
 * Checks the option dialog's later pages, from import/export and clipboard to the AI lists, by
 * clicking its buttons and comparing the controls, GlobalOption() and the settings store. The
 * fixture empties the AI lists, loads the options, then builds and fills the dialog. Edits of the
 * persona list stay in the dialog's own list model until OK hands them to the options. Message
 * boxes go to TFakeShellServices, which records the calls, while a test supplies the replies in
 * Answers beforehand. A LoadOption() after OK separates what reached the store from what is merely
 * in memory.
 */
#include "../SettingsFixture.h"
#include "core/MessageBoxFlags.h"
#include "core/VelqError.h"
#include "settings/KqOption.h"
#include "settings/OptionKeys.h"
#include "settings/ui/AiPersonaListModel.h"
#include "settings/ui/OptionBindingEdits.h"
#include "settings/ui/frmOption.h"
#include "support/FakeShellServices.h"
#include "ui/components/ColorBox.h"
#include "ui/components/FontNameComboBox.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class frmOptionLaterPagesTest : public SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        ASSERT_TRUE(m_DataDir.isValid());
        m_Shell.sAppInternalDir = m_DataDir.path() + QLatin1Char('/');
        // Set before the dialog is built and filled, since the tile server box takes its entries
        // from this list.
        m_Shell.TileServers = { QStringLiteral("OpenStreetMap"), QStringLiteral("GSI") };
        ClearAiLists();
        GlobalOption().LoadOption();
        m_frm = std::make_unique<TfrmOption>();
        m_frm->PropertyToForm();
    }

    void TearDown() override
    {
        // The dialog is destroyed before the lists are emptied and before the members it works
        // with go away.
        m_frm.reset();
        ClearAiLists();
        SettingsTest::TearDown();
    }

    // The lists survive a load of an empty store: each test starts without.
    static void ClearAiLists()
    {
        GlobalOption().AiPersonaList.clear();
        GlobalOption().AiEmbeddingList.clear();
    }

    // Looks up by object name and type together. A miss is reported with the name but does not
    // stop the test, so the caller receives null.
    template<class T> T *Find(const char *sName) const
    {
        T *control = m_frm->findChild<T *>(QLatin1String(sName));
        EXPECT_TRUE(control) << sName;
        return control;
    }

    // QAbstractButton::click() does nothing on a disabled button. A test therefore has to bring
    // the dialog into a state where the button is enabled, or the step passes silently without
    // effect.
    void Click(const char *sName) const
    {
        if (auto *button = Find<QPushButton>(sName))
            button->click();
    }

    // Appends to the global list and sets the default index, which counts from the start of the
    // whole list. The dialog was already filled in SetUp(), so a test calls PropertyToForm()
    // afterwards to show the entries.
    static void AddPersonas(std::initializer_list<const char *> Names, qint32 nDefault)
    {
        TKqOption &o = GlobalOption();
        for (const char *sName : Names) {
            o.AiPersonaList.push_back(std::make_unique<TAiPersona>());
            o.AiPersonaList.back()->Name = QString::fromUtf8(sName);
            o.AiPersonaList.back()->Model = QStringLiteral("gpt-x");
            o.AiPersonaList.back()->Url = QStringLiteral("https://example.invalid/v1");
        }
        o.AiDefaultPersonaIdx = nDefault;
    }

    // Sends a real mouse click to the middle of the row, so the selection passes through the view
    // as it does for a user. visualRect() is in viewport coordinates, hence the viewport as the
    // target.
    void SelectRow(const char *sList, int nRow) const
    {
        auto *list = Find<QListView>(sList);
        QTest::mouseClick(
            list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(nRow, 0)).center());
    }

    QTemporaryDir m_DataDir;
    TFakeShellServices m_Shell;
    std::unique_ptr<TfrmOption> m_frm;
};

} // namespace

TEST_F(frmOptionLaterPagesTest, EveryControlRoundTripsItsFieldThroughOkAndTheStore)
{
    // With no bindings the loops below would check nothing and still pass.
    ASSERT_FALSE(m_frm->Bindings().empty());
    // Keeps pointers to the bindings, so the container behind Bindings() must stay in place and
    // unchanged until the last loop.
    std::vector<std::pair<const TControlBinding *, QVariant>> expected;
    for (const TControlBinding &Binding : m_frm->Bindings())
        expected.emplace_back(&Binding, ChangeControl(Binding));
    Click("btOk");
    EXPECT_EQ(m_frm->result(), QDialog::Accepted);
    for (const auto &[pBinding, value] : expected)
        EXPECT_EQ(FieldValue(*pBinding), value) << ControlName(*pBinding);

    // Reads the fields again from the store. The first comparison covered the way from control to
    // field, and this one covers the way through the store as well.
    GlobalOption().LoadOption();
    for (const auto &[pBinding, value] : expected)
        if (pBinding->pKey) { // a setting without key is never stored
            EXPECT_EQ(FieldValue(*pBinding), value) << ControlName(*pBinding);
        }
    // The field shows again from the store, through the same controls.
    m_frm->PropertyToForm();
    EXPECT_EQ(Find<QComboBox>("cmbIEDateFormat")->currentText(), QStringLiteral("v_cmbIEDateFormat"));
    EXPECT_EQ(Find<QPlainTextEdit>("memoOracleSessionParams")->toPlainText(),
        QStringLiteral("NLS_DATE_FORMAT=YYYY\nNLS_TIME_FORMAT="));
    for (const char *sBox :
        { "ckTableCommentSeparatorTab", "ckTableCommentSeparatorComma", "ckTableCommentSeparatorRegEx" })
        EXPECT_TRUE(Find<QCheckBox>(sBox)->isChecked()) << sBox;
    for (const char *sBox :
        { "ckTableCommentSeparatorCRLF", "ckTableCommentSeparatorColon", "ckTableCommentSeparatorSemicolon" })
        EXPECT_FALSE(Find<QCheckBox>(sBox)->isChecked()) << sBox;

    // Opens the store beside the option object to check the key names and the raw number, which a
    // round trip through the same code could not reveal.
    const auto Option = CreateSettings(Root() + QStringLiteral("Option"), false);
    EXPECT_TRUE(Option->ValueExists(QStringLiteral("LoadTimeValidation")));
    EXPECT_FALSE(Option->ValueExists(QStringLiteral("ERLoadTimeValidation")));
    // The constant does not fit a signed 32-bit integer as it stands. Cast to qint32 it becomes
    // -268435447, the form in which the value is read.
    EXPECT_EQ(Option->ReadInteger(QStringLiteral("TableCommentSeparator"), 0), qint32(0xF0000009u));
}

TEST_F(frmOptionLaterPagesTest, TheHtmlFontSizeIsTextOfAtMostFourCharacters)
{
    auto *size = Find<QComboBox>("cmbClipboardHtmlFontSize");
    // Five characters, one more than the box takes: the fill cuts "10.55" to "10.5". Typing
    // "123456" likewise stops at "1234", and that is what OK stores.
    GlobalOption().ClipboardHtmlFontSize = QStringLiteral("10.55");
    m_frm->PropertyToForm();
    EXPECT_EQ(size->currentText(), QStringLiteral("10.5"));
    size->lineEdit()->clear();
    // Typed key by key into the line edit, so that the length limit acts on user input and not
    // just on text set by the fill.
    QTest::keyClicks(size->lineEdit(), QStringLiteral("123456"));
    Click("btOk");
    EXPECT_EQ(GlobalOption().ClipboardHtmlFontSize, QStringLiteral("1234"));
}

TEST_F(frmOptionLaterPagesTest, TheFrameFollowsHtmlCopyAndTheMcpLabelRunsTheHelpCommand)
{
    auto *html = Find<QCheckBox>("ckClipboardWithHtmlFormat");
    auto *frame = Find<QCheckBox>("ckClipboardOutputFrame");
    html->setChecked(true);
    EXPECT_TRUE(frame->isEnabled());
    // Turns the box off, since it was checked just above. The frame box must follow at once,
    // without OK.
    html->click();
    EXPECT_FALSE(frame->isEnabled());
    GlobalOption().ClipboardWithHtmlFormat = true;
    // The frame box was left disabled, so being enabled afterwards shows that filling the page
    // applies the rule too.
    m_frm->PropertyToForm();
    EXPECT_TRUE(frame->isEnabled());

    QWidget mainWindow;
    auto *help = new QAction(&mainWindow);
    // The action has an object name and a parent window, and nothing else ties it to the dialog.
    // The window is made known through the fake shell before the link is activated.
    help->setObjectName(QStringLiteral("menuHelpMcp"));
    int nTriggered = 0;
    QObject::connect(help, &QAction::triggered, [&nTriggered] { ++nTriggered; });
    m_Shell.pMainWindow = &mainWindow;
    Q_EMIT Find<QLabel>("lbMcpDescription")->linkActivated(QStringLiteral("#"));
    EXPECT_EQ(nTriggered, 1);
}

TEST_F(frmOptionLaterPagesTest, AnUnknownTileServerShowsNoneAndIsStoredEmpty)
{
    auto *tiles = Find<QComboBox>("cmbGeomTileServer");
    EXPECT_EQ(tiles->count(), 2);
    GlobalOption().GeomTileServer = QStringLiteral("GSI");
    m_frm->PropertyToForm();
    EXPECT_EQ(tiles->currentIndex(), 1);
    // Not among the two servers of the fixture, so no entry is selected. OK then stores an empty
    // name and does not keep "Retired".
    GlobalOption().GeomTileServer = QStringLiteral("Retired");
    m_frm->PropertyToForm();
    EXPECT_EQ(tiles->currentIndex(), -1);
    Click("btOk");
    EXPECT_EQ(GlobalOption().GeomTileServer, QString());
}

TEST_F(frmOptionLaterPagesTest, OptionButtonsMatchingNoValueKeepTheirStateAndTheImportGroupsFallBack)
{
    TKqOption &o = GlobalOption();
    auto *single = Find<QRadioButton>("rbIEQmSingle");
    auto *excelLabel = Find<QRadioButton>("rbExcelCalumnTitleDisplayLabel");
    // Buttons are checked by hand before the fields get a value that matches none of them. After
    // the fill these same buttons must still be checked.
    single->setChecked(true);
    excelLabel->setChecked(true);
    Find<QRadioButton>("rbSshPlinkWindowNormal")->setChecked(true);
    for (const char *sKey : { "IEQuotateMark", "ExcelColumnTitleType", "SshPlinkWindow" })
        FindOptionKey(sKey).SetInt(o, 9); // matches no button
    m_frm->PropertyToForm();
    EXPECT_TRUE(single->isChecked());
    EXPECT_TRUE(excelLabel->isChecked());

    // Neither of the first two import/export buttons checked: the last value.
    for (const char *sName :
        { "rbIEQmNone", "rbIEQmSingle", "rbIEQmDouble", "rbIEUtNone", "rbIEUtFieldName", "rbIEUtDisplayLabel",
            "rbSshPlinkWindowInvisible", "rbSshPlinkWindowMinimize", "rbSshPlinkWindowNormal" }) {
        auto *button = Find<QRadioButton>(sName);
        // Qt keeps one button of an auto-exclusive group checked, so the rule is switched off
        // while the button is unchecked.
        button->setAutoExclusive(false);
        button->setChecked(false);
        button->setAutoExclusive(true);
    }
    // Both fields get a value other than the expected fallback, so qmDouble and utDisplayLabel
    // after OK can only have been written by OK.
    o.IEQuotateMark = qmSingle;
    o.IEUseTitle = utFieldName;
    Click("btOk");
    EXPECT_EQ(o.IEQuotateMark, qmDouble);
    EXPECT_EQ(o.IEUseTitle, utDisplayLabel);
    // This group was not cleared above: its display label button is still checked, so OK replaces
    // the unmatched 9 with ctDisplayLabel.
    EXPECT_EQ(o.ExcelColumnTitleType, ctDisplayLabel);
    EXPECT_EQ(o.SshPlinkWindow, 9); // no button checked: the field stays
}

TEST_F(frmOptionLaterPagesTest, TheAiListsFollowTheButtonsAndReachTheOptionsOnlyOnOk)
{
    AddPersonas({ "Work", "Home", "Lab" }, 2);
    TKqOption &o = GlobalOption();
    // The address is kept to find out later whether OK hands back the same object or a copy.
    const TAiPersona *pHome = o.AiPersonaList[1].get();
    o.AiEnabled = true;
    o.SaveOption();
    m_frm->PropertyToForm();
    TAiPersonaListModel &list = m_frm->AiPersonaList();
    EXPECT_EQ(list.Names(), QStringList({ "Work", "Home", "Lab" })); // shown as stored
    EXPECT_EQ(list.ItemIndex(), 2);
    EXPECT_EQ(m_frm->m_nAiDefaultPersonaIndex, 2);

    SelectRow("ltAiPersonaList", 0);
    EXPECT_EQ(list.ItemIndex(), 0);
    EXPECT_TRUE(Find<QPushButton>("btAiRemovePersona")->isEnabled());
    // The default is "Lab" at row 2. Removing row 0 moves it to row 1, so the index drops from 2
    // to 1, while the list in the options still has three entries.
    Click("btAiRemovePersona"); // stands before the default
    EXPECT_EQ(m_frm->m_nAiDefaultPersonaIndex, 1);
    EXPECT_EQ(o.AiPersonaList.size(), 3u);

    // Takes the place of the persona editor: it names the entry and returns true, which counts as
    // accepted.
    m_Shell.OnEditAiPersona = [](TAiPersona &Persona, const QStringList &) {
        Persona.Name = QStringLiteral("Alpha");
        return true;
    };
    Click("btAiAddPersona");
    EXPECT_EQ(list.Names(), QStringList({ "Alpha", "Home", "Lab" }));
    EXPECT_EQ(list.ItemIndex(), 0);
    EXPECT_EQ(Find<QListView>("ltAiPersonaList")->currentIndex().row(), 0);
    // The new entry lands at row 0 and pushes "Lab" from row 1 to row 2, so the default index has
    // to rise with it.
    EXPECT_EQ(m_frm->m_nAiDefaultPersonaIndex, 2); // still on "Lab"

    Click("btOk");
    ASSERT_EQ(o.AiPersonaList.size(), 3u);
    EXPECT_EQ(o.AiPersonaList[1].get(), pHome); // the entries kept their identity
    EXPECT_EQ(o.AiPersonaList[0]->Name, QStringLiteral("Alpha"));
    EXPECT_EQ(o.AiPersonaList[1]->Name, QStringLiteral("Home"));
    EXPECT_EQ(o.AiDefaultPersonaIdx, 2);
    // A second option object knows nothing of the global one's memory, so what it loads must have
    // come from the store.
    TKqOption stored;
    stored.LoadOption();
    ASSERT_EQ(stored.AiPersonaList.size(), 3u);
    EXPECT_EQ(stored.AiPersonaList[2]->Name, QStringLiteral("Lab"));
    EXPECT_EQ(stored.AiDefaultPersonaIdx, 2);
}

TEST_F(frmOptionLaterPagesTest, CancelAfterEditingTheListsLeavesTheOptionsAlone)
{
    AddPersonas({ "Work", "Home" }, 0);
    m_frm->PropertyToForm();
    // Turns AI on first, because the buttons of the list are disabled without it and the clicks
    // below would do nothing.
    Find<QCheckBox>("ckAiEnabled")->click();
    SelectRow("ltAiPersonaList", 1);
    // Makes row 1 the default and then removes it, so both the list and the default index differ
    // from the options when Cancel is clicked.
    Click("btAiSetDefaultPersona");
    Click("btAiRemovePersona");
    Click("btCancel");
    const TKqOption &o = GlobalOption();
    ASSERT_EQ(o.AiPersonaList.size(), 2u);
    EXPECT_EQ(o.AiPersonaList[1]->Name, QStringLiteral("Home"));
    EXPECT_EQ(o.AiDefaultPersonaIdx, 0);
}

TEST_F(frmOptionLaterPagesTest, TheAiPageResetKeepsTheStoredListsAndDropsUnsavedEdits)
{
    AddPersonas({ "Work", "Home" }, 1);
    GlobalOption().AiEnabled = true;
    // The reset takes the lists from the store, so they have to be saved before the unsaved
    // removal.
    GlobalOption().SaveOption();
    m_frm->PropertyToForm();
    SelectRow("ltAiPersonaList", 0);
    Click("btAiRemovePersona");
    // The reply for the confirmation has to be in place before the reset asks for it.
    m_Shell.Answers = { IDOK };
    m_frm->ResetPageClick(opAi);
    EXPECT_EQ(m_frm->AiPersonaList().Names(), QStringList({ "Work", "Home" }));
    EXPECT_EQ(m_frm->m_nAiDefaultPersonaIndex, 1);
    // The reset treats the page's parts differently: the lists come back as stored, while the
    // check box goes off although true was saved.
    EXPECT_FALSE(Find<QCheckBox>("ckAiEnabled")->isChecked());
    EXPECT_FALSE(Find<QPushButton>("btAiAddPersona")->isEnabled());
}

TEST_F(frmOptionLaterPagesTest, AiNeedsAnAssistantOnOk)
{
    auto *enabled = Find<QCheckBox>("ckAiEnabled");
    auto *frame = Find<QCheckBox>("ckExcelFrame");
    const bool bFrameBefore = GlobalOption().ExcelFrame;
    // A pending change on another page. It shows whether a refused OK stores part of the dialog.
    frame->click();
    enabled->click();
    EXPECT_FALSE(Find<QPushButton>("btAiModifyPersona")->isEnabled()); // nothing selected
    Click("btOk");
    ASSERT_EQ(m_Shell.MessageBoxCalls.size(), 1u);
    EXPECT_EQ(m_Shell.MessageBoxCalls[0].sText,
        QStringLiteral("AIを有効化する場合は、AIアシスタントを1つ以上登録してください"));
    // A refused OK also brings the AI page to the front, where the missing assistant can be added.
    EXPECT_EQ(m_frm->PageControl()->currentWidget(), m_frm->Sheet(opAi));
    EXPECT_NE(m_frm->result(), QDialog::Accepted);
    // Loading again shows that the store was not touched either: the frame setting has its old
    // value and AI is still off.
    GlobalOption().LoadOption();
    EXPECT_EQ(GlobalOption().ExcelFrame, bFrameBefore);
    EXPECT_FALSE(GlobalOption().AiEnabled);

    enabled->click(); // off again: no assistant needed
    Click("btOk");
    EXPECT_EQ(m_frm->result(), QDialog::Accepted);
    EXPECT_EQ(m_Shell.MessageBoxCalls.size(), 1u);
}

TEST_F(frmOptionLaterPagesTest, AFailingEditorLeavesTheListAndIsReported)
{
    AddPersonas({ "Work" }, 0);
    GlobalOption().AiEnabled = true;
    m_frm->PropertyToForm();
    m_Shell.OnEditAiPersona = [](TAiPersona &Persona, const QStringList &) -> bool {
        // The name is changed before the throw. The list must still show "Work" afterwards, so a
        // half-finished edit may not reach the entry in it.
        Persona.Name = QStringLiteral("half");
        throw EVelqError(QStringLiteral("editor failed"));
    };
    // Emitting the signal runs the edit handler directly. The exception has to end in a message
    // box inside the dialog and must not travel on through the signal.
    Q_EMIT Find<QListView>("ltAiPersonaList")->doubleClicked(m_frm->AiPersonaList().index(0));
    EXPECT_EQ(m_Shell.MessageBoxCalls.size(), 1u);
    Click("btAiCopyAddPersona");
    EXPECT_EQ(m_frm->AiPersonaList().Names(), QStringList({ "Work" }));
    // One report for the failed edit and one for the failed copy.
    ASSERT_EQ(m_Shell.MessageBoxCalls.size(), 2u);
    EXPECT_EQ(m_Shell.MessageBoxCalls[0].sText, QStringLiteral("editor failed"));
}

TEST_F(frmOptionLaterPagesTest, DeletingTheEmbeddingCacheRemovesOnlyTheCacheFilesOfItsFolder)
{
    const QString sFolder = m_Shell.sAppInternalDir + QStringLiteral("AiEmbedding");
    Find<QCheckBox>("ckAiEnabled")->click();
    // No folder: asked, then nothing shown.
    m_Shell.Answers = { IDOK };
    Click("btAiDeleteEmbeddingCache");
    ASSERT_EQ(m_Shell.MessageBoxCalls.size(), 1u);
    EXPECT_EQ(
        m_Shell.MessageBoxCalls[0].sText, QStringLiteral("Embedding Vector のキャッシュファイルを削除しますか？"));
    EXPECT_FALSE(QDir(sFolder).exists());

    QDir().mkpath(sFolder + QStringLiteral("/sub"));
    // Two files that may go and two that must stay: one with another extension, and one cache file
    // in a subfolder.
    for (const QString &sName : { QStringLiteral("/a.cache"), QStringLiteral("/b.cache"), QStringLiteral("/keep.txt"),
             QStringLiteral("/sub/c.cache") }) {
        QFile file(sFolder + sName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    m_Shell.MessageBoxCalls.clear();
    // A cancelled question must leave the files alone.
    m_Shell.Answers = { IDCANCEL };
    Click("btAiDeleteEmbeddingCache");
    EXPECT_TRUE(QFile::exists(sFolder + QStringLiteral("/a.cache")));

    // Simulates one failure: for b.cache the left side is false, so the file is not removed and
    // false is returned. Other names are really deleted, which shows that one failure does not
    // keep a.cache from being removed.
    m_frm->RemoveEmbeddingCacheFile = [](const QString &sFileName) {
        return !sFileName.endsWith(QLatin1String("b.cache")) && QFile::remove(sFileName);
    };
    m_Shell.Answers = { IDOK };
    Click("btAiDeleteEmbeddingCache");
    ASSERT_EQ(m_Shell.MessageBoxCalls.size(), 3u); // the question cancelled, asked again, the warning
    EXPECT_EQ(m_Shell.MessageBoxCalls[2].sText,
        QStringLiteral("以下のファイルの削除に失敗しました。\r\n") + sFolder + QStringLiteral("/b.cache"));
    // nFlags carries more than the icon, so the icon bits are masked out before the comparison.
    EXPECT_EQ(m_Shell.MessageBoxCalls[2].nFlags & MB_ICONMASK, MB_ICONWARNING);
    EXPECT_FALSE(QFile::exists(sFolder + QStringLiteral("/a.cache")));
    EXPECT_TRUE(QFile::exists(sFolder + QStringLiteral("/keep.txt")));
    EXPECT_TRUE(QFile::exists(sFolder + QStringLiteral("/sub/c.cache")));

    // Removes files for real again, so b.cache, left over from the failed run, goes this time.
    m_frm->RemoveEmbeddingCacheFile = [](const QString &sFileName) {
        return QFile::remove(sFileName);
    };
    m_Shell.Answers = { IDOK };
    Click("btAiDeleteEmbeddingCache");
    // Three calls from before, then the question and the success message. The latter is therefore
    // at index 4.
    ASSERT_EQ(m_Shell.MessageBoxCalls.size(), 5u);
    EXPECT_EQ(
        m_Shell.MessageBoxCalls[4].sText, QStringLiteral("Embedding Vector のキャッシュファイルを削除しました。"));
    EXPECT_FALSE(QFile::exists(sFolder + QStringLiteral("/b.cache")));
}
