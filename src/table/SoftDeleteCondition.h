#pragma once

#include <QString>

// The condition that marks a row of a registered database as soft-deleted:
// one value per database, shared by the SQL editor and the table editor,
// stored escaped onto one line ("SoftDeleteCondition" under the database's
// ".params" key). The text comes back with CR LF line breaks.
QString ReadSoftDeleteCondition(const QString &sDatabaseName);
void WriteSoftDeleteCondition(const QString &sDatabaseName, const QString &sCondition);
