/*
 * Runs the kintone reverse dialog against a local fake HTTP server that plays an account with
 * three apps. SetUp points the client's default origin at that server, and Answer chooses the
 * reply from the request's path and JSON body. Tests fill in the sign-in, fetch the app list,
 * select rows and start the generation, then check the requests sent, the messages shown and the
 * document handed to the shell. The remaining tests cover stored settings, the registered opener
 * and the layout of the texts.
 */
#include "er/generate/ERGenerateTestSupport.h"
#include "er/generate/KintoneClient.h"
#include "er/generate/ui/ERGenerateDialogs.h"
#include "er/generate/ui/frmERReverseFromKintone.h"
#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"
#include "support/CutOffTexts.h"
#include "support/FakeHttpServer.h"
#include "support/FakeShellServices.h"
#include "support/LogCapture.h"
#include "support/SettingsSandbox.h"
#include "ui/components/ColorBox.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalResult.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

using velqtest::FakeHttpServer;
using velqtest::TFakeHttpReply;
using velqtest::TFakeHttpRequest;

namespace {

// An account of three apps: ORDERS and BOOK in no space, GUEST in guest
// space 20. Field lists come from the test data; a silent or failing one
// can be asked for.
class frmERReverseFromKintoneTest : public ::testing::Test
{
protected:
    // The server must be running before its address is known, and the origin must be set before a
    // form sends a request. From then on requests go to the fake server and not to the subdomain
    // typed into the form.
    void SetUp() override
    {
        m_Server
            = std::make_unique<FakeHttpServer>([this](const TFakeHttpRequest &Request) { return Answer(Request); });
        TKintoneClient::SetDefaultOrigin(QUrl(m_Server->Url()));
    }
    void TearDown() override
    {
        // The form goes first, while the server and origin it was using are still in place. The
        // origin is global to the client, so it is reset to keep it out of later tests.
        m_Form.reset();
        TKintoneClient::SetDefaultOrigin(QUrl());
    }

    // Tells requests apart by the end of the path: app list, then space name. What is left is
    // taken as a field list and answered by app id.
    TFakeHttpReply Answer(const TFakeHttpRequest &Request)
    {
        const QByteArray Target = Request.Target;
        const QJsonObject Body = Request.Json().object();
        if (Target.endsWith("apps.json") && m_bLongFailingList) {
            // The first page is full with 100 apps, so the client asks again with an offset, and
            // that second request fails.
            if (Body.value("offset").toInt() > 0)
                return TFakeHttpReply::Body("busy", 503, "Unavailable");
            QJsonArray Apps;
            for (int i = 1; i <= 100; ++i)
                Apps.append(QJsonObject { { "appId", QString::number(i) }, { "code", "C" }, { "name", "N" } });
            return TFakeHttpReply::Body(QJsonDocument(QJsonObject { { "apps", Apps } }).toJson());
        }
        if (Target.endsWith("apps.json")) {
            QJsonArray Apps;
            // ORDERS has a null spaceId and BOOK has none at all; both must be read as belonging
            // to no space.
            Apps.append(QJsonObject {
                { "appId", "1" }, { "code", "ORDERS" }, { "name", "Orders" }, { "spaceId", QJsonValue::Null } });
            Apps.append(QJsonObject { { "appId", "2" }, { "code", "BOOK" }, { "name", "Books" } });
            Apps.append(
                QJsonObject { { "appId", "3" }, { "code", "GUEST" }, { "name", "Guest" }, { "spaceId", "20" } });
            return TFakeHttpReply::Body(QJsonDocument(QJsonObject { { "apps", Apps } }).toJson());
        }
        // The space name is given only under the guest path. The same request on the ordinary path
        // is refused, so reading "Partners" proves that the guest path was used.
        if (Target.endsWith("space.json"))
            return Target.startsWith("/k/guest/20/") ? TFakeHttpReply::Body(R"({"name":"Partners"})")
                                                     : TFakeHttpReply::Body("{}", 520, "Refused");
        const QString sApp = Body.value("app").toString();
        if (sApp == m_sSilentApp) {
            // The request gets no reply at all, which keeps the client waiting until it is
            // cancelled.
            TFakeHttpReply Reply;
            Reply.bNoAnswer = true;
            return Reply;
        }
        if (sApp == QLatin1String("1"))
            return TFakeHttpReply::File(QStringLiteral("er/generate/data/kintone/fields_orders.json"));
        // The English list differs from the default one, so the labels in the result tell whether
        // the chosen language was sent.
        if (sApp == QLatin1String("2"))
            return TFakeHttpReply::File(Body.value("lang").toString() == QLatin1String("en")
                    ? QStringLiteral("er/generate/data/kintone/fields_book_en.json")
                    : QStringLiteral("er/generate/data/kintone/fields_book.json"));
        // App 3, GUEST, ends up here, so a generation that includes it fails with 403.
        return TFakeHttpReply::Body(R"({"message":"denied"})", 403, "Forbidden");
    }

