/*
 * Tests TAiPersonaListModel, which holds a list of personas for editing and keeps a selection and
 * a default entry in step with every change. Assign fills the model from a vector, an editor
 * callback changes single entries, and AssignTo writes the result back. The default index is a
 * variable outside the model, passed in at construction, so the tests read it directly.
 */
#include "core/VelqError.h"
#include "settings/ui/AiPersonaListModel.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::unique_ptr<TAiPersona>> Entries(std::initializer_list<const char *> Names)
{
    std::vector<std::unique_ptr<TAiPersona>> list;
    for (const char *sName : Names) {
        list.push_back(std::make_unique<TAiPersona>());
        list.back()->Name = QString::fromUtf8(sName);
        // Derived from the name, so a test can see whether the other fields were copied along with
        // it.
        list.back()->Model = list.back()->Name + QStringLiteral("-model");
    }
    return list;
}

// Keeps the editors' contract: an empty name and a name in use (ignoring
// case) other than the entry's own are refused, which leaves the user only
// Cancel.
struct TContractEditor
{
    QString sName;
    // Collected in the object that is called. Tests pass the editor with std::ref, since a copy
    // would keep the messages to itself.
    QStringList Refusals;

    bool operator()(TAiPersona &Persona, const QStringList &Names)
    {
        if (sName.isEmpty()) {
            Refusals << QStringLiteral("名前を入力してください。");
            return false;
        }
        // The entry's own name is let through so that it can be kept or change its letter case. A
        // new or copied entry has an empty name, so this exception never applies to it.
        if (Names.contains(sName, Qt::CaseInsensitive) && sName.compare(Persona.Name, Qt::CaseInsensitive) != 0) {
            Refusals << QStringLiteral("すでに使われている名前です。");
            return false;
        }
        Persona.Name = sName;
        return true;
    }
};

class AiPersonaListModelTest : public ::testing::Test
{
protected:
    void Fill(std::initializer_list<const char *> Names, int nDefault, int nSelected)
    {
        m_Model.Assign(Entries(Names), nDefault);
        // Comes after Assign, which sets the selection to the default entry.
        m_Model.SetItemIndex(nSelected);
    }

    // Must be declared before m_Model, because members are initialised in this order and the model
    // takes this variable.
    qint32 m_nDefault = -1;
    TAiPersonaListModel m_Model { m_nDefault, false };
};

} // namespace

TEST_F(AiPersonaListModelTest, RemovingMovesTheDefaultAndTheSelection)
{
    const struct
    {
        std::initializer_list<const char *> Names;
        int nDefault;
        int nRemoved;
        int nDefaultAfter;
        int nSelectedAfter;
    } cases[] = {
        { { "a" }, 0, 0, -1, -1 }, // the only one, and the default
        { { "a", "b", "c" }, 2, 0, 1, 0 }, // before the default
        { { "a", "b", "c" }, 1, 1, 0, 1 }, // the default among others
        { { "a", "b", "c" }, 0, 2, 0, 1 }, // the last: the new last is selected
        { { "a", "b", "c" }, 0, 1, 0, 1 }, // after the default
    };
    for (const auto &c : cases) {
        // Remove works on the selection, so the entry to remove is selected first. In the second
        // row the default c is at 2; removing a at 0 moves it to 1, and the selection stays at 0,
        // now on b.
        Fill(c.Names, c.nDefault, c.nRemoved);
        m_Model.Remove();
        EXPECT_EQ(m_nDefault, c.nDefaultAfter) << c.nRemoved;
        EXPECT_EQ(m_Model.ItemIndex(), c.nSelectedAfter) << c.nRemoved;
        EXPECT_EQ(m_Model.rowCount(), int(c.Names.size()) - 1);
    }
}

TEST_F(AiPersonaListModelTest, TheFirstEntryAddedToAnEmptyListTakesTheStoredDefault)
{
    // The stored default is 0 although the list is empty. The entry added at index 0 then becomes
    // the default without a call to SetDefault.
    Fill({}, 0, -1);
    TContractEditor Editor { QStringLiteral("First"), {} };
    ASSERT_TRUE(m_Model.AddNew(std::ref(Editor)));
    EXPECT_EQ(m_nDefault, 0);
    EXPECT_TRUE(m_Model.data(m_Model.index(0), TAiPersonaListModel::IsDefaultRole).toBool());
}

TEST_F(AiPersonaListModelTest, SettingTheDefaultTakesTheSelectionOrNone)
{
    Fill({ "a", "b" }, 0, 1);
    m_Model.SetDefault();
    EXPECT_EQ(m_nDefault, 1);
    EXPECT_TRUE(m_Model.data(m_Model.index(1), TAiPersonaListModel::IsDefaultRole).toBool());
    // With nothing selected, SetDefault clears the default instead of keeping the old one.
    m_Model.SetItemIndex(-1);
    m_Model.SetDefault();
    EXPECT_EQ(m_nDefault, -1);
}

