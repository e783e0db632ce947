#pragma once

#include <QString>

#include <memory>

class QWidget;
class TfrmDBAddDelProperty;

// The definition dialogs by product. Products are the ProviderName values
// of Internal definitions ("PostgreSQL", "MySQL", "SQLite", "Access", ...).

// The product whose dialog edits a stored definition: its ProviderName, or
// the product of its legacy __DriverName; empty for other definitions.
QString DefinitionDialogProduct(const QString &sConnectionString);
// A new dialog of the product, or none when the product has no dialog.
std::unique_ptr<TfrmDBAddDelProperty> CreateDefinitionDialog(const QString &sProduct, QWidget *pParent);
// Shows the dialog of a definition modally: a new one of sProduct when
// sConnectionString is empty, else the dialog of the stored text. True on
// OK, with the definition built and the proposed name. Raises EVelqError
// "Unknown connection data." when no dialog serves the definition.
bool EditDefinition(QWidget *pParent, const QString &sProduct, QString &sConnectionString, QString &sDatabaseName);
