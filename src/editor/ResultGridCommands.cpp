/*
 * Carries out grid commands on the menu, data set, field or grid that the caller passes in, so
 * hardly anything is kept here between calls. The exception is the shared default format settings,
 * whose long time format CellTimeFormat switches as the current cell changes. The binary menu
 * works in two steps: CreateBinaryModeItems marks its items, and CheckBinaryModeItems later reads
 * those marks to set the checks.
 */
#include "editor/ResultGridCommands.h"

#include "core/DataSet.h"
#include "core/DateTimeUtils.h"
#include "core/EncodingList.h"
#include "core/Field.h"
#include "core/FormatSettings.h"
#include "core/Logger.h"
#include "core/ShellServices.h"
#include "editor/SqlQueryExport.h"
#include "settings/KqOption.h"
#include "settings/ui/AppearanceRules.h"
#include "shell/frmSqlEx.h"
#include "table/FieldChoiceColor.h"
#include "table/GeometrySupport.h"
#include "table/ResultFilter.h"
#include "table/TableGridRules.h"
#include "ui/components/KVDBGrid.h"
#include "ui/components/frmCalendar.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>

#include <cmath>

namespace ResultGridCommands {

namespace {

const QColor kBadMarker(0xFF, 0x99, 0xA0);

// Dynamic property that holds the mode on the three fixed items. Encoding items go without it and
// carry their encoding's name as tooltip instead.
const char *const kModeProperty = "velqBinaryMode";

QString ProgramLongTimeFormat()
{
    // The main window is asked first because the default settings may already carry the ".zzz"
    // that CellTimeFormat adds.
    if (auto *pMain = qobject_cast<TfrmSqlEx *>(ShellServices().MainWindow().MainWindow()))
        return pMain->OrgLongTimeFormat();
    // Filled by the first call that finds no such window and kept from then on, so a ".zzz" set
    // afterwards is not read back and appended a second time.
    static const QString sFormat = DefaultFormatSettings().LongTimeFormat;
    return sFormat;
}

void SetLongTimeFormat(const QString &sFormat)
{
    TFormatSettings settings = DefaultFormatSettings();
    if (settings.LongTimeFormat == sFormat)
        return;
    settings.LongTimeFormat = sFormat;
    SetDefaultFormatSettings(settings);
}

} // namespace

void CreateBinaryModeItems(QMenu &Menu, const QString &sPrefix, const QString &sNoDisplayCaption,
    const std::function<void(TBinaryExpressionMode, const TEncoding *)> &fnChoose)
{
    const struct
    {
        const char *pName;
        const char *pCaption;
        TBinaryExpressionMode Mode;
    } kFixed[] = { { "NoDisplay", nullptr, bemNone }, { "HexDisplay", "16進数表示", bemHex },
        { "Base64Display", "Base64で表示", bemBase64 } };
    for (const auto &item : kFixed) {
        // Only the no-display entry has a null caption, so it alone takes the caller's text.
        QAction *pItem = Menu.addAction(item.pCaption ? QString::fromUtf8(item.pCaption) : sNoDisplayCaption);
        pItem->setObjectName(sPrefix + QLatin1String(item.pName));
        pItem->setCheckable(true);
        pItem->setProperty(kModeProperty, int(item.Mode));
        // Copied out of the array because the lambda runs long after kFixed has gone out of scope.
        const TBinaryExpressionMode mode = item.Mode;
        QObject::connect(pItem, &QAction::triggered, &Menu, [fnChoose, mode] { fnChoose(mode, nullptr); });
    }
    Menu.addSeparator();
    const QStringList ssNames = GetEncodingList();
    const QStringList ssDisplayNames = GetEncodingDisplayNames();
    for (qsizetype i = 0; i < ssNames.size(); ++i) {
        // value() gives an empty caption instead of an out-of-range access if there are fewer
        // display names than names.
        QAction *pItem = Menu.addAction(ssDisplayNames.value(i));
        pItem->setCheckable(true);
        pItem->setToolTip(ssNames[i]);
        QObject::connect(pItem, &QAction::triggered, &Menu, [fnChoose, pItem] {
            const TEncoding *pEncoding = nullptr;
            // An exception must not escape from a Qt slot. After a failed lookup the pointer is
            // still null, and the choice becomes bemNone.
            try {
                pEncoding = GetEncodingByName(pItem->toolTip());
            } catch (const std::exception &e) {
                GlobalLogger().WriteDebug(QString::fromUtf8(e.what()));
            }
            fnChoose(pEncoding ? bemEncodingString : bemNone, pEncoding);
        });
    }
}

void CheckBinaryModeItems(QMenu &Menu, TBinaryExpressionMode Mode, const TEncoding *pEncoding)
{
    const QString sEncoding = GetEncodingName(pEncoding);
    for (QAction *pItem : Menu.actions()) {
        if (pItem->isSeparator())
            continue;
        const QVariant fixed = pItem->property(kModeProperty);
        // Any item without the property counts as an encoding item, so a further fixed item has to
        // set it or it will be compared by tooltip.
        if (fixed.isValid())
            pItem->setChecked(TBinaryExpressionMode(fixed.toInt()) == Mode);
        else
            pItem->setChecked(Mode == bemEncodingString && pItem->toolTip() == sEncoding);
    }
}

void ShowSpecialDateItems(QAction &ZeroDate, QAction &Infinity, QAction &NegativeInfinity,
    TKqExConnection *pConnection, const TField *pSelected)
{
    const SqlQueryExport::TSpecialDateItems items
        = SqlQueryExport::SpecialDateItems(pConnection, GlobalOption().MySQLUsingZeroDate, pSelected);
    ZeroDate.setVisible(items.bZeroDateVisible);
    ZeroDate.setEnabled(items.bZeroDateEnabled);
    Infinity.setVisible(items.bInfinityVisible);
    Infinity.setEnabled(items.bInfinityEnabled);
    NegativeInfinity.setVisible(items.bInfinityVisible);
    NegativeInfinity.setEnabled(items.bInfinityEnabled);
}

void InputCurrentDate(TDataSet *pDataSet, TField *pField, bool bWithTime)
{
    if (!pDataSet || !pField)
        return;
    // Only a browsing data set is switched, so a row already being inserted or edited keeps its
    // state.
    if (pDataSet->State() == dsBrowse)
        pDataSet->Edit();
    pField->SetAsString(bWithTime ? DateTimeToStr(Now()) : DateToStr(DateOf(Now())));
}

void InputSpecialDate(TDataSet *pDataSet, TField *pField, double dValue)
{
    if (!pDataSet || !pField)
        return;
    pDataSet->Edit();
    if (SqlQueryExport::IsDateField(pField))
        pField->SetAsDateTime(dValue);
}

void RowColor(TSoftDeleteVerdict &SoftDelete, const QString &sColorFields, TDataSet *pDataSet, TColor &Color)
{
    if (!pDataSet)
        return;
    try {
        // An active soft-delete rule decides alone: a row it does not mark returns with Color
        // untouched, and sColorFields is not looked at.
        if (SoftDelete.Active()) {
            if (SoftDelete.IsSoftDeleted(*pDataSet))
                Color = SoftDeleteRowColor(GetStyleColor(scEdit));
            return;
        }
        if (sColorFields.isEmpty())
            return;
        const QString sKey = FieldChoiceColorKey(*pDataSet, sColorFields);
        if (!sKey.isEmpty())
            Color = FieldChoiceColor(sKey);
    } catch (const std::exception &e) {
        // The row keeps the grid's colour.
        GlobalLogger().WriteDebug(QString::fromUtf8(e.what()));
    }
}

void ApplyMarker(QLineEdit &Marker, TKVDBGrid &Grid)
{
    const QString sMarker = Marker.text();
    // The text has to pass twice: IsMarkerValid judges it here, and an exception from the grid
    // below overrules a good result.
    bool bValid = IsMarkerValid(sMarker);
    try {
        Grid.SetMarker(sMarker);
    } catch (const std::exception &) {
        // The box shows the fault; the grid keeps what it could take.
        bValid = false;
    }
    QPalette palette = Marker.palette();
    // The normal colour comes from the application's palette, since the box's own may still hold
    // kBadMarker from an earlier call.
    palette.setColor(QPalette::Base, bValid ? QApplication::palette(&Marker).color(QPalette::Base) : kBadMarker);
    Marker.setPalette(palette);
}

void CellTimeFormat(const TField *pField)
{
    const TFieldType type = pField ? pField->DataType() : ftUnknown;
    if (type != ftTime && type != ftDateTime && type != ftTimeStamp) {
        SetLongTimeFormat(ProgramLongTimeFormat());
        return;
    }
    if (pField->IsNull())
        return;
    const double dDay = pField->AsDateTime();
    // The day's fraction times 86400000 is the time in milliseconds, and rounding removes the
    // floating-point error. 12:00:00.250 gives 43200250, whose remainder of 250 asks for ".zzz";
    // 12:00:00 gives 43200000 and remainder 0. fabs keeps the result positive for values below
    // zero.
    const qint64 nMs = qint64(std::llround(std::fabs(dDay - std::trunc(dDay)) * 86400000.0));
    if (nMs % 1000 != 0)
        SetLongTimeFormat(ProgramLongTimeFormat() + QStringLiteral(".zzz"));
}

TColumn *TitleColumnAt(TKVDBGrid &Grid, int X, int Y)
{
    const TGridHit hit = Grid.HitTest(X, Y);
    if (hit.Kind != ghCell || !Grid.IsTitleCell(hit.Col, hit.Row))
        return nullptr;
    const int nColumn = Grid.Mapping().DisplayPosition(hit.Col, hit.Row);
    // A position outside the column list yields null rather than an invalid Items call.
    return nColumn >= 0 && nColumn < Grid.Columns()->Count() ? Grid.Columns()->Items(nColumn) : nullptr;
}

void EditButtonClick(TDataSet &DataSet, TField &Field, const std::function<void()> &fnBlobEditor)
{
    const TFieldType type = Field.DataType();
    if (type == ftDate || type == ftDateTime || type == ftTimeStamp) {
        DataSet.Edit();
        const std::optional<TDateTime> value = Field.IsNull() ? std::nullopt : std::optional<TDateTime>(Field.AsDateTime());
        const std::optional<TDateTime> chosen = SelectDateTime(value, type != ftDate);
        // Written only if a value came back and it differs from the old one, so confirming the
        // same date leaves the field alone. For a null field any chosen value counts as different,
        // because an empty optional never equals a filled one.
        if (chosen && chosen != value)
            Field.SetAsDateTime(*chosen);
        return;
    }
    if (IsGeometryValue(Field)) {
        EditGeometryOnMap(Field, DataSet);
        return;
    }
    fnBlobEditor();
}

} // namespace ResultGridCommands
