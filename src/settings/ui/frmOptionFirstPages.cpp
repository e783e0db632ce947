// The options dialog's pages from the General page to the SQL formatter:
// their controls, each bound to its option key, and the rules that enable
// controls and preview the appearance.
#include "core/HandlerGuard.h"
#include "core/ShellServices.h"
#include "core/VelqError.h"
#include "settings/KqOption.h"
#include "settings/Settings.h"
#include "settings/ui/AppearanceRules.h"
#include "settings/ui/KqSQLHighlighter.h"
#include "settings/ui/OptionDialogRules.h"
#include "settings/ui/OptionPageBuilder.h"
#include "settings/ui/frmEditKeywords.h"
#include "settings/ui/frmOption.h"
#include "ui/components/ColorBox.h"
#include "ui/components/CudColors.h"
#include "ui/components/FontNameComboBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QSpinBox>
#include <QUrl>

namespace {

// A check box that enables other controls, checked or unchecked.
struct TEnablingRule
{
    // Object name of the check box, looked up with findChild when the rules run.
    const char *sBox;
    // The state of the box in which the targets are enabled: false means that checking the box
    // disables them.
    bool bWhenChecked;
    // Object names of the dependent controls, captions and unit labels included, so that a whole
    // row greys out together.
    std::initializer_list<const char *> Targets;
};

// Checking ckGenSessionBackup enables its interval, while checking ckDBAutoDefaultColWidth
// disables the width limits. The names must match those given to the controls on the pages below,
// as RunEnablingRules uses the found widgets without a test. A new dependent label therefore needs
// an object name as well as an entry here.
const TEnablingRule EnablingRules[] = {
    { "ckDBAutoDefaultColWidth", false,
        { "gbDBMaxColWidth", "seDBMaxColWidth_Str", "seDBMaxColWidth_Num", "seDBMaxColWidth_Date",
            "seDBMaxColWidth_Other" } },
    { "ckGenSessionBackup", true, { "seGenSessionBackupInterval", "lbGenSessionBackupInterval" } },
    { "ckSqlAssistPeriodAssist", true,
        { "seSqlAssistPeriodAssistInterval", "lbSqlAssistPeriodAssistInterval", "lbSqlAssistPeriodAssistUnit" } },
    { "ckSqlFormatIndentTabChar", false,
        { "seSqlFormatIndentWidth", "lbSqlFormatIndentWidth", "lbSqlFormatIndentWidthUnit" } },
    { "ckSqlFormatLineCommentIndependentLine", false,
        { "seSqlFormatLineCommentPosition", "lbSqlFormatLineCommentPosition", "lbSqlFormatLineCommentPositionUnit" } },
    { "ckTableCommentSeparatorRegEx", true, { "cmbTableCommentSeparatorRegExText" } },
};

// The four syntax colours of the SQL editor page, with their captions.
struct TSyntaxKind
{
    // Middle part of both the object names and the option keys of a row, so it has to agree with
    // the spelling of the keys.
    const char *sKind;
    const char *sCaption;
};
// The order is the order of the rows in the colour grid.
const TSyntaxKind SyntaxKinds[] = {
    { "Keyword", "キーワード" },
    { "Value", "文字列・数字" },
    { "Comment", "コメント" },
    { "Symbol", "記号" },
};

// Joins the three parts: "cmbSqlEditor", "Keyword" and "BgColor" give
// "cmbSqlEditorKeywordBgColor". The result owns its bytes, so a pointer from constData() is valid
// just as long as the array is.
QByteArray Name(const char *sPrefix, const char *sKind, const char *sSuffix)
{
    return QByteArray(sPrefix) + sKind + sSuffix;
}

} // namespace

// Builds the pages in order, then hooks up the enabling rules. The page loop counts through the
// enum, so the pages from opGeneral to opSqlFormat must stay consecutive values.
void TfrmOption::BuildFirstPages()
{
    // Lists and fields keep their own widths on these pages.
    for (int nPage = opGeneral; nPage <= opSqlFormat; ++nPage)
        PageForm(TOptionPage(nPage))->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    // The general page has to come before the result set pages, which look up some of its number
    // fields by name to connect them.
    BuildGeneralPage();
    BuildResultSetPages();
    BuildSqlPages();
    // Connected last because the boxes are found by name and must exist. A toggle of one box runs
    // the whole table again, which does no harm since the result depends on the current check
    // states alone.
    for (const TEnablingRule &Rule : EnablingRules)
        connect(findChild<QCheckBox *>(QLatin1String(Rule.sBox)), &QCheckBox::toggled, this,
            [this] { RunEnablingRules(); });
}

