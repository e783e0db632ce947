/*
 * Runs the text-file dialogs as visible QFileDialog windows and checks what the calling code gets
 * back from them. A test fills a dialog object, registers a handler with WhenModal and then calls
 * the blocking execute function; the handler works the widgets and closes the window. The handler
 * has to be registered first, because the execute call does not return until the window is closed.
 * Results are then read from the dialog object, which takes over the choices on acceptance and
 * keeps its old values on rejection.
 */
#include "ModalAnswer.h"
#include "support/FakeShellServices.h"
#include "support/QtPrinters.h"
#include "ui/components/FileDialog.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Gives null when the dialog has no combo box of that name, which the last test uses to show that
// a choice was not added.
QComboBox *Choice(QFileDialog &dialog, const char *sName)
{
    return dialog.findChild<QComboBox *>(QLatin1String(sName));
}

// Types a file name as the user would (selectFile skips the edit while it
// has the focus).
void TypeFileName(QFileDialog &dialog, const QString &sName)
{
    // fileNameEdit is the object name inside Qt's own widget-based dialog, so the lookup relies on
    // the native dialog being turned off.
    dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(sName);
}

// Keeps the index order, so one comparison checks both the texts and their positions.
QStringList ItemsOf(const QComboBox &combo)
{
    QStringList items;
    for (int i = 0; i < combo.count(); ++i)
        items << combo.itemText(i);
    return items;
}

// Returns the same object, so a further setting can be chained onto the call. The start values
// differ from what the handlers pick later (filter 1 to 2, encoding 1 to 2, CR to LF), so a
// missing or unwanted write-back is visible.
TSaveTextFileDialogEx &Prepared(TSaveTextFileDialogEx &dialog, const QTemporaryDir &dir)
{
    // Three pairs of label and pattern. The middle pattern holds two masks joined by a semicolon,
    // yet counts as one file type.
    dialog.Filter = QStringLiteral("SQL (*.sql)|*.sql|Text|*.txt;*.log|All|*.*");
    // The filter index counts from 1, while EncodingIndex below counts from 0, so its value 1
    // means Shift_JIS.
    dialog.FilterIndex = 1;
    dialog.InitialDir = dir.path();
    dialog.FileName = QStringLiteral("old.sql");
    dialog.Encodings = { QStringLiteral("UTF-8"), QStringLiteral("Shift_JIS"), QStringLiteral("EUC-JP") };
    dialog.EncodingIndex = 1;
    dialog.LineBreak = tflbCr;
    return dialog;
}

} // namespace

TEST(FileDialog, FilterPairsBecomeFileTypes)
{
    // A label without a pattern is dropped, so "A|*.a|B" gives one entry. Semicolons turn into
    // spaces, *.* turns into a plain *, and an empty filter gives an empty list.
    const std::pair<const char *, QStringList> cases[] = {
        { "A|*.a|B|*.b", { QStringLiteral("A (*.a)"), QStringLiteral("B (*.b)") } },
        { "A|*.a|B", { QStringLiteral("A (*.a)") } },
        { "Text|*.txt;*.log|All|*.*", { QStringLiteral("Text (*.txt *.log)"), QStringLiteral("All (*)") } },
        { "", {} },
    };
    for (const auto &[sFilter, expected] : cases)
        EXPECT_EQ(FilterToNameFilters(QString::fromUtf8(sFilter)), expected) << sFilter;
}

TEST(FileDialog, SaveWithLineBreakGivesTheChoicesOnOkOnly)
{
    TFakeShellServices shell;
    QTemporaryDir dir;
    TSaveTextFileDialogEx dialog;
    Prepared(dialog, dir);

    // Cancel after changing everything: nothing comes back.
    WhenModal<QFileDialog>([&](QFileDialog &shown) {
        // The added labels and combo boxes are found as child widgets, which needs the
        // widget-based dialog.
        EXPECT_TRUE(shown.testOption(QFileDialog::DontUseNativeDialog));
        EXPECT_EQ(shown.acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(shown.nameFilters().size(), 3);
        EXPECT_EQ(
            shown.findChild<QLabel *>(QStringLiteral("EncodingLabel"))->text(), QStringLiteral("エンコーディング:"));
        EXPECT_EQ(shown.findChild<QLabel *>(QStringLiteral("LineBreakLabel"))->text(), QStringLiteral("改行コード:"));
        QComboBox *pLineBreaks = Choice(shown, "LineBreakCombo");
        // This order gives meaning to the indexes used below: index 0 is LF, and the prepared
        // tflbCr shows as CR at index 1.
        EXPECT_EQ(ItemsOf(*pLineBreaks), (QStringList { "LF", "CR", "CR+LF" }));
        EXPECT_EQ(pLineBreaks->currentText(), QStringLiteral("CR"));
        EXPECT_EQ(Choice(shown, "EncodingCombo")->currentText(), QStringLiteral("Shift_JIS"));
        EXPECT_TRUE(Choice(shown, "EncodingCombo")->isEnabled());
        pLineBreaks->setCurrentIndex(0);
        Choice(shown, "EncodingCombo")->setCurrentIndex(2);
        TypeFileName(shown, dir.filePath(QStringLiteral("new.txt")));
        shown.reject();
    });
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(dialog.LineBreak, tflbCr);
    EXPECT_EQ(dialog.EncodingIndex, 1);
    EXPECT_EQ(dialog.FileName, QStringLiteral("old.sql"));
    EXPECT_EQ(dialog.FilterIndex, 1);

    // The same object runs a second time after the cancelled run, with a handler of its own
    // registered before Execute.
    WhenModal<QFileDialog>([&](QFileDialog &shown) {
        Choice(shown, "LineBreakCombo")->setCurrentIndex(0);
        Choice(shown, "EncodingCombo")->setCurrentIndex(2);
        // Entry 1 of the zero-based list is the Text type, which comes back as FilterIndex 2.
        shown.selectNameFilter(shown.nameFilters().at(1));
        TypeFileName(shown, dir.filePath(QStringLiteral("new.txt")));
        // accept() is protected in QFileDialog but public in QDialog. The cast makes the call
        // compile, and since the method is virtual, QFileDialog's own version still runs.
        static_cast<QDialog &>(shown).accept();
    });
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.LineBreak, tflbLf);
    EXPECT_EQ(dialog.EncodingIndex, 2);
    EXPECT_EQ(dialog.FileName, dir.filePath(QStringLiteral("new.txt")));
    EXPECT_EQ(dialog.Files(), QStringList { dialog.FileName });
    EXPECT_EQ(dialog.FilterIndex, 2);
}

