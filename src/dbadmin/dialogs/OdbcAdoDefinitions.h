#pragma once

#include "dbadmin/dialogs/DefinitionFrame.h"

#include <functional>

// The definitions of the generic connections, without widgets: an ODBC data
// source of the system, and a plain OLE DB string with the program's own
// leading "__" items. Neither has a tunnel, a command or an initial schema.

// The quote box both dialogs share: "(なし)", double quotes (the default),
// "[]" and back quotes.
struct TQuoteCharsList : TListState
{
    TQuoteCharsList();
    // Item 2 for "[]", 3 for back quotes, 0 when present and empty, 1 when
    // absent; any other value leaves item 1.
    void Load(const QStringList &List);
    // The item's value ("" for item 0); false for item 1, which writes
    // nothing.
    bool Value(QString &sValue) const;
};

class TOdbcDefinition : public TDefinitionFrame
{
public:
    TOdbcDefinition();

    // The data source names of the system and the user, in any order.
    std::function<QStringList()> EnumDataSources;

    QString MakeConnectionString(bool bForcePassword) const override;
    // The chosen data source.
    QString DatabaseName() const override;
    // Lists the data sources again, keeping the chosen one; warns when it is
    // gone.
    void ReloadDataSources();

    // The connection layer's conversion of this kind of definition.
    static QString ConnectionStringToADOString(const QString &sConnectionString);

    TListState cmbDataSource;
    TEditState txUserName;
    TQuoteCharsList cmbQuoteChars;

protected:
    void SetDefaults() override;
    void LoadDefinition(const QStringList &List) override;

private:
    void FillDataSources();
    // Selects the source of that name, or warns that it is missing.
    void SelectDataSource(const QString &sName);
};

class TAdoDefinition : public TDefinitionFrame
{
public:
    TAdoDefinition();

    // The password always goes in: it is part of the string the user typed.
    QString MakeConnectionString(bool bForcePassword = false) const override;
    // The string's "Data Source" value.
    QString DatabaseName() const override;
    // Shows the password box in the string's Password item ("********"),
    // or removes the item when the box is empty.
    void txPasswordChange() override;

    static QString ConnectionStringToADOString(const QString &sConnectionString);
    // The program's own items hold neither ";" nor double quotes.
    static QString EscapeDescription(const QString &sDescription);
    // A password holding ";" or a double quote is written in double quotes,
    // inner ones doubled, so the item split keeps it whole.
    static QString QuotePassword(const QString &sPassword);
    static QString UnquotePassword(const QString &sValue);

    TEditState txConnectionString;
    TQuoteCharsList cmbQuoteChars;

protected:
    void SetDefaults() override;
    void LoadDefinition(const QStringList &List) override;
};
