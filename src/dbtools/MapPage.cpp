#include "dbtools/MapPage.h"

#include "core/AppMessageBox.h"
#include "core/Logger.h"
#include "core/MessageBoxFlags.h"
#include "core/Utils.h"
#include "core/VelqError.h"
#include "dbtools/TileServerList.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

// Outside every namespace, as the resource's start-up function is declared
// there.
static void InitMapResources()
{
    // Registers the embedded script files explicitly, since resources linked in from a static
    // library are not registered by themselves.
    Q_INIT_RESOURCE(geomjs);
}

namespace {

// The projections Leaflet knows by name; the name is written into the
// script as code, so no other text gets there.
const QStringList kCrsNames { QStringLiteral("Earth"), QStringLiteral("EPSG3395"), QStringLiteral("EPSG3857"),
    QStringLiteral("EPSG4326"), QStringLiteral("Simple") };

// Each name serves both as the path below the resource folder and as the path below the target
// folder. A file in another subfolder than images would need that folder created in CopyScripts as
// well.
const char *const kViewScripts[] = { "leaflet.js", "leaflet.css", "images/layers.png", "images/layers-2x.png",
    "images/marker-icon.png", "images/marker-icon-2x.png", "images/marker-shadow.png", "images/spritesheet.svg",
    "images/spritesheet.png", "images/spritesheet-2x.png", "wkx.min.js" };
// Copied in addition to the view scripts, as Leaflet.draw extends Leaflet and cannot work without
// it.
const char *const kEditScripts[] = { "leaflet.draw.js", "leaflet.draw.css" };

// Leaflet.draw's texts, below L.drawLocal.
const char *const kToolTexts[][2] = {
    { "draw.toolbar.actions.title", "描画をキャンセル" },
    { "draw.toolbar.actions.text", "キャンセル" },
    { "draw.toolbar.finish.title", "描画を完了" },
    { "draw.toolbar.finish.text", "完了" },
    { "draw.toolbar.undo.title", "最後の頂点を削除" },
    { "draw.toolbar.undo.text", "元に戻す" },
    { "draw.toolbar.buttons.polyline", "線を描画" },
    { "draw.toolbar.buttons.polygon", "多角形を描画" },
    { "draw.toolbar.buttons.rectangle", "四角形を描画" },
    { "draw.toolbar.buttons.circle", "円を描画" },
    { "draw.toolbar.buttons.marker", "マーカーを配置" },
    { "draw.toolbar.buttons.circlemarker", "円マーカーを配置" },
    { "draw.handlers.polyline.tooltip.start", "クリックで線の描画を開始" },
    { "draw.handlers.polyline.tooltip.cont", "クリックで線を延長" },
    { "draw.handlers.polyline.tooltip.end", "最後の頂点をクリックで完了" },
    { "draw.handlers.polygon.tooltip.start", "クリックで多角形の描画を開始" },
    { "draw.handlers.polygon.tooltip.cont", "クリックで頂点を追加" },
    { "draw.handlers.polygon.tooltip.end", "最初の頂点をクリックで閉じる" },
    { "draw.handlers.rectangle.tooltip.start", "ドラッグで四角形を描画" },
    { "draw.handlers.circle.tooltip.start", "ドラッグで円を描画" },
    { "draw.handlers.marker.tooltip.start", "クリックでマーカーを配置" },
    { "draw.handlers.circlemarker.tooltip.start", "クリックで円マーカーを配置" },
    { "draw.handlers.simpleshape.tooltip.end", "マウスを離して完了" },
    { "edit.toolbar.actions.save.title", "変更する(下のテキスト欄へ反映、OKボタンでDBへ反映。)" },
    { "edit.toolbar.actions.save.text", "変更" },
    { "edit.toolbar.actions.cancel.title", "変更をキャンセル" },
    { "edit.toolbar.actions.cancel.text", "キャンセル" },
    { "edit.toolbar.actions.clearAll.title", "すべてクリア" },
    { "edit.toolbar.actions.clearAll.text", "すべてクリア" },
    { "edit.toolbar.buttons.edit", "レイヤーを編集" },
    { "edit.toolbar.buttons.editDisabled", "編集するレイヤーがありません" },
    { "edit.toolbar.buttons.remove", "レイヤーを削除" },
    { "edit.toolbar.buttons.removeDisabled", "削除するレイヤーがありません" },
    { "edit.handlers.edit.tooltip.text", "頂点をドラッグして図形を編集" },
    { "edit.handlers.edit.tooltip.subtext", "キャンセルで変更を元に戻す" },
    { "edit.handlers.remove.tooltip.text", "図形をクリックして削除" },
};

// The address of the page's mark-of-the-web comment.
const QString kMarkOfTheWebUrl = QStringLiteral("https://example.com/");

// The edit page's script after its initial geometry's line: the report of
// the drawing back to the window and the first view.
const char kEditScriptTail[] = R"(    function notifyWktUpdate() {
        var layers = drawnItems.getLayers();
        if (layers.length === 0) {
            window.location.href = 'velq://wkt-update/EMPTY';
            return;
        }
        var texts = layers.map(function (layer) {
            var json = layer.toGeoJSON();
            return wkx.Geometry.parseGeoJSON(json.geometry ? json.geometry : json).toWkt();
        });
        var wkt = texts.length === 1 ? texts[0] : 'GEOMETRYCOLLECTION(' + texts.join(',') + ')';
        window.location.href = 'velq://wkt-update/' + encodeURIComponent(wkt);
    }
    map.on(L.Draw.Event.CREATED, function (e) {
        addEditableLayer(e.layer);
        notifyWktUpdate();
    });
    map.on(L.Draw.Event.EDITED, notifyWktUpdate);
    map.on(L.Draw.Event.DELETED, notifyWktUpdate);
    if (drawnItems.getLayers().length > 0) {
        map.fitBounds(drawnItems.getBounds());
    } else {
        map.setView([35.6895, 139.6917], 10);
    }
)";

