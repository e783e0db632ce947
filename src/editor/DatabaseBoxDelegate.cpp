/*
 * Paints an entry of a database list as a colour bar, a state picture and a name. paint guards the
 * painter and hands the display text to PaintEntry, which asks the GetColor and GetConnection
 * hooks about a non-empty name on every repaint, so replacements for them should be quick. Picture
 * turns the state into a pixmap, and sizeHint keeps rows tall enough for the drawn mark. The
 * layout given at construction decides positions and whether connected names stand out.
 */
#include "editor/DatabaseBoxDelegate.h"

#include "core/Colors.h"
#include "ui/components/GDIPlusHelper.h"
#include "core/Logger.h"
#include "core/ShellServices.h"
#include "db/connection/ConnectionString.h"
#include "db/connection/DataSourceStore.h"
#include "db/connection/KqExConnection.h"
#include "shell/frmSqlEx.h"

#include <QPainter>

#include <exception>

namespace {

constexpr int kPictureSize = 18;

// The values index m_Pictures, so they must stay within 0 to 2 while that array has three
// elements.
enum
{
    psNoActive,
    psActive,
    psActiveReadOnly,
};

} // namespace

TDatabaseBoxDelegate::TDatabaseBoxDelegate(TDatabaseBoxLayout Layout, QObject *pParent)
    : QStyledItemDelegate(pParent)
    , GetConnection([](const QString &sName) -> const TKqExConnection * {
        // The main window is looked up at each call, not at construction; a window of another
        // class yields no connection, and the entry is drawn as unconnected.
        const auto *pMain = qobject_cast<TfrmSqlEx *>(ShellServices().MainWindow().MainWindow());
        return pMain ? pMain->GetConnection(sName) : nullptr;
    })
    , GetColor(&TDatabaseBoxDelegate::DefinitionColor)
    , m_Layout(Layout)
{
}

void TDatabaseBoxDelegate::SetPictures(const QPixmap &NoActive, const QPixmap &Active, const QPixmap &ActiveReadOnly)
{
    m_Pictures[psNoActive] = NoActive;
    m_Pictures[psActive] = Active;
    m_Pictures[psActiveReadOnly] = ActiveReadOnly;
}

std::optional<int> TDatabaseBoxDelegate::DefinitionColor(const QString &sDatabaseName)
{
    const QString sValue
        = GetConnectionStringValue(ReadDataSource(sDatabaseName, false, false), QStringLiteral("__Color")).trimmed();
    // toInt reads base 10: "255" gives 255, while an empty or non-numeric value clears bOk and
    // gives no colour.
    bool bOk = false;
    const int nColor = sValue.toInt(&bOk);
    return bOk ? std::optional<int>(nColor) : std::nullopt;
}

QPixmap TDatabaseBoxDelegate::Picture(int nState) const
{
    if (!m_Pictures[nState].isNull())
        return m_Pictures[nState];
    // A plain mark in place of a picture the loader did not give.
    QPixmap mark(kPictureSize, kPictureSize);
    mark.fill(Qt::transparent);
    QPainter painter(&mark);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(80, 80, 80));
    painter.setBrush(nState == psNoActive ? QColor(190, 190, 190)
            : nState == psActive          ? QColor(60, 170, 90)
                                          : QColor(230, 160, 40));
    painter.drawEllipse(QRectF(3.5, 3.5, kPictureSize - 7, kPictureSize - 7));
    return mark;
}

QSize TDatabaseBoxDelegate::sizeHint(const QStyleOptionViewItem &Option, const QModelIndex &Index) const
{
    QSize size = QStyledItemDelegate::sizeHint(Option, Index);
    // Leaves 4 pixels beyond the mark's 18, so a row asks for at least 22 even with a small font.
    size.setHeight(std::max(size.height(), kPictureSize + 4));
    return size;
}

