/*
 * Runs the SQL editor window against a fake host and fake shell services, covering files,
 * separators, caret, zoom, results, closing and reloading. The shared State works both ways: tests
 * put databases and open documents into it and read back the status panel texts the window sent.
 * Replies to message boxes are queued in Fake.Answers before the call that asks. Many tests change
 * the global options, which a guard restores. Form events such as FormActivate and FormCloseQuery
 * are called directly, so no window manager has to deliver them.
 */
#include "core/EncodingList.h"
#include "core/MemDataSet.h"
#include "core/MessageBoxFlags.h"
#include "core/Utils.h"
#include "editor/FakeSqlQueryHost.h"
#include "editor/frmSqlQuery.h"
#include "settings/KqOption.h"
#include "sql/editor/CodeAssistEditor.h"
#include "support/FakeShellServices.h"
#include "support/QtPrinters.h"
#include "ui/components/KVDBGrid.h"

#include <QComboBox>
#include <QFile>
#include <QApplication>
#include <QLabel>
#include <QStatusBar>
#include <QTabBar>
#include <QVBoxLayout>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// The options the window reads, put back after each test.
struct TOptionGuard
{
    // Must stay the first member: the others are initialised in declaration order and read their
    // saved values through this reference.
    TKqOption &o = GlobalOption();
    TSqlRunOption RunOption = o.SqlRunOption;
    TMultiSqlSeparator Separator = o.SqlSeparater;
    TSqlEditorInitialDatabase InitialDatabase = o.SqlEditorInitialDatabase;
    TDetectFileChange DetectFileChange = o.GenDetectFileChange;
    bool bShiftDispose = o.GenShiftKeyDisposeClose;
    qint32 nMaxRecords = o.DBMaxRecords;
    qint32 nFontSizePct = o.SqlEditorFontSizePct;
    ~TOptionGuard()
    {
        o.SqlRunOption = RunOption;
        o.SqlSeparater = Separator;
        o.SqlEditorInitialDatabase = InitialDatabase;
        o.GenDetectFileChange = DetectFileChange;
        o.GenShiftKeyDisposeClose = bShiftDispose;
        o.DBMaxRecords = nMaxRecords;
        o.SqlEditorFontSizePct = nFontSizePct;
    }
};

class SqlQueryWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The encoding list is built and the options are fixed before the window exists, so a test
        // does not depend on the values it finds.
        BuildEncodingList(932, QString());
        GlobalOption().SqlRunOption = roCaretPos;
        GlobalOption().SqlSeparater = mssSemicolon;
        GlobalOption().SqlEditorFontSizePct = 100;
        State = std::make_shared<TFakeSqlQueryHost::TState>();
        State->ssDatabases = { QStringLiteral("Sample"), QStringLiteral("pg") };
        Window = MakeWindow();
    }

    std::unique_ptr<TfrmSqlQuery> MakeWindow()
    {
        auto window = std::make_unique<TfrmSqlQuery>(std::make_unique<TFakeSqlQueryHost>(State));
        window->resize(900, 600);
        // The lambda reads bShiftDown when the window asks, so a test can press and release Shift
        // at will. It captures the fixture, which the window therefore must not outlive.
        window->SetShiftStateReader([this] { return bShiftDown; });
        return window;
    }

    // Returns the full path. An existing file of that name is replaced, which the changed-file
    // test uses to alter a file behind the window's back.
    QString WriteFile(const QString &sName, const QByteArray &bytes)
    {
        const QString sPath = Dir.filePath(sName);
        QFile file(sPath);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        file.close();
        return sPath;
    }

    // Moves the file's time stamp so that the changed-file check sees it.
    static void Touch(const QString &sPath, int nSeconds)
    {
        QFile file(sPath);
        // ReadWrite keeps the content, whereas WriteOnly alone would empty the file. The file has
        // to be open for setFileTime to work.
        file.open(QIODevice::ReadWrite);
        file.setFileTime(QDateTime::currentDateTime().addSecs(nSeconds), QFileDevice::FileModificationTime);
    }

    // Declared first and so destroyed last: the options are put back after the window is gone.
    // GoogleTest makes a new fixture for each test, so the values are saved before SetUp changes
    // them.
    TOptionGuard Options;
    TFakeShellServices Fake;
    QTemporaryDir Dir;
    std::shared_ptr<TFakeSqlQueryHost::TState> State;
    std::unique_ptr<TfrmSqlQuery> Window;
    bool bShiftDown = false;
};

