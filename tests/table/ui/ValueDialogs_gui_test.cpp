/*
 * Tests the dialogs for row colours, visible columns and dates, and the BLOB editor, over data
 * sets in memory and a fake shell. OnModal queues a callback, the test makes the call that blocks,
 * and the callback checks the dialog from inside its event loop and presses the button that ends
 * it. What the call returned or wrote to its arguments is checked afterwards. The BLOB editor is
 * not modal, so its test works on it directly through a data source.
 */
#include "core/DataSource.h"
#include "core/Encoding.h"
#include "core/EncodingList.h"
#include "core/Field.h"
#include "core/MemDataSet.h"
#include "core/VelqError.h"
#include "sql/editor/CodeAssistEditor.h"
#include "table/FieldChoiceColor.h"
#include "table/ui/DialogShot.h"
#include "table/ui/frmBlobEditor.h"
#include "table/ui/frmFieldChoice_Color.h"
#include "ui/components/ImageControls.h"
#include "ui/components/frmCalendar.h"

#include "support/FakeShellServices.h"

#include <QAction>
#include <QApplication>
#include <Qsci/qscilexer.h>
#include <QCalendarWidget>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTimeEdit>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Runs Work on the modal dialog of type T once it is shown.
template<typename T> void OnModal(std::function<void(T &)> Work)
{
    // Must be queued before the call that shows the dialog. Work is copied into the callback
    // because OnModal has returned by the time it runs. The timer fires once, and with no modal
    // dialog of type T at that moment the assertion fails without pressing anything.
    QTimer::singleShot(0, [Work] {
        auto *pDialog = qobject_cast<T *>(QApplication::activeModalWidget());
        ASSERT_NE(pDialog, nullptr);
        Work(*pDialog);
    });
}

class ValueDialogs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Registers the dialogs with the fake shell, through which the colour test then calls
        // ShowFieldChoiceColor.
        RegisterTableValueDialogs(m_Shell);
        // Seven columns and no rows. The name "a b" holds a space and so has to be quoted in a
        // field list.
        for (const char *pName : { "a", "a b", "c", "d", "e", "f", "g" })
            m_DataSet.AddFieldDef(QLatin1String(pName), ftWideString, 10);
        m_DataSet.CreateDataSet();
    }
    // The colours given to values live outside the fixture, so they are cleared to keep one test
    // from affecting the next.
    void TearDown() override { ClearFieldChoiceColors(); }

    TFakeShellServices m_Shell;
    TMemDataSet m_DataSet;
};

} // namespace

TEST_F(ValueDialogs, ColourColumnsFillFiveListsAndWriteBackWhatTheyHold)
{
    QWidget Grid;
    // Seven names for five lists: G matches column g despite its case, gone matches no column and
    // leaves its list unselected, and f and a find no list left.
    QString sFields = QStringLiteral("G,\"a b\",c,gone,e,f,a");
    OnModal<TfrmFieldChoice_Color>([](TfrmFieldChoice_Color &Dialog) {
        EXPECT_EQ(Dialog.windowTitle(), QStringLiteral("列の値で行を塗り分け"));
        // The seven columns and an empty entry in front, which stands for no column.
        EXPECT_EQ(Dialog.cmbColumn[0]->count(), 8);
        EXPECT_EQ(Dialog.cmbColumn[0]->itemText(0), QString());
        const QStringList ssShown { Dialog.cmbColumn[0]->currentText(), Dialog.cmbColumn[1]->currentText(),
            Dialog.cmbColumn[2]->currentText(), Dialog.cmbColumn[3]->currentText(), Dialog.cmbColumn[4]->currentText() };
        EXPECT_EQ(ssShown, (QStringList { "g", "a b", "c", "", "e" }));
        // The text alone cannot tell an unselected list from the empty entry, as both read as
        // empty; the index is -1 for the first and 0 for the second.
        EXPECT_EQ(Dialog.cmbColumn[3]->currentIndex(), -1);
        SaveDialogShot(Dialog, QStringLiteral("field-choice-color.png"));
        // Choosing the empty entry removes c. Together with the unknown name and the two surplus
        // ones, that leaves g, "a b" and e.
        Dialog.cmbColumn[2]->setCurrentIndex(0);
        Dialog.btOk->click();
    });
    // sFields is both input and output: OK answers true and writes back the names as the data set
    // spells them.
    EXPECT_TRUE(ShellServices().MainWindow().ShowFieldChoiceColor(&Grid, m_DataSet, sFields));
    EXPECT_EQ(sFields, QStringLiteral("g,\"a b\",e"));

    // Cancel leaves the list; reset forgets every value's colour.
    const TColor Before = FieldChoiceColor(QStringLiteral("x\t"));
    // Reset and Cancel are pressed in one visit, so the call has to answer false and leave sFields
    // alone even though the colours were reset.
    OnModal<TfrmFieldChoice_Color>([](TfrmFieldChoice_Color &Dialog) {
        Dialog.btReset->click();
        Dialog.btCancel->click();
    });
    EXPECT_FALSE(ShellServices().MainWindow().ShowFieldChoiceColor(&Grid, m_DataSet, sFields));
    EXPECT_EQ(sFields, QStringLiteral("g,\"a b\",e"));
    // A new colour may by chance equal the old one: draw until it differs.
    bool bNew = false;
    for (int i = 0; i < 5 && !bNew; ++i) {
        // Asking for the colour of a value that has none draws one, and the clear after it makes
        // the next pass draw again.
        bNew = FieldChoiceColor(QStringLiteral("x\t")) != Before;
        ClearFieldChoiceColors();
    }
    EXPECT_TRUE(bNew);
}

