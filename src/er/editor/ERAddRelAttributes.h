#pragma once

#include <QString>

class TEREntity;
class TERRelation;

// How a new relationship carries the parent's primary key into the child:
// the answers of the relationship attribute dialog.
enum TERAddRelMode
{
    ramNone = 0, // the dialog closed without an answer
    ramKeyPart = 1, // as part of the child's primary key (dependent)
    ramData = 2, // as ordinary columns (non-dependent)
    ramNoAction = 3, // nothing added
};

// Copies the parent's key columns into the child, renaming a copy whose name
// the child already uses, and fills the relationship's column lists; only
// ramKeyPart and ramData change anything.
class TERAddRelAttributes
{
public:
    static void Apply(TERRelation &Relation, const TEREntity &Parent, TEREntity &Child, int nAddMode);

    // The data type without its automatic-numbering clauses: a generated
    // identity, an IDENTITY with its seed group, AUTO_INCREMENT, and SERIAL
    // as INTEGER. The type name itself is never examined.
    static QString StripAutoNumbering(const QString &sDataType);
    static QString StripGeneratedIdentity(const QString &sDataType);
    static QString StripIdentity(const QString &sDataType);
    static QString StripAutoIncrement(const QString &sDataType);
    static QString SerialToInteger(const QString &sDataType);
};