const QString kJapanese = QStringLiteral("select 'あいうえお漢字テスト' as 名前 from 顧客;");

} // namespace

TEST_F(SqlQueryWindow, FilesOpenWithTheirEncodingAndLineBreak)
{
    // Owns the encoding that the table below holds as a plain pointer, so it has to live as long
    // as the loop.
    const std::unique_ptr<TEncoding> sjis = TEncoding::GetEncoding(932);
    struct TEnc
    {
        const char *name;
        const TEncoding *pWrite;
        QByteArray preamble;
        const TEncoding *pExpected;
    };
    // The text is written with one encoding object and the window must report the entry of the
    // encoding list, compared by pointer. The two UTF-8 rows differ in the preamble alone, which
    // decides between UTF-8 and UTF-8N.
    const TEnc encodings[] = {
        { "sjis", sjis.get(), {}, GetEncodingByIndex(0) },
        { "utf8bom", TEncoding::UTF8(), TEncoding::UTF8()->GetPreamble(), GetEncodingByName(QStringLiteral("UTF-8")) },
        { "utf8n", TEncoding::UTF8(), {}, GetEncodingByName(QStringLiteral("UTF-8N")) },
        { "utf16le", TEncoding::Unicode(), TEncoding::Unicode()->GetPreamble(), GetEncodingByName(QStringLiteral("UTF-16LE")) },
        { "utf16be", TEncoding::BigEndianUnicode(), TEncoding::BigEndianUnicode()->GetPreamble(),
            GetEncodingByName(QStringLiteral("UTF-16BE")) },
    };
    const std::pair<const char *, TTextFileLineBreak> breaks[] = { { "\n", tflbLf }, { "\r", tflbCr }, { "\r\n", tflbCrLf } };
    for (const TEnc &enc : encodings)
        for (const auto &[pBreak, LineBreak] : breaks)
        {
            const QString sBreak = QString::fromLatin1(pBreak);
            const QString sText = kJapanese + sBreak + kJapanese + sBreak + QStringLiteral("select 1;");
            // Encoding name and break number make the file name unique, so the five encodings and
            // three breaks give fifteen separate files.
            const QString sPath = WriteFile(QStringLiteral("%1_%2.sql").arg(enc.name).arg(int(LineBreak)),
                enc.preamble + enc.pWrite->GetBytes(sText));
            const auto window = MakeWindow();
            // No encoding is passed, so the window has to find it from the bytes, by preamble or
            // by content.
            window->OpenSqlAndShow(nullptr, sPath, nullptr);
            // Adds the encoding and the break to a failure message, which would otherwise not tell
            // the combinations apart.
            SCOPED_TRACE(std::string(enc.name) + " " + std::to_string(LineBreak));
            EXPECT_EQ(window->Encoding(), enc.pExpected);
            EXPECT_EQ(State->Panels.value(2), GetEncodingDisplayName(enc.pExpected));
            EXPECT_EQ(window->FileLineBreak(), LineBreak);
            // SqlLines gives the line without its break, while Sql below must return the breaks
            // exactly as they were in the file.
            EXPECT_EQ(window->SqlLines().value(0), kJapanese);
            EXPECT_EQ(window->Sql(), sText);
            EXPECT_FALSE(window->GetModified());
            EXPECT_EQ(window->FileName(), sPath);
            window->close();
        }
}

