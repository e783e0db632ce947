#pragma once

#include "core/Encoding.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class QIODevice;

// The one list of text encodings that every file dialog, import and export
// offers: the system's legacy code page, "UTF-8", "UTF-8N", "UTF-16LE",
// "UTF-16BE", "ISO-2022-JP", "EUC-JP", then the entries of EncodingList.txt
// beside the program. Names are what options and dialogs store; display names
// what dialogs show. "None" is a null encoding pointer throughout.
//
// The list is built on first use and its encodings live until the process
// ends, so an encoding pointer obtained here never dangles.

QStringList GetEncodingList();
QStringList GetEncodingDisplayNames();
const TEncoding *GetDefaultEncoding();
// Empty name: the default encoding. Otherwise the entry whose name, else whose
// display name, equals it regardless of letter case; none when neither does.
const TEncoding *GetEncodingByName(const QString &sName);
// None for an index outside the list.
const TEncoding *GetEncodingByIndex(int nIndex);
// Raises EVelqError "Unsupported encoding" when absent.
int IndexOfEncoding(const TEncoding *pEncoding);
// Exact (case-sensitive) name, else display name; raises "Unsupported encoding".
int IndexOfEncodingName(const QString &sName);
// Empty for none or an encoding not in the list.
QString GetEncodingName(const TEncoding *pEncoding);
QString GetEncodingDisplayName(const TEncoding *pEncoding);

// UTF-8 without byte-order mark: well-formed lead and continuation bytes, no
// escape byte, and at least 15 bytes with the high bit set (plain ASCII does
// not count). Looks at the first 10,240 bytes.
bool IsUtf8WithoutBom(const char *pBytes, qsizetype nCount);
// The guessed encoding of a byte buffer, or none when undecided.
const TEncoding *DetectEncoding(const char *pBytes, qsizetype nCount);
inline const TEncoding *DetectEncoding(const QByteArray &bytes)
{
    return DetectEncoding(bytes.constData(), bytes.size());
}
// DetectEncoding of the file's first 10,240 bytes; none when unreadable.
const TEncoding *DetectFileEncoding(const QString &sFileName);

// Decodes with the encoding, or, for none, with the detected one (the default
// when undecided). A byte-order mark is kept as U+FEFF.
QString BytesToStringWithEncoding(const char *pBytes, qsizetype nCount, const TEncoding *pEncoding);
inline QString BytesToStringWithEncoding(const QByteArray &bytes, const TEncoding *pEncoding)
{
    return BytesToStringWithEncoding(bytes.constData(), bytes.size(), pEncoding);
}

// Reads a text file into lines (CR LF, LF and CR all end a line) and returns
// the encoding used: a UTF-8 or UTF-16 choice is corrected by the file's
// byte-order mark, none means detection. The mark itself is not part of the
// text. Raises EFileError for an unreadable file and EEncodingError for bytes
// that are not UTF-8 read as "UTF-8N".
const TEncoding *LoadStringsWithEncoding(const QString &sFileName, QStringList &strings, const TEncoding *pEncoding);
// The same file read whole into one text, its line breaks as they stand, and
// strictly: bytes the encoding cannot read back as they stand raise
// EEncodingError naming the file, the encoding and the first bad byte, and
// sText is left as it was.
const TEncoding *LoadTextWithEncoding(const QString &sFileName, QString &sText, const TEncoding *pEncoding);
// Writes the encoding's byte-order mark (if any), then every line followed by
// CR LF. None means the default encoding.
void SaveStringsToStreamWithEncoding(QIODevice &stream, const QStringList &strings, const TEncoding *pEncoding);
// The same into a file, replaced atomically: a failed save leaves the old file.
void SaveStringsWithEncoding(const QString &sFileName, const QStringList &strings, const TEncoding *pEncoding);

// Writes the encoding's byte-order mark (if any) and the text with each CR LF,
// CR and LF written as sLineBreak, replacing the file atomically (a symbolic
// link stays and its target is written; permissions are kept). A failure
// raises EFileError and leaves the old file as it was. None means the default
// encoding.
void SaveTextWithEncoding(
    const QString &sFileName, const QString &sText, const TEncoding *pEncoding, const QString &sLineBreak);
// The same for a text given as UTF-8 (an editor's own buffer): a UTF-8
// encoding writes the bytes without decoding them.
void SaveUtf8TextWithEncoding(
    const QString &sFileName, QByteArrayView utf8, const TEncoding *pEncoding, const QString &sLineBreak);

// Builds the list anew for a legacy code page and an EncodingList.txt path
// (which may be missing). The program's list uses GetACP() and the file beside
// the program; tests call this to assume a locale.
void BuildEncodingList(int nAnsiCodePage, const QString &sEncodingListFile);
