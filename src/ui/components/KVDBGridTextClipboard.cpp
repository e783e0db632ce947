// The data grid's plain-text copies through the desktop clipboard.
#include "transfer/KqClipboard.h"
#include "ui/components/KVDBGrid.h"

namespace {

// Quoting keeps its default here; the INSERT copy sets it afterwards.
TGridTextCopyOptions CopyOptions(bool bSelectedOnly, bool bAlignColumns = false, const QString &sName = QString())
{
    TGridTextCopyOptions options;
    options.bSelectedOnly = bSelectedOnly;
    options.bAlignColumns = bAlignColumns;
    options.sName = sName;
    return options;
}

} // namespace

// The common way out for the copies below. When CopyText gives no value, the clipboard keeps its
// content and the grid is not repainted.
void TKVDBGrid::PutTextCopy(TGridTextFormat Format, const TGridTextCopyOptions &Options)
{
    const std::optional<QByteArrayList> text = CopyText(Format, Options);
    if (!text)
        return;
    // The text is passed on as a list of UTF-8 blocks, so it is not joined into one buffer here.
    TKqClipboard::Utf8TextToClipboard(*text);
    InvalidateGrid();
}

// Follows the grid's orientation at the time of the call; the H and V forms fix the layout
// whatever the grid shows.
void TKVDBGrid::CopyToClipBoard_MD(bool bSelectedOnly, bool bAlignColumns)
{
    if (Mapping().Vertical())
        CopyToClipBoardV_MD(bSelectedOnly, bAlignColumns);
    else
        CopyToClipBoardH_MD(bSelectedOnly, bAlignColumns);
}

void TKVDBGrid::CopyToClipBoardH_MD(bool bSelectedOnly, bool bAlignColumns)
{
    PutTextCopy(gtfMarkdownH, CopyOptions(bSelectedOnly, bAlignColumns));
}

void TKVDBGrid::CopyToClipBoardV_MD(bool bSelectedOnly, bool bAlignColumns)
{
    PutTextCopy(gtfMarkdownV, CopyOptions(bSelectedOnly, bAlignColumns));
}

void TKVDBGrid::CopyToClipBoard_CSV(bool bSelectedOnly)
{
    PutTextCopy(Mapping().Vertical() ? gtfCsvV : gtfCsvH, CopyOptions(bSelectedOnly));
}

void TKVDBGrid::CopyToClipBoardH_CSV(bool bSelectedOnly)
{
    PutTextCopy(gtfCsvH, CopyOptions(bSelectedOnly));
}

void TKVDBGrid::CopyToClipBoardV_CSV(bool bSelectedOnly)
{
    PutTextCopy(gtfCsvV, CopyOptions(bSelectedOnly));
}

void TKVDBGrid::CopyToClipBoard_HTMLSource(bool bSelectedOnly)
{
    PutTextCopy(Mapping().Vertical() ? gtfHtmlSourceV : gtfHtmlSourceH, CopyOptions(bSelectedOnly));
}

void TKVDBGrid::CopyToClipBoardH_HTMLSource(bool bSelectedOnly)
{
    PutTextCopy(gtfHtmlSourceH, CopyOptions(bSelectedOnly));
}

void TKVDBGrid::CopyToClipBoardV_HTMLSource(bool bSelectedOnly)
{
    PutTextCopy(gtfHtmlSourceV, CopyOptions(bSelectedOnly));
}

// JSON has a single layout, one object per record, so the orientation is not asked.
void TKVDBGrid::CopyToClipBoard_Json(bool bSelectedOnly)
{
    PutTextCopy(gtfJson, CopyOptions(bSelectedOnly));
}

// The name becomes the element name of each record. A blank one turns into "Table", and one XML
// cannot hold raises EVelqError.
void TKVDBGrid::CopyToClipBoard_DBUnit(const QString &sDataSetName, bool bSelectedOnly)
{
    PutTextCopy(gtfDbUnit, CopyOptions(bSelectedOnly, false, sDataSetName));
}

// Callbacks left unset in Quoting are allowed: identifiers then go in bare, and literals get
// single quotes with inner ones doubled.
void TKVDBGrid::CopyToClipBoard_InsertStatement(
    const QString &sTableName, bool bSelectedOnly, const TSqlTextQuoting &Quoting)
{
    TGridTextCopyOptions options = CopyOptions(bSelectedOnly, false, sTableName);
    options.Quoting = Quoting;
    PutTextCopy(gtfInsert, options);
}