TEST_F(SqlQueryWindow, TextsAdoptTheirSeparatorOrProcedureMode)
{
    // A line holding just the slash is what switches the separator.
    Window->SetSql(QStringLiteral("begin\n  null;\nend;\n/\n"));
    EXPECT_EQ(Window->SqlSeparator(), mssSlash);
    Window->SetSql(QStringLiteral("select 1;\nselect 2;"));
    // SetSql leaves the separator alone when the text has no separator line, unlike LoadFromFile
    // further down, which resets it.
    EXPECT_EQ(Window->SqlSeparator(), mssSlash);
    EXPECT_EQ(Window->RunOption(), roCaretPos);
    Window->SetEditorText(QStringLiteral("CREATE OR REPLACE FUNCTION f() RETURNS int AS $$ select 1; $$ LANGUAGE sql;"));
    EXPECT_EQ(Window->RunOption(), roProcedureDDL);
    // The window is never shown here, so isVisible would be false for both buttons. isVisibleTo
    // tells whether they would appear if the window did.
    EXPECT_FALSE(Window->btSqlRun->isVisibleTo(Window.get()));
    EXPECT_TRUE(Window->btSqlRunDDL->isVisibleTo(Window.get()));

    // Loading a file without separator lines goes back to the semicolon.
    Window->SetSqlSeparator(mssGO);
    // The indented GO does not count as a separator line, so this file falls back to the
    // semicolon. In the next file, "go" in lower case with trailing blanks does count.
    Window->LoadFromFile(WriteFile(QStringLiteral("plain.sql"), "select 1;\n  GO\nselect 2;\n"));
    EXPECT_EQ(Window->SqlSeparator(), mssSemicolon);
    EXPECT_EQ(State->Panels.value(3), QStringLiteral("SQL区切り : \";\""));
    Window->LoadFromFile(WriteFile(QStringLiteral("go.sql"), "select 1\ngo  \nselect 2\n"));
    EXPECT_EQ(Window->SqlSeparator(), mssGO);

    // The ratio is limited to the range 0.15 to 0.85, so neither the text nor the result area can
    // take up the whole window.
    Window->SetMemoHeightRatio(0.9);
    EXPECT_DOUBLE_EQ(Window->MemoHeightRatio(), 0.85);
    Window->SetMemoHeightRatio(0.1);
    EXPECT_DOUBLE_EQ(Window->MemoHeightRatio(), 0.15);
}

TEST_F(SqlQueryWindow, UnreadableFileKeepsTheText)
{
    Window->SetSql(QStringLiteral("select 1;"));
    // The error must come before any state changes: the old text stays and no file name is taken
    // over.
    EXPECT_THROW(Window->LoadFromFile(Dir.filePath(QStringLiteral("missing.sql"))), EVelqError);
    EXPECT_THROW(Window->OpenSqlAndShow(nullptr, Dir.filePath(QStringLiteral("missing.sql")), nullptr), EVelqError);
    EXPECT_EQ(Window->Sql(), QStringLiteral("select 1;"));
    EXPECT_TRUE(Window->FileName().isEmpty());
}

TEST_F(SqlQueryWindow, CaretSqlOfASelectionIsItsFirstStatement)
{
    Window->SetSql(QStringLiteral("select 1;\nselect 2;\nselect 3;"));
    // Nineteen characters cover "select 1;", the break and "select 2;". Only the first statement
    // is returned, without its semicolon.
    Window->memoSql->SetSelection(0, 19);
    EXPECT_EQ(Window->GetCaretSql(false), QStringLiteral("select 1"));
    // Position 12 lies within the second statement, which starts at 10. Passing true also selects
    // the statement found, as the next checks show.
    Window->memoSql->SetSelection(12, 0);
    EXPECT_EQ(Window->GetCaretSql(true), QStringLiteral("select 2"));
    EXPECT_EQ(Window->memoSql->SelStart(), 10);
    EXPECT_EQ(Window->memoSql->SelText(), QStringLiteral("select 2"));
}

TEST_F(SqlQueryWindow, CaretLabelShowsTheCharacterCode)
{
    const std::unique_ptr<TEncoding> sjis = TEncoding::GetEncoding(932);
    // The encoding is given here, because the label shows the bytes of the character in the file's
    // encoding.
    Window->OpenSqlAndShow(nullptr, WriteFile(QStringLiteral("s.sql"), sjis->GetBytes(QStringLiteral("あ?x"))), GetEncodingByIndex(0));
    // SetCaret counts line and column from 0, while the label counts from 1.
    Window->memoSql->SetCaret(0, 0);
    Window->UpdateCaretPosLabel();
    EXPECT_EQ(State->Panels.value(1), QStringLiteral("(1, 1) 0x82A0"));
    Window->memoSql->SetCaret(0, 1);
    Window->UpdateCaretPosLabel();
    // A real question mark shows its code 0x3F. The bare "?" further down stands for a character
    // the encoding cannot express.
    EXPECT_EQ(State->Panels.value(1), QStringLiteral("(1, 2) 0x3F"));
    Window->memoSql->SetCaret(0, 3);
    Window->UpdateCaretPosLabel();
    // Behind the last character there is no code to show, so the text ends after the position.
    EXPECT_EQ(State->Panels.value(1), QStringLiteral("(1, 4) "));
    Window->memoSql->setText(QStringLiteral("😀"));
    Window->memoSql->SetCaret(0, 0);
    Window->UpdateCaretPosLabel();
    EXPECT_EQ(State->Panels.value(1), QStringLiteral("(1, 1) ?"));

    Window->SetEncoding(GetEncodingByName(QStringLiteral("UTF-8")));
    Window->UpdateCaretPosLabel();
    // The emoji takes two UTF-16 units, which have to be joined into one code point for the label.
    EXPECT_EQ(State->Panels.value(1), QStringLiteral("(1, 1) U+1F600"));
    // CheckEncoding tells whether the current text can be written in an encoding, and the emoji
    // has no form in code page 932.
    EXPECT_FALSE(Window->CheckEncoding(GetEncodingByIndex(0)));
    EXPECT_TRUE(Window->CheckEncoding(GetEncodingByName(QStringLiteral("UTF-8"))));

    // Panel 3 has two uses: it shows the font size when that is not 100 percent, and the separator
    // otherwise.
    GlobalOption().SqlEditorFontSizePct = 130;
    Window->UpdateSqlSeparatorLabel();
    EXPECT_EQ(State->Panels.value(3), QStringLiteral("フォントサイズ : 130%"));
}

