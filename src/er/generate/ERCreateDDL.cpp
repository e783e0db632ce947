#include "er/generate/ERCreateDDL.h"

#include "core/Utils.h"
#include "er/generate/ERCreateDDLRun.h"
#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"
#include "sql/SqlIdentifier.h"

namespace {

const QString kNotice = QStringLiteral(
    "  << 注意！！ >>\r"
    "  BackupToTempTable, RestoreFromTempTable疑似命令が付加されています。\r"
    "  これにより、drop table, create table 後もデータが残ります。\r"
    "  この機能は一時的に $$TableName のような一時テーブルを作成します。\r"
    "  この機能は Kq:SQL Dv-4でのみ有効であることに注意してください。");

} // namespace

TERCreateDDL::TERCreateDDL()
    : m_Clock(&Now)
    , m_UserName(&GetOSUserName)
    , m_FormatSettings(DefaultFormatSettings())
{
}

TERCreateDDL::~TERCreateDDL() = default;

QString TERCreateDDL::CreateDDL()
{
    if (!Document)
        throw EERError(QStringLiteral("No ER document to create DDL from."));
    // The run is dropped on every way out, a failure included.
    struct TRunGuard
    {
        std::unique_ptr<TRun> &Run;
        ~TRunGuard() { Run.reset(); }
    } guard {m_Run};
    m_Run = std::make_unique<TRun>();
    TRun &run = *m_Run;
    run.Decoder = std::make_unique<TERDomainDecoder>(Document->RDBMSType(), true, MySQLDecimal);
    if (IsSQLServer()) {
        run.sQuoteStart = QStringLiteral("[");
        run.sQuoteEnd = QStringLiteral("]");
    } else if (Document->RDBMSType() == rtMySQL)
        run.sQuoteStart = run.sQuoteEnd = QStringLiteral("`");
    else
        run.sQuoteStart = run.sQuoteEnd = QStringLiteral("\"");

    run.Objects = Document->CreateObjectList();
    run.Objects.removeAll(nullptr);
    switch (Document->CreateOrder()) {
    case coDependent:
        run.Objects.SortDependent();
        break;
    case coPName:
        run.Objects.SortEntityPName();
        break;
    case coLName:
        run.Objects.SortEntityLName();
        break;
    case coTag:
        run.Objects.SortEntityTag();
        break;
    case coDefault:
        break;
    }

    OutputHeader();
    OutputTables();
    OutputViews();
    OutputRelations();
    switch (Document->RDBMSType()) {
    case rtOracle:
    case rtDB2:
    case rtPostgreSQL:
        OutputComments();
        break;
    case rtSQLServer2000:
    case rtSQLServer2005:
    case rtSQLServer2008:
    case rtSQLServer2016:
        OutputSqlServerComments();
        break;
    case rtMySQL:
        break;
    }

    QString sResult;
    for (const QString &sLine : std::as_const(run.Lines))
        sResult += sLine + QStringLiteral("\r\n");
    return sResult;
}

void TERCreateDDL::OutputHeader()
{
    QStringList &lines = m_Run->Lines;
    const QString sProject = Document->ProjectName();
    const QString sAuthor = Document->Author();
    lines << QStringLiteral("-- Project Name : ") + (sProject.isEmpty() ? QStringLiteral("noname") : sProject)
          << QStringLiteral("-- Date/Time    : ") + DateTimeToStr(m_Clock(), m_FormatSettings)
          << QStringLiteral("-- Author       : ") + (sAuthor.isEmpty() ? m_UserName() : sAuthor)
          << QStringLiteral("-- RDBMS Type   : ") + TERDocument::GetRDBMSTypeLabel(Document->RDBMSType())
          << QStringLiteral("-- Application  : Kq:SQL Dv-4") << QString();
    if (Document->BackupRestoreTempTable())
        lines << QStringLiteral("/*") << ReplaceAll(kNotice, QStringLiteral("\r"), QStringLiteral("\r\n"))
              << QStringLiteral("*/") << QString();
}

bool TERCreateDDL::IsSQLServer() const
{
    const TRDBMSType Type = Document->RDBMSType();
    return Type == rtSQLServer2000 || Type == rtSQLServer2005 || Type == rtSQLServer2008 || Type == rtSQLServer2016;
}

bool TERCreateDDL::IsOracleOrDB2() const
{
    return Document->RDBMSType() == rtOracle || Document->RDBMSType() == rtDB2;
}

bool TERCreateDDL::Chosen(const TERObject *Object) const
{
    return !DDL_SelectedOnly || Object->IsSelected();
}

