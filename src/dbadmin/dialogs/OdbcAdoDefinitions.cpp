/*
 * Holds the state of ODBC and ADO definitions. The ODBC one picks a data source by name from an
 * enumerated list and builds its string item by item. The ADO one keeps the connection string
 * itself as editable text, shows a mask in place of the password and holds the real one in its own
 * field until the string is written. Both store the program's own settings as items that begin
 * with "__", and they share the loading of production state, colour and quote characters.
 */
#include "dbadmin/dialogs/OdbcAdoDefinitions.h"

#include "core/AppMessageBox.h"
#include "core/MessageBoxFlags.h"
#include "core/Utils.h"
#include "db/connection/ConnectionString.h"
#include "db/connection/DataSourceStore.h"
#include "db/connection/DefinitionConversion.h"

#include <algorithm>

namespace {

// The values are indexes into the items of TQuoteCharsList, so both orders must change together.
enum TQuoteCharsItem
{
    qciNone = 0,
    qciDoubleQuotes = 1,
    qciBrackets = 2,
    qciBackQuotes = 3,
};

// TAdoDefinition::MakeConnectionString spells this key out itself, so a change has to be made
// there as well.
const QString kQuoteChars = QStringLiteral("__QuoteChars");

// The production box, then the colour over the red it chose (ODBC and ADO
// alike; the description differs).
void LoadProductionAndColor(TDefinitionFrame &Frame, const QStringList &List)
{
    const QString sType = ValueOfName(List, QStringLiteral("__DatabaseType"));
    Frame.m_Color = clNone;
    Frame.SetProductionDB(sType == QLatin1String("production") || sType == QLatin1String("staging"));
    // Without a stored colour the one SetProductionDB left stays in place. A colour that cannot be
    // read gives clNone, also for a production database.
    const QString sColor = ValueOfName(List, QStringLiteral("__Color"));
    TColor color = clNone;
    if (!sColor.isEmpty()) {
        if (ReadColorValue(sColor, color))
            Frame.m_Color = color;
        else
            Frame.m_Color = clNone;
    }
}

} // namespace

// ---- TQuoteCharsList

TQuoteCharsList::TQuoteCharsList()
{
    ssItems = { QStringLiteral("(なし)"), QStringLiteral("\"\""), QStringLiteral("[]"), QStringLiteral("``") };
    nItemIndex = qciDoubleQuotes;
}

void TQuoteCharsList::Load(const QStringList &List)
{
    nItemIndex = qciDoubleQuotes;
    // A missing key means double quotes while an empty value means no quoting, so presence is
    // tested before the value. An unknown value also stays at double quotes.
    if (IndexOfName(List, kQuoteChars) < 0)
        return;
    const QString sValue = ValueOfName(List, kQuoteChars);
    if (sValue.isEmpty())
        nItemIndex = qciNone;
    else if (sValue == QLatin1String("[]"))
        nItemIndex = qciBrackets;
    else if (sValue == QLatin1String("``"))
        nItemIndex = qciBackQuotes;
}

// False tells the caller to write no key, which Load reads back as double quotes. No quoting
// returns true with an empty text, since its key must be written to be told apart.
bool TQuoteCharsList::Value(QString &sValue) const
{
    switch (nItemIndex) {
    case qciNone:
        sValue.clear();
        return true;
    case qciBrackets:
    case qciBackQuotes:
        sValue = ssItems.value(nItemIndex);
        return true;
    default:
        return false;
    }
}

// ---- TOdbcDefinition

TOdbcDefinition::TOdbcDefinition()
    : TDefinitionFrame({})
{
}

QString TOdbcDefinition::ConnectionStringToADOString(const QString &sConnectionString)
{
    return OdbcDefinitionToOleDbString(sConnectionString);
}

void TOdbcDefinition::FillDataSources()
{
    // Without an enumerator the list is simply empty.
    QStringList ssNames = EnumDataSources ? EnumDataSources() : QStringList();
    std::stable_sort(
        ssNames.begin(), ssNames.end(), [](const QString &a, const QString &b) { return AnsiCompareText(a, b) < 0; });
    cmbDataSource.ssItems = ssNames;
    // The old index means nothing in the new list, so callers have to select again by name.
    cmbDataSource.nItemIndex = -1;
}