// The edit page's drawing tools, link clean-up and the builders of its
// layers, before its initial geometry.
const char kEditScriptHead[] = R"(    var drawControl = new L.Control.Draw({
        draw: { polyline: true, polygon: true, rectangle: true, marker: true, circle: false, circlemarker: false },
        edit: { featureGroup: drawnItems, edit: true, remove: true }
    });
    map.addControl(drawControl);
    function removeToolbarLinks(root) {
        var links = root.querySelectorAll('.leaflet-draw-toolbar a, .leaflet-draw-actions a');
        for (var i = 0; i < links.length; i++) {
            links[i].removeAttribute('href');
            links[i].style.cursor = 'pointer';
        }
    }
    removeToolbarLinks(document);
    new MutationObserver(function (mutations) {
        mutations.forEach(function (mutation) {
            mutation.addedNodes.forEach(function (node) {
                if (node.parentNode && node.parentNode.querySelectorAll) {
                    removeToolbarLinks(node.parentNode);
                }
            });
        });
    }).observe(document.querySelector('.leaflet-draw') || document.body, { childList: true, subtree: true });
    function addEditableLayer(layer) {
        if (!layer.editing) {
            if (layer instanceof L.Marker) {
                layer.editing = new L.Edit.Marker(layer);
            } else if (layer instanceof L.Rectangle) {
                layer.editing = new L.Edit.Rectangle(layer);
            } else if (layer instanceof L.Polygon || layer instanceof L.Polyline) {
                layer.editing = new L.Edit.Poly(layer);
            }
        }
        drawnItems.addLayer(layer);
    }
    function toLatLng(c) {
        return L.latLng(c[1], c[0]);
    }
    function toRings(rings) {
        return rings.map(function (ring) { return ring.map(toLatLng); });
    }
    function addGeom(g) {
        switch (g.type) {
        case 'Point': addEditableLayer(L.marker(toLatLng(g.coordinates))); break;
        case 'LineString': addEditableLayer(L.polyline(g.coordinates.map(toLatLng))); break;
        case 'Polygon': addEditableLayer(L.polygon(toRings(g.coordinates))); break;
        case 'MultiPoint': g.coordinates.forEach(function (c) { addEditableLayer(L.marker(toLatLng(c))); }); break;
        case 'MultiLineString':
            g.coordinates.forEach(function (l) { addEditableLayer(L.polyline(l.map(toLatLng))); });
            break;
        case 'MultiPolygon': g.coordinates.forEach(function (p) { addEditableLayer(L.polygon(toRings(p))); }); break;
        case 'GeometryCollection': g.geometries.forEach(addGeom); break;
        }
    }
)";

