/*
 * Builds the object scripts use to drive the program: the constructor registers accessors, methods
 * and constants as small handlers. Handlers that need the main window look it up at call time, so
 * no window pointer is kept between calls. A window that a handler opens or finds goes back to the
 * script through WindowObject, with null for no window. Handlers run on the main thread, except
 * openTableEditor, which runs on the script thread and enters the main thread in short steps while
 * it waits. Wrong arguments and missing windows end in script errors thrown from the handlers.
 */
#include "script/ui/KqApplication.h"

#include "core/ShellServices.h"
#include "core/VersionId.h"
#include "db/connection/KqExConnection.h"
#include "editor/SqlQueryFormat.h"
#include "editor/frmSqlQuery.h"
#include "er/editor/frmER.h"
#include "er/model/ERDocument.h"
#include "er/model/ERPage.h"
#include "script/JBridge.h"
#include "script/KqConnection.h"
#include "script/KqDBTree.h"
#include "script/KqERDocument.h"
#include "script/KqScriptRunner.h"
#include "script/ScriptErrors.h"
#include "script/ui/KqERWindowOperations.h"
#include "script/ui/KqForm.h"
#include "script/ui/ScriptForm.h"
#include "settings/KqOption.h"
#include "shell/frmSqlEx.h"
#include "sql/ParamManager.h"
#include "sql/SqlFormatter.h"
#include "table/ui/frmSqlTable.h"

#include <QMdiSubWindow>

