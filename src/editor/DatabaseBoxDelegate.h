#pragma once

#include <QPixmap>
#include <optional>
#include <QStyledItemDelegate>

#include <functional>

class TKqExConnection;

// Draws the entries of a database box: the database's colour bar (its
// definition's "__Color", when that is an integer), the picture of its
// connection state, and its name, bold while connected. The SQL editor's box
// centres the picture and puts the name right after it; the script dialog's
// box puts the picture at the top and the name at 1.4 picture widths; the
// transfer dialog's box centres the picture, puts the name 1.4 picture
// widths after it and draws every name alike, connected or not.
class TDatabaseBoxDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    enum TDatabaseBoxLayout
    {
        dblSqlEditor,
        dblScriptDialog,
        dblDataPump,
    };

    explicit TDatabaseBoxDelegate(TDatabaseBoxLayout Layout, QObject *pParent = nullptr);

    // The pictures of an unconnected, a connected and a connected read-only
    // database; a drawn mark stands in for a missing one.
    void SetPictures(const QPixmap &NoActive, const QPixmap &Active, const QPixmap &ActiveReadOnly);
    // The open connection of a database name, or none; the main window's by
    // default.
    std::function<const TKqExConnection *(const QString &)> GetConnection;
    // The colour value of a database, or none; the definition's "__Color" by
    // default.
    std::function<std::optional<int>(const QString &)> GetColor;

    void paint(QPainter *pPainter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override;
    QSize sizeHint(const QStyleOptionViewItem &Option, const QModelIndex &Index) const override;

    // The colour of the definition's "__Color", when that converts to an integer.
    static std::optional<int> DefinitionColor(const QString &sDatabaseName);

private:
    void PaintEntry(QPainter &Painter, const QStyleOptionViewItem &Option, const QString &sName) const;
    QPixmap Picture(int nState) const;

    TDatabaseBoxLayout m_Layout;
    QPixmap m_Pictures[3];
};