void TOdbcDefinition::SelectDataSource(const QString &sName)
{
    // indexOf gives -1 for an unknown name; the box then stays unselected and DatabaseName is
    // empty.
    cmbDataSource.nItemIndex = int(cmbDataSource.ssItems.indexOf(sName));
    if (cmbDataSource.nItemIndex < 0)
        AppMessageBox(QStringLiteral("ODBCデータソースが見つかりません : ") + sName, MB_OK | MB_ICONEXCLAMATION);
}

void TOdbcDefinition::ReloadDataSources()
{
    // Name and state are taken before FillDataSources replaces the items and drops the index. The
    // separate flag avoids the "not found" message when nothing was selected.
    const QString sSelected = cmbDataSource.ssItems.value(cmbDataSource.nItemIndex);
    const bool bSelected = cmbDataSource.nItemIndex >= 0;
    FillDataSources();
    if (bSelected)
        SelectDataSource(sSelected);
}

void TOdbcDefinition::SetDefaults()
{
    FillDataSources();
    txUserName.sText.clear();
    txPassword.sText.clear();
    txDescription.sText.clear();
    m_Color = clNone;
}

void TOdbcDefinition::LoadDefinition(const QStringList &List)
{
    // Has to come before SelectDataSource, which looks the name up in these items.
    FillDataSources();
    LoadProductionAndColor(*this, List);
    txDescription.sText = ValueOfName(List, QStringLiteral("__Description"));
    cmbQuoteChars.Load(List);
    // A definition without the key leaves the box unselected and shows no message.
    if (IndexOfName(List, QStringLiteral("DataSource")) >= 0)
        SelectDataSource(ValueOfName(List, QStringLiteral("DataSource")));
    txUserName.sText = ValueOfName(List, QStringLiteral("UserName"));
    txPassword.sText = ValueOfName(List, QStringLiteral("Password"));
    ckSavePassword.bChecked = IsTrue(ValueOfName(List, QStringLiteral("SavePassword")));
}

QString TOdbcDefinition::MakeConnectionString(bool bForcePassword) const
{
    QStringList list;
    Put(list, QStringLiteral("__ConnectionType"), QStringLiteral("ODBC"));
    WriteProductionColorDescription(list);
    QString sQuote;
    // Appended directly, so that the key stands in the list even with an empty value, which Load
    // needs to recognise no quoting.
    if (cmbQuoteChars.Value(sQuote))
        list << kQuoteChars + u'=' + sQuote;
    Put(list, QStringLiteral("DataSource"), DatabaseName());
    Put(list, QStringLiteral("UserName"), txUserName.sText);
    if (ckSavePassword.bChecked || bForcePassword)
        Put(list, QStringLiteral("Password"), txPassword.sText);
    Put(list, QStringLiteral("SavePassword"), BoolText(ckSavePassword.bChecked));
    return StringsToConnectionString(list);
}

QString TOdbcDefinition::DatabaseName() const
{
    return cmbDataSource.ssItems.value(cmbDataSource.nItemIndex);
}

// ---- TAdoDefinition

TAdoDefinition::TAdoDefinition()
    : TDefinitionFrame({})
{
}

QString TAdoDefinition::ConnectionStringToADOString(const QString &sConnectionString)
{
    return AdoDefinitionToOleDbString(sConnectionString);
}

QString TAdoDefinition::EscapeDescription(const QString &sDescription)
{
    return EscapeQuotesAndLineBreaks(sDescription, QStringLiteral(";"));
}

// A semicolon would end the item and a quote would confuse its bounds, so either one puts the
// password in quotes with inner quotes doubled: a;b"c becomes "a;b""c". UnquotePassword reverses
// this.
QString TAdoDefinition::QuotePassword(const QString &sPassword)
{
    if (!sPassword.contains(u';') && !sPassword.contains(u'"'))
        return sPassword;
    QString sInner = sPassword;
    return u'"' + sInner.replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
}

