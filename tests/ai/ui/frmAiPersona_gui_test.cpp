/*
 * Tests the editor for AI personas, its embedding variant and the way the options dialog opens it.
 * The fixture's Run hands the form an entry and the names in use, then executes it; OK writes into
 * that entry, or makes a new one that TakeNewEntry hands over when none was given. Message boxes
 * go to the fake shell, where the tests read them. Settings go to a sandbox, which two dialogs
 * share in the model list test so that the second finds what the first cached.
 */
#include "ai/ui/frmAiPersona.h"

#include "AiUiTestSupport.h"

#include "ai/AiAssistant.h"
#include "ai/AiModelList.h"
#include "settings/AiPersona.h"
#include "settings/KqOption.h"
#include "settings/Settings.h"
#include "settings/ui/AiPersonaListModel.h"
#include "settings/ui/frmOption.h"
#include "support/FakeHttpServer.h"
#include "support/FakeShellServices.h"
#include "support/OptionRestorer.h"
#include "support/QtPrinters.h"
#include "support/SettingsSandbox.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalResult.h"
#include "ui/components/ProtectedPasswordEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace {

class frmAiPersonaTest : public ::testing::Test
{
protected:
    // Runs the dialog over Entry (none: a new one); Act runs inside the
    // modal loop, which is ended when Act left it running.
    int Run(TfrmAiSettingBase &Form, TAiPersona *pEntry, const QStringList &Names,
        const std::function<void()> &Act)
    {
        // The form keeps a plain pointer, so the entry must outlive the dialog. Both fields are
        // set before exec, which is when the steps start to read the controls.
        Form.m_AiEntry = pEntry;
        Form.m_ssNameList = Names;
        return velqtest::RunModal(Form, Act, [&Form] { return Form.exec(); });
    }

    static void ChooseService(TfrmAiSettingBase &Form, const char *pService)
    {
        // The service list and the combo box share their indexes. A name missing from the list
        // gives -1, which clears the choice.
        const int nIndex = int(Form.m_ssAiServiceList.indexOf(QString::fromLatin1(pService)));
        Form.cmbAiService->setCurrentIndex(nIndex);
        // setCurrentIndex does not emit activated, which Qt keeps for choices made by the user, so
        // it is emitted here to have the form react as it would to a real choice.
        emit Form.cmbAiService->activated(nIndex);
    }

    static QStringList Items(const QComboBox &Box)
    {
        QStringList items;
        for (int i = 0; i < Box.count(); ++i)
            items << Box.itemText(i);
        return items;
    }

    velqtest::TSettingsSandbox m_Settings;
    TFakeShellServices m_Shell;
};

} // namespace

