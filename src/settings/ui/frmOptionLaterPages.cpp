// The options dialog's pages from import/export to the map: their controls,
// each bound to its option key, and how they show and store their fields.
#include "core/HandlerGuard.h"
#include "core/ShellServices.h"
#include "db/vendor/DBVendorOp_Oracle.h"
#include "settings/KqOption.h"
#include "settings/OptionKeys.h"
#include "settings/ui/OptionPageBuilder.h"
#include "settings/ui/frmOption.h"
#include "ui/components/ColorBox.h"
#include "ui/components/CudColors.h"
#include "ui/components/FontNameComboBox.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

namespace {

// Shared by the import/export page and the Excel page, so a format added here is offered on both.
const TTexts DateFormats
    = { "yyyy/MM/dd", "yyyy-MM-dd", "yyyy/M/d", "yyyy/MMM/dd", "yyyy/MM/dd (ddd)", "yyyy-M-d", "MM/dd/yyyy" };
const TTexts TimeFormats = { "hh:mm:ss", "hh:mm", "h:m", "hh:mm", "" };
// The order matches the radio button names of the Excel and clipboard groups, None, DisplayLabel,
// FieldName, Both, because captions and names are passed as two parallel lists. Moving an entry
// here would put the wrong caption on buttons of both pages.
const TTexts ColumnTitles = { "なし", "表示ラベル", "カラム名", "両方" };

// Each entry has the form LANGUAGE_TERRITORY.CHARSET that Oracle expects in NLS_LANG, for example
// JAPANESE, JAPAN and JA16SJIS. Language and territory names may hold spaces, as in "CZECH_CZECH
// REPUBLIC", so the parts are divided by the underscore and the dot alone.
const TTexts OracleNlsLangs = { "AMERICAN_AMERICA.WE8MSWIN1252", "ARABIC_UNITED ARAB EMIRATES.AR8MSWIN1256",
    "BRAZILIAN PORTUGUESE_BRAZIL.WE8MSWIN1252", "BULGARIAN_BULGARIA.CL8MSWIN1251",
    "CANADIAN FRENCH_CANADA.WE8MSWIN1252", "CATALAN_CATALONIA.WE8MSWIN1252", "CROATIAN_CROATIA.EE8MSWIN1250",
    "CZECH_CZECH REPUBLIC.EE8MSWIN1250", "DANISH_DENMARK.WE8MSWIN1252", "DUTCH_THE NETHERLANDS.WE8MSWIN1252",
    "ENGLISH_UNITED KINGDOM.WE8MSWIN1252", "ESTONIAN_ESTONIA.BLT8MSWIN1257", "FINNISH_FINLAND.WE8MSWIN1252",
    "FRENCH_FRANCE.WE8MSWIN1252", "GERMAN_GERMANY.WE8MSWIN1252", "GREEK_GREECE.EL8MSWIN1253",
    "HEBREW_ISRAEL.IW8MSWIN1255", "HUNGARIAN_HUNGARY.EE8MSWIN1250", "ICELANDIC_ICELAND.WE8MSWIN1252",
    "INDONESIAN_INDONESIA.WE8MSWIN1252", "ITALIAN_ITALY.WE8MSWIN1252", "JAPANESE_JAPAN.JA16SJIS",
    "KOREAN_KOREA.KO16MSWIN949", "LATIN AMERICAN SPANISH_VENEZUELA.WE8MSWIN1252", "LATVIAN_LATVIA.BLT8MSWIN1257",
    "LITHUANIAN_LITHUANIA.BLT8MSWIN1257", "MEXICAN SPANISH_MEXICO.WE8MSWIN1252", "NORWEGIAN_NORWAY.WE8MSWIN1252",
    "POLISH_POLAND.EE8MSWIN1250", "PORTUGUESE_PORTUGAL.WE8MSWIN1252", "ROMANIAN_ROMANIA.EE8MSWIN1250",
    "RUSSIAN_RUSSIA.CL8MSWIN1251", "SIMPLIFIED CHINESE_CHINA.ZHS16GBK", "SLOVAK_SLOVAKIA.EE8MSWIN1250",
    "SPANISH_SPAIN.WE8MSWIN1252", "SWEDISH_SWEDEN.WE8MSWIN1252", "THAI_THAILAND.TH8TISASCII",
    "TRADITIONAL CHINESE_TAIWAN.ZHT16MSWIN950", "TURKISH_TURKEY.TR8MSWIN1254", "UKRAINIAN_UKRAINE.CL8MSWIN1251",
    "VIETNAMESE_VIETNAM.VN8MSWIN1258" };

} // namespace