// Controls that are members of the dialog, or of a type the builder has no call for, are adopted,
// which ties them to an option key; the others are created by the builder along with their key.
// Unplaced controls are first made and bound, then laid out by Beside or as the companions of a
// check box.
void TfrmOption::BuildGeneralPage()
{
    TPageBuilder b(PageForm(opGeneral), m_Bindings);
    b.Adopt(cmbGenFormFontName, "GenFormFontName");
    b.Adopt(seGenFormFontSize, "GenFormFontSize");
    b.Row("フォント", b.Beside({ cmbGenFormFontName, seGenFormFontSize, b.Label("pt.") }));
    b.Row(nullptr, b.Label("（フォントの種類やサイズによっては正しく表示されなくなることがあります）"));
    // Held in a local variable because the preview connection at the end of this method needs it
    // again.
    TFontNameComboBox *gridFont = Named(new TFontNameComboBox(b.Body()), "cmbGenGridFontName");
    b.Adopt(gridFont, "GenGridFontName");
    QSpinBox *gridSize = b.UnplacedNumber("seGenGridFontSize", "GenGridFontSize", 3, 72);
    b.Row("グリッドフォント", b.Beside({ gridFont, gridSize, b.Label("pt.") }));
    b.Adopt(cmbGenThemes, "GenThemeName", bkThemeName);
    b.Adopt(cbGenThemeColorIndex, "GenThemeColorIndex3", bkThemeColor);
    auto *btStylePreview = Named(new QPushButton(U("プレビュー"), b.Body()), "btStylePreview");
    cbGenThemeColorIndex->setMinimumContentsLength(24);
    b.Row("テーマ",
        b.Beside(
            { cmbGenThemes, btStylePreview, b.Label("テーマカラー", "lbGenThemeColorIndex"), cbGenThemeColorIndex }));
    b.Check("ckGenOpningSplash", "GenOpningSplash", "起動時にスプラッシュ画面を表示する");
    b.Check("ckGenRestoreWindowRect", "GenRestoreWindowRect", "起動時に前回終了時のウィンドウ位置・サイズを復元する");
    b.Check("ckGenTempSaveLoadSession", "GenTempSaveLoadSession", "起動時に前回終了時のファイルの状態を復元する");
    // The field and its unit label carry the names used in EnablingRules, so both grey out while
    // the box is unchecked. The interval runs from 1 to 10 minutes and so cannot be zero.
    b.Check("ckGenSessionBackup", "GenSessionBackup", "次の間隔で自動回復用データを保存する",
        { b.UnplacedNumber("seGenSessionBackupInterval", "GenSessionBackupInterval", 1, 10),
            b.Label("分ごと", "lbGenSessionBackupInterval") });
    b.List("cmbGenOSEndSession", "GenOSEndSession", "OS終了時",
         { "ダイアログを表示する", "ファイルへの変更を破棄する", "ファイルへの変更を保存する", "OS を終了させない" })
        ->setToolTip(U("OS終了時にファイル名のついたファイルに対する処理を選択します。新規ファイルについては、"
                       "「起動時に前回終了時のファイルの状態を復元する」にチェックが付いていれば次回Kq:SQL "
                       "Dv-4起動時に復元されます。"));
    b.List("cmbGenDetectFileChange", "GenDetectFileChange", "ファイルの外部変更",
         { "無視する", " ダイアログで確認", "再読み込みする" })
        ->setToolTip(U("外部プログラムにより編集中のファイルが変更された場合のアクションを指定します。"));
    b.Check("ckGenVimMode", "GenVimMode", "テキストエディタでVIMに似た操作モードを使う");
    b.Check("ckGenTabUseIndex", "GenTabUseIndex", "タブのマウスオーバーで最近使ったタブにマーカーを表示する",
        { b.Label("個数"), b.UnplacedNumber("seGenTabUseIndexCount", "GenTabUseIndexCount", 0, 10) });
    b.Check("ckGenShiftKeyDisposeClose", "GenShiftKeyDisposeClose",
        "Shift+タブの×ボタンでファイルの保存を確認せずタブを閉じる(破棄)");
    b.Check("ckGenEnumSystemTable", "GenEnumSystemTable", "データベースツリーでシステムテーブルを列挙する");
    b.Check("ckGenDBTreeShowTableComment", "GenDBTreeShowTableComment",
        "データベースツリーでテーブルの論理名（コメント）を表示する");
    b.Check("ckGenDBTreeShowOtherObjects", "GenDBTreeShowOtherObjects",
        "データベースツリーでテーブル・ビュー・シノニム・プロシージャ以外のオブジェクトも列挙する");
    b.Check("ckGenDBTreeUsingSubTree", "GenDBTreeUsingSubTree",
        "データベースツリーでデータベースを「/」で区切って階層構造で表示する");
    b.Check("ckGenEnumAllSchema", "GenEnumAllSchema",
        "全てのスキーマを列挙する（チェックOFFでカレントスキーマのみの列挙）");
    b.Number("seGenDBTreeOpenLevel", "GenDBTreeOpenLevel", "起動時にデータベースツリーで階層を開く段数", 0, 2100000000,
        "（0の場合、全階層を開きます）");
    // Built with its option key and then hidden, so the page keeps the control without offering it
    // to the user. The same is done with a few other boxes on these pages.
    b.Check("ckGenEnableBCD", "GenEnableBCD", "固定小数点を使う（小数点以下の桁数が４桁に制限されます）")->hide();

    // activated is sent for a choice by the user, not for an index set by the program, so filling
    // the page starts no preview from here.
    connect(cbGenThemeColorIndex, &QComboBox::activated, this,
        [this] { GuardHandler([this] { cbGenThemeColorIndexChange(); }); });
    // currentIndexChanged, in contrast, is also sent when the program sets the index, so the
    // colour list follows a theme name that was loaded rather than picked.
    connect(cmbGenThemes, &QComboBox::currentIndexChanged, this, [this] { cmbGenThemesChange(); });
    connect(btStylePreview, &QPushButton::clicked, this, [this] { GuardHandler([this] { btStylePreviewClick(); }); });
    // Only a shown dialog previews, and not while its pages are filled.
    const auto preview = [this] {
        // Filling sets the same controls a user would, and without the flag each loaded font or
        // size would apply a half-filled dialog.
        if (!m_bFilling && isVisible())
            GuardHandler([this] { TempApply(); });
    };
    // The font boxes report through a callback member, not a signal. The lambda is captured by
    // value because it must outlive this method.
    cmbGenFormFontName->OnChange = [preview](TFontNameComboBox *) {
        preview();
    };
    gridFont->OnChange = [preview](TFontNameComboBox *) {
        preview();
    };
    // The preview lambda takes no argument; Qt drops the new value, and the preview reads the
    // state of the dialog instead.
    for (QSpinBox *size : { seGenFormFontSize, gridSize })
        connect(size, &QSpinBox::valueChanged, this, preview);
}