TEST_F(SqlQueryWindow, ZoomKeysNeedExactlyCtrlForReset)
{
    Window->show();
    // Shift is accepted with Plus, as on many keyboards that character cannot be typed without it.
    // One step adds 10 percent.
    QTest::keyClick(Window->memoSql, Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(GlobalOption().SqlEditorFontSizePct, 110);
    // Ctrl+0 with Alt or Shift added must not reset the size, as the source string commands use
    // such combinations.
    QTest::keyClick(Window->memoSql, Qt::Key_0, Qt::ControlModifier | Qt::AltModifier);
    QTest::keyClick(Window->memoSql, Qt::Key_0, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(GlobalOption().SqlEditorFontSizePct, 110);
    // Two steps down lead from 110 past 100 to 90, so the reset below has something to undo.
    QTest::keyClick(Window->memoSql, Qt::Key_Minus, Qt::ControlModifier);
    QTest::keyClick(Window->memoSql, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(GlobalOption().SqlEditorFontSizePct, 90);
    EXPECT_EQ(State->Panels.value(3), QStringLiteral("フォントサイズ : 90%"));
    QTest::keyClick(Window->memoSql, Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(GlobalOption().SqlEditorFontSizePct, 100);
    EXPECT_EQ(State->Panels.value(3), QStringLiteral("SQL区切り : \";\""));
}

TEST_F(SqlQueryWindow, RecordCountLabelShowsTimeFilterSelectionAndTheRowLimit)
{
    auto data = std::make_unique<TDataSetData>();
    auto set = std::make_unique<TMemDataSet>();
    set->AddFieldDef(QStringLiteral("ID"), ftInteger);
    set->CreateDataSet();
    for (int i = 1; i <= 5; ++i)
        set->AppendRecord({ i });
    // Puts the cursor on the first record, which gives the 1 in "1/5".
    set->First();
    data->DataSet = std::move(set);
    data->RecordCount = 5;
    data->AllTime = 2500;
    // The limit equals the number of records, so the result may have been cut off, and the label
    // takes its warning colour.
    GlobalOption().DBMaxRecords = 5;
    // Ownership moves to the window, and the returned reference is used from here on. It must not
    // be used after CloseDataSets.
    TDataSetData &added = Window->AddDataSet(std::move(data));
    EXPECT_EQ(Window->lbRecordCount->text(), QStringLiteral("1/5 (2.500s)"));
    EXPECT_EQ(Window->lbRecordCount->palette().color(QPalette::WindowText), QColor(255, 40, 0));
    EXPECT_TRUE(Window->GridDataVisible());

    // IDs 3, 4 and 5 pass the filter, so the label reads "1/3 < 5": position, filtered count, then
    // all records fetched.
    added.DataSet->SetOnFilterRecord([](const TDataSet &d) { return d.Fields(0)->AsInteger() > 2; });
    added.DataSet->SetFiltered(true);
    Window->UpdateDataSetRecordCount();
    EXPECT_EQ(Window->lbRecordCount->text(), QStringLiteral("1/3 < 5 (2.500s)"));

    GlobalOption().DBMaxRecords = 0;
    // Setting the same data set again refreshes the label. With a limit of 0 the warning colour
    // must be gone.
    Window->SetDataSet(added.DataSet.get());
    EXPECT_NE(Window->lbRecordCount->palette().color(QPalette::WindowText), QColor(255, 40, 0));
    Window->CloseDataSets();
    EXPECT_EQ(Window->lbRecordCount->text(), QString());
    EXPECT_EQ(Window->DataSet(), nullptr);
}

TEST_F(SqlQueryWindow, CloseProtocol)
{
    // Refused during a run, modified or not.
    Window->SetBusyAsyncSqlForTest(true);
    EXPECT_FALSE(Window->FormCloseQuery());
    ASSERT_EQ(Fake.MessageBoxCalls.size(), 1u);
    EXPECT_EQ(Fake.MessageBoxCalls[0].sText, QStringLiteral("SQLが実行中のため、この処理を行うことができません。"));
    Window->SetBusyAsyncSqlForTest(false);

    // A modified text asks; Cancel refuses, No closes.
    Window->SetCaption(QStringLiteral("Query-1"));
    Window->memoSql->setText(QStringLiteral("select 1;"));
    Window->memoSql->setModified(true);
    // The replies are used up in order: the first close gets Cancel, the second gets No.
    Fake.Answers = { IDCANCEL, IDNO };
    EXPECT_FALSE(Window->FormCloseQuery());
    EXPECT_EQ(Fake.MessageBoxCalls.back().sText, QStringLiteral("このSQLを保存しますか : Query-1"));
    EXPECT_TRUE(Window->FormCloseQuery());

    // Shift with the option on drops the text without a question.
    GlobalOption().GenShiftKeyDisposeClose = true;
    bShiftDown = true;
    const size_t nCalls = Fake.MessageBoxCalls.size();
    EXPECT_TRUE(Window->FormCloseQuery());
    EXPECT_EQ(Fake.MessageBoxCalls.size(), nCalls);
    bShiftDown = false;

    // Yes saves a file-backed text; cached edits ask once more.
    const QString sPath = WriteFile(QStringLiteral("save.sql"), "select 1;\n");
    Window->OpenSqlAndShow(nullptr, sPath, nullptr);
    Window->memoSql->setText(QStringLiteral("select 2;\nselect 3;"));
    Window->SetUpdateDataCachedForTest(true);
    // Yes answers the question about saving, Cancel the one about discarding cached edits. The
    // close is refused, yet the text has been saved by then, so the modified flag is clear.
    Fake.Answers = { IDYES, IDCANCEL };
    EXPECT_FALSE(Window->FormCloseQuery());
    EXPECT_FALSE(Window->GetModified());
    EXPECT_EQ(Fake.MessageBoxCalls.back().sText, QStringLiteral("サーバーへ未反映の編集があります。破棄してよろしいですか？"));
    QFile file(sPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The bytes match the editor text exactly: no line break is added at the end, and the LF
    // breaks stay.
    EXPECT_EQ(file.readAll(), QByteArray("select 2;\nselect 3;"));
    Window->SetUpdateDataCachedForTest(false);

    // While the main window closes, it has asked already.
    Window->memoSql->setModified(true);
    State->bCloseSequence = true;
    EXPECT_TRUE(Window->FormCloseQuery());
}

TEST_F(SqlQueryWindow, ChangedFileCheck)
{
    GlobalOption().GenDetectFileChange = dfcDialog;
    const QString sPath = WriteFile(QStringLiteral("c.sql"), "select 1;\n");
    Window->OpenSqlAndShow(nullptr, sPath, nullptr);
    // Activation right after opening finds the stored time stamp unchanged and must not ask.
    Window->FormActivate();
    EXPECT_TRUE(Fake.MessageBoxCalls.empty());

    // No: the text stays and the same change is not asked again.
    WriteFile(QStringLiteral("c.sql"), "select 2;\n");
    // Sets the stamp 10 seconds ahead, since a quick rewrite might leave it equal to the old one
    // on a file system with coarse times.
    Touch(sPath, 10);
    Fake.Answers = { IDNO };
    Window->FormActivate();
    ASSERT_EQ(Fake.MessageBoxCalls.size(), 1u);
    EXPECT_EQ(Fake.MessageBoxCalls[0].sText, QStringLiteral("ファイルは他のプログラムで変更されています。読み込みし直しますか？"));
    EXPECT_EQ(Window->Sql(), QStringLiteral("select 1;\n"));
    Window->FormActivate();
    EXPECT_EQ(Fake.MessageBoxCalls.size(), 1u);

    // Yes on a modified text, then Cancel: asked again next time.
    Touch(sPath, 20);
    Window->memoSql->setText(QStringLiteral("edited"));
    // Two questions follow each other here: reload at all, then whether the edits may be lost.
    // Cancel at the second must not mark the change as handled.
    Fake.Answers = { IDYES, IDCANCEL };
    Window->FormActivate();
    EXPECT_EQ(Fake.MessageBoxCalls.back().sText, QStringLiteral("ファイルは編集されていますがよろしいですか？"));
    EXPECT_EQ(Window->Sql(), QStringLiteral("edited"));
    EXPECT_EQ(State->Panels.value(3), QStringLiteral("SQL区切り : \";\""));
    Fake.Answers = { IDYES, IDOK };
    Window->FormActivate();
    // One box from the first round and two from each of the two later rounds make five.
    EXPECT_EQ(Fake.MessageBoxCalls.size(), 5u);
    EXPECT_EQ(Window->Sql(), QStringLiteral("select 2;\n"));

    // A time stamp that cannot be read ends the check silently.
    const TDateTime dtBefore = Window->FileTS();
    // With the file gone its time cannot be read. The remembered stamp has to stay, and no box may
    // appear.
    QFile::remove(sPath);
    Window->FormActivate();
    EXPECT_EQ(Fake.MessageBoxCalls.size(), 5u);
    EXPECT_EQ(Window->FileTS(), dtBefore);
}

TEST_F(SqlQueryWindow, ShowExChoosesTheDatabase)
{
    GlobalOption().SqlEditorInitialDatabase = idPrivWindow;
    // The window is the sole open document, so there is no other editor whose database could be
    // taken.
    State->Documents = { Window.get() };
    Window->ShowEx(nullptr, QStringLiteral("select 1;"));
    // An empty item stands at index 0, before the two databases of the host.
    EXPECT_EQ(Window->cmbDatabase->count(), 3);
    EXPECT_EQ(Window->cmbDatabase->currentIndex(), 0);
    EXPECT_EQ(Window->cmbDatabase->currentText(), QString());

    // With another editor before it, its database item is taken.
    Window->cmbDatabase->setCurrentIndex(2);
    const auto second = MakeWindow();
    // The new window is in the list as well, so it must pass over itself and take the item of the
    // other editor, which is "pg".
    State->Documents = { second.get(), Window.get() };
    second->ShowEx(nullptr);
    EXPECT_EQ(second->cmbDatabase->currentText(), QStringLiteral("pg"));

    // Activation keeps the selection while the list is unchanged, and falls
    // back to the empty item when the database is gone.
    second->FormActivate();
    EXPECT_EQ(second->cmbDatabase->currentText(), QStringLiteral("pg"));
    // The changed list forces the items to be filled anew, and "pg" is no longer among them.
    State->ssDatabases = { QStringLiteral("Sample") };
    second->FormActivate();
    EXPECT_EQ(second->cmbDatabase->currentIndex(), 0);
}

TEST_F(SqlQueryWindow, CommentAndUncommentTheSelectionOrTheCaretLine)
{
    Window->memoSql->setText(QStringLiteral("select 1\nfrom t\n"));
    // Sixteen characters are the whole text, 9 for the first line and 7 for the second, breaks
    // included.
    Window->memoSql->SetSelection(0, 16);
    Window->CommentSelection();
    EXPECT_EQ(Window->Sql(), QStringLiteral("-- select 1\n-- from t\n"));
    // The selection grows with the inserted markers, so that uncommenting straight afterwards hits
    // the same lines.
    EXPECT_EQ(Window->memoSql->SelText(), QStringLiteral("-- select 1\n-- from t\n"));
    Window->UncommentSelection();
    EXPECT_EQ(Window->Sql(), QStringLiteral("select 1\nfrom t\n"));
    // Without a selection the command works on the caret's line alone, here the second.
    Window->memoSql->SetCaret(1, 2);
    Window->CommentSelection();
    EXPECT_EQ(Window->Sql(), QStringLiteral("select 1\n-- from t\n"));
    // The marker "-- " is three characters long, so the caret moves from column 2 to 5 and stays
    // at the same letter. Uncommenting moves it back.
    EXPECT_EQ(Window->memoSql->Col(), 5);
    Window->UncommentSelection();
    EXPECT_EQ(Window->memoSql->Col(), 2);
    EXPECT_EQ(Window->Sql(), QStringLiteral("select 1\nfrom t\n"));
}

// A Japanese script with a result, as a user sees it; with
// VELQ_SCREENSHOT_DIR set the window is also saved there as a picture.
TEST_F(SqlQueryWindow, ShowsAScriptWithAResult)
{
    // Plays the part of the main window around the editor, with a status bar of its own, because
    // the fake host just records the panel texts.
    QWidget frame;
    auto *pLayout = new QVBoxLayout(&frame);
    pLayout->setContentsMargins(0, 0, 0, 0);
    Window->setParent(&frame);
    pLayout->addWidget(Window.get(), 1);
    auto *pStatus = new QStatusBar(&frame);
    // The panel number is used as the index. Numbers 1 to 3 are filled below and label 0 stays
    // empty.
    QLabel *panels[4];
    for (QLabel *&pPanel : panels)
    {
        pPanel = new QLabel(pStatus);
        pStatus->addPermanentWidget(pPanel, 1);
    }
    pLayout->addWidget(pStatus);
    frame.resize(1000, 640);
    frame.show();

    Window->ShowEx(nullptr, QStringLiteral("-- 東京の顧客と注文数\nselect c.顧客番号, c.氏名, count(o.注文番号) as 注文数\n"
                                           "  from 顧客 c\n  left join 注文 o on o.顧客番号 = c.顧客番号\n"
                                           " where c.住所 like '東京都%'\n group by c.顧客番号, c.氏名;\n"));
    Window->cmbDatabase->setCurrentIndex(1);
    auto set = std::make_unique<TMemDataSet>();
    set->AddFieldDef(QStringLiteral("顧客番号"), ftInteger);
    set->AddFieldDef(QStringLiteral("氏名"), ftWideString, 20);
    set->AddFieldDef(QStringLiteral("注文数"), ftInteger);
    set->CreateDataSet();
    const QStringList names { QStringLiteral("山田 太郎"), QStringLiteral("佐藤 花子"), QStringLiteral("鈴木 一郎") };
    // Gives the numbers 1001 to 1003 with order counts of 3, 2 and 1.
    for (int i = 0; i < names.size(); ++i)
        set->AppendRecord({ 1001 + i, names[i], 3 - i });
    set->First();
    auto data = std::make_unique<TDataSetData>();
    data->DataSet = std::move(set);
    data->RecordCount = 3;
    data->AllTime = 42;
    Window->AddDataSet(std::move(data));
    Window->memoSql->SetCaret(1, 7);
    Window->FormActivate();
    // The texts are copied once, after activation, so later changes in State would not reach these
    // labels.
    for (int i = 1; i <= 3; ++i)
        panels[i]->setText(State->Panels.value(i));
    // Lets pending layout and paint events run before sizes are checked and the picture is taken.
    QApplication::processEvents();

    EXPECT_TRUE(Window->pbRuler->isVisible());
    EXPECT_TRUE(Window->gridData->isVisible());
    EXPECT_EQ(Window->tabDataSetList->count(), 1);
    EXPECT_TRUE(Window->tabDataSetList->isVisible());
    // A tab bar squeezed to almost no height would still count as visible, so the height is
    // checked too.
    EXPECT_GT(Window->tabDataSetList->height(), 10);
    EXPECT_EQ(Window->tabDataSetList->tabText(0), QStringLiteral("No.1"));
    EXPECT_EQ(Window->lbRecordCount->text(), QStringLiteral("1/3 (0.042s)"));
    EXPECT_EQ(State->Panels.value(1), QStringLiteral("(2, 8) U+0063"));
    const QString sDir = qEnvironmentVariable("VELQ_SCREENSHOT_DIR");
    if (!sDir.isEmpty())
    {
        EXPECT_TRUE(frame.grab().save(sDir + QStringLiteral("/sqleditor.png")));
    }
    // The fixture's unique_ptr owns the window, but a Qt parent deletes its children. The window
    // must leave the frame before the frame is destroyed, or it would be deleted twice. The checks
    // above are EXPECT, which do not return early and skip this line.
    Window->setParent(nullptr);
}