// Each failing check shows its message and keeps the dialog open with the
// entry untouched; the checks run in their order.
TEST_F(frmAiPersonaTest, ChecksInOrderKeepTheDialogOpen)
{
    struct TCase
    {
        const char *pService;
        const char *pName;
        const char *pUrl;
        const char *pModel;
        const char *pReasoning;
        const char *pMessage; // none: accepted
    };
    // The first row lacks both name and model, yet only the name is reported, as each check stops
    // the ones after it. "work" collides with "Work" because case is ignored. Anthropic and Google
    // take whole numbers for the reasoning, so -1 passes and 1.5 does not. Azure OpenAI needs a
    // URL but no model, while Ollama needs a URL even when the model is given.
    const TCase cases[] = {
        { "OpenAI", "", "", "", "", "名前を入力してください。" },
        { "OpenAI", "work", "", "", "", "すでに使われている名前です。" },
        { "OpenAI", "New", "", "", "", "モデルを入力してください。" },
        { "Anthropic", "New", "", "m", "x", "推論は整数または空を入力してください。" },
        { "Google", "New", "", "m", "1.5", "推論は整数または空を入力してください。" },
        { "Anthropic", "New", "", "m", "-1", nullptr },
        { "Azure OpenAI", "New", "", "", "", "API ベース URLを入力してください。" },
        { "Azure OpenAI", "New", "https://r.example/x", "", "", nullptr },
        { "Ollama", "New", "", "m", "", "API ベース URLを入力してください。" },
    };
    for (const TCase &c : cases) {
        // The shell lives as long as the test, so messages of earlier cases would otherwise be
        // compared with this one.
        m_Shell.MessageBoxCalls.clear();
        TAiPersona entry;
        entry.Name = QStringLiteral("Home");
        entry.Model = QStringLiteral("keep");
        // A copy from before the dialog, to show that a refused OK wrote nothing into the entry.
        const TAiPersona before = entry;
        TfrmAiPersona form;
        bool bOpenAfterOk = false;
        const int nResult = Run(form, &entry, { "Home", "Work" }, [&] {
            ChooseService(form, c.pService);
            form.txAiName->setText(QString::fromUtf8(c.pName));
            form.cmbAiUrl->setEditText(QString::fromUtf8(c.pUrl));
            form.cmbAiModel->setEditText(QString::fromUtf8(c.pModel));
            form.cmbReasoning->setEditText(QString::fromUtf8(c.pReasoning));
            form.btOk->click();
            // Read inside the modal loop, because RunModal has ended the dialog by the time it
            // returns, whether or not OK was accepted.
            bOpenAfterOk = form.isVisible();
        });
        if (c.pMessage) {
            EXPECT_TRUE(bOpenAfterOk) << c.pMessage;
            EXPECT_EQ(m_Shell.MessageTexts(), QStringList { QString::fromUtf8(c.pMessage) });
            EXPECT_EQ(entry.Name, before.Name);
            EXPECT_EQ(entry.Service, before.Service);
            EXPECT_EQ(entry.Model, before.Model);
        } else {
            // The result is checked for accepted input only; after a refusal it would merely
            // reflect how the loop was ended from outside.
            EXPECT_EQ(nResult, mrOk) << c.pService;
            EXPECT_EQ(entry.Service, QString::fromLatin1(c.pService));
            EXPECT_EQ(entry.Url, QString::fromUtf8(c.pUrl));
            EXPECT_EQ(entry.Reasoning, QString::fromUtf8(c.pReasoning));
        }
    }
}