TEST_F(ValueDialogs, VisibleColumnsFollowTheirCheckMarks)
{
    // Hides "a b", so the second item has to start unchecked while the first starts checked.
    m_DataSet.Fields(1)->SetVisible(false);
    TfrmDataSetFieldVisible Dialog;
    OnModal<TfrmDataSetFieldVisible>([](TfrmDataSetFieldVisible &Dialog) {
        EXPECT_EQ(Dialog.lstColumns->count(), 7);
        EXPECT_EQ(Dialog.lstColumns->item(0)->checkState(), Qt::Checked);
        EXPECT_EQ(Dialog.lstColumns->item(1)->checkState(), Qt::Unchecked);
        SaveDialogShot(Dialog, QStringLiteral("dataset-field-visible.png"));
        Dialog.btUncheckAll->click();
        Dialog.btOk->click();
    });
    EXPECT_EQ(Dialog.ShowModalEx(nullptr, QString(), m_DataSet), QDialog::Accepted);
    // Unchecking every item and pressing OK must reach the fields themselves, including the one
    // hidden before.
    for (int i = 0; i < m_DataSet.FieldCount(); ++i)
        EXPECT_FALSE(m_DataSet.Fields(i)->Visible()) << i;

    OnModal<TfrmDataSetFieldVisible>([](TfrmDataSetFieldVisible &Dialog) {
        Dialog.btCheckAll->click();
        Dialog.btCancel->click();
    });
    // The same dialog object is shown again; Cancel must discard the new check marks, so the
    // fields stay hidden from the first visit.
    EXPECT_EQ(Dialog.ShowModalEx(nullptr, QString(), m_DataSet), QDialog::Rejected);
    EXPECT_FALSE(m_DataSet.Fields(0)->Visible());
}

TEST_F(ValueDialogs, TheCalendarStartsANullValueAtTodayAndNow)
{
    // Filled from inside the callback, so that the values can be compared after the dialog has
    // gone.
    QDate Shown;
    QTime ShownTime;
    OnModal<TfrmCalendar>([&](TfrmCalendar &Dialog) {
        Shown = Dialog.Calendar->selectedDate();
        ShownTime = Dialog.TimePicker->time();
        SaveDialogShot(Dialog, QStringLiteral("calendar.png"));
        Dialog.btCancel->click();
    });
    TfrmCalendar Calendar(nullptr);
    // Taken just before the call, as the reference for what the dialog picks as its start.
    const QDateTime Before = QDateTime::currentDateTime();
    EXPECT_EQ(Calendar.ShowModalEx(std::nullopt, true), std::nullopt);
    EXPECT_EQ(Shown, Before.date());
    // The clock moves on between the two readings, so a difference of up to two seconds is
    // accepted either way.
    EXPECT_LE(std::abs(ShownTime.secsTo(Before.time())), 2);
}