namespace KqScript {

namespace {

// How long openTableEditor waits between looks at the table's load.
constexpr int kLoadPollMs = 20;

// Turns a missing main window into a script error here, so the handlers can use the reference
// without a check of their own.
TfrmSqlEx &Main()
{
    TfrmSqlEx *pMain = MainForm();
    if (!pMain)
        throw EScriptError(QStringLiteral("メインウィンドウがありません。"));
    return *pMain;
}

// Puts the class name before the method name for argument errors: Call("formatSql") gives
// "KqApplication.formatSql".
QString Call(const char *pMethod)
{
    return QStringLiteral("KqApplication.") + QLatin1String(pMethod);
}

// CreateFormObject answers a null window with an empty pointer, which becomes script null here, so
// callers may pass a null window.
TJValue WindowObject(QWidget *pWindow)
{
    const TJObjectPtr object = CreateFormObject(pWindow);
    return object ? TJValue(object) : TJValue::Null();
}

// The identifier quotes of the script formatter: no connection takes part,
// so the automatic choice is double quotes, and a double-quote setting
// leaves quoting as written.
TSqlQuoteKind ScriptQuoteKind(TSqlFormatQuoteOption Option)
{
    switch (Option) {
    case sfqoAuto:
        return sqkDoubleQuote;
    case sfqoBracket:
        return sqkBracket;
    case sfqoBackQuote:
        return sqkBackQuote;
    default:
        return sqkNone;
    }
}

// A window a script opened whose load failed goes again, unasked.
void DiscardWindow(QWidget *pWindow)
{
    // Has to come before the close below, because a query still in place would be asked by it.
    if (auto *pDocument = qobject_cast<TfrmKqMdiClientBase *>(pWindow))
        pDocument->RemoveCloseQuery();
    // The parent widget of an MDI child is its sub-window frame, so the close goes to the frame
    // and not to the inner widget alone. A window without such a frame is closed directly.
    if (auto *pSub = qobject_cast<QMdiSubWindow *>(pWindow->parentWidget()))
        pSub->close();
    else
        pWindow->close();
}

// Converts one stored parameter to a script value by its declared type. The caller handles null
// parameters first, and a type without a case here gives a default-made TJValue.
TJValue ParameterValue(const TParamManager &Params, int nIdx)
{
    const TFieldType Type = Params.GetParamType(nIdx);
    switch (Type) {
    // A parameter of unknown type is handed over as text, the same as a string.
    case ftUnknown:
    case ftString:
        return TJValue(Params.GetParamText(nIdx));
    case ftSmallint:
    case ftInteger:
    case ftWord:
        return TJValue(std::int32_t(Params.GetParamValue(nIdx).toInt()));
    case ftBoolean:
        return TJValue(Params.GetParamValue(nIdx).toBool());
    case ftFloat:
    case ftCurrency:
        return TJValue(Params.GetParamValue(nIdx).toDouble());
    // A BCD value is converted from the parameter's text, unlike the other numbers, which are read
    // from its stored value.
    case ftBCD:
        return TJValue(TextToFloat(Params.GetParamText(nIdx)));
    // A date alone is placed at midnight: 2024-05-01 becomes 2024-05-01 00:00.
    case ftDate:
        return TJValue::NewDate(QDateTime(Params.GetParamValue(nIdx).toDate(), QTime(0, 0)));
    // For example, 08:30 becomes 1899-12-30 08:30.
    case ftTime:
        // A time alone stands on the day the program's dates count from.
        return TJValue::NewDate(QDateTime(QDate(1899, 12, 30), Params.GetParamValue(nIdx).toTime()));
    case ftDateTime:
        return TJValue::NewDate(Params.GetParamValue(nIdx).toDateTime());
    default:
        return TJValue();
    }
}

} // namespace

TJObjectPtr CreateScriptApplication()
{
    return MakeJObject<TKqApplication>();
}

// Hands over the maker and not a finished object, so making the object is left to the runner. The
// callback captures nothing, so it depends on no object made here.
void RegisterScriptApplication(IMainWindowService &MainWindow)
{
    MainWindow.RegisterScriptApplication([](TKqScriptRunner &Runner) {
        Runner.ImportObject(QStringLiteral("application"), CreateScriptApplication);
    });
}

// The tree object is made once, before the body runs, because the dbTree property registered below
// hands out this same object.
TKqApplication::TKqApplication() : m_DBTree(MakeJObject<TKqDBTree>())
{
    RegistName(QStringLiteral("KqApplication"));
    // The handlers call Main() only when a script reads or writes the property, so these
    // registrations work without a main window.
    RegistAccessor(
        QStringLiteral("name"), [] { return TJValue(Main().ApplicationName()); },
        [](const TJValue &Value) { Main().SetApplicationName(Value.ToString()); });
    RegistAccessor(
        QStringLiteral("version"), [] { return TJValue(Main().Version()); },
        [](const TJValue &Value) { Main().SetVersion(Value.ToString()); });
    // Computed from the current version text at each read, so it follows an assignment to version.
    // It has no setter of its own.
    RegistAccessor(QStringLiteral("versionId"), [] { return TJValue(VersionId(Main().Version())); });
    RegistProperty(QStringLiteral("dbTree"), TJValue(m_DBTree));

    RegistWindowMethods();

    RegistMethod(QStringLiteral("formatSql"), [](const TJValueList &Args) {
        // Only a missing argument is refused. Any other value goes through ToString, so its text
        // form is what gets formatted.
        if (Args.Count() == 0)
            ThrowArgumentType(Call("formatSql"), 1, QStringLiteral("String"));
        const TKqOption &option = GlobalOption();
        TSqlFormatOptions options = SqlFormatOptionsOf(option, nullptr);
        // Must follow SqlFormatOptionsOf, since it replaces the quote kind chosen there with the
        // one that holds without a connection.
        options.m_QuoteKind = ScriptQuoteKind(option.SqlFormatQuoteOption);
        return TJValue(FormatSqlText(Args.At(0).ToString(), options));
    });
    RegistMethod(QStringLiteral("formatSqlLine"), [](const TJValueList &Args) {
        if (Args.Count() == 0)
            ThrowArgumentType(Call("formatSqlLine"), 1, QStringLiteral("String"));
        const TKqOption &option = GlobalOption();
        const QString sSql = Args.At(0).ToString();
        // Starting at 1 with the text's length covers the whole text: "select 1" passes 1 and 8.
        return TJValue(FormatSqlOneLine(sSql, 1, int(sSql.size()), SqlFormatLetterCase(option.SqlFormatCaseKeyword),
            SqlFormatLetterCase(option.SqlFormatCaseIdentifier), ScriptQuoteKind(option.SqlFormatQuoteOption), false,
            TSqlQuoteRules(), scmNone, scmNone));
    });
    // Returns a snapshot: an array of new objects, built from the parameter manager at the time of
    // the call.
    RegistMethod(QStringLiteral("getParameters"), [](const TJValueList &) {
        const TParamManager &params = GetParamManager();
        QList<TJValue> items;
        for (int i = 0; i < params.ParamCount(); ++i) {
            const QString sName = params.GetParamName(i);
            // Entries without a name are left out, so a position in the array can differ from the
            // manager's index: with the names a, empty and b, b is item 1 though its index is 2.
            if (sName.isEmpty())
                continue;
            // Asked first, so that a null parameter is never sent through the type conversion. The
            // type goes out as a number that scripts compare with the ft constants of this object;
            // ftInteger, for instance, is 3.
            const bool bNull = params.IsParamNull(i);
            items.append(TJValue::NewObject({
                { QStringLiteral("name"), TJValue(sName) },
                { QStringLiteral("type"), TJValue(std::int32_t(params.GetParamType(i))) },
                { QStringLiteral("isNull"), TJValue(bNull) },
                { QStringLiteral("value"), bNull ? TJValue::Null() : ParameterValue(params, i) },
            }));
        }
        return TJValue::NewArray(items);
    });
    RegistConstants();
}

void TKqApplication::RegistWindowMethods()
{
    RegistMethod(QStringLiteral("newSqlEditor"), [](const TJValueList &Args) {
        // The window opens first: a wrong argument leaves it open.
        QWidget *pWindow = Main().NewSqlEditor();
        // An undefined argument counts as left out and gives an empty editor, while any other
        // value that is not a string raises an error.
        if (Args.Count() > 0 && !Args.At(0).IsUndefined()) {
            if (!Args.At(0).IsString())
                ThrowArgumentType(Call("newSqlEditor"), 1, QStringLiteral("String"));
            // A window of another class is still returned to the script, only without the text.
            if (auto *pEditor = qobject_cast<TfrmSqlQuery *>(pWindow))
                pEditor->SetSql(Args.At(0).ToString());
        }
        return WindowObject(pWindow);
    });
    RegistMethod(QStringLiteral("openSqlEditor"), [](const TJValueList &Args) {
        // Value(0) is used because the argument may be missing. Without a string the call goes to
        // the main window's own open command, and its result, window or null, is returned.
        if (!Args.Value(0).IsString())
            return WindowObject(Main().OpenSqlEditor());
        QWidget *pWindow = Main().NewSqlEditor();
        try {
            auto *pEditor = qobject_cast<TfrmSqlQuery *>(pWindow);
            if (!pEditor)
                throw EScriptError(QStringLiteral("SQLエディタがありません。"));
            pEditor->LoadFromFile(Args.At(0).ToString());
        } catch (...) {
            // If the file can't be loaded, the editor opened for it is closed again, and the same
            // error then goes on to the script.
            DiscardWindow(pWindow);
            throw;
        }
        return WindowObject(pWindow);
    });
    RegistScriptThreadMethod(QStringLiteral("openTableEditor"), [](const TJValueList &Args) {
        // Anything that isn't a connection object, including a plain value or a missing argument,
        // leaves the pointer null and ends in the argument error.
        auto *pConnection = dynamic_cast<TKqConnection *>(Args.Value(0).HostObject());
        if (!pConnection)
            ThrowArgumentType(Call("openTableEditor"), 1, QStringLiteral("Connection"));
        if (!Args.Value(1).IsString())
            ThrowArgumentType(Call("openTableEditor"), 2, QStringLiteral("String"));
        const QString sTableName = Args.At(1).ToString();
        // A guarded pointer, because the user can close the window while the script waits. It then
        // turns null by itself, which ends the loop below.
        QPointer<TfrmSqlTable> window;
        TKqExConnection *pTarget = nullptr;
        std::weak_ptr<const void> alive;
        // Connection and window are looked up in one step on the main thread. The locals filled
        // here are needed by the cancel scope and the loop, so this step has to finish before
        // either starts.
        RunOnMainThread([&] {
            pTarget = &pConnection->Connection();
            alive = pTarget->LivenessToken();
            window = qobject_cast<TfrmSqlTable *>(
                Main().OpenTable(pTarget, sTableName, QStringLiteral("TABLE"), QString(QChar(0)), -1, false));
        });
        // The rows arrive on the connection's worker; the user interface
        // stays live meanwhile. Stop ends the wait and cancels the load at
        // the server.
        const TScriptCancelScope cancel([pTarget, alive] {
            // The token is asked before pTarget is touched, because the raw pointer can't tell
            // whether the connection still exists. The busy test limits the cancel to a connection
            // that is running SQL.
            if (!alive.expired() && pTarget->IsBusySql())
                pTarget->CancelAsyncSql();
        });
        for (;;) {
            bool bLoading = false;
            // A window that was closed counts as no longer loading, so the wait doesn't go on for
            // a window that is gone.
            RunOnMainThread([&] { bLoading = window && window->Loading(); });
            if (!bLoading)
                break;
            // On Stop this throws the silent abort, which leaves the loop and the method without a
            // result.
            ScriptSleep(kLoadPollMs);
        }
        TJValue result;
        // The window object is made on the main thread as well. If the window was closed during
        // the wait, the script gets null.
        RunOnMainThread([&] { result = WindowObject(window); });
        return result;
    });
    RegistMethod(QStringLiteral("newEREditor"), [](const TJValueList &Args) {
        // A true argument asks for the document-properties dialog; a missing argument is read as a
        // false one.
        return WindowObject(Main().NewEREditor(Args.Value(0).ToBool()));
    });
    RegistMethod(QStringLiteral("openEREditor"), [](const TJValueList &Args) {
        if (!Args.Value(0).IsString())
            return WindowObject(Main().OpenEREditor());
        // No document-properties dialog: the file brings the properties.
        auto *pWindow = qobject_cast<TfrmER *>(Main().NewEREditor(false));
        if (!pWindow)
            throw EScriptError(QStringLiteral("ER図エディタがありません。"));
        // Loading takes the raw pointer, but the result is made from this guarded one, so a window
        // that goes away during the load gives null.
        const QPointer<TfrmER> window(pWindow);
        TfrmER::OpenDocument(Args.At(0).ToString(), pWindow->Document(), pWindow, true);
        return WindowObject(window);
    });
    RegistMethod(QStringLiteral("newERDocument"), [](const TJValueList &) {
        auto document = std::make_unique<TERDocument>();
        // The paper size is set only if the new document already has a first page.
        if (TERPage *pPage = document->GetPageInfo(0))
            pPage->SetPaperSize(psA3Landscape);
        // The script object takes ownership of the document. No window belongs to it, so it gets
        // the operations object shared by windowless documents.
        return TJValue(MakeJObject<TKqERDocument>(std::move(document), &ERWindowOperations(nullptr)));
    });
    RegistMethod(QStringLiteral("newMDIChildWindow"),
        [](const TJValueList &Args) { return TJValue(MakeJObject<TJForm>(Args)); });
    RegistMethod(QStringLiteral("getActiveWindow"), [](const TJValueList &) { return WindowObject(ActiveMdiChild()); });
    RegistMethod(QStringLiteral("getMDIChildWindow"), [](const TJValueList &Args) {
        if (Args.Count() == 0)
            ThrowArgumentType(Call("getMDIChildWindow"), 1, QStringLiteral("Number"));
        const int nIndex = Args.At(0).ToInteger();
        const QList<QWidget *> children = MdiChildren();
        // A position outside the list gives null and not an error: with three windows 0 to 2 are
        // valid, and 3 or -1 gives null. Positions follow creation order, so closing a window
        // moves the later ones down by one.
        if (nIndex < 0 || nIndex >= children.size())
            return TJValue::Null();
        return WindowObject(children.at(nIndex));
    });
    // Counts the same list that getMDIChildWindow indexes, so positions from 0 to the count less
    // one are valid as long as no window opens or closes.
    RegistMethod(QStringLiteral("getMDIChildCount"), [](const TJValueList &) {
        return TJValue(std::int32_t(MdiChildCount()));
    });
}

void TKqApplication::RegistConstants()
{
    // Each group lists the names of one of the program's enumerations in
    // order: a constant's value is its name's position.
    static const char *const Groups[][42] = {
        { "ftUnknown", "ftString", "ftSmallint", "ftInteger", "ftWord", "ftBoolean", "ftFloat", "ftCurrency", "ftBCD",
            "ftDate", "ftTime", "ftDateTime", "ftBytes", "ftVarBytes", "ftAutoInc", "ftBlob", "ftMemo", "ftGraphic",
            "ftFmtMemo", "ftParadoxOle", "ftDBaseOle", "ftTypedBinary", "ftCursor", "ftFixedChar", "ftWideString",
            "ftLargeint", "ftADT", "ftArray", "ftReference", "ftDataSet", "ftOraBlob", "ftOraClob", "ftVariant",
            "ftInterface", "ftIDispatch", "ftGuid", "ftTimeStamp", "ftFMTBcd", "ftFixedWideChar", "ftWideMemo",
            "ftOraTimeStamp", "ftOraInterval" },
        { "lmAuto", "lmVHV", "lmHVH", "lmVH", "lmHV", "lmKO", "lmReverseKO" },
        { "rtNoDraw", "rtZeroOne", "rtOne", "rtZeroUpper", "rtOneUpper", "rtFixedN" },
        { "stRectangle", "stRoundRect", "stEllipse", "stRound", "stCross", "stStickMan", "stAllowUpper",
            "stAllowLower", "stAllowLeft", "stAllowRight", "stDatabase", "stMail", "stWindow" },
        { "ltSolid", "ltNone", "ltDash", "ltDashDot", "ltDashDotDot" },
        { "lttNone", "lttRound", "lttFillRound", "lttAllow", "lttFillAllow", "lttDiamond", "lttFillDiamond" },
        { "taLeftTop", "taCenterTop", "taRightTop", "taLeftCenter", "taCenterCenter", "taRightCenter", "taLeftBottom",
            "taCenterBottom", "taRightBottom" },
        { "vmEntity", "vmKey", "vmAttribute", "vmAttrAndType", "vmAttrAndType2", "vmAttrLandP", "vmAttrLandPandType",
            "vmAttrLandPandType2" },
        { "vfIE", "vfIDEF1X" },
        // The script's name of B3 landscape has no L.
        { "psA4Landscape", "psA4Portrait", "psB4Landscape", "psB4Portrait", "psA3Landscape", "psA3Portrait",
            "psB3andscape", "psB3Portrait", "psA2Landscape", "psA2Portrait" },
        { "emNone", "emGradation" },
    };
    // Shorter groups are padded with null pointers, which end the inner loop. The ft group fills
    // all 42 places and has no null at its end, so the bound is needed too, and a longer group
    // means raising both 42s. As an example, lmHVH is third in its group and gets the value 2.
    for (const auto &group : Groups)
        for (int i = 0; i < 42 && group[i]; ++i)
            RegistProperty(QLatin1String(group[i]), TJValue(std::int32_t(i)));
}

} // namespace KqScript
