#pragma once

#include <QString>

class TEncoding;
class TSettings;

// The settings section that the import and export dialogs share.
QString ExpImpKeyPath();

// The encoding stored under "EncodingName" (a name or a display name): the
// default encoding when the value is missing or names no encoding the list
// knows, so a stale setting never blocks a dialog.
const TEncoding *ReadExpImpEncoding(TSettings &Settings);