TEST_F(AiPersonaListModelTest, SortingIgnoresCaseAndKeepsTheSelectedAndDefaultObjects)
{
    Fill({ "delta", "Bravo", "alpha", "Charlie" }, 0, 3);
    // The objects are compared because the indices change: delta, the default, goes from 0 to 3
    // and Charlie, the selected one, from 3 to 2.
    const TAiPersona *pDefault = m_Model.Item(0);
    const TAiPersona *pSelected = m_Model.Item(3);
    m_Model.Sort();
    EXPECT_EQ(m_Model.Names(), QStringList({ "alpha", "Bravo", "Charlie", "delta" }));
    EXPECT_EQ(m_Model.Item(m_nDefault), pDefault);
    EXPECT_EQ(m_Model.Item(m_Model.ItemIndex()), pSelected);
}

TEST_F(AiPersonaListModelTest, AddingAndCopyingGoThroughTheEditorsNameRules)
{
    Fill({ "Work", "Home" }, 0, 0);
    TContractEditor Editor;
    Editor.sName = QStringLiteral("work");
    EXPECT_FALSE(m_Model.AddNew(std::ref(Editor)));
    Editor.sName.clear();
    EXPECT_FALSE(m_Model.AddNew(std::ref(Editor)));
    // A copy starts without a name; keeping the copied one is refused.
    Editor.sName = QStringLiteral("Work");
    EXPECT_FALSE(m_Model.CopyAdd(std::ref(Editor)));
    EXPECT_EQ(Editor.Refusals,
        QStringList({ "すでに使われている名前です。", "名前を入力してください。", "すでに使われている名前です。" }));
    EXPECT_EQ(m_Model.Count(), 2);

    Editor.sName = QStringLiteral("Alpha");
    // Work is the default at index 0. Adding Alpha sorts the list and puts Work at 2, so the
    // stored index must follow the object.
    const TAiPersona *pDefault = m_Model.Item(m_nDefault);
    ASSERT_TRUE(m_Model.CopyAdd(std::ref(Editor)));
    EXPECT_EQ(m_Model.Names(), QStringList({ "Alpha", "Home", "Work" }));
    EXPECT_EQ(m_Model.ItemIndex(), 0); // the new entry, after sorting
    EXPECT_EQ(m_Model.Item(0)->Model, QStringLiteral("Work-model"));
    EXPECT_EQ(m_Model.Item(m_nDefault), pDefault);
}

TEST_F(AiPersonaListModelTest, ModifyingKeepsItsOwnNameAndAFailingEditorChangesNothing)
{
    Fill({ "Work", "Home" }, 0, 0);
    TAiPersona *pWork = m_Model.Item(0);
    TContractEditor Editor { QStringLiteral("WORK"), {} };
    ASSERT_TRUE(m_Model.Modify(std::ref(Editor)));
    // Read through the pointer taken before the edit, so Modify must change the entry in place and
    // not replace it.
    EXPECT_EQ(pWork->Name, QStringLiteral("WORK"));

    // Changes a field before it throws. The entry in the list must stay untouched, so the editor
    // may only be given a working copy.
    const auto Failing = [](TAiPersona &Persona, const QStringList &) -> bool {
        Persona.Model = QStringLiteral("half-written");
        throw EVelqError(QStringLiteral("editor failed"));
    };
    EXPECT_THROW(m_Model.Modify(Failing), EVelqError);
    EXPECT_EQ(pWork->Model, QStringLiteral("Work-model"));
    EXPECT_THROW(m_Model.AddNew(Failing), EVelqError);
    EXPECT_EQ(m_Model.Count(), 2);
}

TEST(AiPersonaListModel, WritingBackResizesInPlaceAndCopiesTheFieldsOfItsKind)
{
    for (const bool bEmbedding : { false, true }) {
        qint32 nDefault = -1;
        TAiPersonaListModel Model(nDefault, bEmbedding);
        auto Source = Entries({ "a", "b" });
        Source[0]->MaxTokens = 100;
        Source[0]->ApiKey = QStringLiteral("key");
        Model.Assign(Source, 1);
        EXPECT_EQ(nDefault, 1);
        EXPECT_EQ(Model.ItemIndex(), 1);

        // One entry longer than the source, so writing back must shorten it. The pointer to the
        // first entry shows that existing objects are filled, not replaced.
        auto Target = Entries({ "x", "y", "z" });
        const TAiPersona *pFirst = Target[0].get();
        Target[0]->MaxTokens = 7;
        Model.AssignTo(Target);
        ASSERT_EQ(Target.size(), 2u);
        EXPECT_EQ(Target[0].get(), pFirst);
        EXPECT_EQ(Target[0]->Name, QStringLiteral("a"));
        EXPECT_EQ(Target[0]->ApiKey, QStringLiteral("key"));
        // An embedding model leaves the target's own value of 7 alone, while the name and the key
        // are written for both kinds.
        EXPECT_EQ(Target[0]->MaxTokens, bEmbedding ? 7 : 100);

        Model.SetItemIndex(0);
        // After a is removed the selection stays at 0, now on b, so the second call empties the
        // list.
        Model.Remove();
        Model.Remove();
        Model.AssignTo(Target);
        EXPECT_TRUE(Target.empty());
        // The opposite case: an empty target must grow to the two entries. Source still has its
        // entries after the first Assign and can be used again.
        auto Longer = Entries({});
        Model.Assign(Source, 0);
        Model.AssignTo(Longer);
        EXPECT_EQ(Longer.size(), 2u);
    }
}