// The view page's drawing of one geometry; a text wkx cannot read draws
// nothing and the others are still drawn.
const char kViewScriptHead[] = R"(    var markers = L.featureGroup();
    function addWkt(wkt, tip) {
        try {
            var layer = L.geoJSON(wkx.Geometry.parse(wkt).toGeoJSON());
            layer.bindPopup(tip);
            markers.addLayer(layer);
        } catch (e) {
        }
    }
)";

// Closes the script that kViewScriptHead opens and the addWkt calls fill. An empty group has no
// valid bounds to fit, so a page without a readable geometry opens on a fixed position instead.
const char kViewScriptTail[] = R"(    markers.addTo(map);
    if (markers.getLayers().length > 0) {
        map.fitBounds(markers.getBounds());
    } else {
        map.setView([35.6895, 139.6917], 10);
    }
)";

// Cuts a script block into lines so that SavePage can join the whole page with the same line ends.
QStringList ScriptLines(const char *pText)
{
    QStringList ssLines = QString::fromUtf8(pText).split(u'\n');
    // The blocks end in a line break, which leaves an empty piece after the split: "a\nb\n" gives
    // "a", "b" and "", and the last is dropped.
    if (ssLines.last().isEmpty())
        ssLines.removeLast();
    return ssLines;
}

// The script's lines of the drawing-tool texts.
QStringList ToolTextLines()
{
    // These parents must exist before the loop assigns simpleshape.tooltip.end; setting a property
    // on an undefined object would throw and end the page's script.
    QStringList ssLines {
        QStringLiteral("    L.drawLocal.draw.handlers.simpleshape = L.drawLocal.draw.handlers.simpleshape || {};"),
        QStringLiteral("    L.drawLocal.draw.handlers.simpleshape.tooltip = "
                       "L.drawLocal.draw.handlers.simpleshape.tooltip || {};"),
    };
    // The path is written as code and the text as a string literal, giving lines such as
    // L.drawLocal.draw.toolbar.undo.text = '...'; so the table's first column must hold plain
    // property paths.
    for (const auto &text : kToolTexts)
        ssLines << QStringLiteral("    L.drawLocal.%1 = %2;")
                       .arg(QLatin1String(text[0]), MapPage::JsString(QString::fromUtf8(text[1])));
    return ssLines;
}

// Joins the lines with CRLF and writes them as UTF-8, raising EFileError when any step fails.
void SavePage(const QString &sFileName, const QStringList &ssLines)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves an earlier page as it was.
    QSaveFile file(sFileName);
    // The UTF-8 byte order mark goes in front of everything else and agrees with the charset named
    // in the page's meta line.
    QByteArray bytes("\xEF\xBB\xBF");
    bytes += ssLines.join(QStringLiteral("\r\n")).toUtf8() + "\r\n";
    // The steps run from left to right and stop at the first failure, so a short write is not
    // committed.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw EFileError(QStringLiteral("%1: %2").arg(sFileName, file.errorString()));
}

} // namespace

