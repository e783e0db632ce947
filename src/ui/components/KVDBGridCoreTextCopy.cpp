// The data grid's plain-text copies: which records and columns, and the
// value settings they are written with.
#include "core/DataLink.h"
#include "core/DataSet.h"
#include "core/Field.h"
#include "ui/components/KVDBGridCore.h"

// Turns the grid's records into blocks of UTF-8 text in a requested format, or returns nullopt
// when there is no active data or nothing to copy. CopyText picks the fields, builds a writer with
// the settings gathered by CopyValueFormat, and hands it a function that walks the records and
// calls back for each row. SQLValueStr writes a single field under those same settings.
TGridValueFormat TKVDBGridCore::CopyValueFormat() const
{
    TGridValueFormat format;
    format.BinaryMode = FBinaryExpressionMode;
    format.BinaryEncoding = FBinaryEncoding;
    format.bNumericScale = FNumericScale;
    format.bUsingZeroDate = FUsingZeroDate;
    format.BooleanStyle = FBooleanStyle;
    return format;
}

std::optional<QByteArrayList> TKVDBGridCore::CopyText(TGridTextFormat Format, const TGridTextCopyOptions &Options)
{
    if (!DataActive())
        return std::nullopt;
    QList<TField *> fields;
    // This format takes the visible fields in the data set's own order and can pass each value
    // through OnViewTextEvent. The other formats below follow the grid's columns instead.
    if (Format == gtfMarkdownH) {
        if (!FUseClipBoardOperation)
            return std::nullopt;
        const TDataSet &ds = *FDataLink->DataSet();
        for (int i = 0; i < ds.FieldCount(); ++i)
            if (ds.Fields(i)->Visible())
                fields << ds.Fields(i);
        KVDBGridTextCopy::TMarkdownViewText viewText;
        if (OnViewTextEvent)
            viewText = [this](TField *Field, QString &sText) { OnViewTextEvent(this, Field, sText, vtemAll); };
        const auto writer = KVDBGridTextCopy::CreateGridTextWriter(
            Format, Options, CopyValueFormat(), DefaultFormatSettings(), viewText);
        const std::optional<QList<QByteArray>> rows = CopyRows(Options.bSelectedOnly);
        return writer->WriteUtf8Blocks(
            fields, [&](const std::function<void()> &Row) { ForEachCopyRow(rows ? &*rows : nullptr, Row); });
    }
    if (VisibleFieldCount() <= 0)
        return std::nullopt;
    // p is a display position, so the copied columns keep their on-screen order. A position
    // without a field is skipped.
    for (int p = 0; p < VisibleFieldCount(); ++p)
        if (TField *field = VisibleField(DisplayToFieldIndex(p)))
            fields << field;
    const auto writer
        = KVDBGridTextCopy::CreateGridTextWriter(Format, Options, CopyValueFormat(), DefaultFormatSettings());
    return writer->WriteUtf8Blocks(
        fields, [&](const std::function<void()> &Row) { ForEachTextCopyRecord(Options.bSelectedOnly, Row); });
}

QString TKVDBGridCore::SQLValueStr(TField *F) const
{
    return KVDBGridTextCopy::SQLValueStr(*F, CopyValueFormat());
}
