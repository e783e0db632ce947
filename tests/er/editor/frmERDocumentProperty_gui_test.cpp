#include "ERWindowFixture.h"
#include "er/editor/ERPropertyRules.h"
#include "er/editor/ERUndoManager.h"
#include "er/editor/FontSizeBox.h"
#include "er/editor/frmERDocumentProperty.h"
#include "ui/components/FontNameComboBox.h"
#include "ui/components/ImageControls.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class frmERDocumentPropertyTest : public ERWindowFixture
{
protected:
    void SetUp() override
    {
        ERWindowFixture::SetUp();
        TERDocument Doc;
        Doc.SetProjectName(QStringLiteral("Sales"));
        Doc.SetHeaderLeft(QStringLiteral("old header"));
        Doc.SetFooterRight(QStringLiteral("old footer"));
        m_frmER = OpenDiagram(Doc);
        ASSERT_NE(m_frmER, nullptr);
        m_nSteps = m_frmER->UndoManager().Count();
    }
    TERDocument &Doc() { return m_frmER->Document(); }
    // Opens the dialog through the diagram window's command.
    void Open(std::function<void(TfrmERDocumentProperty &)> Act)
    {
        WhenModal<TfrmERDocumentProperty>(std::move(Act));
        m_frmER->ShowModalERPoperty();
    }
    // Types into the size box and leaves it, as the user does.
    static void TypeSize(TfrmERDocumentProperty &frm, const QString &sKeys)
    {
        frm.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&frm));
        frm.cbFontSize->setFocus(Qt::TabFocusReason);
        frm.cbFontSize->clearEditText();
        QTest::keyClicks(frm.cbFontSize, sKeys);
        frm.txAuthor->setFocus(Qt::TabFocusReason);
    }

    TfrmER *m_frmER = nullptr;
    int m_nSteps = 0;
};

class TDefaultLocale
{
public:
    explicit TDefaultLocale(const QLocale &Locale) { QLocale::setDefault(Locale); }
    ~TDefaultLocale() { QLocale::setDefault(m_Old); }

private:
    QLocale m_Old;
};

} // namespace

TEST_F(frmERDocumentPropertyTest, DatabaseTypeIsFoundByNameBeforeNumberAndShownByLabel)
{
    struct TCase
    {
        const char *pName;
        TRDBMSType Type;
        QString sNameFirst;
        int nExpected;
    } cases[] = {
        { "MySQL name over Oracle type", rtOracle, QStringLiteral("MySQL"), int(rtMySQL) },
        { "no name keeps the type's index", rtPostgreSQL, QString(), int(rtPostgreSQL) },
    };
    for (const TCase &Case : cases) {
        SCOPED_TRACE(Case.pName);
        TERDocument Other;
        if (!Case.sNameFirst.isEmpty())
            Other.SetRDBMSTypeName(Case.sNameFirst);
        Other.SetRDBMSType(Case.Type);
        TfrmERDocumentProperty frm(m_Window.get());
        int nShown = -1;
        QTimer::singleShot(0, &frm, [&] {
            nShown = frm.cbRDBMSType->currentIndex();
            frm.btCancel->click();
        });
        frm.ShowModalEx(Other);
        EXPECT_EQ(nShown, Case.nExpected);
    }
    TfrmERDocumentProperty frm(m_Window.get());
    ASSERT_EQ(frm.cbRDBMSType->count(), 8);
    EXPECT_EQ(frm.cbRDBMSType->itemData(1).toString(), QStringLiteral("IBM DB2"));
    EXPECT_EQ(frm.cbRDBMSType->itemText(1), QStringLiteral("IBM Db2"));
    EXPECT_EQ(frm.cbRDBMSType->itemText(5), TERDocument::GetRDBMSTypeLabel(rtSQLServer2016));
}

TEST_F(frmERDocumentPropertyTest, FontSizeIsClampedWhenLeftAndABadSizeKeepsTheDialogOpen)
{
    struct TCase
    {
        QString sKeys;
        QString sShown;
    } cases[] = {
        { QStringLiteral("2"), QStringLiteral("3") },
        { QStringLiteral("30"), QStringLiteral("24") },
        { QStringLiteral("9.5"), QStringLiteral("9.5") },
        { QStringLiteral("9..5"), QStringLiteral("9.5") },
        { QStringLiteral("1x2"), QStringLiteral("12") },
    };
    Open([&](TfrmERDocumentProperty &frm) {
        for (const TCase &Case : cases) {
            TypeSize(frm, Case.sKeys);
            EXPECT_EQ(frm.cbFontSize->currentText(), Case.sShown) << qPrintable(Case.sKeys);
        }
        EXPECT_TRUE(m_Fake.MessageBoxCalls.empty());
        // "" and "." are no size: named on leaving, and OK neither closes
        // nor writes anything.
        for (const QString &sBad : { QString(), QStringLiteral(".") }) {
            m_Fake.MessageBoxCalls.clear();
            frm.txProjectName->setText(QStringLiteral("Changed"));
            TypeSize(frm, sBad);
            EXPECT_EQ(frm.cbFontSize->currentText(), sBad);
            ASSERT_EQ(m_Fake.MessageBoxCalls.size(), 1u);
            EXPECT_TRUE(m_Fake.MessageBoxCalls[0].sText.contains(QStringLiteral("'%1'").arg(sBad)))
                << qPrintable(m_Fake.MessageBoxCalls[0].sText);
            frm.btOk->click();
            EXPECT_TRUE(frm.isVisible());
            EXPECT_EQ(m_Fake.MessageBoxCalls.size(), 2u);
        }
        frm.btCancel->click();
    });
    EXPECT_EQ(Doc().ProjectName(), QStringLiteral("Sales"));
    EXPECT_FALSE(Doc().Modified);
    EXPECT_EQ(m_frmER->UndoManager().Count(), m_nSteps);
}

