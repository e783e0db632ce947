#pragma once

#include <QList>
#include <QPair>
#include <QString>

// The driver connection described as ordered name/value pairs, for the
// object pane's database rows.
using TConnectionPropertyList = QList<QPair<QString, QString>>;

// A property that holds a secret by its name, in any letter case:
// "PASSWORD", "PASS WORD", "PASS", "PWD", "PASSPHRASE", "PASS PHRASE", any
// name containing "PASSWORD" ("sslpassword", "__SSHPassword"), and "Velq".
bool IsSecretPropertyName(const QString &sName);

// A value that is itself a connection string ("DSN=x;PWD={a;b}", also
// enclosed in double quotes) without its secret pairs, by the name rule
// above; any other value as it is.
QString WithoutSecretPairs(const QString &sValue);

// The list without secret properties, and every remaining value without its
// secret pairs.
TConnectionPropertyList WithoutSecrets(const TConnectionPropertyList &Properties);
