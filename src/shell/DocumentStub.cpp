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

void TfrmDocumentStub::OpenAndShow(TKqExConnection *pConnection, const QString &sFileName, const TEncoding *pEncoding)
{
    QFile file(sFileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("The file cannot be read: ") + sFileName + QStringLiteral(": ") + file.errorString());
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
    m_sTableName = sFullTableName;
    show();
}