TEST(FileDialog, EncodingIsReadBackOnlyWhenShownAndReadable)
{
    struct Case
    {
        bool bShow;
        bool bNoEncodings;
    };
    TFakeShellServices shell;
    QTemporaryDir dir;
    // A hidden list is shown disabled; a list with nothing to choose gives no
    // readable choice. Either way the index stays.
    for (const Case &c : { Case { false, false }, Case { true, true } }) {
        TSaveTextFileDialogEx dialog;
        Prepared(dialog, dir).ShowEncodingList = c.bShow;
        if (c.bNoEncodings)
            dialog.Encodings.clear();
        // Starts as the opposite of the expected value, so the check after Execute fails if the
        // handler did not run.
        bool bEnabled = !c.bShow;
        WhenModal<QFileDialog>([&](QFileDialog &shown) {
            QComboBox *pEncodings = Choice(shown, "EncodingCombo");
            bEnabled = pEncodings->isEnabled();
            EXPECT_FALSE(pEncodings->isHidden());
            // Index 0 differs from the prepared 1, so a read-back that should not happen would
            // show in EncodingIndex.
            pEncodings->setCurrentIndex(0);
            TypeFileName(shown, dir.filePath(QStringLiteral("a.sql")));
            static_cast<QDialog &>(shown).accept();
        });
        ASSERT_TRUE(dialog.Execute());
        EXPECT_EQ(bEnabled, c.bShow);
        EXPECT_EQ(dialog.EncodingIndex, 1);
        EXPECT_EQ(dialog.LineBreak, tflbCr);
    }
}

TEST(FileDialog, OptionsAndKindsShapeTheDialog)
{
    TFakeShellServices shell;
    QTemporaryDir dir;
    // The files must exist, because a dialog in ExistingFiles mode does not accept names it cannot
    // find.
    for (const char *sName : { "a.sql", "b.sql" }) {
        QFile file(dir.filePath(QLatin1String(sName)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    // An open dialog: no line-break choice, several files with the option.
    TOpenTextFileDialog open;
    open.InitialDir = dir.path();
    // Adds the flag to the options already set instead of replacing them.
    open.Options |= ofAllowMultiSelect;
    open.Title = QStringLiteral("Open");
    WhenModal<QFileDialog>([&](QFileDialog &shown) {
        EXPECT_EQ(shown.windowTitle(), QStringLiteral("Open"));
        EXPECT_EQ(shown.acceptMode(), QFileDialog::AcceptOpen);
        EXPECT_EQ(shown.fileMode(), QFileDialog::ExistingFiles);
        EXPECT_EQ(Choice(shown, "LineBreakCombo"), nullptr);
        EXPECT_NE(Choice(shown, "EncodingCombo"), nullptr);
        // Several names are typed in double quotes with a space between them. They carry no path,
        // so they are resolved against the dialog's directory, set by InitialDir.
        TypeFileName(shown, QStringLiteral("\"a.sql\" \"b.sql\""));
        static_cast<QDialog &>(shown).accept();
    });
    ASSERT_TRUE(ExecuteOpenDialog(nullptr, open));
    EXPECT_EQ(open.Files().size(), 2);

    // The plain save dialog: no added choices, the overwrite prompt as asked.
    TSaveTextFileDialogEx save;
    Prepared(save, dir).Options |= ofOverwritePrompt;
    WhenModal<QFileDialog>([&](QFileDialog &shown) {
        EXPECT_EQ(Choice(shown, "EncodingCombo"), nullptr);
        EXPECT_EQ(Choice(shown, "LineBreakCombo"), nullptr);
        EXPECT_FALSE(shown.testOption(QFileDialog::DontConfirmOverwrite));
        // No file of this name exists yet, so the overwrite prompt stays away and accept() can
        // finish.
        TypeFileName(shown, dir.filePath(QStringLiteral("c.xml")));
        static_cast<QDialog &>(shown).accept();
    });
    // The object has the same class as in the extended save tests, so the function called decides
    // that no choices are added. With no controls to read, the prepared encoding and line break
    // stay.
    ASSERT_TRUE(ExecuteClassicSaveDialog(nullptr, save));
    EXPECT_EQ(save.FileName, dir.filePath(QStringLiteral("c.xml")));
    EXPECT_EQ(save.EncodingIndex, 1);
    EXPECT_EQ(save.LineBreak, tflbCr);
}
