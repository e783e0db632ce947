#pragma once

#include "core/VelqError.h"

#include <QString>

namespace KqScript {

// A failure a host method reports to the script: the engine stops the script
// and hands the text, with the line, to its runner.
class EScriptError : public EVelqError
{
public:
    using EVelqError::EVelqError;
};

namespace ScriptText {

// "引数が足りません。"
QString TooFewArguments();
// The wrong kind of argument: the call ("Connection.getTableList"), the
// argument's position from 1 and the kind expected ("String", "Number",
// "Number|String", "boolean", "Connection").
QString ArgumentType(const QString &sCall, int nPosition, const QString &sExpected);
// A value outside what a property takes ("KqSqlEditor.runOption").
QString OutOfRange(const QString &sName);
// A script value that no field takes: the field and the value's kind word.
QString FieldAssign(const QString &sFieldName, const QString &sKind);
// A statement refused on a read-only connection.
QString ReadOnlySql();
// An object whose program object is gone.
QString InvalidAccess();
// A method called with arguments it takes none of ("TKqERObject.getPosition").
QString NoArguments(const QString &sCall);
// A property the object does not have for its kind.
QString InaccessibleProperty();
// A name another entry already has.
QString DuplicateName();
// An index in square brackets outside a list.
QString KeyError(const QString &sKey);

} // namespace ScriptText

[[noreturn]] void ThrowTooFewArguments();
[[noreturn]] void ThrowArgumentType(const QString &sCall, int nPosition, const QString &sExpected);

} // namespace KqScript
