/*
 * Resolves the data type texts of a diagram into types of one database product. The constructor
 * fills a table of built-in names for the chosen product, and DecodeType then works in two steps:
 * a "*" text is replaced by the user domain's type, and a "@" text, whether given directly or
 * reached that way, is looked up in the table. Other texts pass through unchanged.
 */
#include "er/model/ERDomain.h"

#include "er/model/ERTypes.h"

namespace {

bool IsSQLServer(TRDBMSType Type)
{
    return Type == rtSQLServer2000 || Type == rtSQLServer2005 || Type == rtSQLServer2008 || Type == rtSQLServer2016;
}

} // namespace

TERDomainDecoder::TERDomainDecoder(TRDBMSType RDBMSType, bool bSQLServerDecimal, bool bMySQLDecimal)
    : m_RDBMSType(RDBMSType)
{
    // One column of the built-in table per product family, in the order of
    // GetDefaultDomainList.
    static const char *const kNames[] = {
        "VARCHAR", "CHAR", "DECIMAL", "INT", "FLOAT", "DOUBLE", "DATE", "TIME", "DATETIME", "BOOLEAN"};
    static const char *const kOracle[] = {
        "VARCHAR2", "CHAR", "NUMBER", "NUMBER(10)", "NUMBER", "NUMBER", "DATE", "DATE", "DATE", "NUMBER(1)"};
    static const char *const kDB2[] = {
        "VARCHAR", "CHAR", "DECIMAL", "INTEGER", "FLOAT", "DOUBLE", "DATE", "TIME", "TIMESTAMP", "BOOLEAN"};
    static const char *const kSQLServerOld[] = {
        "VARCHAR", "CHAR", "DECIMAL", "INTEGER", "REAL", "FLOAT", "DATETIME", "DATETIME", "DATETIME", "BIT"};
    static const char *const kSQLServerNew[] = {
        "VARCHAR", "CHAR", "DECIMAL", "INTEGER", "REAL", "FLOAT", "DATE", "TIME", "DATETIME", "BIT"};
    static const char *const kMySQL[] = {
        "VARCHAR", "CHAR", "DECIMAL", "INT", "FLOAT", "DOUBLE", "DATE", "TIME", "DATETIME", "BOOLEAN"};
    static const char *const kPostgreSQL[] = {"character varying", "character", "numeric", "integer", "real",
        "double precision", "date", "time", "timestamp", "BOOLEAN"};

    const char *const *types = nullptr;
    switch (RDBMSType) {
    case rtOracle: types = kOracle; break;
    case rtDB2: types = kDB2; break;
    case rtSQLServer2000:
    case rtSQLServer2005: types = kSQLServerOld; break;
    case rtSQLServer2008:
    case rtSQLServer2016: types = kSQLServerNew; break;
    case rtMySQL: types = kMySQL; break;
    case rtPostgreSQL: types = kPostgreSQL; break;
    }
    if (!types)
        return;
    // Entries are paired by position, so each product array must have ten entries in the order of
    // kNames; a shorter one would be read past its end.
    for (int i = 0; i < 10; ++i)
        m_dicDefaultDomains.insert(QString::fromLatin1(kNames[i]), QString::fromLatin1(types[i]));
    // Replaces the DECIMAL entry inserted by the loop, so this has to come after it.
    if (IsSQLServer(RDBMSType) && !bSQLServerDecimal)
        m_dicDefaultDomains.insert(QStringLiteral("DECIMAL"), QStringLiteral("REAL"));
    if (RDBMSType == rtMySQL && !bMySQLDecimal)
        m_dicDefaultDomains.insert(QStringLiteral("DECIMAL"), QStringLiteral("DOUBLE"));
}

QString TERDomainDecoder::DecodeType(
    const TERDomainDictionary *dicUserDomains, const QString &sFieldType, const QString &sFieldName) const
{
    QString sResult = sFieldType;
    if (sResult.startsWith(QLatin1Char('*'))) {
        // Resolved once and by exact case. With *PRICE defined as @DECIMAL(10,2), the result on
        // Oracle is NUMBER(10,2).
        const QString sDomain = sResult.mid(1);
        const TERDomain *Domain = dicUserDomains ? dicUserDomains->value(sDomain) : nullptr;
        if (!Domain || Domain->DataType.isEmpty())
            throw EERError(QStringLiteral("ユーザー定義ドメイン [%1] が見つかりません。: %2").arg(sDomain, sFieldName));
        sResult = Domain->DataType;
    }
    if (!sResult.startsWith(QLatin1Char('@')))
        return sResult;

    const QString sRest = sResult.mid(1);
    const qsizetype nParen = sRest.indexOf(QLatin1Char('('));
    const QString sName = nParen < 0 ? sRest : sRest.left(nParen);
    const QString sArgs = nParen < 0 ? QString() : sRest.mid(nParen);
    // Built-in names match by exact case too, so "@varchar" raises the error.
    const auto it = m_dicDefaultDomains.constFind(sName);
    if (it == m_dicDefaultDomains.constEnd())
        throw EERError(QStringLiteral("デフォルトドメイン [%1] が見つかりません。: %2").arg(sName, sFieldName));
    const QString &sType = it.value();
    // REAL takes no arguments, so they are dropped: @FLOAT(10) gives REAL.
    if (IsSQLServer(m_RDBMSType) && sType.compare(QLatin1String("REAL"), Qt::CaseInsensitive) == 0)
        return sType;
    // PostgreSQL's real has no precision either, but float does: @FLOAT(24) gives float(24), plain
    // @FLOAT gives real.
    if (m_RDBMSType == rtPostgreSQL && sName.compare(QLatin1String("float"), Qt::CaseInsensitive) == 0
        && !sArgs.isEmpty())
        return QStringLiteral("float") + sArgs;
    return sType + sArgs;
}

const QStringList &TERDomainDecoder::GetDefaultDomainList()
{
    // Each text without its "@" must be a name in kNames, or DecodeType would reject a type chosen
    // from this list.
    static const QStringList list = {QStringLiteral("@VARCHAR"), QStringLiteral("@CHAR"), QStringLiteral("@DECIMAL"),
        QStringLiteral("@INT"), QStringLiteral("@FLOAT"), QStringLiteral("@DOUBLE"), QStringLiteral("@DATE"),
        QStringLiteral("@TIME"), QStringLiteral("@DATETIME"), QStringLiteral("@BOOLEAN")};
    return list;
}
