/*
 * Turns the lines of a server list file into owned records in file order, with a name index for
 * lookup and the first accepted name as default. The index holds bare pointers to objects the
 * vector owns, so both are cleared and filled together. The program-wide registry is loaded once,
 * on the first request, and handed out by reference after that.
 */
#include "dbtools/TileServerList.h"

#include "core/DelimitedText.h"
#include "core/Logger.h"
#include "core/Utils.h"

#include <QFile>

void TTileServerRegistry::Load(const QString &sFileName)
{
    // Pointers from an earlier Find die here, before the file is opened.
    m_lstServers.clear();
    m_dicServers.clear();
    m_sDefaultName.clear();
    QFile file(sFileName);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QString sText = QString::fromUtf8(file.readAll());
    // A byte order mark left in place would become part of the first server's name.
    if (sText.startsWith(QChar(0xFEFF)))
        sText.remove(0, 1);
    const QStringList ssLines = sText.split(u'\n');
    for (qsizetype i = 0; i < ssLines.size(); ++i) {
        QString sLine = ssLines.at(i);
        if (sLine.endsWith(u'\r'))
            sLine.chop(1);
        const QStringList ssFields = ReadDelimitedText(sLine, u',', true);
        if (ssFields.size() < 5)
            continue;
        const auto Skip = [&](const QString &sWhy) {
            GlobalLogger().WriteError(
                QStringLiteral("%1 (line %2): %3, the line is skipped").arg(sFileName).arg(i + 1).arg(sWhy));
        };
        auto server = std::make_unique<TTileServer>();
        server->Name = ssFields.at(0);
        server->Url = ssFields.at(1);
        bool bMinOk = false;
        bool bMaxOk = false;
        server->MinZoomLevel = ssFields.at(2).toInt(&bMinOk);
        server->MaxZoomLevel = ssFields.at(3).toInt(&bMaxOk);
        server->Attribution = ssFields.at(4);
        if (!bMinOk || !bMaxOk) {
            Skip(QStringLiteral("a zoom level is not an integer"));
            continue;
        }
        if (m_dicServers.contains(server->Name)) {
            Skip(QStringLiteral("the name \"%1\" is listed before").arg(server->Name));
            continue;
        }
        // Only an accepted line gets here, so a skipped first line gives no default.
        if (m_sDefaultName.isEmpty())
            m_sDefaultName = server->Name;
        // The index takes the pointer before the move below empties server.
        m_dicServers.insert(server->Name, server.get());
        m_lstServers.push_back(std::move(server));
    }
}

const TTileServer *TTileServerRegistry::Find(const QString &sName) const
{
    return m_dicServers.value(sName, nullptr);
}

TTileServerRegistry &TileServerRegistry()
{
    static const std::unique_ptr<TTileServerRegistry> registry = [] {
        auto loaded = std::make_unique<TTileServerRegistry>();
        loaded->Load(GetProgramDirectory() + QStringLiteral("/TileServerList.txt"));
        return loaded;
    }();
    return *registry;
}

const TTileServerList &GetTileServerList()
{
    return TileServerRegistry().List();
}