QString TERCreateDDL::SafedIdentifier(
    const QString &sIdentifier, const QString &sQuoteStart, const QString &sQuoteEnd, bool bSeparate) const
{
    const bool bForce = Document && Document->ForceQuoteIdentifier();
    const auto part = [&](const QString &sPart) {
        if (!bForce) {
            const bool bQuotedAlready = !sPart.isEmpty()
                && (sPart.at(0) == u'"' || sPart.at(0) == u'[' || sPart.at(0) == u'`');
            if (IsAsciiIdentifier(sPart) || sPart.size() < 2 || bQuotedAlready)
                return sPart;
        }
        // The closing quote doubled inside, so that no text gets out of the name.
        return sQuoteStart + ReplaceAll(sPart, sQuoteEnd, sQuoteEnd + sQuoteEnd) + sQuoteEnd;
    };
    const qsizetype nDot = bSeparate ? sIdentifier.indexOf(u'.') : -1;
    if (nDot < 0)
        return part(sIdentifier);
    return part(sIdentifier.left(nDot)) + u'.' + part(sIdentifier.mid(nDot + 1));
}

QString TERCreateDDL::SafedIdentifiersCommaText(
    const QString &sIdentifiers, const QString &sQuoteStart, const QString &sQuoteEnd) const
{
    if (sIdentifiers.isEmpty())
        return QString();
    QStringList items;
    for (QString sItem : sIdentifiers.split(u',')) {
        const bool bDesc = sItem.size() >= 5 && sItem.right(5).compare(QLatin1String(" DESC"), Qt::CaseInsensitive) == 0;
        if (bDesc)
            sItem.chop(5);
        QString sQuoted = SafedIdentifier(TrimControls(sItem), sQuoteStart, sQuoteEnd, true);
        if (bDesc)
            sQuoted += QStringLiteral(" desc");
        items << sQuoted;
    }
    return items.join(u',');
}

QString TERCreateDDL::ObjectNamePart(const QString &sPName)
{
    const qsizetype nDot = sPName.indexOf(u'.');
    return nDot < 0 ? sPName : sPName.mid(nDot + 1);
}

QString TERCreateDDL::SchemaPrefix(const QString &sPName)
{
    const qsizetype nDot = sPName.indexOf(u'.');
    return nDot < 0 ? QString() : sPName.left(nDot + 1);
}

QString TERCreateDDL::Quote(const QString &sIdentifier) const
{
    return SafedIdentifier(sIdentifier, m_Run->sQuoteStart, m_Run->sQuoteEnd, true);
}

QString TERCreateDDL::QuoteColumns(const QString &sColumns) const
{
    return SafedIdentifiersCommaText(sColumns, m_Run->sQuoteStart, m_Run->sQuoteEnd);
}

QString TERCreateDDL::KeywordText(const QString &sText) const
{
    return Document->UpperCaseKeyword() ? sText.toUpper() : sText;
}

QString TERCreateDDL::Separator() const
{
    switch (Document->SqlSeparator()) {
    case 1:
        return QStringLiteral("\r/");
    case 2:
        return QStringLiteral("\rGO");
    default:
        return QStringLiteral(";");
    }
}

QString TERCreateDDL::CommentText(const QString &sLName, const QString &sComment) const
{
    QString sText;
    if (Document->GenerateCommentStatement_LName()) {
        if (!Document->GenerateCommentStatement_Comment() || sComment.isEmpty())
            sText = sLName;
        else {
            const QString sSeparator = Document->GenerateCommentStatement_Separator();
            sText = sLName + sSeparator + (sSeparator == QLatin1String("\t") ? QStringLiteral(" ") : QString())
                + sComment;
        }
    } else if (Document->GenerateCommentStatement_Comment())
        sText = sComment;
    return TrimControls(sText);
}

QString TERCreateDDL::Literal(const QString &sText) const
{
    // MySQL reads a backslash in a literal as an escape by default.
    return EscapeSqlString(sText, Document->RDBMSType() == rtMySQL);
}

QString TERCreateDDL::DecodeType(const TEREntity &Entity, const TERAttribute &Attribute) const
{
    return m_Run->Decoder->DecodeType(
        &Document->DomainDictionary(), Attribute.DataType, Entity.LName() + u'.' + Attribute.LName);
}

void TERCreateDDL::FailWith(TERObject *Fault, const QString &sMessage) const
{
    Document->SelectedObjects().clear();
    Document->SelectedObjects().append(Fault);
    throw EERError(sMessage);
}

void TERCreateDDL::CheckColumns(const TEREntity &Entity, const QString &sColumns, TERObject *Fault) const
{
    try {
        Entity.CheckAttributes(sColumns);
    } catch (const EVelqError &e) {
        FailWith(Fault, e.Message() + QStringLiteral("\r主キー・インデックス・制約に使用される列に問題があります。"));
    }
}

QString TERCreateDDL::FirstFreeName(const std::function<QString(int)> &sNames, const QSet<QString> &Taken)
{
    // A pattern without its number gives one name only; stop rather than loop.
    for (int n = 1; n <= 100000; ++n) {
        const QString sName = sNames(n);
        if (!Taken.contains(sName.toUpper()))
            return sName;
        if (n > 1 && sName == sNames(1))
            break;
    }
    throw EERError(QStringLiteral("No free name: %1").arg(sNames(1)));
}