// Builds the database, result set and table pages. The blocks limit each builder to its page,
// while the two number fields declared between them stay reachable for the connections that
// follow.
void TfrmOption::BuildResultSetPages()
{
    {
        TPageBuilder b(PageForm(opDatabase), m_Bindings);
        b.Check("ckDBAutoTransaction", "DBAutoTransaction",
            "データベースの更新時に自動的にトランザクションを開始する "
            "(コミット/ロールバックはユーザーによる手動操作となります)");
        b.Check("ckDBAutoTransactionProcedure", "DBAutoTransactionProcedure",
            "プロシージャ実行時に自動的にトランザクションを開始する "
            "(コミット/ロールバックはユーザーによる手動操作となります)");
        b.Check("ckGenTransCommitConfirm", "GenTransCommitConfirm", "トランザクションのコミット時に確認する");
        b.Check("ckGenTransRollbackConfirm", "GenTransRollbackConfirm", "トランザクションロールバック時に確認する");
        // The interval is not in EnablingRules, so it can be edited whether or not the box is
        // checked.
        b.Check("ckDBKeepAliveSql", "DBKeepAliveSql", "データベースに Keep Alive を送信",
            { b.UnplacedNumber("seDBKeepAliveSqlInterval", "DBKeepAliveInterval", 0, 2100000000), b.Label("秒ごと") });
        b.Check("ckDBSuspendCloseDB", "DBSuspendCloseDB", "サスペンド時にDB接続をすべて切断する");
        b.Text("txDBOutputNullString", "DBOutputNullString", "NULLを表す文字列")
            ->setToolTip(U("C言語風のエスケープシーケンスが利用できます。例えば、\\x1234 "
                           "等とすることでUnicodeで文字コードを指定できます。"));
    }
    QSpinBox *maxRecords = nullptr;
    QSpinBox *fetchSize = nullptr;
    {
        TPageBuilder b(PageForm(opResultSet), m_Bindings);
        // The maximum comes first: showing it moves the fetch size, which
        // then shows its own stored value.
        maxRecords = b.Number("seDBMaxRecords", "DBMaxRecords", "結果セット最大行数", 0, 2100000000,
            "（結果セット最大行数は 0 を指定した場合、無制限となります）");
        // The lower bound is 1, whereas the maximum above accepts 0 for "no limit".
        fetchSize = b.Number("seDBFetchSize", "DBFetchSize", "フェッチサイズ", 1, 10000);
        b.Check("ckRSCachedUpdates", "RSCachedUpdates",
            "1行ごと編集をサーバーへ反映せず、複数行の編集をまとめてサーバーへ反映する");
        QComboBox *booleanStyle = b.List(
            "cmbDBBooleanStyle", "DBBooleanStyle", "Boolean型の表示", { "True/False", "T/F", "チェックボックス" });
        QComboBox *binaryMode = b.List("cmbDBBinaryExpressionMode", "DBBinaryExpressionMode", "バイナリ型の表示",
            { "固定で \"(Blob)\" と表示", "16進数表示", "Base64表示", "指定エンコーディングで文字列化" });
        // Label and list both have names because cmbDBBinaryExpressionModeChange enables or greys
        // them as a pair.
        b.LabelledRow(b.Label("エンコーディング", "lbDBBinaryEncodingName"),
            b.UnplacedEncoding("cmbDBBinaryEncodingName", "DBBlobDefaultEncodingName"));
        // Both lists share one handler, though it reads just the binary mode; a change of the
        // boolean style merely repeats the same result.
        for (QComboBox *box : { booleanStyle, binaryMode })
            connect(box, &QComboBox::currentIndexChanged, this, [this] { cmbDBBinaryExpressionModeChange(); });
        b.List("cmbRSBackgroundColorIndex", "RSBackgroundColorIndex", "奇数行と偶数行の色分け",
            { "しない", "薄い青", "薄い緑", "薄いオレンジ", "ピンク", "薄い紫", "薄い黄色", "明灰白色" });
        b.Number("seRSMergeKeyDarkColorPct", "RSMergeKeyDarkColorPct", "ダークテーマ時の主キー・必須項目の明るさ", 0,
             100, "%")
            ->setSingleStep(10);
        b.Check("ckRSPasteSingleRowPost", "RSPasteSingleRowPost", "１行ペーストしたとき、変更を確定 (Post操作) する");
        b.Check("ckRSUseCutConfirm", "RSUseCutConfirm", "切り取り操作のとき、確認メッセージを出す。");
        b.Check("ckDBShowWebColor", "DBShowWebColor", "データがWebカラーのとき、色を表示する");
        b.Check("ckDBShowFocusMarker", "DBShowFocusMarker", "フォーカスセルと同じセルを色を付けて分かりやすくする");
        b.Check("ckDBAutoDefaultColWidth", "DBAutoDefaultColWidth", "結果セットカラムの初期幅を実データから決定する。");
        // The group is a target of EnablingRules itself. Its captions have no names, and they grey
        // out with the group because disabling a widget disables its children.
        TPageBuilder g = b.Group("gbDBMaxColWidth", "カラムの初期幅の上限（文字数）");
        g.Row(nullptr,
            g.Beside({ g.Label("文字列型"), g.UnplacedNumber("seDBMaxColWidth_Str", "DBMaxColWidth_Str", 0, 1000),
                g.Label("数字型"), g.UnplacedNumber("seDBMaxColWidth_Num", "DBMaxColWidth_Num", 0, 1000),
                g.Label("日付・時刻型"), g.UnplacedNumber("seDBMaxColWidth_Date", "DBMaxColWidth_Date", 0, 1000),
                g.Label("その他の型"), g.UnplacedNumber("seDBMaxColWidth_Other", "DBMaxColWidth_Other", 0, 1000) }));
    }
    // A new maximum proposes a fetch size that the user can still change afterwards. The spin box
    // holds what it is given within 1 to 10000. The field is captured by value as a pointer, since
    // the local variable is gone when the signal arrives.
    connect(maxRecords, &QSpinBox::valueChanged, this,
        [fetchSize](int nValue) { fetchSize->setValue(FetchSizeForMaxRecords(nValue)); });
    // editingFinished comes when the field loses focus or Enter is pressed, not at each digit, so
    // half-typed numbers do not reach the handler.
    for (QSpinBox *spin : { maxRecords, fetchSize })
        connect(spin, &QSpinBox::editingFinished, this, [this] { GuardHandler([this] { seDBMaxRecordsExit(); }); });
    // These fields share the exit handler of the record limits. The first three are on the general
    // page, which must be built by now: a name that is not found gives no connection.
    for (const char *sName : { "seGenDBTreeOpenLevel", "seGenSessionBackupInterval", "seGenTabUseIndexCount",
             "seDBKeepAliveSqlInterval", "seRSMergeKeyDarkColorPct" })
        connect(findChild<QSpinBox *>(QLatin1String(sName)), &QSpinBox::editingFinished, this,
            [this] { GuardHandler([this] { seDBMaxRecordsExit(); }); });

    TPageBuilder b(PageForm(opTable), m_Bindings);
    b.List("cmbTableInitialTab", "TableInitialTab", "初期表示タブ",
        { "データ", "カラム", "インデックス", "制約", "外部キー", "外部キー（PK側）", "トリガー", "RDBMS固有の情報",
            "ソース" });
    b.Check("ckTableEditMode", "TableEditMode", "初期状態は入力モード")
        ->setToolTip(U("F2 を押下して行選択モードと入力モードを切り替えます。"));
    b.Check("ckTableFilterdRecordCount", "TableFilterdRecordCount", "フィルター使用時もレコード数を出す");
    b.Check(
        "ckTablePostOnReload", "TablePostOnReload", "ポスト後にレコードを読み直す　(動作速度が遅くなる場合があります)");
    b.Check("ckTableNumericScale", "TableNumericScale", "小数点以下桁揃え（桁数付き数値項目）");
    // Bound through a pointer to the option's member instead of a key string, so the compiler
    // checks the name. The box is hidden.
    b.Flag("ckTableFillSpace", &TKqOption::TableFillSpace, "固定長文字列型で指定桁数まで空白を後ろにつける")->hide();
    b.Check("ckTableDefTableCondition", "TableDefTableCondition",
        "データベースツリーのダブルクリックで「条件を指定して開く」を使う");
    b.Check("ckTableSaveCondition", "TableSaveCondition", "ソート順とフィルター条件を保存する");
    b.Check("ckTableSoftDeleteDefault", "TableSoftDeleteDefault",
        "論理削除条件式があるとき、論理削除行をグレー表示を初期表示ONにする");
    // The suggested patterns have two capture groups, one for each side of the split. With the
    // first, "Price(yen)" gives "Price" and "yen"; with the last, "a=Price; b=yen" gives the same
    // two parts. The doubled backslashes are C++ escapes for single ones.
    QComboBox *regEx = b.UnplacedList("cmbTableCommentSeparatorRegExText", "TableCommentSeparatorRegExText",
        { "(.*)\\((.*)\\)", "(.*)<(.*)>", "\\w*=(.*);\\s*\\w*=(.*)" }, true);
    regEx->setMinimumContentsLength(24);
    // Several boxes share the one option TableCommentSeparator. Names and captions pair up by
    // position, so both lists must be extended together. The pattern list joins this row and is
    // enabled by the regular expression box through EnablingRules.
    b.Bits({ "ckTableCommentSeparatorTab", "ckTableCommentSeparatorCRLF", "ckTableCommentSeparatorColon",
               "ckTableCommentSeparatorComma", "ckTableCommentSeparatorSemicolon", "ckTableCommentSeparatorRegEx" },
        { "タブ", "改行", "コロン( : )", "カンマ( , )", "セミコロン( ; )", "正規表現" }, "TableCommentSeparator",
        "DBコメントで論理名とコメントを区切る文字/方法", regEx);
}

