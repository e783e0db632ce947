#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

#include <vector>

// One block of a multi-format copy: the format's name and its bytes exactly
// as a paste target is to receive them. The name is "HTML Format" for HTML,
// a MIME type (it holds a "/") taken as it stands, or a private name that
// becomes "application/x-velq-<name>".
struct TKqClipboardData
{
    QString CFName;
    QByteArray Buff;
};

class TKqClipboardDataList : public std::vector<TKqClipboardData>
{
public:
    void Add(const QString &sCFName, const QByteArray &Buff) { push_back({ sCFName, Buff }); }
};

// Puts a text and any number of blocks on the desktop clipboard as one
// change, so a paste target finds all formats of one copy side by side.
class TKqClipboard
{
public:
    // The MIME type a block of that format name goes under.
    static QString MimeTypeOf(const QString &sCFName);

    // text/plain (when sText is not empty), then each block in list order.
    // An empty text with no blocks clears the clipboard. False, the clipboard
    // left as it was, without a GUI application or off its thread.
    static bool ToClipboard(const QString &sText, const TKqClipboardDataList *DataList = nullptr);
    // text/plain alone: the UTF-8 blocks joined in order. They are kept as
    // they are until a paste asks for the text, so a large text needs no
    // buffer of its whole size (fresh memory, every time) to be copied.
    // Empty blocks alone clear the clipboard. False as above.
    static bool Utf8TextToClipboard(const QByteArrayList &Blocks);
};
