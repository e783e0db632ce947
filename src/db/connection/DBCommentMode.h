#pragma once

#include <QString>

class QRegularExpression;

// What a database comment holds.
enum TDBCommentMode
{
    cmNone,
    cmLName,
    cmComment,
    cmLNameAndComment,
};

// The program-wide rule that cuts a logical name and a remark out of one
// database comment, by the options TableCommentSeparator (separator
// characters, or the pattern when a top bit is set) and
// TableCommentSeparatorRegExText. Without a separator or a matching pattern
// the whole text is the logical name. A pattern that does not compile raises
// EVelqError with the engine's message and offset.
void SplitDBComment(const QString &sText, QString &sLName, QString &sComment);
QString DBCommentLName(const QString &sText);
QString DBCommentRemark(const QString &sText);

// What stands between a logical name and a comment given apart (by an ER
// document) when one combined text is asked for.
QString DBCommentJoiner();

// The compiled separator pattern, shared by the whole program and compiled
// again only when the option text changes; raises as SplitDBComment does.
QRegularExpression TableCommentSeparatorRegEx();
