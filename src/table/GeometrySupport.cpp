#include "table/GeometrySupport.h"

#include "core/Field.h"
#include "core/FieldText.h"
#include "core/MessageBoxFlags.h"
#include "core/ShellServices.h"
#include "transfer/DataSetHtml.h"

#include <QScopeGuard>

namespace {

const QString kMapCrs = QStringLiteral("EPSG3857");

} // namespace

TGeometryText SplitGeometryText(const QString &sText)
{
    const QString sUpper = sText.toUpper();
    const qsizetype nSemicolon = sUpper.indexOf(u';');
    if (!sUpper.startsWith(QLatin1String("SRID=")) || nSemicolon < 1)
        return { QString(), sUpper };
    return { sUpper.left(nSemicolon + 1), sUpper.mid(nSemicolon + 1).trimmed() };
}

TGeometryText GeometryTextOf(const TField &Field)
{
    return SplitGeometryText(GeometryFieldToText(Field));
}

QString GeometryPopupHtml(const TField &Field, const TDataSet &DataSet)
{
    QString sHtml = EscapeHtml(Field.FieldName())
        + QStringLiteral("<br><table width=\"250\" style=\"font-size: 100%\" border=\"1\">");
    const int nCount = std::min(DataSet.FieldCount(), 20);
    for (int i = 0; i < nCount; ++i) {
        const TField *pField = DataSet.Fields(i);
        sHtml += QStringLiteral("<tr><td>") + EscapeHtml(pField->FieldName()) + QStringLiteral("</td><td>")
            + EscapeHtml(pField->AsString()) + QStringLiteral("</td></tr>");
    }
    return sHtml + QStringLiteral("</table>");
}

void ShowGeometryOnMap(TDataSet &DataSet, const QList<TBookmark> &SelectedRows, TField *pSelectedField)
{
    if (!DataSet.Active())
        return;
    if (SelectedRows.isEmpty()) {
        if (!pSelectedField)
            return;
        QString sGeometry = GeometryTextOf(*pSelectedField).sGeometry;
        ShellServices().MainWindow().ShowMapGeometry(
            sGeometry, GeometryPopupHtml(*pSelectedField, DataSet), false, kMapCrs);
        return;
    }
    QStringList ssGeometries;
    QStringList ssPopups;
    DataSet.DisableControls();
    const auto Enable = qScopeGuard([&] { DataSet.EnableControls(); });
    for (const TBookmark &Bookmark : SelectedRows) {
        DataSet.GotoBookmark(Bookmark);
        for (int i = 0; i < DataSet.FieldCount(); ++i) {
            const TField &Field = *DataSet.Fields(i);
            if (!IsGeometryValue(Field))
                continue;
            ssGeometries.append(GeometryTextOf(Field).sGeometry);
            ssPopups.append(GeometryPopupHtml(Field, DataSet));
        }
    }
    ShellServices().MainWindow().ShowMapGeometries(ssGeometries, ssPopups, false, kMapCrs);
}

void EditGeometryOnMap(TField &Field, TDataSet &DataSet)
{
    TGeometryText Text = GeometryTextOf(Field);
    if (ShellServices().MainWindow().ShowMapGeometry(Text.sGeometry, GeometryPopupHtml(Field, DataSet), true, kMapCrs)
        != IDOK)
        return;
    if (DataSet.State() == dsBrowse)
        DataSet.Edit();
    if (Text.sGeometry.isEmpty())
        Field.Clear();
    else
        Field.SetAsString(Text.sPrefix + Text.sGeometry);
}