// Fills the sheets that BuildPages has already made, so it must run after the loop there: PageForm
// looks up each page's form by object name. Each block puts one builder on one page, and all
// builders share m_Bindings, the list through which PropertyToForm and FormToProperty later move
// the values. The first string of a control is its object name, which other methods of the dialog
// use to find it, and the second is its option key. Renaming the first breaks findChild lookups,
// and changing the second breaks the tie to the stored option.
void TfrmOption::BuildLaterPages()
{
    {
        TPageBuilder b(PageForm(opImpExp), m_Bindings);
        // Button names and captions pair up by position: rbIEQmSingle is the one captioned
        // シングルクォート. A new choice has to go into both lists at the same place.
        b.Buttons({ "rbIEQmNone", "rbIEQmSingle", "rbIEQmDouble" }, { "なし", "シングルクォート", "ダブルクォート" },
            "IEQuotateMark", "インポート／エクスポートの文字列項目を括る記号", nullptr, qmDouble);
        b.Check("ckIEQuotateAll", "IEQuotateAll", "全てのデータ(NULL以外)をクォート記号で括る");
        b.Check("ckIEQuotateNull", "IEQuotateNull", "NULLをクォート記号で括って出力(非推奨)")
            ->setToolTip(
                U("Kq:SQL Dv-4はクォートされない空データをNULLとして扱うため、NULLとしてインポートできなくなります。"));
        b.List("cmbIEDateFormat", "IEDateFormat", "日付フォーマット", DateFormats, true);
        b.List("cmbIETimeFormat", "IETimeFormat", "時刻フォーマット", TimeFormats, true);
        // Here the column name comes before the display label, the reverse of ColumnTitles, and
        // there is no "both" choice. That is why this group has its own captions and can't take
        // the shared list.
        b.Buttons({ "rbIEUtNone", "rbIEUtFieldName", "rbIEUtDisplayLabel" }, { "なし", "カラム名", "表示ラベル" },
            "IEUseTitle", "エクスポートのカラムタイトル", nullptr, utDisplayLabel);
        b.Check("ckIEPopupLoadDialog", "IEPopupLoadDialog", "インポート時に読み取り設定ダイアログを出す");
        b.Check("ckIEISO8601Separator", "IEISO8601Separator", "日付と時刻の区切りに 'T' を使用する(ISO8601形式)");
        b.Text("txIENullString", "IENullString", "NULLを表す文字列");
        b.Note("クォート文字を含まないでください。");
    }
    // Gathers colour boxes from the Excel and clipboard blocks, so it is declared outside both.
    // The loop after the clipboard page then gives them the CUD colours in one place.
    std::vector<TColorBox *> cudBoxes;
    {
        TPageBuilder b(PageForm(opExcel), m_Bindings);
        b.List("cmbExcelDateFormat", "ExcelDateFormat", "日付フォーマット", DateFormats, true);
        b.List("cmbExcelTimeFormat", "ExcelTimeFormat", "時刻フォーマット", TimeFormats, true);
        b.Check("ckExcelFrame", "ExcelFrame", "フレームをつける");
        b.Check("ckExcelTitle_DBName", "ExcelTitle_DBName", "データベース名");
        // Object name and option key are independent strings and differ in case here, Timestamp
        // against TimeStamp. Keep each as it is when editing, since neither is derived from the
        // other.
        b.Check("ckExcelTitle_Timestamp", "ExcelTitle_TimeStamp", "日付と時刻");
        b.Check("ckExcelTitle_UserId", "ExcelTitle_UserId", "ユーザーID");
        b.Buttons({ "rbExcelCalumnTitleNone", "rbExcelCalumnTitleDisplayLabel", "rbExcelCalumnTitleFieldName",
                      "rbExcelCalumnTitleBoth" },
            ColumnTitles, "ExcelColumnTitleType", "カラムタイトル");
        cudBoxes.push_back(b.Color("cmbExcelHeaderFontColor", "ExcelHeaderFontColor", "文字色"));
        cudBoxes.push_back(b.Color("cmbExcelHeaderColor", "ExcelHeaderColor", "背景色"));
        b.Number("seExcelMaxColumnWidth", "ExcelMaxColumnWidth", "カラムの最大幅", 1, 1000);
        b.Check("ckExcelOutputNull", "ExcelOutputNull", "NULL の時に文字列を出力する");
        b.Check("ckExcelSqlMultiSheet", "ExcelSqlMultiSheet",
            "複数結果セットをExcelへ出力するときシートごとに分けて結果セットを出力する");
        // A font choice runs TempApply at once instead of waiting for OK. The call goes through
        // GuardHandler, as an exception must not escape into Qt's event handling.
        b.Font("cmbExcelFontName", "ExcelFontName", "フォント")->OnChange = [this](TFontNameComboBox *) {
            GuardHandler([this] { TempApply(); });
        };
        b.Check("ckExcelAutoFit", "ExcelAutoFit", "セル幅の自動調整");
        b.Check("ckExcelChangeEvenColor", "ExcelChangeEvenColor", "偶数行の色を変更（グリッドの設定に依存）");
        cudBoxes.push_back(b.Color("cmbExcelNullFontColor", "ExcelNullFontColor", "NULL の文字の色"));
    }
    {
        TPageBuilder b(PageForm(opClipboard), m_Bindings);
        b.Buttons({ "rbClipboardCalumnTitleNone", "rbClipboardCalumnTitleDisplayLabel",
                      "rbClipboardCalumnTitleFieldName", "rbClipboardCalumnTitleBoth" },
            ColumnTitles, "ClipboardColumnTitleType", "カラムタイトル");
        cudBoxes.push_back(b.Color("cmbClipboardHeaderFontColor", "ClipboardHeaderFontColor", "文字色"));
        cudBoxes.push_back(b.Color("cmbClipboardHeaderColor", "ClipboardHeaderColor", "背景色"));
        b.Check("ckClipboardOutputFrame", "ClipboardOutputFrame", "フレームをつける");
        b.Check("ckClipboardOutputNull", "ClipboardOutputNull", "NULL の時に文字列を出力する");
        b.Check("ckClipboardCopyTime0", "ClipboardCopyTime0", "日付時刻で、時刻が0:00:00のときも出力する");
        b.Check("ckClipboardCopyAllString", "ClipboardCopyAllString", "すべて文字列型としてコピーする");
        // The toggled signal also fires when code changes the tick, so filling the form from the
        // options updates the dependent frame box as well as a user's click does. It stays silent
        // when the tick keeps its value, which is why this method also calls the handler once at
        // its end.
        connect(b.Check("ckClipboardWithHtmlFormat", "ClipboardWithHtmlFormat",
                    "HTML形式でコピーする (Excelへ書式付で貼り付け可能)"),
            &QCheckBox::toggled, this, [this] { ClipboardHtmlFormatClick(); });
        // Made without a row of its own because it sits beside the font box below, in one row with
        // the "pt." label. It therefore has to exist before the call to b.Font.
        QComboBox *htmlFontSize = b.UnplacedList("cmbClipboardHtmlFontSize", "ClipboardHtmlFontSize",
            { "6", "6.5", "7", "7.5", "8", "8.5", "9", "9.5", "10", "10.5", "11", "12", "14", "16", "20", "24" }, true);
        // Four characters are just enough for the longest entry, "10.5"; a fifth typed character
        // is not accepted. The lineEdit() call needs an editable combo box, since Qt returns null
        // for any other, so the last argument of UnplacedList must stay true.
        htmlFontSize->lineEdit()->setMaxLength(4);
        htmlFontSize->setMinimumContentsLength(4);
        TFontNameComboBox *htmlFont = b.Font("cmbClipboardHtmlFontName", "ClipboardHtmlFontName",
            "HTML出力時のフォント", b.Beside(htmlFontSize, new QLabel(U("pt."), b.Body())));
        htmlFont->SetUsingNoSelect(true);
        htmlFont->OnChange = [this](TFontNameComboBox *) {
            GuardHandler([this] { TempApply(); });
        };
        b.Check("ckClipboardPasteEmptyCellToNull", "ClipboardPasteEmptyCellToNull",
            "ペースト時に空の文字列をNULLとして扱う");
        b.Check("ckClipBoardChangeEvenColor", "ClipBoardChangeEvenColor", "偶数行の色を変更（グリッドの設定に依存）");
        b.Color("cmbClipboardNullFontColor", "ClipboardNullFontColor", "NULL の文字の色");
    }
    // Runs before the automatic entry is inserted below, so that the position given there counts
    // in the finished list.
    for (TColorBox *box : cudBoxes)
        AddCudColors(*box, true, true);
    // Only the two header font colours get the automatic choice, which stands for white or black
    // depending on the background and is held as clNone. Index 1 makes it the second entry. The
    // boxes are found by the object names given above and the result is used unchecked, so a
    // renamed box must be renamed here too.
    for (const char *sName : { "cmbExcelHeaderFontColor", "cmbClipboardHeaderFontColor" })
        findChild<TColorBox *>(QLatin1String(sName))->InsertItem(1, U("自動(背景色より白or黒)"), clNone);
    {
        TPageBuilder b(PageForm(opER), m_Bindings);
        b.Check("ckERSnapObjectFlag", "ERSnapObjectFlag", "オブジェクトをスナップする");
        b.Number("spERSnapObjectInterval", "ERSnapObjectInterval", nullptr, 1, 10, "mm 間隔");
        TColorBox *dataTypeColor = b.Color("cmbERDataTypeColor", "ERDataTypeColor", "データ型の色");
        // The colour box is hidden but still built through the builder with its option key, so the
        // option keeps its place among the bindings.
        dataTypeColor->hide();
        // The caption is a separate widget of the form layout and would stay visible alone if only
        // the field were hidden. labelForField returns null for a field without a label, hence the
        // test.
        if (QWidget *label = PageForm(opER)->labelForField(dataTypeColor))
            label->hide();
        b.Check("ckERUseDraftMode", "ERUseDraftMode",
            "ドラッグ時にドラフトモードで表示する（テーブルやカラム数が多い場合 ON にする）");
        b.Check("ckERWheelScroll", "ERWheelScroll", "ホイールでスクロールする（未チェック時はズーム）");
        b.Check("ckERLineAntiAlias", "ERLineAntiAlias", "ライン描画にアンチエリアスを利用する");
        b.List("cmbERTextAntiAlias", "ERTextAntiAlias", "テキスト描画",
            { "アンチエリアスしない", "アンチエリアスする", "ClearTypeを使う" });
        b.Check("ckERAddRelationMode", "ERAddRelationMode",
            "リレーションシップを追加したとき、子エンティティにカラムを追加するかダイアログで選択する");
        b.List("cmbERDelRelationMode", "ERDelRelationMode", "リレーションシップを削除したとき",
            { "ダイアログで選択する", "子エンティティの対応カラムを削除する", "子エンティティに対して何もしない" });
        // The key has no ER prefix, unlike the object name and the other keys of this page.
        b.Check("ckERLoadTimeValidation", "LoadTimeValidation", "ファイルロード時にエラーの検証を行う");
        // Created before the text field because it is handed to b.Text as the widget beside it.
        // Its object name is the one showEvent uses to give it the folder picture.
        auto *browse = new QPushButton(U("..."), b.Body());
        browse->setObjectName(QStringLiteral("btSelectERTemplateFile"));
        QLineEdit *edit = b.Text("txERTemplateFile", "ERTemplateFile", "初期作成時のテンプレート", browse);
        // The lambda holds the edit pointer by value. Passing this as the context makes Qt drop
        // the connection when the dialog is destroyed.
        connect(browse, &QPushButton::clicked, this, [this, edit] {
            BrowseFile(edit, U("ERファイル新規作成時のテンプレートファイルを選択"),
                U("ERファイル (*.kqer);;すべてのファイル (*)"));
        });
    }
    BuildAiPage();
    {
        TPageBuilder b(PageForm(opMcp), m_Bindings);
        b.Note("Kq:SQL Dv-4 は stdio MCPサーバー機能を持っており、Claude Code や Codex などの "
               "AIエージェントからSQLを編集できます。");
        b.Check("ckMcpEnabled", "McpEnabled", "MCP サーバー機能を有効にする");
        b.List("cmbMcpSqlPermission", "McpSqlPermission", "SQLの実行許可",
            { "許可しない", "クエリーのみ許可", "すべて許可" });
        // The text needs an anchor for QLabel to emit linkActivated. The target "#" is a mere
        // placeholder: the handler ignores it, and QLabel opens no link by itself unless told to.
        auto *description
            = new QLabel(QStringLiteral("<a href=\"#\">%1</a>").arg(U("MCP サーバー機能の説明")), b.Body());
        description->setObjectName(QStringLiteral("lbMcpDescription"));
        connect(
            description, &QLabel::linkActivated, this, [this] { GuardHandler([this] { lbMcpDescriptionClick(); }); });
        b.Row(nullptr, description);
    }
    {
        TPageBuilder b(PageForm(opOracle), m_Bindings);
        b.Memo("memoOracleSessionParams", "OracleSessionParams", "セッションパラメータ");
        b.List("cmbOracleNlsLang", "OracleNlsLang", "NLS_LANG", OracleNlsLangs, true);
        b.Check("ckOracleTrimChar", "OracleTrimChar", "CHAR型データの空白を除去(右側trim)する");
        // The Oracle homes are looked up when the page is built, so the list is created empty and
        // filled right after. A home installed while the dialog object exists does not appear in
        // it.
        QStringList homes;
        TDBVendorOp_Oracle::ListupOracleHome(homes);
        b.List("cmbOracleHome", "OracleHome", "ORACLE_HOME", {}, true)->addItems(homes);
        b.Check("ckOracleDelayedReadBlob", "OracleDelayedReadBlob", "BLOBの遅延読み込み");
        b.Check("ckOracleTImestampWithTimeZoneToString", "OracleTimestampWithTimeZoneToString",
            "TIMESTAMP WITH TIME ZONE(タイムゾーンを含む日付時刻) を文字列として扱う");
        // The lower bound has to stay 0, because the text beside the field tells the user that 0
        // turns the notice off. The highest value is 180 days.
        b.Number("seOracleNotifyPasswordLockDays", "OracleNotifyPasswordLockDays", "パスワード有効期限切れ通知", 0, 180,
            "日前 (0 にすると通知しなくなります)");
    }
    // With a single control on the page, a temporary builder is enough; it is gone at the end of
    // the statement, while the control and its binding remain.
    TPageBuilder(PageForm(opDb2), m_Bindings)
        .Check("ckDb2TromCommentDb2_400", "Db2TromCommentDb2_400",
            "DB2/400 でテーブル・カラムのコメント中の空白をトリムする");
    {
        TPageBuilder b(PageForm(opSQLServer), m_Bindings);
        b.Check("ckSQLServerDirectConnection", "SQLServerDirectConnection", "OLE DB Provider を使わず直接接続する");
        b.Check("ckSQLServerDateTimeOffsetToString", "SQLServerDateTimeOffsetToString",
            "datetimeoffset (タイムゾーンを含む日付時刻) を文字列として扱う");
    }
    // Shared by the PostgreSQL and SQLite pages, hence declared outside their blocks. MySQL states
    // its own limit of 65535 bytes and doesn't use it.
    const char *sShortText = "(8192バイトまでしか扱えなくなります。)";
    {
        TPageBuilder b(PageForm(opPgSQL), m_Bindings);
        b.Check("ckPgSQLTextToString", "PgSQLTextToString",
            "TEXT型をラージオブジェクト（CLOB）型ではなく、文字列型として扱う。", sShortText);
        b.Check("ckPgSQLDelayedReadBlob", "PgSQLDelayedReadBlob", "BLOBの遅延読み込み");
        b.Check("ckPgSQLEnumTempSchema", "PgSQLEnumTempSchema", "pg_temp_XXX, pg_toast_temp_XXX スキーマを列挙する");
    }
    {
        TPageBuilder b(PageForm(opMySQL), m_Bindings);
        b.Note("この設定は新しい接続から適用されます。");
        b.Check("ckMySqlUsingSchema", "MySqlUsingSchema", "データベースをスキーマとして使う (MySQL 4.1 以降)");
        b.Check("ckMySqlUsingForeignKey", "MySqlUsingForeignKey", "外部キーを利用する。");
        b.Check("ckMySqlUsingPkFromInformation_schema", "MySqlUsingPkFromInformation_schema",
            "主キーを INFORMATION_SCHEMAから取得する。");
        b.Check("ckMySQLTextToString", "MySQLTextToString",
            "TEXT型をラージオブジェクト（CLOB）型ではなく、文字列型として扱う。",
            "(65535バイトを超えるデータは扱えなくなります。)");
        b.Check("ckMySQLUsingZeroDate", "MySQLUsingZeroDate",
            "無効な日付 0000-00-00 を利用する。（0001/01/01が使えなくなります）");
        b.Check("ckMySQLDateToString", "MySQLDateToString",
            "日付型(DATE)を文字列として扱う (YYYY-MM-DD形式, 0000-00-00を利用可能)");
        b.Check("ckMySQLTimeToString", "MySQLTimeToString",
            "時刻型(TIME)を文字列として扱う (hh:mm:ss形式, 25:00:00のような時刻を利用可能)");
        b.Check("ckMySQLDateTimeToString", "MySQLDateTimeToString",
            "日付時刻時刻型(DATETIME, TIMESTAMP)を文字列として扱う (YYYY-MM-DD hh:mm:ss形式)");
    }
    TPageBuilder(PageForm(opSQLite), m_Bindings)
        .Check("ckSQLiteTextToString", "SQLiteTextToString",
            "TEXT型及び不明な型をラージオブジェクト（CLOB）型ではなく、文字列型として扱う。", sShortText);
    {
        TPageBuilder b(PageForm(opSsh), m_Bindings);
        b.Note("Kq:SQL Dv-4は内蔵のSSHライブラリを使用して OpenSSH, Sec SH形式の秘密鍵ファイルを扱えますが、"
               "PuTTYに付属するPLINK.exeを利用することでPuTTY形式の秘密鍵も扱うことができるようになります。");
        // Same arrangement as for the ER template: the button comes first, goes beside the text
        // field, and gets its folder picture in showEvent through this name.
        auto *browse = new QPushButton(U("..."), b.Body());
        browse->setObjectName(QStringLiteral("btSshPlinkExe"));
        QLineEdit *edit = b.Text("txSshPlinkExe", "SshPlinkExe", "PLINK.exe", browse);
        connect(browse, &QPushButton::clicked, this, [this, edit] {
            // Linux builds of the tool are named in lower case.
            BrowseFile(edit, U("PLINK.exeの指定"),
                U("PLINK実行ファイル (PLINK.exe plink);;実行ファイル (*.exe);;すべてのファイル (*)"));
        });
        b.Buttons({ "rbSshPlinkWindowInvisible", "rbSshPlinkWindowMinimize", "rbSshPlinkWindowNormal" },
            { "非表示", "最小化", "通常表示" }, "SshPlinkWindow", nullptr, "PLINKのウィンドウ");
        // This group has no option key and takes no part in the bindings. Its button acts as soon
        // as the user confirms, so leaving the dialog with Cancel does not bring the host keys
        // back.
        auto *hostKeys = new QGroupBox(U("ホストキーの管理"), b.Body());
        auto *row = new QHBoxLayout(hostKeys);
        row->addWidget(new QLabel(U("記憶しているサーバーのホストキー(fingerprint)を全て消去する"), hostKeys));
        auto *btDelete = new QPushButton(U("全て消去"), hostKeys);
        btDelete->setObjectName(QStringLiteral("btSshFingerPrintAllDelete"));
        connect(btDelete, &QPushButton::clicked, this,
            [this] { GuardHandler([this] { btSshFingerPrintAllDeleteClick(); }); });
        row->addWidget(btDelete);
        row->addStretch();
        b.Row(nullptr, hostKeys);
    }
    {
        // The names come from the main window at the time the page is built, so it must be able to
        // supply them by then.
        TPageBuilder b(PageForm(opGeometry), m_Bindings);
        b.List("cmbGeomTileServer", "GeomTileServer", "タイルサーバー", {})
            ->addItems(ShellServices().MainWindow().TileServerNames());
    }
    // Sets the first enabled state of the frame box, as no toggled signal has to have come yet. It
    // needs both clipboard check boxes, so it must stay after that block.
    ClipboardHtmlFormatClick();
}

