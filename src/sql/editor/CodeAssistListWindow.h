#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QWidget>

#include <functional>

class QLabel;

// Rows of the pulldown: the codes of the candidate list as they were when the
// list box was last filled; the owner draws each row from its own items.
class TCodeAssistListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    void SetStrings(const QStringList &ssStrings);
    const QStringList &Strings() const { return m_ssStrings; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QStringList m_ssStrings;
};

// Hands every row to the owner's drawing routine, at a fixed row height.
class TCodeAssistItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using DrawFn = std::function<void(QPainter *, int, const QRect &, bool)>;

    TCodeAssistItemDelegate(DrawFn fnDraw, QObject *pParent);

    void SetItemHeight(int nHeight) { m_nItemHeight = nHeight; }
    int ItemHeight() const { return m_nItemHeight; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    DrawFn m_fnDraw;
    int m_nItemHeight = 16;
};

// The list box: a two-pixel frame around rows of one height.
class TCodeAssistListBox : public QListView
{
    Q_OBJECT
public:
    explicit TCodeAssistListBox(QWidget *pParent);

    int ItemIndex() const;
    void SetItemIndex(int nIndex);
    int Count() const;
};

// The sizing grip of the pulldown's bottom panel.
class TCodeAssistGrip : public QWidget
{
    Q_OBJECT
public:
    explicit TCodeAssistGrip(QWidget *pParent);

    void SetColors(const QColor &background, int nLineStep);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_Background;
    int m_nLineStep = 4;
};

// The pulldown window: frameless, above other windows, shown without taking
// the focus from the editor. The list box fills it above a bottom panel that
// holds the mode label and the grip.
class TCodeAssistListWindow : public QWidget
{
    Q_OBJECT
public:
    TCodeAssistListWindow(TCodeAssistItemDelegate::DrawFn fnDraw, QWidget *pParent);

    TCodeAssistListBox *ListBox() const { return m_ListBox; }
    TCodeAssistListModel *Model() const { return m_Model; }
    TCodeAssistItemDelegate *Delegate() const { return m_Delegate; }
    QWidget *Panel() const { return m_Panel; }
    QLabel *Label() const { return m_Label; }
    TCodeAssistGrip *Grip() const { return m_Grip; }

    // Places list and panel for a client height, the panel at the bottom.
    void SetPanelHeight(int nHeight);

signals:
    void Resized();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void LayOut();

    TCodeAssistListBox *m_ListBox;
    TCodeAssistListModel *m_Model;
    TCodeAssistItemDelegate *m_Delegate;
    QWidget *m_Panel;
    QLabel *m_Label;
    TCodeAssistGrip *m_Grip;
    int m_nPanelHeight = 16;
};