// Builds the pages for running SQL, the editor, the input assistance and the formatter. The first
// three sit in blocks of their own so that each can use the same short builder names.
void TfrmOption::BuildSqlPages()
{
    {
        TPageBuilder b(PageForm(opSql), m_Bindings);
        b.Check("ckSqlErrorStop", "SqlErrorStop", "連続実行でエラーが発生したら、停止する");
        b.Check("ckSqlErrorAllToAfter", "SqlErrorAllToAfter",
            "連続実行でエラーが発生して停止したら、キャレット位置からの実行に変更する");
        b.Check("ckSqlUseBeep", "SqlUseBeep", "SQL を実行する毎に BEEP を鳴らす");
        b.Check("ckSqlUseCountConfirm", "SqlUseCountConfirm",
            "複数の SQL を実行した後、実行したSQLの数をメッセージで確認する");
        b.Check("ckSqlExecCtrlE", "SqlExecCtrlE", "Ctrl+EでSQLを実行する (SQL実行計画は Shift+Ctrl+E となる)");
        b.Check("ckSqlNumericScale", "SqlNumericScale", "小数点以下桁揃え（桁数付き数値項目）");
        b.Check("ckSqlBackgroundFetch", "SqlBackgroundFetch",
            "可能ならばクエリー直後に全データをフェッチせず、バックグラウンドで段階的にフェッチする");
        b.Check("ckSqlUpdatableResultSet", "SqlUpdatableResultSet",
            "可能なら結果セットを編集可能にする（SELECT句が * のみ、単一テーブル、GROUP BYなし等）");
        b.Check("ckSqlCheckUpdateDeleteWhereCheck", "SqlCheckUpdateDeleteWhereCheck",
            "WHERE句のないUPDATE/DELETEを実行しようとしたとき確認する（強く推奨）");
        b.Check("ckSqlSoftDeleteDefault", "SqlSoftDeleteDefault",
            "論理削除条件式があるとき、論理削除行をグレー表示を初期表示ONにする");
        // The references point into the vector, so it has to stay alive and unchanged while the
        // columns are being filled. Rows added through b after that go to the page, not to a
        // column.
        std::vector<TPageBuilder> columns = b.Columns({ 1, 1 });
        TPageBuilder &left = columns[0];
        TPageBuilder &right = columns[1];
        left.List("cmbSqlRunOption", "SqlRunOption", "実行位置のデフォルト値",
            { "プロシージャモード", "キャレット位置", "キャレット位置以降", "先頭から全て" });
        left.List("cmbSqlSeparater", "SqlSeparater", "SQLの区切りのデフォルト値",
            { "セミコロン \";\"", "スラッシュ \"/\" のみの行", "\"GO\" のみの行" });
        left.Number("seSqlTimeout", "SqlTimeout", "タイムアウト秒数", 0, 36000);
        right.List("cmbSqlParameterMode", "SqlParameterMode", "パラメータ利用モード",
            { "利用しない", "\":\" のみパラメータとして利用する", "\":\" と \"@\" をパラメータとして利用する" });
        right.Encoding(
            "cmbSqlDefaultEncoding", "SqlDefaultEncodingName", "SQLファイルのデフォルトエンコーディング", "UTF-8N");
        b.Check("ckSqlOutputConsole", "SqlOutputConsole",
            "SQL・結果セットをコンソール画面へ出力する (DBからのメッセージは常時出力)");
        b.Number("seSqlOutputConsoleRows", "SqlOutputConsoleRows", "結果セット最大出力行数", 0, 1000,
            "(0の場合、結果セットは出力されません)");
        b.Check("ckSqlOutputConsoleLogFile", "SqlOutputConsoleLogFile",
            "SQL・結果セット・DBからのメッセージを Console.log  へ出力する");
        TPageBuilder g = b.Group("gbSqlHistory", "SQL実行ログ");
        // List and encryption box are created before the row, as they share one line under a
        // single caption.
        QComboBox *historyMode = g.UnplacedList("cmbSqlHistoryMode", "SqlHistoryMode",
            { "記録しない", "SELECT, INSERT, UPDATE, DELETEのみ記録する", "全て記録する" }, false);
        // Run-log encryption exists only in portable mode.
        QCheckBox *logCrypt
            = g.UnplacedCheck("ckSqlLogCrypt", "SqlLogCrypt", "ログを暗号化する（ポータブルモードのみ）");
        g.Row("ログモード", g.Beside({ historyMode, logCrypt }));
        logCrypt->setVisible(IsPortableMode());
    }
    {
        TPageBuilder b(PageForm(opSqlEditor), m_Bindings);
        b.List("cmbSqlEditorInitialDatabase", "SqlEditorInitialDatabase", "初期データベースの選択値",
            { "未選択", "DBツリーで選択中のデータベース", "直前のウィンドウで選択していたデータベース" });
        std::vector<TPageBuilder> columns = b.Columns({ 1, 1 });
        TPageBuilder &left = columns[0];
        TPageBuilder &right = columns[1];
        left.Check("ckSqlEditorWordWrap", "SqlEditorWordWrap", "行を折り返す");
        left.Check("ckSqlEditorLineNo", "SqlEditorLineNo", "行番号を出す");
        left.Check("ckSqlEditorAutoIndent", "SqlEditorAutoIndent", "オートインデントを有効にする");
        left.Check(
            "ckSqlEditorAutoUppercaseKeyword", "SqlEditorAutoUppercaseKeyword", "キーワードを自動で大文字化する");
        left.Check("ckSqlEditorUseAutoBrackets", "SqlEditorUseAutoBrackets",
            "オートブラケット（カッコや括り記号の補完）を行う");
        left.Check("ckSqlEditorBackspaceUnindent", "SqlEditorBackspaceUnindent",
            "バックスペースで半角空白のインデント単位の削除を行う");
        left.Check("ckSqlEditorIndentGuideVisible", "SqlEditorIndentGuideVisible", "インデントに縦線を表示する");
        left.Check("ckSqlEditorRightEdge", "SqlEditorRightEdge", "指定桁にガイド線を表示する",
            { left.UnplacedNumber("seSqlEditorRightEdgeCol", "SqlEditorRightEdgeCol", 0, 100000), left.Label("桁") });
        left.Check("ckSqlEditorUseLigature", "SqlEditorUseLigature", "リガチャを使用する(対応フォントのみ)");
        left.Check("ckSqlEditorLineState", "SqlEditorLineState", "行の編集状態を表示する")->hide();
        left.Check("ckSqlEditorDefaultShowStructuredTree", "SqlEditorDefaultShowStructuredTree",
                "構造化ツリーを初期表示する")
            ->hide();
        // Decides whether the Tab key writes into the text or moves the focus: ApplyEditor
        // compares this option with setaChar and passes the outcome to SetWantTabs.
        right.Buttons({ "rbSqlEditorTabFocus", "rbSqlEditorTabChar" }, { "フォーカスの移動", "タブの入力" },
            "SqlEditorTabAction", nullptr, "タブキーの動作　", setaChar);
        // The order of the entries agrees with the numbers ApplyEditor tests, 0 for tab characters
        // and 1 for spaces. The width starts at 1, so the editor is not handed a tab width of zero
        // from here.
        right.Row("タブの扱い　",
            right.Beside(
                { right.UnplacedList("cmbSqlEditorTabCharType", "SqlEditorTabCharType", { "タブ文字", "空白" }, false),
                    right.UnplacedNumber("seSqlEditorTabWidth", "SqlEditorTabWidth", 1, 16), right.Label("桁") }));
        right.Check("ckSqlEditorFixTabWidth", "SqlEditorFixTabWidth",
            "タブの幅を文字数ではなく表示幅から計算する (等幅フォントのみ)");
        right.Row("表示する記号",
            right.Beside({ right.UnplacedCheck("ckSqlEditorSpaceCharVisible", "SqlEditorSpaceCharVisible", "半角空白"),
                right.UnplacedCheck(
                    "ckSqlEditorFullWidthSpaceCharVisible", "SqlEditorFullWidthSpaceCharVisible", "全角空白"),
                right.UnplacedCheck("ckSqlEditorTabCharVisible", "SqlEditorTabCharVisible", "タブ"),
                right.UnplacedCheck("ckSqlEditorReturnCharVisible", "SqlEditorReturnCharVisible", "改行") }));

        // The font row and the colour grid feed ApplyEditor_SyntaxFormat, which turns the four
        // kinds into lexer styles.
        TPageBuilder g = b.Group("gbSqlEditorFont", "フォント・配色");
        TFontNameComboBox *font = Named(new TFontNameComboBox(g.Body()), "cmbSqlEditorFontName");
        g.Adopt(font, "SqlEditorFontName");
        g.Row("フォント",
            g.Beside({ font, g.UnplacedNumber("seSqlEditorFontSize", "SqlEditorFontSize", 3, 72), g.Label("pt.") }));
        // A widget of its own carries the grid, because the columns of colours and boxes have to
        // line up across rows, which separate form rows would not ensure.
        auto *grid = new QWidget(g.Body());
        auto *layout = new QGridLayout(grid);
        // Without margins of its own the grid lines up with the other rows of the group.
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(g.Label("文字色"), 0, 1);
        layout->addWidget(g.Label("背景色"), 0, 2);
        // Row 0 holds the two headings above the colour columns, so the kinds start at row 1.
        int nRow = 1;
        for (const TSyntaxKind &Kind : SyntaxKinds) {
            // Names a new control, moves it into the grid and binds it, then returns it for
            // placing. For the kind "Value", the prefix "ckSqlEditor" and the suffix "Bold", the
            // object is ckSqlEditorValueBold and the key SqlEditorValueBold: the prefix belongs to
            // the object name alone, and the key starts with "SqlEditor" in each case.
            const auto control = [&](QWidget *pControl, const char *sPrefix, const char *sSuffix) {
                const QByteArray sName = Name(sPrefix, Kind.sKind, sSuffix);
                pControl->setObjectName(QString::fromLatin1(sName));
                pControl->setParent(grid);
                g.Adopt(pControl, Name("SqlEditor", Kind.sKind, sSuffix).constData());
                return pControl;
            };
            // The helper returns a plain QWidget pointer, so the cast restores the type needed to
            // fill the colour list.
            auto *text = qobject_cast<TColorBox *>(control(new TColorBox, "cmbSqlEditor", "Color"));
            auto *back = qobject_cast<TColorBox *>(control(new TColorBox, "cmbSqlEditor", "BgColor"));
            AddCudColors(*text, true, false);
            AddCudColors(*back, true, false);
            // Backgrounds alone get the entry for no colour. Its clNone makes ApplyKind use the
            // editor's paper; a text colour has no such fallback there, so the other list must not
            // offer it.
            back->InsertItem(1, U("なし"), clNone);
            layout->addWidget(g.Label(Kind.sCaption), nRow, 0);
            layout->addWidget(text, nRow, 1);
            layout->addWidget(back, nRow, 2);
            layout->addWidget(control(new QCheckBox(U("太字")), "ckSqlEditor", "Bold"), nRow, 3);
            layout->addWidget(control(new QCheckBox(U("斜体")), "ckSqlEditor", "Italic"), nRow, 4);
            ++nRow;
        }
        // Column 5 is empty and takes the spare width, which keeps the controls together at the
        // left.
        layout->setColumnStretch(5, 1);
        g.Row(nullptr, grid);
    }
    {
        TPageBuilder b(PageForm(opSqlAssist), m_Bindings);
        // Created ahead of its row because it is placed on the same line as the keyword box.
        auto *btCreateKeywordsTxt = Named(new QPushButton(U("キーワードの編集..."), b.Body()), "btCreateKeywordsTxt");
        connect(btCreateKeywordsTxt, &QPushButton::clicked, this,
            [this] { GuardHandler([this] { btCreateKeywordsTxtClick(); }); });
        b.Check("ckSqlAssistEnumKeyword", "SqlAssistEnumKeyword", "予約語を列挙する", { btCreateKeywordsTxt });
        b.Check("ckSqlAssistEnumTableComment", "SqlAssistEnumTableComment", "テーブルのコメントを表示する");
        b.Check("ckSqlAssistEnumColumnComment", "SqlAssistEnumColumnComment", "カラムのコメントを表示する");
        b.Check("ckSqlAssistEnumColumnType", "SqlAssistEnumColumnType", "可能ならカラムの実際のデータ型を表示する");
        b.Check("ckSqlAssistEnumAllSchema", "SqlAssistEnumAllSchema", "すべてのスキーマのオブジェクトを列挙する");
        b.Check("ckSqlAssistEnumSystemTable", "SqlAssistEnumSystemTable", "システムテーブルを列挙する");
        b.Check("ckSqlAssistEnumSP", "SqlAssistEnumSP", "ストアドプロシージャを列挙する");
        b.Check("ckSqlAssistEscKeyAssist", "SqlAssistEscKeyAssist", "Esc キーでSQL入力支援を実行する");
        b.Check("ckSqlAssistF4KeyAssist", "SqlAssistF4KeyAssist", "F4 キーでSQL入力支援を実行する");
        b.Check("ckSqlAssistPeriodAssist", "SqlAssistPeriodAssist", "ピリオドの入力でSQL入力支援を実行する");
        QSpinBox *interval
            = b.UnplacedNumber("seSqlAssistPeriodAssistInterval", "SqlAssistPeriodAssistInterval", 0, 2000);
        interval->setSingleStep(100);
        // Caption, field and unit are the targets of the rule for ckSqlAssistPeriodAssist, hence
        // the names on both labels. The wait is 0 to 2000 milliseconds and the arrows move it by
        // 100.
        b.LabelledRow(
            b.Label("ピリオドが入力されてから入力支援を行うまでの待ち時間", "lbSqlAssistPeriodAssistInterval"),
            b.Beside({ interval, b.Label("ミリ秒", "lbSqlAssistPeriodAssistUnit") }));
        b.Number("seSqlAssistAlphaBlendValue", "SqlAssistAlphaBlendValue", "不透明度(0～255)", 32, 255);
        b.List("cmbSqlAssistMatchMode", "SqlAssistMatchMode", "絞り込み方式",
            { "前方一致", "部分一致", "前方一致優先の部分一致" });
    }
    // The formatter page has choices of letter case and position on the left and limits, widths
    // and comment rules on the right.
    TPageBuilder b(PageForm(opSqlFormat), m_Bindings);
    std::vector<TPageBuilder> columns = b.Columns({ 2, 3 });
    TPageBuilder &left = columns[0];
    TPageBuilder &right = columns[1];
    // The buttons of a set stand for one option. Their names and captions pair up by position, so
    // both lists must keep the same order and length.
    left.Buttons({ "rbSqlCaseKeywordNoProc", "rbSqlCaseKeywordUpperCase", "rbSqlCaseKeywordLowerCase" },
        { "変換しない", "大文字", "小文字" }, "SqlFormatCaseKeyword", "キーワードの大文字／小文字変換");
    left.Buttons({ "rbSqlCaseIdentifierNoProc", "rbSqlCaseIdentifierUpperCase", "rbSqlCaseIdentifierLowerCase" },
        { "変換しない", "大文字", "小文字" }, "SqlFormatCaseIdentifier", "識別子の大文字／小文字変換");
    left.Buttons({ "rbSqlFormatCommaPositon_Before", "rbSqlFormatCommaPositon_After" }, { "式の前", "式の後ろ" },
        "SqlFormatCommmaPosition", "カンマの位置 （複数行整形時）");
    left.Buttons({ "rbSqlFormatAndOrPositon_Before", "rbSqlFormatAndOrPositon_After" }, { "式の前", "式の後ろ" },
        "SqlFormatAndOrPosition", "and, or の位置 （複数行整形時）");
    // True exactly when the second button is checked.
    left.Buttons({ "rbSqlFormatSelectIndentSingle", "rbSqlFormatSelectIndentDouble" },
        { "ステートメントと同じ段", "ステートメントより１段下げる" }, "SqlFormatSelectDoubleIndent",
        "SELECT句のインデント", nullptr, 0);
    right.List("cmbSqlFormatQuoteOption", "SqlFormatQuoteOption", "標準SQLでない識別子の処理",
        { "何もしない", "接続先DBに応じた記号でくくる", "\"\" (ダブルクォート) でくくる", "[] (ブラケット) でくくる",
            "‘‘ (バッククォート)でくくる" });
    // The limits for a line and for the inside of parentheses both start at 1, so neither has a
    // zero that could mean "off".
    right.Number("seSqlFormatLineFeedPos", "SqlFormatLineFeedPos", "改行する桁数", 1, 1000000)
        ->setToolTip(U("この桁より長くなる行は改行されます。"));
    right
        .Number("seSqlFormatParenthesesLineFeedPos", "SqlFormatParenthesesLineFeedPos", "括弧内が長い場合折り返す桁数",
            1, 1000000)
        ->setToolTip(U("括弧内が長い場合、改行されます。"));
    // While this is checked, EnablingRules greys the width row below, since the indent is then a
    // tab character and not a count of columns.
    right.Check(
        "ckSqlFormatIndentTabChar", "SqlFormatIndentTabChar", "インデントにタブ文字を利用する （複数行整形時）");
    right.LabelledRow(right.Label("インデント桁数", "lbSqlFormatIndentWidth"),
        right.Beside({ right.UnplacedNumber("seSqlFormatIndentWidth", "SqlFormatIndentWidth", 0, 16),
            right.Label("桁", "lbSqlFormatIndentWidthUnit") }));
    right.Check("ckSqlFormatAlignColumn", "SqlFormatAlignColumn",
        "SELECT句内のカラム名や式および、エリアス（AS 以降）の位置を揃える");
    right.Check("ckSqlFormatBlockCommentIndependentLine", "SqlFormatBlockCommentIndependentLine",
        "ブロックコメントを独立した行に整形する");
    // Checking this greys the comment position below: a comment on a line of its own does not need
    // a column to start at.
    right.Check("ckSqlFormatLineCommentIndependentLine", "SqlFormatLineCommentIndependentLine",
        "1行コメントを独立した行に整形する");
    QSpinBox *commentPosition
        = right.UnplacedNumber("seSqlFormatLineCommentPosition", "SqlFormatLineCommentPosition", 1, 1000);
    commentPosition->setToolTip(
        U("コメントでない文字列がこの桁以降まで来ると、コメントの位置はそれより後ろになります。"));
    right.LabelledRow(right.Label("1行コメントの位置", "lbSqlFormatLineCommentPosition"),
        right.Beside({ commentPosition, right.Label("桁目", "lbSqlFormatLineCommentPositionUnit") }));
    right.Check("ckSqlFormatCommentAfterNoSpace", "SqlFormatCommentAfterNoSpace",
        "ブロックコメントの後に空白・改行を追加しない(一部のO/Rマッパー向けオプション)");
    right.Check("ckSqlFormatIndependentSemicolon", "SqlFormatIndependentSemicolon",
        "SQL区切りのセミコロン\";\"を独立した行に配置する。");
    right.Check("ckSqlFormatChangeCommaComment", "SqlFormatChangeCommaComment",
        "カンマ（あるいはand, or）と行末のコメントを必要に応じて入れ替える");
    right.Check("ckSqlFormatJoinOnLineEnd", "SqlFormatJoinOnLineEnd", "JOIN の 'ON' を行末に配置する");
}

