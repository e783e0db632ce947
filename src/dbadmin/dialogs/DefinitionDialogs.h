#pragma once

#include "db/connection/InternalDBProviderType.h"

#include <QString>

#include <memory>

class QWidget;
class TfrmDBAddDelProperty;

// The definition dialogs by product. Products are the ProviderName values
// of Internal definitions ("PostgreSQL", "MySQL", "SQLite", "Access", ...).

// The product whose dialog edits a stored definition: its ProviderName, or
// the product of its legacy __DriverName; empty for other definitions.
QString DefinitionDialogProduct(const QString &sConnectionString);
// The ProviderName of a product the type chooser returns; empty for none.
QString DefinitionProductName(TInternalDBProviderType ProviderType);
// A new dialog of the product, or none when the product has no dialog.
std::unique_ptr<TfrmDBAddDelProperty> CreateDefinitionDialog(const QString &sProduct, QWidget *pParent);
// The dialog for a new definition of the chosen kind: none for a product
// without a dialog; raises EVelqError "not implemented." for a kind no
// dialog serves.
std::unique_ptr<TfrmDBAddDelProperty> CreateNewDefinitionDialog(
    TConnectionType ConnectionType, TInternalDBProviderType ProviderType, QWidget *pParent);
// The dialog that edits a stored definition, by its __ConnectionType and
// product. Raises EVelqError "Unknown connection data." for a product no
// dialog serves and "対応していない形式のデータベース情報です。" for an
// unknown kind.
std::unique_ptr<TfrmDBAddDelProperty> CreateEditDefinitionDialog(const QString &sConnectionString, QWidget *pParent);