namespace MapPage {

// Returns the folder for the map pages and creates it when needed; an existing folder is no error.
QString MapFolder()
{
    // The name is appended without a separator, so GetTempDirectory has to return a path that ends
    // in one.
    const QString sFolder = GetTempDirectory() + QStringLiteral("map");
    if (!QDir().mkpath(sFolder))
        throw EFileError(QStringLiteral("%1: the folder cannot be created").arg(sFolder));
    return sFolder;
}

// Unpacks the scripts, style sheets and images from the program's resources into the page's
// folder, replacing files of the same name. The first file that fails raises, and those copied
// before it stay.
void CopyScripts(const QString &sFolder, bool bEditMode)
{
    // Has to run before the first ":/geomjs/" path is opened, or the files might not be found.
    InitMapResources();
    // mkpath creates missing parents too, so this also makes sFolder itself.
    if (!QDir().mkpath(sFolder + QStringLiteral("/images")))
        throw EFileError(QStringLiteral("%1/images: the folder cannot be created").arg(sFolder));
    const auto Copy = [&](const char *pName) {
        const QString sName = QLatin1String(pName);
        // A source that cannot be opened raises before the target is touched.
        QFile source(QStringLiteral(":/geomjs/") + sName);
        if (!source.open(QIODevice::ReadOnly))
            throw EFileError(QStringLiteral("%1: %2").arg(source.fileName(), source.errorString()));
        QSaveFile target(sFolder + u'/' + sName);
        const QByteArray bytes = source.readAll();
        if (!target.open(QIODevice::WriteOnly) || target.write(bytes) != bytes.size() || !target.commit())
            throw EFileError(QStringLiteral("%1: %2").arg(target.fileName(), target.errorString()));
    };
    for (const char *pName : kViewScripts)
        Copy(pName);
    // A page that only shows geometries does not refer to the drawing scripts, so they are left
    // out.
    if (bEditMode)
        for (const char *pName : kEditScripts)
            Copy(pName);
}

QString JsString(const QString &sText)
{
    QString sResult;
    // Room for the text and its two quotes; escapes make the string grow beyond that when they
    // occur.
    sResult.reserve(sText.size() + 2);
    sResult += u'\'';
    for (const QChar c : sText) {
        switch (c.unicode()) {
        // The backslash needs its own escape, or one in the text would join with the character
        // after it and change its meaning.
        case '\\': sResult += QLatin1String("\\\\"); break;
        case '\'': sResult += QLatin1String("\\'"); break;
        case '"': sResult += QLatin1String("\\\""); break;
        // A raw line break inside a quoted literal is a syntax error in JavaScript and would
        // disable the whole script block.
        case '\r': sResult += QLatin1String("\\r"); break;
        case '\n': sResult += QLatin1String("\\n"); break;
        case '<': sResult += QLatin1String("\\u003c"); break;
        // JavaScript engines before ES2019 treat U+2028 and U+2029 as line ends inside a literal,
        // so both are escaped like CR and LF.
        case 0x2028: sResult += QLatin1String("\\u2028"); break;
        case 0x2029: sResult += QLatin1String("\\u2029"); break;
        default: sResult += c;
        }
    }
    sResult += u'\'';
    return sResult;
}

// Reduces a line to the WKT that the page can draw, or to an empty string, which the callers take
// as nothing to draw.
QString DrawnGeometry(const QString &sLine)
{
    QString sGeometry = sLine;
    const qsizetype nSemicolon = sGeometry.indexOf(u';');
    // Takes off an EWKT prefix: "SRID=4326;POINT(1 2)" becomes "POINT(1 2)". Both the prefix and
    // the semicolon are required, so other text passes unchanged.
    if (sGeometry.startsWith(QLatin1String("SRID"), Qt::CaseInsensitive) && nSemicolon >= 0)
        sGeometry = sGeometry.mid(nSemicolon + 1).trimmed();
    // Coordinates stand in parentheses, so a text without one, such as "POINT EMPTY" or a blank
    // line, has nothing to draw.
    return sGeometry.contains(u'(') ? sGeometry : QString();
}

// Builds the view page from all geometries with their tips, or the edit page from the first
// geometry alone. Returns false after a message when no tile server is found, and raises for an
// unknown projection or a failed save; in the first two cases no file is written.
bool CreateHtmlFile(const QString &sFileName, const QStringList &ssWKT, const QStringList &ssTips,
    const QString &sEPSG, bool bEditable, const TTileServerRegistry &Registry, const QString &sTileServerName)
{
    // An empty name selects the registry's default server. A name that is given but not found does
    // not fall back to it.
    const TTileServer *pServer
        = Registry.Find(sTileServerName.isEmpty() ? Registry.DefaultName() : sTileServerName);
    if (!pServer) {
        AppMessageBox(QStringLiteral("タイルサーバーが正しく設定されていません"), MB_OK);
        return false;
    }
    QStringList ssLines;
    // The mark gives the length of its address as four digits, so an address of 20 characters is
    // preceded by (0020). Taking the size from the constant keeps the two in step.
    ssLines << QStringLiteral("<!-- saved from url=(%1)%2 -->")
                   .arg(kMarkOfTheWebUrl.size(), 4, 10, QLatin1Char('0'))
                   .arg(kMarkOfTheWebUrl);
    ssLines << QStringLiteral("<html>") << QStringLiteral("<head>")
            << QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">")
            << QStringLiteral("<title>Map - Kq:SQL Dv-4 </title>")
            << QStringLiteral("<link rel=\"stylesheet\" href=\"leaflet.css\" />")
            << QStringLiteral("<script src=\"leaflet.js\"></script>")
            << QStringLiteral("<script src=\"wkx.min.js\"></script>");
    // Placed after leaflet.js because Leaflet.draw adds itself to the L object that script
    // creates.
    if (bEditable)
        ssLines << QStringLiteral("<link rel=\"stylesheet\" href=\"leaflet.draw.css\" />")
                << QStringLiteral("<script src=\"leaflet.draw.js\"></script>");
    // The map's height is a percentage, which needs html and body to have a height of their own;
    // without this rule the map would collapse to nothing.
    ssLines << QStringLiteral("<style>html, body { height: 100%; margin: 0; }</style>") << QStringLiteral("</head>")
            << QStringLiteral("<body>")
            << QStringLiteral("<div id=\"map\" style=\"width: 99%; height: 99%\"></div>") << QStringLiteral("<script>")
            << QStringLiteral("    var wkx = require('wkx');");
    // With no projection given, Leaflet uses its own default, EPSG3857.
    if (sEPSG.isEmpty()) {
        ssLines << QStringLiteral("    var map = L.map('map');");
    } else {
        // The name becomes part of the code after L.CRS, where quoting cannot help, so only the
        // listed names are let through.
        if (!kCrsNames.contains(sEPSG))
            throw EVelqError(QStringLiteral("Unknown map projection: ") + sEPSG);
        ssLines << QStringLiteral("    var map = L.map('map', { crs: L.CRS.%1 });").arg(sEPSG);
    }
    // The address and the attribution are texts and go in as literals; the zoom levels are numbers
    // and stand bare.
    ssLines << QStringLiteral("    L.tileLayer(%1, { maxZoom: %2, minZoom: %3, attribution: %4 }).addTo(map);")
                   .arg(JsString(pServer->Url))
                   .arg(pServer->MaxZoomLevel)
                   .arg(pServer->MinZoomLevel)
                   .arg(JsString(pServer->Attribution));
    if (!bEditable) {
        ssLines << ScriptLines(kViewScriptHead);
        // Each geometry gets an addWkt call of its own, and one without coordinates gets none. The
        // index still follows the original list, so the tips stay with their geometries.
        for (qsizetype i = 0; i < ssWKT.size(); ++i) {
            const QString sGeometry = DrawnGeometry(ssWKT.at(i));
            if (!sGeometry.isEmpty())
                ssLines << QStringLiteral("    addWkt(%1, %2);").arg(JsString(sGeometry), JsString(ssTips.value(i)));
        }
        ssLines << ScriptLines(kViewScriptTail);
    } else {
        // The order counts: the drawing control in the head refers to drawnItems, and the tool
        // texts have to be in place before the control builds its toolbar from them.
        ssLines << QStringLiteral("    var drawnItems = new L.FeatureGroup();")
                << QStringLiteral("    map.addLayer(drawnItems);") << ToolTextLines() << ScriptLines(kEditScriptHead);
        // Only the first entry can be edited; value(0) gives an empty string for an empty list,
        // and the page then starts with a blank drawing.
        const QString sGeometry = DrawnGeometry(ssWKT.value(0));
        // The generated try block keeps a text that wkx cannot read from ending the script, so the
        // drawing tools and their event handlers below still work.
        if (!sGeometry.isEmpty())
            ssLines << QStringLiteral("    try {")
                    << QStringLiteral("        addGeom(wkx.Geometry.parse(%1).toGeoJSON());").arg(JsString(sGeometry))
                    << QStringLiteral("    } catch (e) {") << QStringLiteral("    }");
        // Comes last because it fits the first view to the layers that the initial geometry has
        // added.
        ssLines << ScriptLines(kEditScriptTail);
    }
    ssLines << QStringLiteral("</script>") << QStringLiteral("</body>") << QStringLiteral("</html>");
    // Nothing is written until the page is complete, so an exception above leaves an existing file
    // unchanged.
    SavePage(sFileName, ssLines);
    return true;
}

} // namespace MapPage