TEST(BlobEditorPages, EachPageShowsTheBoundValue)
{
    TFakeShellServices Shell;
    TMemDataSet DataSet;
    DataSet.AddFieldDef(QStringLiteral("data"), ftBlob);
    DataSet.CreateDataSet();
    // Encoded with the default encoding. The carriage return and line feed inside it are what the
    // line break list is expected to show.
    const QByteArray Text = GetDefaultEncoding()->GetBytes(QStringLiteral("日本語のテキスト\r\nline 2 ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
    DataSet.AppendRecord({ Text });
    // Data set and source are declared before the editor, so they are destroyed after it.
    TDataSource Source(&DataSet);

    TfrmBlobEditor Editor;
    Editor.SetDataSource(&Source);
    Editor.SetDataField(QStringLiteral("data"));
    Editor.resize(760, 420);
    EXPECT_EQ(Editor.cmbLineBreak->currentIndex(), int(blbCrLf));
    // Counts the encoded bytes, not the characters, which differ for the Japanese part.
    EXPECT_EQ(Editor.StatusText(), QStringLiteral("%1 Bytes").arg(Text.size()));
    SaveDialogShot(Editor, QStringLiteral("blob-text.png"));
    // The text's pop-up menu: its six items; select all takes the whole text.
    QStringList ssItems;
    // Text and shortcut are joined and compared as one list, so the order counts too; the step
    // below relies on select all being last.
    for (const QAction *pAction : Editor.memoText->actions())
        ssItems << pAction->text() + u' ' + pAction->shortcut().toString();
    EXPECT_EQ(ssItems, (QStringList { "元に戻す Ctrl+Z", "やり直し Ctrl+Y", "切り取り Ctrl+X", "コピー Ctrl+C",
                           "貼り付け Ctrl+V", "すべて選択 Ctrl+A" }));
    Editor.memoText->actions().last()->trigger();
    EXPECT_EQ(Editor.memoText->selectedText(), Editor.memoText->text());
    // Its keys still undo one step at a time.
    Editor.show();
    // The editor has been shown and now gets the focus, since the key events go to the text
    // control. Ctrl+End puts the x at the end, and a single Ctrl+Z must remove the x and nothing
    // else.
    const QString sShown = Editor.memoText->text();
    Editor.memoText->setFocus();
    QTest::keyClick(Editor.memoText, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(Editor.memoText, QStringLiteral("x"));
    QTest::keyClick(Editor.memoText, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Editor.memoText->text(), sShown);
    Editor.hide();

    Editor.SetActivePage(TfrmBlobEditor::pgHex);
    // The hex page must hold the stored bytes unchanged, line break included.
    EXPECT_EQ(Editor.HexModel().Bytes(), Text);
    SaveDialogShot(Editor, QStringLiteral("blob-hex.png"));
    Editor.SetActivePage(TfrmBlobEditor::pgBitmap);
    // No bitmap: the 1 by 1 image, no zoom.
    EXPECT_FALSE(Editor.tbZoom->isEnabled());
    SaveDialogShot(Editor, QStringLiteral("blob-bitmap.png"));
    Editor.SetActivePage(TfrmBlobEditor::pgPicture);
    SaveDialogShot(Editor, QStringLiteral("blob-picture.png"));

    // A file that cannot be written names itself; nothing is left behind.
    EXPECT_THROW(Editor.SaveToFile(QStringLiteral("/nonexistent-folder/value.bin")), EFileError);

    // Dragging the zoom bar snaps it.
    Editor.tbZoom->setValue(30);
    // The 30 set above ends up as 40, and the tool tip shows the snapped value.
    EXPECT_EQ(Editor.tbZoom->value(), 40);
    EXPECT_EQ(Editor.tbZoom->toolTip(), QStringLiteral("40%"));

    // The highlighter follows the value's first character.
    Editor.SetActivePage(TfrmBlobEditor::pgText);
    // The first value shows that leading blanks are skipped before the first character is judged.
    // The plain one comes last, so it also shows that an earlier highlighter is taken off again.
    for (const auto &[pszValue, pszLexer] : { std::pair { "  <a x=\"1\"/>", "QsciLexerXML" }, { "{\"a\": [1]}", "QsciLexerJSON" },
             { "plain", "" } }) {
        DataSet.Edit();
        DataSet.Fields(0)->SetAsBytes(QByteArray(pszValue));
        DataSet.Post();
        // Setting the field again after the post makes the editor take up the new value before its
        // highlighter is read.
        Editor.SetDataField(QStringLiteral("data"));
        const QsciLexer *pLexer = Editor.memoText->lexer();
        // No highlighter is turned into an empty name, which is what the plain case expects.
        EXPECT_EQ(pLexer ? QString::fromLatin1(pLexer->metaObject()->className()) : QString(), QLatin1String(pszLexer)) << pszValue;
    }
}
