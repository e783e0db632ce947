#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

// A value read from .editorconfig files; None while no file has set it.
struct TEditorConfigValueString
{
    QString Value;
    bool None = true;
};

struct TEditorConfigValueInteger
{
    qint32 Value = 0;
    bool None = true;
};

struct TEditorConfigValueBoolean
{
    bool Value = false;
    bool None = true;
};

enum TEditorConfigValueIndentStyle : std::uint8_t
{
    ecisNone,
    ecisTab,
    ecisSpace
};

enum TEditorConfigValueEndOfLine : std::uint8_t
{
    eceolNone,
    eceolLf,
    eceolCr,
    eceolCrLf
};

// The EditorConfig settings that apply to one file: the .editorconfig files
// of its folder and every parent folder (up to one marked root) merged,
// outermost first, so nearer files and later sections win.
class TEditorConfig
{
public:
    TEditorConfigValueIndentStyle IndentStyle = ecisNone;
    TEditorConfigValueInteger IndentSize;
    TEditorConfigValueInteger TabWidth;
    TEditorConfigValueEndOfLine EndOfLine = eceolNone;
    TEditorConfigValueString Charset;
    TEditorConfigValueBoolean TrimTrailingWhitespace;
    TEditorConfigValueBoolean InsertFinalNewline;

    // Never raises: unreadable files, malformed lines, globs that cannot be
    // converted and unusable values are skipped.
    static std::unique_ptr<TEditorConfig> CreateEditorConfig(const QString &sFileName);

    // Applies the lines of one .editorconfig file found in sFolder (with a
    // trailing "/") to the settings of the file at sPath.
    void ApplyLines(const QStringList &lines, const QString &sFolder, const QString &sPath);

private:
    void ApplyProperty(const QString &sKey, const QString &sValue);
};

// A section glob as a regular expression over a whole path. A glob without
// "/" matches the file name in any folder; one with "/" is anchored at
// sFolder, the folder of the file that holds it (a leading "/" dropped).
// Raises EConvertError for a glob it cannot convert.
QString GlobToRegex(const QString &sGlob, const QString &sFolder);
