#pragma once

#include <QString>
#include <QStringList>

class TTileServerRegistry;

// The map viewer's page and the scripts it loads, written into a private
// folder for the browser to open. No widget is involved.
namespace MapPage {

// The page's file name in the map folder.
inline constexpr char kPageFileName[] = "velq_tempMap.html";

// The map folder: "map" in the program's private temporary folder, created
// with its parents when missing. Raises EFileError when it cannot be made.
QString MapFolder();

// Copies the page's scripts, style sheets and pictures (and, for editing,
// those of the drawing tools) from the program's resources into sFolder,
// replacing earlier copies. Raises EFileError naming the file that is
// missing or cannot be written.
void CopyScripts(const QString &sFolder, bool bEditMode);

// Text as a single-quoted JavaScript string literal: quotes, backslashes and
// line breaks escaped, and every "<" written as \u003c so no text can end
// the page's script element.
QString JsString(const QString &sText);

// The geometry part of a line: the text after the first ";" (trimmed) when
// it starts with "SRID" in any case; empty when what is left holds no "("
// (such as POINT EMPTY), so nothing is drawn for it.
QString DrawnGeometry(const QString &sLine);

// Writes the page (UTF-8 with byte-order mark, CR LF) for the tile server
// named sTileServerName, the registry's default when that is empty. When the
// server is not in the registry, shows "タイルサーバーが正しく設定されていません"
// and writes nothing: false. View mode draws every line of ssWKT with the
// popup text of the same line of ssTips; edit mode draws line 0 with the
// drawing tools and reports edits to "velq://wkt-update/".
bool CreateHtmlFile(const QString &sFileName, const QStringList &ssWKT, const QStringList &ssTips,
    const QString &sEPSG, bool bEditable, const TTileServerRegistry &Registry, const QString &sTileServerName);

} // namespace MapPage
