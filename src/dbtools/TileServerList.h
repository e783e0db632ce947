#pragma once

#include <QHash>
#include <QString>

#include <memory>
#include <vector>

// One map tile server of TileServerList.txt.
struct TTileServer
{
    QString Name;
    // Tile address template with Leaflet's {s}, {z}, {x} and {y}.
    QString Url;
    qint32 MinZoomLevel = 0;
    qint32 MaxZoomLevel = 0;
    // Shown on the map; may hold HTML.
    QString Attribution;
};

using TTileServerList = std::vector<std::unique_ptr<TTileServer>>;

// The tile servers of one list file: five comma-separated fields a line
// (name, address template, lowest and highest zoom, attribution), a field
// optionally in double quotes. Names are compared case-sensitively; the
// first server read is the default.
class TTileServerRegistry
{
public:
    // Replaces the servers by those of the file. A missing or unreadable
    // file gives none; a line with fewer than five fields is skipped, and so
    // is one with a zoom that is not an integer or a name read before (both
    // logged), the lines after it still being read.
    void Load(const QString &sFileName);
    const TTileServerList &List() const { return m_lstServers; }
    // The server of that name; nullptr when there is none.
    const TTileServer *Find(const QString &sName) const;
    const QString &DefaultName() const { return m_sDefaultName; }

private:
    TTileServerList m_lstServers;
    QHash<QString, const TTileServer *> m_dicServers;
    QString m_sDefaultName;
};

// The program's servers, read from TileServerList.txt beside the program on
// first use and kept to its end. Main thread only.
TTileServerRegistry &TileServerRegistry();
// Its servers in file order.
const TTileServerList &GetTileServerList();