// Previews a newly picked theme colour, but not under a custom style. The queued call runs later
// from the event loop, outside the guard around this handler, so it needs a GuardHandler of its
// own.
void TfrmOption::cbGenThemeColorIndexChange()
{
    if (IsCustomStyleActive())
        return;
    // The preview runs after the change handler has returned.
    QMetaObject::invokeMethod(
        this, [this] { GuardHandler([this] { TempApply(); }); }, Qt::QueuedConnection);
}

void TfrmOption::cmbGenThemesChange()
{
    // The colour list applies to the first theme entry; choosing another theme greys it out
    // without changing its selection.
    cbGenThemeColorIndex->setEnabled(cmbGenThemes->currentIndex() == 0);
}

void TfrmOption::cmbDBBinaryExpressionModeChange()
{
    // The encoding matters in one mode, where binary data is shown as text, and in the other modes
    // its list and label are disabled.
    const bool bEncoded
        = findChild<QComboBox *>(QStringLiteral("cmbDBBinaryExpressionMode"))->currentIndex() == bemEncodingString;
    for (const char *sName : { "cmbDBBinaryEncodingName", "lbDBBinaryEncodingName" })
        findChild<QWidget *>(QLatin1String(sName))->setEnabled(bEncoded);
}

// Brings the dependent controls in line with their boxes. It reads the current states and keeps
// none, so it can be called at any time once the pages are built.
void TfrmOption::RunEnablingRules()
{
    for (const TEnablingRule &Rule : EnablingRules) {
        // Equality covers both directions of a rule. For ckSqlFormatIndentTabChar bWhenChecked is
        // false: unchecked gives false == false, so the width is enabled, and checked gives true
        // == false, so it is disabled.
        const bool bEnabled = findChild<QCheckBox *>(QLatin1String(Rule.sBox))->isChecked() == Rule.bWhenChecked;
        for (const char *sTarget : Rule.Targets)
            findChild<QWidget *>(QLatin1String(sTarget))->setEnabled(bEnabled);
    }
    // The clipboard controls have a handler of their own; calling it here lets one call refresh
    // them along with the table.
    ClipboardHtmlFormatClick();
}