    // The new form is built before the old one is replaced. A test that wants to read back what
    // the last form stored must therefore reset m_Form first.
    TfrmERReverseFromKintone &Show()
    {
        m_Form = std::make_unique<TfrmERReverseFromKintone>();
        m_Form->show();
        return *m_Form;
    }

    // Only fills in the boxes and sends nothing. The password is a distinctive text, so that it
    // can be searched for in the settings file and the log.
    TfrmERReverseFromKintone &SignedIn()
    {
        TfrmERReverseFromKintone &Form = Show();
        Form.txSubDomain->setText(QStringLiteral("team"));
        Form.txLoginName->setText(QStringLiteral("me"));
        Form.txPassword->setText(QStringLiteral("s3cret-pw"));
        return Form;
    }

    // Clears first, because a successful list leaves its rows selected. Row numbers start at 0 in
    // list order: 0 is ORDERS, 1 BOOK, 2 GUEST.
    static void Select(TfrmERReverseFromKintone &Form, const QList<int> &Rows)
    {
        Form.ltAppList->clearSelection();
        for (int nRow : Rows)
            Form.ltAppList->item(nRow)->setSelected(true);
    }

    // The paths are in the order of the server's request list, so last() is the latest request.
    QStringList Targets() const
    {
        QStringList ssTargets;
        for (const TFakeHttpRequest &Request : m_Server->Requests())
            ssTargets << QString::fromUtf8(Request.Target);
        return ssTargets;
    }