TEST_F(frmAiPersonaTest, RenamesLoadsAndServiceChanges)
{
    TAiPersona entry;
    entry.Name = QStringLiteral("Home");
    // Lower case on purpose: the form finds the service regardless of case, and OK stores it with
    // the spelling of the list.
    entry.Service = QStringLiteral("openai");
    entry.ApiKey = QStringLiteral("sk-1");
    entry.Model = QStringLiteral("gpt-x");
    entry.MaxTokens = 500;
    entry.Reasoning = QStringLiteral("high");
    entry.AdditionalSystemText = QStringLiteral("be brief");
    TfrmAiPersona form;
    EXPECT_EQ(Run(form, &entry, { "Home", "Work" },
                  [&form] {
                      EXPECT_EQ(form.SelectedService(), QStringLiteral("OpenAI"));
                      EXPECT_EQ(form.txAiApiKey->PasswordText(), QStringLiteral("sk-1"));
                      EXPECT_EQ(form.txMaxTokens->value(), 500);
                      EXPECT_EQ(form.cmbReasoning->currentText(), QStringLiteral("high"));
                      // A change of service resets the token limit and the reasoning, whose
                      // choices differ by service, and fills in the new service's first URL. The
                      // model text stays, so gpt-x is still there.
                      ChooseService(form, "Ollama");
                      EXPECT_EQ(form.txMaxTokens->value(), 0);
                      EXPECT_EQ(Items(*form.cmbReasoning), QStringList({ "", "false", "true", "low", "medium", "high" }));
                      EXPECT_EQ(form.cmbReasoning->currentText(), QString());
                      EXPECT_EQ(form.cmbAiModel->currentText(), QStringLiteral("gpt-x"));
                      EXPECT_EQ(form.cmbAiUrl->currentText(), QStringLiteral("http://localhost:11434/api/"));
                      EXPECT_EQ(Items(*form.cmbAiUrl),
                          QStringList({ "http://localhost:11434/api/", "https://ollama.com/api/" }));
                      ChooseService(form, "Azure OpenAI");
                      // isVisibleTo asks whether the label would show together with the form, so
                      // the answer does not depend on the form itself being on screen.
                      EXPECT_FALSE(form.lbAiModelRequied->isVisibleTo(&form));
                      EXPECT_FALSE(form.cmbAiModel->isEnabled());
                      ChooseService(form, "MSFoundryLocal");
                      EXPECT_FALSE(form.txAiApiKey->isEnabled());
                      EXPECT_FALSE(form.cmbAiUrl->isEnabled());
                      // Going back does not restore the old values: the 500 tokens were dropped on
                      // the first change, which is why the entry ends with 0.
                      ChooseService(form, "OpenAI");
                      // A change of case only is no other name.
                      form.txAiName->setText(QStringLiteral("HOME"));
                      // The list of names in use contains the entry's own name, Home, so the
                      // duplicate check has to leave that one out for HOME to be accepted.
                      form.btOk->click();
                  }),
        mrOk);
    EXPECT_EQ(entry.Name, QStringLiteral("HOME"));
    EXPECT_EQ(entry.Service, QStringLiteral("OpenAI"));
    EXPECT_EQ(entry.MaxTokens, 0);
    EXPECT_EQ(entry.AdditionalSystemText, QStringLiteral("be brief"));

    // A stored service no provider knows: none chosen, and kept on OK.
    TAiPersona unknown;
    unknown.Name = QStringLiteral("Old");
    unknown.Service = QStringLiteral("Retired");
    unknown.Model = QStringLiteral("m");
    TfrmAiPersona second;
    EXPECT_EQ(Run(second, &unknown, { "Old" },
                  [&second] {
                      // With index -1 there is no service to read back, so OK has to leave the
                      // stored one alone instead of writing an empty string.
                      EXPECT_EQ(second.cmbAiService->currentIndex(), -1);
                      EXPECT_EQ(second.cmbAiModel->currentText(), QStringLiteral("m"));
                      second.btOk->click();
                  }),
        mrOk);
    EXPECT_EQ(unknown.Service, QStringLiteral("Retired"));
}