// Allows the frame option only while HTML copying is ticked. Disabling the box leaves its own tick
// unchanged, so it shows the same choice when HTML is ticked again. If either box can't be found,
// nothing happens.
void TfrmOption::ClipboardHtmlFormatClick()
{
    auto *html = findChild<QCheckBox *>(QStringLiteral("ckClipboardWithHtmlFormat"));
    if (auto *frame = findChild<QCheckBox *>(QStringLiteral("ckClipboardOutputFrame")); html && frame)
        frame->setEnabled(html->isChecked());
}

// Triggers the main window's own help action, found by object name, so the link and the menu entry
// do the same thing. Without a main window or such an action the click has no effect.
void TfrmOption::lbMcpDescriptionClick()
{
    QWidget *pMainWindow = ShellServices().MainWindow().MainWindow();
    if (auto *menuHelpMcp = pMainWindow ? pMainWindow->findChild<QAction *>(QStringLiteral("menuHelpMcp")) : nullptr)
        menuHelpMcp->trigger();
}

// The present text is passed as the starting place: Qt opens that folder, or selects the file if
// the text names one. Only the edit field changes here; the option itself follows when OK runs
// FormToProperty.
void TfrmOption::BrowseFile(QLineEdit *edit, const QString &sTitle, const QString &sFilter)
{
    const QString sFileName = QFileDialog::getOpenFileName(this, sTitle, edit->text(), sFilter);
    // Cancelling the file dialog returns an empty name, and the earlier path must survive that.
    if (!sFileName.isEmpty())
        edit->setText(sFileName);
}