    // Gives an empty text when the file cannot be opened. A check that something is absent would
    // then pass by itself, so pair it with one for a text that must be there.
    static QString RegistryText()
    {
        QFile File(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/dovrakel/registry.ini"));
        return File.open(QIODevice::ReadOnly) ? QString::fromUtf8(File.readAll()) : QString();
    }

    // Declared first, so it is set up before the other members and torn down after them, the form
    // included.
    velqtest::TSettingsSandbox m_Settings;
    TFakeShellServices m_Shell;
    std::unique_ptr<FakeHttpServer> m_Server;
    QString m_sSilentApp;
    bool m_bLongFailingList = false;
    std::unique_ptr<TfrmERReverseFromKintone> m_Form;
};

} // namespace

TEST_F(frmERReverseFromKintoneTest, SignInIsCheckedThenTheListEnablesTheOptions)
{
    TfrmERReverseFromKintone &Form = Show();
    EXPECT_EQ(Form.windowTitle(), QStringLiteral("kintone アプリをER図に変換"));
    EXPECT_FALSE(Form.txGuestSpaceId->isVisibleTo(&Form));
    EXPECT_EQ(Form.cbPaperSize->currentIndex(), 4);
    EXPECT_EQ(Form.cbLookupRelationColor->Selected(), TColor(0x6BA135));
    EXPECT_EQ(Form.cbSubtableColor->Selected(), TColor(0xFF4100));
    EXPECT_FALSE(Form.pnlOptions->isEnabled());
    EXPECT_FALSE(Form.btERReverse->isEnabled());

    // The rows follow the order in which the form checks its boxes.
    const std::vector<std::pair<QLineEdit *, QString>> Steps {
        { Form.txSubDomain, QStringLiteral("サブドメインを入力してください") },
        { Form.txLoginName, QStringLiteral("ログイン名を入力してください") },
        { Form.txPassword, QStringLiteral("パスワードを入力してください") },
    };
    // Each pass clicks with the next box still empty, expects its message and then fills it. The
    // subdomain gets a text that is not empty but not valid either, so it gets past these checks
    // and fails only at the click after the loop.
    for (const auto &[pEdit, sMessage] : Steps) {
        Form.btGetAppList->click();
        ASSERT_FALSE(m_Shell.MessageBoxCalls.empty());
        EXPECT_EQ(m_Shell.MessageBoxCalls.back().sText, sMessage);
        pEdit->setText(pEdit == Form.txSubDomain ? QStringLiteral("evil.example#") : QStringLiteral("x"));
    }
    Form.btGetAppList->click();
    EXPECT_EQ(m_Shell.MessageBoxCalls.back().sText, QStringLiteral("サブドメインが正しくありません。"));
    // None of the refused clicks above sent anything to the server.
    EXPECT_TRUE(m_Server->Requests().isEmpty());

    Form.txSubDomain->setText(QStringLiteral("team"));
    m_Shell.MessageBoxCalls.clear();
    Form.btGetAppList->click();
    EXPECT_TRUE(m_Shell.MessageBoxCalls.empty()) << m_Shell.MessageTexts().join('\n').toStdString();
    ASSERT_EQ(Form.ltAppList->count(), 3);
    EXPECT_EQ(Form.ltAppList->item(0)->text(), QStringLiteral("1 / ORDERS / Orders"));
    // A guest app's row ends with the name of its space, which takes a request of its own.
    EXPECT_EQ(Form.ltAppList->item(2)->text(), QStringLiteral("3 / GUEST / Guest / Partners"));
    EXPECT_TRUE(Form.App(2).bGuestSpace);
    // A complete list comes with its rows selected, and that is what enables the options and the
    // generate button.
    EXPECT_EQ(Form.ltAppList->selectedItems().size(), 3);
    EXPECT_TRUE(Form.pnlOptions->isEnabled());
    EXPECT_TRUE(Form.btERReverse->isEnabled());
    EXPECT_TRUE(Form.btClose->isEnabled());

    Form.ltAppList->clearSelection();
    EXPECT_FALSE(Form.pnlOptions->isEnabled());
    EXPECT_FALSE(Form.btERReverse->isEnabled());
    // Calls the handler directly, because click() does nothing on a disabled button. The handler
    // has its own check for an empty selection.
    Form.btERReverseClick();
    EXPECT_EQ(m_Shell.MessageBoxCalls.back().sText, QStringLiteral("テーブルを1つ以上選択してください。"));
    Form.ltAppList->item(1)->setSelected(true);
    EXPECT_TRUE(Form.btERReverse->isEnabled());
}

TEST_F(frmERReverseFromKintoneTest, GenerationReadsEveryFieldListThenOpensTheDiagram)
{
    // Stands for the diagram window that the fake shell hands back; the form must keep this
    // pointer in m_frmER.
    QWidget Window;
    m_Shell.pERDocumentWindow = &Window;
    TfrmERReverseFromKintone &Form = SignedIn();
    Form.btGetAppList->click();
    ASSERT_EQ(Form.ltAppList->count(), 3);

    // A failing read opens nothing.
    Form.btERReverse->click();
    // The rows are still selected from the list, so GUEST is read too, and its 403 ends the run.
    // The message is the status followed by the reply's body.
    EXPECT_EQ(m_Shell.MessageTexts(), QStringList { QStringLiteral(R"(403: {"message":"denied"})") });
    EXPECT_TRUE(m_Shell.ERDocumentWindowCalls.empty());
    // The guest app is read under its space's path, and from the preview settings, as production
    // has not been chosen yet.
    EXPECT_TRUE(Targets().contains(QStringLiteral("/k/guest/20/v1/preview/app/form/fields.json")));
    EXPECT_EQ(Form.result(), int(mrNone));

    Select(Form, { 0, 1 });
    Form.cmbLang->setCurrentText(QStringLiteral("en"));
    Form.rbEnvironmentProduction->setChecked(true);
    Form.ckNotNullAndUniqueFieldToKey->setChecked(true);
    Form.btERReverse->click();
    ASSERT_EQ(m_Shell.ERDocumentWindowCalls.size(), 1u) << m_Shell.MessageTexts().join('\n').toStdString();
    EXPECT_EQ(Form.result(), int(mrOk));
    EXPECT_EQ(Form.m_frmER, &Window);
    // Production drops "preview" from the path, and an app outside a guest space has no guest
    // part.
    EXPECT_EQ(Targets().last(), QStringLiteral("/k/v1/app/form/fields.json"));
    EXPECT_EQ(m_Server->Requests().last().Json().object().value("lang").toString(), QStringLiteral("en"));

    const auto &Call = m_Shell.ERDocumentWindowCalls[0];
    EXPECT_EQ(Call.sUndoCaption, QStringLiteral("ER-Diagram Reverse"));
    TERDocument Doc;
    // The shell receives the diagram as text lines, so it is loaded into a new document to look at
    // its entities.
    Doc.OpenDocument(Call.ssDocument, QString());
    EXPECT_EQ(Doc.ProjectName(), QStringLiteral("kintone: team"));
    const TEREntity *Book = Doc.SearchEntity(QStringLiteral("BOOK"));
    ASSERT_TRUE(Book);
    // This label comes from the English field list.
    EXPECT_EQ(Book->GetAttributeByName(QStringLiteral("title"))->LName, QStringLiteral("Title"));
    EXPECT_EQ(Book->GetPk(), QStringLiteral("book_no"));
    EXPECT_TRUE(Doc.SearchEntity(QStringLiteral("ORDERS_items")));
    EXPECT_FALSE(Doc.SearchEntity(QStringLiteral("GUEST")));
}

TEST_F(frmERReverseFromKintoneTest, AFailedListKeepsTheAppsReadBeforeIt)
{
    m_bLongFailingList = true;
    TfrmERReverseFromKintone &Form = SignedIn();
    Form.btGetAppList->click();
    EXPECT_EQ(m_Shell.MessageTexts(), QStringList { QStringLiteral("503: busy") });
    // The 100 apps of the first page stay in the list although the second page failed. They are
    // not selected, so generation stays disabled, while the list button is enabled for another
    // try.
    EXPECT_EQ(Form.ltAppList->count(), 100);
    EXPECT_TRUE(Form.ltAppList->selectedItems().isEmpty());
    EXPECT_FALSE(Form.btERReverse->isEnabled());
    EXPECT_TRUE(Form.btGetAppList->isEnabled());
}

TEST_F(frmERReverseFromKintoneTest, EscEndsTheWaitForASilentServer)
{
    TfrmERReverseFromKintone &Form = SignedIn();
    Form.btGetAppList->click();
    m_sSilentApp = QStringLiteral("2");
    // ORDERS gets its answer and BOOK does not, so the run hangs on the second field list.
    Select(Form, { 0, 1 });
    // The click below does not return while the form waits, so Esc has to come from a timer that
    // fires during the wait. The 300 ms give the run time to reach the silent app.
    QTimer::singleShot(300, &Form, [&Form] {
        EXPECT_TRUE(Form.btCancelRun->isVisible());
        QKeyEvent Esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(Form.ltAppList, &Esc);
    });
    Form.btERReverse->click();
    EXPECT_TRUE(m_Shell.ERDocumentWindowCalls.empty());
    // Cancelling is not reported as an error, and the Esc key ends only the run: the dialog stays
    // open and can generate again.
    EXPECT_TRUE(m_Shell.MessageBoxCalls.empty()) << m_Shell.MessageTexts().join('\n').toStdString();
    EXPECT_EQ(Form.result(), int(mrNone));
    EXPECT_TRUE(Form.isVisible());
    EXPECT_TRUE(Form.btERReverse->isEnabled());
}

TEST_F(frmERReverseFromKintoneTest, SignInIsKeptAndThePasswordOnlyWhenAsked)
{
    // Capturing starts before the first form exists, so the whole exchange is covered.
    TLogCapture Log;
    SignedIn();
    m_Form->ckEasyMultiSelect->click();
    // The settings are in the file once the form is gone, so it is destroyed before the file is
    // read.
    m_Form.reset();
    EXPECT_FALSE(RegistryText().contains(QStringLiteral("s3cret-pw")));
    EXPECT_FALSE(RegistryText().contains(QStringLiteral("\"Password\"=")));
    // Also shows that the file was really read, without which the two checks above would pass on
    // an empty text.
    EXPECT_TRUE(RegistryText().contains(QStringLiteral("\"LoginName\"=\"me\"")));
    {
        TfrmERReverseFromKintone &Form = Show();
        EXPECT_EQ(Form.txSubDomain->text(), QStringLiteral("team"));
        EXPECT_EQ(Form.txLoginName->text(), QStringLiteral("me"));
        EXPECT_EQ(Form.txPassword->text(), QString());
        EXPECT_TRUE(Form.ckEasyMultiSelect->isChecked());
        EXPECT_EQ(Form.ltAppList->selectionMode(), QAbstractItemView::MultiSelection);
        Form.txPassword->setText(QStringLiteral("s3cret-pw"));
        Form.ckSavePassword->setChecked(true);
        // Sends a request with the password in use, so that a log line quoting the sign-in would
        // be caught at the end.
        Form.btGetAppList->click();
        m_Form.reset();
    }
    EXPECT_TRUE(RegistryText().contains(QStringLiteral("\"Password\"=")));
    // The entry exists but does not hold the password in plain text; the next form must still be
    // able to read it back.
    EXPECT_FALSE(RegistryText().contains(QStringLiteral("s3cret-pw")));
    EXPECT_EQ(Show().txPassword->text(), QStringLiteral("s3cret-pw"));
    EXPECT_TRUE(m_Form->ckSavePassword->isChecked());
    m_Form.reset();
    Log.Lines(QStringLiteral("I"));
    EXPECT_FALSE(Log.All().contains(QStringLiteral("s3cret-pw")));
    // Login name and password joined by a colon in Base64 are what kintone's password
    // authentication header carries, so this form must stay out of the log as well.
    EXPECT_FALSE(Log.All().contains(QStringLiteral("me:s3cret-pw").toUtf8().toBase64()));
}

TEST_F(frmERReverseFromKintoneTest, TheMainWindowOpensTheDialogThroughTheRegisteredOpener)
{
    RegisterERGenerateDialogs(m_Shell);
    ASSERT_TRUE(m_Shell.ERReverseFromKintoneWindow);
    QString sTitle;
    // The opener blocks in a modal dialog, so the title is read and the dialog closed from its own
    // event loop.
    QTimer::singleShot(0, [&sTitle] {
        QWidget *pDialog = QApplication::activeModalWidget();
        ASSERT_TRUE(pDialog);
        sTitle = pDialog->windowTitle();
        pDialog->close();
    });
    // Closing the dialog without generating gives no diagram window.
    EXPECT_EQ(m_Shell.ERReverseFromKintoneWindow(), nullptr);
    EXPECT_EQ(sTitle, QStringLiteral("kintone アプリをER図に変換"));
}

// Every label, box and radio button of the dialog shows its whole text.
TEST_F(frmERReverseFromKintoneTest, TheDialogShowsEveryTextWhole)
{
    TfrmERReverseFromKintone &Form = Show();
    // Lets pending layout and show events finish, so the widgets have their final sizes before the
    // texts are measured.
    QApplication::processEvents();
    EXPECT_EQ(velqtest::CutOffTexts(Form), QStringList());
    // Saves a picture of the dialog only when the variable names a folder; the result of the test
    // does not depend on it.
    if (!qEnvironmentVariableIsEmpty("VELQ_SHOT_DIR"))
        Form.grab().save(qEnvironmentVariable("VELQ_SHOT_DIR") + QStringLiteral("/er-kintone-dialog.png"));
}