// A new entry starts on OpenAI; the refreshed model list is cached under its
// service and URL, where the embedding dialog finds it; a refused request
// keeps list and cache.
TEST_F(frmAiPersonaTest, NewEntryAndModelListCache)
{
    RegisterAiServices();
    int nStatus = 200;
    // The handler holds nStatus by reference, so changing the variable later changes the next
    // reply. The body stays the same; only the status tells success from refusal.
    velqtest::FakeHttpServer server([&nStatus](const velqtest::TFakeHttpRequest &) {
        return velqtest::TFakeHttpReply::Body(R"({"models":[{"name":"m10"},{"name":"M1"},{"name":"m2"}]})", nStatus,
            nStatus == 200 ? "OK" : "Unauthorized");
    });
    const QString sUrl = server.Url(QStringLiteral("/api/"));
    TfrmAiPersona form;
    EXPECT_EQ(Run(form, nullptr, {},
                  [&] {
                      EXPECT_EQ(form.SelectedService(), QStringLiteral("OpenAI"));
                      EXPECT_EQ(form.cmbAiUrl->currentText(), QString());
                      // The sandbox starts without a cached list, so there is nothing to offer
                      // before the first refresh.
                      EXPECT_EQ(form.cmbAiModel->count(), 0);
                      ChooseService(form, "Ollama");
                      form.cmbAiUrl->setEditText(sUrl);
                      form.btAiModelRefresh->click();
                      // The reply has the order m10, M1, m2. The form sorts without regard to case
                      // and by the value of the digits, so m2 comes before m10.
                      EXPECT_EQ(Items(*form.cmbAiModel), QStringList({ "M1", "m2", "m10" }));
                      nStatus = 401;
                      form.btAiModelRefresh->click();
                      EXPECT_EQ(m_Shell.MessageBoxCalls.size(), 1u);
                      EXPECT_EQ(Items(*form.cmbAiModel), QStringList({ "M1", "m2", "m10" }));
                      form.txAiName->setText(QStringLiteral("Local"));
                      // Index 1 of the sorted list is m2, the model expected in the new entry.
                      form.cmbAiModel->setCurrentIndex(1);
                      form.btOk->click();
                  }),
        mrOk);
    // The form made this entry itself because it was given none, and passes its ownership to the
    // caller here.
    const std::unique_ptr<TAiPersona> created = form.TakeNewEntry();
    ASSERT_TRUE(created);
    EXPECT_EQ(created->Name, QStringLiteral("Local"));
    EXPECT_EQ(created->Model, QStringLiteral("m2"));
    // The key is built from service and URL together, so the same service at another address has
    // its own list. The names are stored joined by commas in sorted order.
    EXPECT_EQ(CreateSettings(m_Settings.Root() + AiModelList::CacheKey(QStringLiteral("Ollama"), sUrl))
                  ->ReadString(QStringLiteral("models"), QString()),
        QStringLiteral("M1,m2,m10"));

    TAiPersona embedding;
    embedding.Name = QStringLiteral("E");
    embedding.Service = QStringLiteral("Ollama");
    embedding.Url = sUrl;
    TfrmAiEmbedding embeddingForm;
    // No refresh is clicked here and the server would still answer 401, so the models must come
    // from the cache. The service and URL have to equal those used above, or the key would differ.
    Run(embeddingForm, &embedding, {}, [&] {
        EXPECT_EQ(embeddingForm.m_ssAiServiceList.indexOf(QStringLiteral("Anthropic")), -1);
        EXPECT_EQ(Items(*embeddingForm.cmbAiModel), QStringList({ "M1", "m2", "m10" }));
        embeddingForm.btCancel->click();
    });
}

// The options dialog's AI page opens the editor through the main window.
TEST_F(frmAiPersonaTest, AddedFromTheOptionsAiPage)
{
    TOptionRestorer options;
    // The list starts empty so that Added is the only name expected at the end, and both options
    // are set before the dialog reads them.
    GlobalOption().AiPersonaList.clear();
    GlobalOption().AiEnabled = true;
    // Takes the place of the main window: it runs the real editor on the persona passed in by
    // reference and returns true only for OK. It runs inside the button click below, which does
    // not return until the editor has closed.
    m_Shell.OnEditAiPersona = [](TAiPersona &Persona, const QStringList &Names) {
        TfrmAiPersona form;
        form.m_AiEntry = &Persona;
        form.m_ssNameList = Names;
        return velqtest::RunModal(
                   form,
                   [&form] {
                       form.txAiName->setText(QStringLiteral("Added"));
                       form.cmbAiModel->setEditText(QStringLiteral("gpt-5"));
                       form.btOk->click();
                   },
                   [&form] { return form.exec(); })
            == mrOk;
    };
    {
        // Inside this block the name options means the dialog and hides the TOptionRestorer
        // outside. The block also ends the dialog's life before the global list is cleared.
        TfrmOption options;
        options.PropertyToForm();
        options.findChild<QPushButton *>(QStringLiteral("btAiAddPersona"))->click();
        // Read from the dialog's own list; the options dialog is not confirmed here, so the check
        // does not look at the global options.
        EXPECT_EQ(options.AiPersonaList().Names(), QStringList { "Added" });
    }
    GlobalOption().AiPersonaList.clear();
}
