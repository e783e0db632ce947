#pragma once

#include "core/VelqError.h"

#include <QStringList>

// The error of the strict patch form: its message tells the sender of the
// patch what to correct (several lines joined by CR LF).
class EPatchError : public EVelqError
{
public:
    using EVelqError::EVelqError;
};

// Applies a unified diff to a document's lines and returns the new lines;
// the source list is never changed.
//
// The lenient form (for proposals in an assistant's answer) places each hunk
// at its stated line or, failing that, at the first later place where its
// old lines stand, and drops a hunk that fits nowhere. It never fails on the
// patch's content.
QStringList ApplyUnifiedDiff(const QStringList &source, const QStringList &patch);

// The strict form (for patches sent by a client) needs every hunk to match
// exactly one place after the previous hunk, comparing lines without their
// trailing blanks, or the place its header names among several; otherwise it
// raises EPatchError.
QStringList ApplyUnifiedDiffStrict(const QStringList &source, const QStringList &patch);