TEST_F(frmERDocumentPropertyTest, FontSizeUsesAPointUnderADecimalCommaLocale)
{
    const TDefaultLocale German(QLocale(QLocale::German, QLocale::Germany));
    Doc().SetFontSize(9.5);
    Open([&](TfrmERDocumentProperty &frm) {
        EXPECT_EQ(frm.cbFontSize->currentText(), QStringLiteral("9.5"));
        TypeSize(frm, QStringLiteral("10.5"));
        frm.btOk->click();
    });
    EXPECT_TRUE(m_Fake.MessageBoxCalls.empty());
    EXPECT_EQ(Doc().FontSize(), 10.5);
}

TEST_F(frmERDocumentPropertyTest, MacroButtonsTypeIntoTheLastFocusedEdit)
{
    struct TCase
    {
        int nStart;
        int nLength;
        QString sText;
        int nCaret;
    } cases[] = {
        { 1, 1, QStringLiteral("a%Date%c"), 7 },
        { 2, -1, QStringLiteral("a%Date%c"), 7 },
        { 3, 0, QStringLiteral("abc%Date%"), 9 },
        { 0, 3, QStringLiteral("%Date%"), 6 },
    };
    for (const TCase &Case : cases) {
        const THeaderFooterInsertion Result
            = THeaderFooterInsertion::Insert(QStringLiteral("abc"), Case.nStart, Case.nLength, QStringLiteral("%Date%"));
        EXPECT_EQ(Result.sText, Case.sText);
        EXPECT_EQ(Result.nCaret, Case.nCaret);
    }

    TfrmERDocumentProperty frmOwner(m_Window.get());
    TfrmERHeaderAndFooter frm(&frmOwner);
    frm.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frm));
    frm.txHeaderLeft->setText(QStringLiteral("abc"));
    frm.txHeaderLeft->setSelection(1, 1);
    const int nDate = int(TfrmERHeaderAndFooter::Macros().indexOf(QStringLiteral("%Date%")));
    ASSERT_EQ(frm.InsertButtons.at(nDate)->text(), QStringLiteral("日付"));
    frm.InsertButtons.at(nDate)->click();
    EXPECT_EQ(frm.txHeaderLeft->text(), QStringLiteral("abc")) << "no edit was focused yet";
    frm.txFooterCenter->setFocus(Qt::TabFocusReason);
    frm.txHeaderLeft->setFocus(Qt::TabFocusReason);
    frm.txHeaderLeft->setSelection(1, 1);
    QTest::mouseClick(frm.InsertButtons.at(nDate), Qt::LeftButton);
    EXPECT_EQ(frm.txHeaderLeft->text(), QStringLiteral("a%Date%c"));
    EXPECT_EQ(frm.txHeaderLeft->cursorPosition(), 7);
    EXPECT_FALSE(frm.txHeaderLeft->hasSelectedText());
    EXPECT_EQ(frm.txFooterCenter->text(), QString());
}

TEST_F(frmERDocumentPropertyTest, HeaderAndFooterCancelKeepsTheOldTextsAndOkTakesTheEdits)
{
    for (const bool bOk : { false, true }) {
        SCOPED_TRACE(bOk ? "OK" : "Cancel");
        Open([&](TfrmERDocumentProperty &frm) {
            WhenModal<TfrmERHeaderAndFooter>([&](TfrmERHeaderAndFooter &frmHF) {
                EXPECT_EQ(frmHF.txHeaderLeft->text(), QStringLiteral("old header"));
                EXPECT_EQ(frmHF.txFooterRight->text(), QStringLiteral("old footer"));
                EXPECT_TRUE(frmHF.btOk->isEnabled());
                frmHF.txHeaderLeft->setText(QStringLiteral("%PageNo%"));
                frmHF.txFooterCenter->setText(QStringLiteral("centre"));
                Shoot(frmHF, QStringLiteral("frmERHeaderAndFooter.png"));
                (bOk ? frmHF.btOk : frmHF.btCancel)->click();
            });
            frm.btHeaderAndFooter->click();
            frm.btOk->click();
        });
        EXPECT_EQ(Doc().HeaderLeft(), bOk ? QStringLiteral("%PageNo%") : QStringLiteral("old header"));
        EXPECT_EQ(Doc().FooterCenter(), bOk ? QStringLiteral("centre") : QString());
        EXPECT_EQ(Doc().FooterRight(), QStringLiteral("old footer"));
    }
}

