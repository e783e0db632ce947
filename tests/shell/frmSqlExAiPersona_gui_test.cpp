/*
 * Checks the menu and the box that choose an AI persona in the main window. Three things are kept
 * apart: the choice in the box, which sets the program's selected persona; the default index in
 * the global options; and the stored copy of that default. The tests emit the menu's aboutToShow
 * themselves to refresh texts and enabled states, trigger items by object name, and compare the
 * results in those places.
 */
#include "core/VelqError.h"
#include "settings/KqOption.h"
#include "shell/MainWindowServerFixture.h"
#include "ui/components/AiPersonaPulldown.h"

#include "support/AiPersonaOptions.h"

#include <QComboBox>
#include <QMenu>

#include <gtest/gtest.h>

namespace {

class AiPersonaMenu : public MainWindowServerFixture
{
protected:
    // Finds a menu item by its object name. A name that does not exist gives null, which the tests
    // dereference without a check, so renaming an item crashes them instead of failing them.
    QAction *Item(const char *pName) const
    {
        return m_Window->AiPersonaMenu()->findChild<QAction *>(QString::fromLatin1(pName));
    }
};

} // namespace

TEST_F(AiPersonaMenu, DefaultItemsFollowTheChoiceAndSaveTheDefault)
{
    TfrmSqlEx &Window = StartWindow({});
    // Not used by name again, but it has to be a named local: a temporary would be destroyed at
    // the end of this statement, before the entries are reached through At.
    const TAiPersonaOptions Personas({ QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") });
    QComboBox *pBox = Window.AiPersonaBox();
    InitializeAiPulldown(pBox);
    ASSERT_FALSE(pBox->isHidden());
    EXPECT_EQ(pBox->toolTip(), QStringLiteral("AIアシスタントの選択"));

    // Emitting the signal by hand runs the menu's refresh without opening a pop-up, which would
    // wait for input.
    emit Window.AiPersonaMenu()->aboutToShow();
    EXPECT_EQ(Item("popmenuAiPersonaSetting")->text(), QStringLiteral("AIアシスタントの全体設定(&A) ..."));
    EXPECT_EQ(Item("popmenuAiPersonaSettingSelected")->text(), QStringLiteral("\"a\" の設定(&S) ..."));
    EXPECT_EQ(Item("popmenuAiPersonaDefault")->text(), QStringLiteral("デフォルトAIアシスタント(\"a\")に戻す(&D)"));
    EXPECT_EQ(Item("popmenuAiPersonaSetDefault")->text(), QStringLiteral("\"a\" をデフォルトAIアシスタントに設定(&S)"));
    // The default chosen: nothing to go back to or to set.
    EXPECT_FALSE(Item("popmenuAiPersonaDefault")->isEnabled());
    EXPECT_FALSE(Item("popmenuAiPersonaSetDefault")->isEnabled());

    // Choosing in the box sets the program's persona; the store is untouched.
    pBox->setCurrentIndex(2);
    // Compares addresses: the selected persona must be the list's own entry, not a copy with the
    // same contents.
    EXPECT_EQ(GlobalOption().AiSelectedPersona(), &TAiPersonaOptions::At(2));
    {
        // A fresh option object loaded from the store shows what was saved, independently of the
        // global one in memory.
        TKqOption Stored;
        Stored.LoadOption();
        EXPECT_EQ(Stored.AiDefaultPersonaIdx, 0);
    }
    emit Window.AiPersonaMenu()->aboutToShow();
    EXPECT_TRUE(Item("popmenuAiPersonaDefault")->isEnabled());
    EXPECT_TRUE(Item("popmenuAiPersonaSetDefault")->isEnabled());

    // trigger() does nothing on a disabled action, so this works only because the refresh above
    // has enabled the item.
    Item("popmenuAiPersonaSetDefault")->trigger();
    EXPECT_EQ(GlobalOption().AiDefaultPersonaIdx, 2);
    {
        TKqOption Stored;
        Stored.LoadOption();
        EXPECT_EQ(Stored.AiDefaultPersonaIdx, 2);
    }

    // Moves the default away from the box's choice, 1 against 2, so that going back to it shows as
    // a change.
    GlobalOption().AiDefaultPersonaIdx = 1;
    Item("popmenuAiPersonaDefault")->trigger();
    EXPECT_EQ(pBox->currentIndex(), 1);
    EXPECT_EQ(GlobalOption().AiSelectedPersona(), &TAiPersonaOptions::At(1));
}

TEST_F(AiPersonaMenu, EditingTheChosenPersona)
{
    TfrmSqlEx &Window = StartWindow({});
    const TAiPersonaOptions Personas({ QStringLiteral("a"), QStringLiteral("b") });
    QComboBox *pBox = Window.AiPersonaBox();
    InitializeAiPulldown(pBox);
    pBox->setCurrentIndex(1);
    QStringList ssNamesGiven;
    // The registered dialog calls through this variable, so each step below can swap the editor's
    // behaviour without registering again.
    std::function<bool(TAiPersona &)> Edit;
    // Only the first of the six dialogs is needed here. It holds references to the locals above,
    // so they must outlive its last call.
    Window.RegisterAiDialogs({ [&](QWidget *, TAiPersona &Persona, const QStringList &ssNames) {
                                  ssNamesGiven = ssNames;
                                  return Edit(Persona);
                              },
        {}, {}, {}, {}, {} });

    Edit = [](TAiPersona &Persona) {
        Persona.Name = QStringLiteral("renamed");
        return true;
    };
    Item("popmenuAiPersonaSettingSelected")->trigger();
    // The list of names includes the edited persona's own, "b", as it was before the edit.
    EXPECT_EQ(ssNamesGiven, (QStringList { QStringLiteral("a"), QStringLiteral("b") }));
    EXPECT_EQ(TAiPersonaOptions::At(1).Name, QStringLiteral("renamed"));
    EXPECT_EQ(pBox->itemText(1), QStringLiteral("renamed"));
    EXPECT_EQ(pBox->currentIndex(), 1);

    // A failing editor leaves the persona as it was, and says so.
    Edit = [](TAiPersona &Persona) -> bool {
        // The name is changed before the throw on purpose: "half" must not reach the stored
        // persona. The exception must not reach the test either, but end as one message.
        Persona.Name = QStringLiteral("half");
        throw EVelqError(QStringLiteral("editor failed"));
    };
    Item("popmenuAiPersonaSettingSelected")->trigger();
    EXPECT_EQ(TAiPersonaOptions::At(1).Name, QStringLiteral("renamed"));
    EXPECT_EQ(m_Fake.MessageTexts().size(), 1);

    // No chosen persona (the default outside the list): nothing to edit.
    GlobalOption().SetAiSelectedPersona(nullptr);
    // Index 5 lies outside the list of two, so with no selection there is no default to fall back
    // on either.
    GlobalOption().AiDefaultPersonaIdx = 5;
    InitializeAiPulldown(pBox);
    emit Window.AiPersonaMenu()->aboutToShow();
    EXPECT_FALSE(Item("popmenuAiPersonaSettingSelected")->isEnabled());
    EXPECT_FALSE(Item("popmenuAiPersonaDefault")->isEnabled());
    EXPECT_FALSE(Item("popmenuAiPersonaSetDefault")->isEnabled());
}
