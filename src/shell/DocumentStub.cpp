/*
 * Stands in for a document window: a centred label shows the window type, and calls to open or
 * show something leave a line in a log without touching the connection. The window type given at
 * construction decides whether the shown object's name counts as a table or a procedure, and
 * whether the session backup gets a record. Text, file name, modified flag, title and colour
 * travel through that record, so a backed-up stub can be filled again from it.
 */
#include "shell/DocumentStub.h"

#include "core/EncodingList.h"
#include "core/VelqError.h"

#include <QFile>
#include <QLabel>
#include <QVBoxLayout>

TfrmDocumentStub::TfrmDocumentStub(const QString &sWindowType, IDocumentHost *pHost, QWidget *pParent)
    : TfrmKqMdiClientBase(pHost, pParent), m_sWindowType(sWindowType)
{
    auto *pLayout = new QVBoxLayout(this);
    auto *pLabel = new QLabel(sWindowType, this);
    pLabel->setAlignment(Qt::AlignCenter);
    pLayout->addWidget(pLabel);
}

void TfrmDocumentStub::ShowNew(TKqExConnection *pConnection, const QString &sText)
{
    m_ssCalls.append(QStringLiteral("ShowNew %1 %2").arg(pConnection ? QStringLiteral("connection") : QStringLiteral("none"), sText));
    show();
}

// The file is opened first: when that fails, the exception leaves text, file name and log as they
// were. The encoding is only logged, with "detect" for none given.
void TfrmDocumentStub::OpenAndShow(TKqExConnection *pConnection, const QString &sFileName, const TEncoding *pEncoding)
{
    QFile file(sFileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("The file cannot be read: ") + sFileName + QStringLiteral(": ") + file.errorString());
    m_sText = QString::fromUtf8(file.readAll());
    m_sFileName = sFileName;
    m_ssCalls.append(QStringLiteral("OpenAndShow %1 %2 %3")
                         .arg(pConnection ? QStringLiteral("connection") : QStringLiteral("none"), sFileName,
                              pEncoding ? GetEncodingName(pEncoding) : QStringLiteral("detect")));
    show();
}

void TfrmDocumentStub::ShowTable(TKqExConnection *pConnection, const QString &sFullTableName, const QString &sObjectType)
{
    m_ssCalls.append(QStringLiteral("ShowTable %1 %2 %3")
                         .arg(pConnection ? QStringLiteral("connection") : QStringLiteral("none"), sFullTableName, sObjectType));
    m_pConnection = pConnection;
    // Stored before the test below, since both getters answer from it. For other window types both
    // are empty and the caption stays.
    m_sTableName = sFullTableName;
    // Table and procedure windows are captioned with their object.
    if (!FullTableName().isEmpty() || !FullStoredProcName().isEmpty())
        SetCaption(sFullTableName);
    show();
}

QString TfrmDocumentStub::FullTableName() const
{
    return m_sWindowType == QLatin1String("table editor") ? m_sTableName : QString();
}

QString TfrmDocumentStub::FullStoredProcName() const
{
    return m_sWindowType == QLatin1String("stored procedure launcher") ? m_sTableName : QString();
}

namespace {

// The backup's kind name of a stub's window type; empty: not backed up.
QString SessionType(const QString &sWindowType)
{
    if (sWindowType == QLatin1String("er editor"))
        return QStringLiteral("ER");
    if (sWindowType == QLatin1String("script editor"))
        return QStringLiteral("Script");
    return QString();
}

} // namespace

// Sets only what a stub holds; the caret and SQL editor fields keep what the caller's record had.
// On false only sType has changed, to empty.
bool TfrmDocumentStub::GetSessionRecord(TDocumentSessionRecord &Record) const
{
    Record.sType = SessionType(m_sWindowType);
    if (Record.sType.isEmpty())
        return false;
    Record.sText = m_sText;
    Record.sFileName = m_sFileName;
    Record.bModified = m_bModified;
    Record.sTitle = Title();
    Record.TitleColor = TitleColor();
    Record.nUseIndex = UseIndex();
    return true;
}

void TfrmDocumentStub::SetSessionRecord(const TDocumentSessionRecord &Record)
{
    // With bFromFile the text is emptied before the file is read, so a failed open throws with the
    // text gone but file name, modified flag and title still unchanged.
    m_sText = Record.bFromFile ? QString() : Record.sText;
    if (Record.bFromFile) {
        QFile file(Record.sFileName);
        if (!file.open(QIODevice::ReadOnly))
            throw EFileError(QStringLiteral("The file cannot be read: ") + Record.sFileName + QStringLiteral(": ")
                             + file.errorString());
        m_sText = QString::fromUtf8(file.readAll());
    }
    m_sFileName = Record.sFileName;
    if (!m_sFileName.isEmpty())
        SetCaption(m_sFileName);
    m_bModified = Record.bModified;
    // The mark is added to the current caption, so this has to follow the file name's SetCaption,
    // which would otherwise replace it.
    if (m_bModified)
        SetCaption(Caption() + QStringLiteral(" *"));
    // An empty title, like clNone for the colour below, leaves the window's own value alone.
    if (!Record.sTitle.isEmpty())
        SetTitle(Record.sTitle);
    if (Record.TitleColor != clNone)
        SetTitleColor(Record.TitleColor);
    show();
}
