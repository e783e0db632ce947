// The data grid's standard copy, cut and paste through the desktop clipboard.
#include "core/AppMessageBox.h"
#include "core/DataSet.h"
#include "core/VelqError.h"
#include "transfer/KqClipboard.h"
#include "ui/components/KVDBGrid.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

// Puts grid rows on the desktop clipboard and takes them back. Both orientations gather rows
// through CopyRows and meet in PutStandardCopy, which has the texts built and hands the plain text
// with optional private and HTML blocks to TKqClipboard. A paste prefers the private block and
// passes its text to PasteFromString. A cut settles the current row, copies through the same
// PutStandardCopy and then deletes by bookmark.
void TKVDBGrid::CopyToClipboard(bool bSelectedOnly, const QString &sTitle)
{
    if (!FUseClipBoardOperation)
        return;
    if (Mapping().Vertical())
        CopyToClipboardV(bSelectedOnly, sTitle);
    else
        CopyToClipboardH(bSelectedOnly, sTitle);
}

void TKVDBGrid::CopyToClipboardH(bool bSelectedOnly, const QString &sTitle)
{
    PutStandardCopy(CopyRows(bSelectedOnly), sTitle, false);
}

void TKVDBGrid::CopyToClipboardV(bool bSelectedOnly, const QString &sTitle)
{
    PutStandardCopy(CopyRows(bSelectedOnly), sTitle, true);
}

void TKVDBGrid::PutStandardCopy(const std::optional<QList<QByteArray>> &Rows, const QString &sTitle, bool bVertical)
{
    // A null pointer carries an absent row list on to the text builders, distinct from a list that
    // is present but empty.
    const QList<QByteArray> *pRows = Rows ? &*Rows : nullptr;
    const std::optional<TGridCopyTexts> texts = bVertical ? CopyTextsV(pRows, sTitle) : CopyTextsH(pRows, sTitle);
    if (!texts)
        return;
    TKqClipboardDataList blocks;
    if (texts->bHasPrivate)
        blocks.Add(QString::fromLatin1(kGridDataClipboardFormat), KVDBGridCopy::PrivateBlock(texts->sPrivate));
    if (texts->bHasHtml)
        blocks.Add(QStringLiteral("HTML Format"), texts->sHtml.toUtf8());
    TKqClipboard::ToClipboard(texts->sText, &blocks);
}

void TKVDBGrid::PasteFromClipboard()
{
    if (Mapping().Vertical())
        throw EVelqError(QStringLiteral("縦横切り替え時は貼り付けできません"));
    if (!FUseClipBoardOperation || FReadOnly || !DataActive())
        return;
    const QClipboard *clipboard = QGuiApplication::clipboard();
    const QMimeData *mime = clipboard->mimeData();
    const QString format = QString::fromLatin1(kGridDataClipboardFormat);
    std::optional<QString> text;
    if (mime && mime->hasFormat(format))
        text = KVDBGridCopy::ReadPrivateBlock(mime->data(format));
    // The version must be fixed before the fallback below fills text: 1 marks text from the
    // private block, -1 the plain clipboard text, also when a private block was present but
    // unreadable.
    const int nVersion = text ? 1 : -1;
    if (!text)
        text = clipboard->text();
    PasteFromString(*text + u'\r', nVersion);
    InvalidateGrid();
}

void TKVDBGrid::CutToClipboard()
{
    if (!FUseClipBoardOperation || FReadOnly || !DataActive() || !FDataLink->DataSet()->CanModify())
        return;
    if (FUseCutConfirm
        && AppMessageBox(QStringLiteral("選択データの切り取りを行いますか？"), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // A record being edited is settled first, as when leaving the row; an
    // empty insert cancelled leaves nothing to cut.
    if (PostOrCancelRow())
        return;
    TDataSet &ds = *FDataLink->DataSet();
    const bool bFromSelection = FMultiSelect && !FSelectedRows.IsEmpty();
    // This list is held by value, so ClearSelection cannot empty it before DeleteBookmarks, and
    // the rows deleted are the ones handed to the copy.
    const QList<QByteArray> bookmarks = bFromSelection ? FSelectedRows.Items() : QList<QByteArray> { ds.GetBookmark() };
    PutStandardCopy(bookmarks, QString(), Mapping().Vertical());
    if (bFromSelection)
        ClearSelection();
    DeleteBookmarks(bookmarks);
}
