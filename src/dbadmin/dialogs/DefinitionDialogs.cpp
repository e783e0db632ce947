#include "dbadmin/dialogs/DefinitionDialogs.h"

#include "core/VelqError.h"
#include "db/connection/ConnectionString.h"
#include "dbadmin/dialogs/frmDBAddDel_FileProperty.h"
#include "dbadmin/dialogs/frmDBAddDel_MySqlProperty.h"
#include "dbadmin/dialogs/frmDBAddDel_PostgreSQLProperty.h"
#include "ui/components/ModalResult.h"

#include <functional>

namespace {

struct TDialogKind
{
    const char16_t *pProduct;
    // Legacy driver names the same dialog edits.
    std::initializer_list<const char16_t *> DriverNames;
    std::function<std::unique_ptr<TfrmDBAddDelProperty>(QWidget *)> Create;
};

template <typename TForm> std::unique_ptr<TfrmDBAddDelProperty> Make(QWidget *pParent)
{
    return std::make_unique<TForm>(pParent);
}

const std::vector<TDialogKind> &DialogKinds()
{
    static const std::vector<TDialogKind> kinds = {
        { u"PostgreSQL", { u"DevartPostgreSQL" }, Make<TfrmDBAddDel_PostgreSQLProperty> },
        { u"MySQL", { u"DevartMySQLDirect", u"DevartMySQLEmbedded" }, Make<TfrmDBAddDel_MySqlProperty> },
        { u"SQLite", {}, Make<TfrmDBAddDel_SQLiteProperty> },
        { u"Access", {}, Make<TfrmDBAddDel_AccessProperty> },
    };
    return kinds;
}

} // namespace

QString DefinitionDialogProduct(const QString &sConnectionString)
{
    QStringList list;
    ConnectionStringToStrings(sConnectionString, list);
    const QString sType = ValueOfName(list, QStringLiteral("__ConnectionType"));
    if (sType.compare(QLatin1String("Internal"), Qt::CaseInsensitive) != 0
        && sType.compare(QLatin1String("dbExpress"), Qt::CaseInsensitive) != 0)
        return QString();
    const QString sProvider = ValueOfName(list, QStringLiteral("ProviderName"));
    const QString sDriver = ValueOfName(list, QStringLiteral("__DriverName"));
    for (const TDialogKind &kind : DialogKinds()) {
        if (sProvider == QString::fromUtf16(kind.pProduct))
            return sProvider;
        for (const char16_t *pDriver : kind.DriverNames) {
            if (sDriver == QString::fromUtf16(pDriver))
                return QString::fromUtf16(kind.pProduct);
        }
    }
    return QString();
}

std::unique_ptr<TfrmDBAddDelProperty> CreateDefinitionDialog(const QString &sProduct, QWidget *pParent)
{
    for (const TDialogKind &kind : DialogKinds()) {
        if (sProduct == QString::fromUtf16(kind.pProduct))
            return kind.Create(pParent);
    }
    return nullptr;
}

bool EditDefinition(QWidget *pParent, const QString &sProduct, QString &sConnectionString, QString &sDatabaseName)
{
    const QString sDialogProduct = sConnectionString.isEmpty() ? sProduct : DefinitionDialogProduct(sConnectionString);
    std::unique_ptr<TfrmDBAddDelProperty> dialog = CreateDefinitionDialog(sDialogProduct, pParent);
    if (!dialog)
        throw EVelqError(QStringLiteral("Unknown connection data."));
    dialog->SetConnectionString(sConnectionString);
    if (dialog->exec() != mrOk)
        return false;
    sConnectionString = dialog->ConnectionString();
    sDatabaseName = dialog->DatabaseName();
    return true;
}