QString TAdoDefinition::UnquotePassword(const QString &sValue)
{
    // The length test keeps a single quote character, which both starts and ends the text, from
    // being taken for a quoted value.
    if (sValue.size() < 2 || !sValue.startsWith(u'"') || !sValue.endsWith(u'"'))
        return sValue;
    return sValue.mid(1, sValue.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
}

void TAdoDefinition::SetDefaults()
{
    txConnectionString.sText.clear();
    txPassword.sText.clear();
    txDescription.sText.clear();
    m_Color = clNone;
}

void TAdoDefinition::LoadDefinition(const QStringList &List)
{
    LoadProductionAndColor(*this, List);
    cmbQuoteChars.Load(List);
    txDescription.sText = UnescapeQuotesAndLineBreaks(ValueOfName(List, QStringLiteral("__Description")));
    QStringList rest = List;
    // Stops at the first item of another kind, so only the leading run is taken off. That suits
    // MakeConnectionString, which puts the program's items in front; left in, they would be there
    // twice after the next write.
    while (!rest.isEmpty() && rest.first().startsWith(QLatin1String("__")))
        rest.removeFirst();
    const qsizetype nPassword = IndexOfName(rest, QStringLiteral("Password"));
    txPassword.sText.clear();
    if (nPassword >= 0) {
        txPassword.sText = UnquotePassword(ValueOfName(rest, QStringLiteral("Password")));
        // The real password is already in its own field, so the visible text gets the mask. An
        // empty one is not masked.
        if (!txPassword.sText.isEmpty())
            SetValueOfName(rest, QStringLiteral("Password"), QString::fromUtf16(kMaskedPassword));
    }
    txConnectionString.sText = StringsToConnectionString(rest);
}

// Keeps the visible text in step with the password field: any password shows as the mask, and an
// empty one removes the item, so that no mask is left behind to be written as the password.
void TAdoDefinition::txPasswordChange()
{
    QStringList list;
    ConnectionStringToStrings(txConnectionString.sText, list);
    if (!txPassword.sText.isEmpty()) {
        SetValueOfName(list, QStringLiteral("Password"), QString::fromUtf16(kMaskedPassword));
    } else {
        const qsizetype nIdx = IndexOfName(list, QStringLiteral("Password"));
        if (nIdx >= 0)
            list.removeAt(nIdx);
    }
    txConnectionString.sText = StringsToConnectionString(list);
}

// The argument is not used: a password that is not empty is written in any case.
QString TAdoDefinition::MakeConnectionString(bool) const
{
    QString s = txConnectionString.sText;
    if (!txPassword.sText.isEmpty()) {
        QStringList list;
        ConnectionStringToStrings(s, list);
        // Puts the real password where the visible text holds the mask.
        SetValueOfName(list, QStringLiteral("Password"), QuotePassword(txPassword.sText));
        s = StringsToConnectionString(list);
    }
    // Each of the program's items goes in front, so they stand in the
    // reverse order of this code.
    if (ckProductionDB.bChecked)
        s = QStringLiteral("__DatabaseType=production;") + s;
    if (m_Color != clNone)
        s = QStringLiteral("__Color=") + ColorText(m_Color) + u';' + s;
    QString sQuote;
    // No quoting writes "__QuoteChars=;", which keeps it apart from the missing key for double
    // quotes.
    if (cmbQuoteChars.Value(sQuote))
        s = QStringLiteral("__QuoteChars=") + sQuote + u';' + s;
    if (!txDescription.sText.isEmpty())
        s = QStringLiteral("__Description=") + EscapeDescription(txDescription.sText) + u';' + s;
    return s;
}

QString TAdoDefinition::DatabaseName() const
{
    // Read from the finished string, so it follows whatever was typed into the connection text.
    return GetConnectionStringValue(MakeConnectionString(), QStringLiteral("Data Source"));
}