TEST_F(frmERDocumentPropertyTest, ReadOnlyDocumentCanOnlyBeCancelled)
{
    Doc().SetIsReadOnly(true);
    Open([&](TfrmERDocumentProperty &frm) {
        EXPECT_TRUE(frm.txProjectName->isReadOnly());
        EXPECT_TRUE(frm.memoComment->isReadOnly());
        for (QWidget *pControl : std::initializer_list<QWidget *> { frm.cbRDBMSType, frm.cbFontName, frm.cbFontSize,
                 frm.ckShowTag, frm.seMaxEntityRowShow, frm.btHeaderAndFooter, frm.btCompatible, frm.btOk })
            EXPECT_FALSE(pControl->isEnabled()) << qPrintable(pControl->objectName());
        EXPECT_TRUE(frm.btCancel->isEnabled());
        frm.btCancel->click();
    });
    EXPECT_EQ(Doc().ProjectName(), QStringLiteral("Sales"));
    EXPECT_FALSE(Doc().Modified);
    EXPECT_EQ(m_frmER->UndoManager().Count(), m_nSteps);
}

TEST_F(frmERDocumentPropertyTest, OkWritesEveryFieldWithOneUndoStepUnderADiagramWindow)
{
    Open([&](TfrmERDocumentProperty &frm) {
        frm.txProjectName->setText(QStringLiteral("Stock"));
        frm.txAuthor->setText(QStringLiteral("Ito"));
        frm.cbRDBMSType->setCurrentIndex(int(rtPostgreSQL));
        frm.cbFontName->SetValue(QStringLiteral("DejaVu Sans"));
        TypeSize(frm, QStringLiteral("11.5"));
        frm.ckShowTag->setChecked(true);
        frm.ckShowDisableAttributes->setChecked(true);
        frm.seMaxEntityRowShow->setValue(12);
        frm.ckReadOnlyRecommend->setChecked(true);
        frm.memoComment->setPlainText(QStringLiteral("line 1\nline 2"));
        WhenModal<TfrmERDocumentCompatibleProperty>([](TfrmERDocumentCompatibleProperty &frmC) {
            EXPECT_TRUE(frmC.ckBugFixEntityWidth->isChecked()) << "a new document's value";
            frmC.ckBugFixEntityWidth->setChecked(false);
            Shoot(frmC, QStringLiteral("frmERDocumentCompatibleProperty.png"));
            frmC.btOk->click();
        });
        frm.btCompatible->click();
        Shoot(frm, QStringLiteral("frmERDocumentProperty.png"));
        frm.btOk->click();
    });
    EXPECT_EQ(Doc().ProjectName(), QStringLiteral("Stock"));
    EXPECT_EQ(Doc().Author(), QStringLiteral("Ito"));
    EXPECT_EQ(Doc().RDBMSType(), rtPostgreSQL);
    EXPECT_EQ(Doc().RDBMSTypeName(), QStringLiteral("PostgreSQL"));
    EXPECT_EQ(Doc().FontName(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(Doc().FontSize(), 11.5);
    EXPECT_TRUE(Doc().ShowTag());
    EXPECT_TRUE(Doc().ShowDisableAttributes());
    EXPECT_EQ(Doc().MaxEntityRowShow(), 12);
    EXPECT_TRUE(Doc().ReadOnlyRecommend());
    EXPECT_EQ(Doc().Comment(), QStringLiteral("line 1\nline 2"));
    EXPECT_EQ(Doc().HeaderLeft(), QStringLiteral("old header"));
    EXPECT_FALSE(Doc().BugFixEntityWidth());
    EXPECT_TRUE(Doc().Modified);
    EXPECT_EQ(m_frmER->UndoManager().Count(), m_nSteps + 1);

    // Under another owner the document changes without an undo step.
    const int nSteps = m_frmER->UndoManager().Count();
    Doc().Modified = false;
    TfrmERDocumentProperty frm(m_Window.get());
    QTimer::singleShot(0, &frm, [&] {
        frm.txAuthor->setText(QStringLiteral("Sato"));
        frm.btOk->click();
    });
    frm.ShowModalEx(Doc());
    EXPECT_EQ(Doc().Author(), QStringLiteral("Sato"));
    EXPECT_TRUE(Doc().Modified);
    EXPECT_EQ(m_frmER->UndoManager().Count(), nSteps);
}