// Opens the keyword editor as a modal dialog, dressed by ApplyForm before it shows. Cancelling
// returns early and leaves the highlighters as they are.
void TfrmOption::btCreateKeywordsTxtClick()
{
    TfrmEditKeywords editor(this);
    ApplyForm(&editor);
    if (editor.exec() != QDialog::Accepted)
        return;
    // Both highlighters are reset, as each of them has keywords that the edit may have changed.
    m_SQLHighlighter->ResetKeyWords();
    m_MySQLHighlighter->ResetKeyWords();
}

// Writes the preview page to a real file and opens that, since a page inside the program's
// resources cannot be reached by an outside browser. Failures are thrown and end in the guard
// around the click handler.
void TfrmOption::btStylePreviewClick()
{
    QFile page(QStringLiteral(":/theme/ThemePreview.html"));
    if (!page.open(QIODevice::ReadOnly))
        throw EVelqError(QStringLiteral("The theme preview page is missing"));
    const QString sFolder = ShellServices().MainWindow().AppInternalDir(QString());
    // Succeeds as well when the folder already exists. The result is not looked at here, because a
    // missing folder makes the open below fail, and that is reported.
    QDir().mkpath(sFolder);
    // Plain concatenation, so the folder has to end with a separator.
    const QString sFileName = sFolder + QStringLiteral("ThemePreview.html");
    QSaveFile file(sFileName);
    // The steps run in order and stop at the first failure. QSaveFile writes to a temporary file
    // and replaces the target at commit, so a failed write leaves an earlier preview intact. The
    // page is built with the number of entries in the colour list.
    if (!file.open(QIODevice::WriteOnly)
        || file.write(ThemePreviewPage(QString::fromUtf8(page.readAll()), cbGenThemeColorIndex->count()).toUtf8()) < 0
        || !file.commit())
        throw EVelqError(QStringLiteral("Cannot write %1: %2").arg(sFileName, file.errorString()));
    OpenUrl(QUrl::fromLocalFile(sFileName));
}
