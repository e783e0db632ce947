/*
 * Builds the message texts that host methods raise to a script, and throws the two argument
 * errors. Each ScriptText function only returns its text, leaving callers to throw it in an
 * EScriptError; the Throw helpers do both and never return.
 */
#include "script/ScriptErrors.h"

namespace KqScript {

namespace ScriptText {

QString TooFewArguments()
{
    return QStringLiteral("引数が足りません。");
}

QString ArgumentType(const QString &sCall, int nPosition, const QString &sExpected)
{
    // ArgumentType("ResultSet.isNull", 1, "Number|String") ends in "[ResultSet.isNull], [1],
    // [Number|String]".
    return QStringLiteral("引数の型が違います。 [%1], [%2], [%3]").arg(sCall).arg(nPosition).arg(sExpected);
}

QString OutOfRange(const QString &sName)
{
    return QStringLiteral("引数に指定できない値です[%1]").arg(sName);
}

QString FieldAssign(const QString &sFieldName, const QString &sKind)
{
    // Both values go into one arg call, so a field name that contains "%2" is not filled in again.
    return QStringLiteral("結果セットのフィールドに代入できない値が指定されました。 [%1], [%2]").arg(sFieldName, sKind);
}

QString ReadOnlySql()
{
    return QStringLiteral("読み取り専用のため、このSQLは実行できません。");
}

QString InvalidAccess()
{
    return QStringLiteral("不正なオブジェクトへのアクセスです。");
}

QString NoArguments(const QString &sCall)
{
    return QStringLiteral("引数は不要です。[%1]").arg(sCall);
}

QString InaccessibleProperty()
{
    return QStringLiteral("アクセスできないプロパティです");
}

QString DuplicateName()
{
    return QStringLiteral("名前が重複しています。");
}

QString KeyError(const QString &sKey)
{
    return QStringLiteral("キーが見つかりません。 [%1]").arg(sKey);
}

} // namespace ScriptText

void ThrowTooFewArguments()
{
    throw EScriptError(ScriptText::TooFewArguments());
}

void ThrowArgumentType(const QString &sCall, int nPosition, const QString &sExpected)
{
    throw EScriptError(ScriptText::ArgumentType(sCall, nPosition, sExpected));
}

} // namespace KqScript
