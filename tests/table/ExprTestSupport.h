#pragma once

#include "table/ExprValue.h"

#include <QString>

namespace velqtest {

// A value as tests compare it: NULL and unassigned by name, texts quoted,
// everything else by its text form.
inline QString ShownValue(const TExprValue &v)
{
    switch (v.Kind()) {
    case TExprValueKind::Unassigned:
        return QStringLiteral("<unassigned>");
    case TExprValueKind::Null:
        return QStringLiteral("NULL");
    case TExprValueKind::String:
        return u'\'' + v.StringValue() + u'\'';
    default:
        return v.ToText();
    }
}

} // namespace velqtest