void TDatabaseBoxDelegate::paint(QPainter *pPainter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const
{
    // A std::exception is logged here rather than passed on into Qt's painting, and the restore
    // below is still reached, so a half-drawn entry leaves no changed pen or font behind.
    pPainter->save();
    try {
        PaintEntry(*pPainter, Option, Index.data(Qt::DisplayRole).toString());
    } catch (const std::exception &e) {
        GlobalLogger().WriteError(QStringLiteral("Database box entry not drawn: %1").arg(QString::fromUtf8(e.what())));
    }
    pPainter->restore();
}

void TDatabaseBoxDelegate::PaintEntry(QPainter &Painter, const QStyleOptionViewItem &Option, const QString &sName) const
{
    const QRect rect = Option.rect;
    const bool bSelected = Option.state & QStyle::State_Selected;
    const QColor background = bSelected ? Option.palette.color(QPalette::Highlight) : Option.palette.color(QPalette::Base);
    Painter.fillRect(rect, background);
    QFont font = Option.font;
    QColor textColor = Option.palette.color(bSelected ? QPalette::HighlightedText : QPalette::Text);
    if (sName.isEmpty()) {
        if (!bSelected)
            textColor = QColor(127, 135, 143);
        Painter.setPen(textColor);
        Painter.setFont(font);
        Painter.drawText(rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
            QStringLiteral("(データベースを選択して下さい)"));
        return;
    }
    int x = rect.left();
    if (const std::optional<int> color = GetColor(sName); color && *color != clNone) {
        Painter.fillRect(QRect(rect.left() + 2, rect.top(), 3, rect.height()), ColorToQColor(TColor(*color)));
    }
    x += 5;
    const TKqExConnection *pConnection = GetConnection(sName);
    const bool bConnected = pConnection && pConnection->Connected();
    const int nState = !bConnected ? psNoActive : pConnection->IsReadOnly() ? psActiveReadOnly : psActive;
    const QPixmap picture = Picture(nState);
    // A pixmap reports device pixels; divided by its ratio, 36 pixels at ratio 2 take 18 on the
    // row.
    const int nPictureWidth = picture.width() / std::max<qreal>(1, picture.devicePixelRatio());
    const int nPictureHeight = picture.height() / std::max<qreal>(1, picture.devicePixelRatio());
    const int nPictureTop
        = m_Layout == dblScriptDialog ? rect.top() : rect.top() + (rect.height() - nPictureHeight) / 2 + 1;
    Painter.drawPixmap(x, nPictureTop, picture);
    const bool bMarkConnected = bConnected && m_Layout != dblDataPump;
    font.setBold(bMarkConnected);
    // With an 18-wide picture in a row starting at 0, the name begins at 25 in the script dialog,
    // 30 in the transfer dialog and 24 in the SQL editor. Multiplying comes before dividing, as 14
    // / 10 alone would be 1 in integers.
    const int nTextLeft = m_Layout == dblScriptDialog ? rect.left() + nPictureWidth * 14 / 10
        : m_Layout == dblDataPump                     ? x + nPictureWidth * 14 / 10
                                                      : x + nPictureWidth + nPictureWidth / 10;
    const QRect textRect(nTextLeft, rect.top(), rect.right() - nTextLeft + 1, rect.height());
    // The yellow goes only on a light background, with a grey value of 160 or more; the light text
    // of a dark palette would be hard to read on it.
    if (!bSelected && bMarkConnected && qGray(background.rgb()) >= 160) {
        Painter.setFont(font);
        const QRect used = QFontMetrics(font).boundingRect(textRect, Qt::AlignLeft | Qt::AlignVCenter, sName);
        Painter.fillRect(used, QColor(255, 255, 153));
    }
    if (!bSelected && sName.startsWith(QStringLiteral("ODBC/")))
        textColor = QColor(53, 161, 107);
    Painter.setFont(font);
    Painter.setPen(textColor);
    Painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, sName);
}
