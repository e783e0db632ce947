#pragma once

#include <QFont>
#include <QPoint>
#include <QStyledItemDelegate>

class QComboBox;
class QRect;
class TAiPersona;

// The boxes that choose the AI persona the AI commands use (the main
// window's toolbar, the SQL error dialog, the AI dialogs): filled from the
// options and drawn with the persona's model and service after its name.

// Hides the box while AI is off or fewer than two personas are configured;
// otherwise fills it in list order, each entry the persona's name with the
// persona attached, and selects the chosen persona (none when not found).
void InitializeAiPulldown(QComboBox *ComboBox);
// The box's change: its selected persona becomes the chosen one for the
// whole program (the options are not saved).
void cmbAiSelectedPersonaChange(QComboBox *ComboBox);
// The persona of an entry; none for an entry whose persona left the list.
TAiPersona *AiPersonaOfEntry(const QComboBox *ComboBox, int nIndex);

// The model followed by the service in parentheses; a "Google" model's
// "models/" prefix is dropped.
QString AiPersonaDetailText(const TAiPersona &Persona);

// Where an entry's two texts go: the name 2 pixels in from the top-left
// corner; the detail in the font at eight ninths of its size (rounded down),
// italic, starting 2 pixels right of the name and two blanks, its bottom 3
// pixels above the entry's bottom.
struct TAiPersonaEntryLayout
{
    QPoint NameTopLeft;
    QFont DetailFont;
    int nDetailLeft = 0;
    int nDetailBottom = 0;
};
TAiPersonaEntryLayout AiPersonaEntryLayout(const QRect &Rect, const QFont &Font, const QString &sName);

// Draws the entries of a persona box or list (cmbAiSelectedPersonaDrawItem):
// the detail in the SQL editor's comment colour unless the entry has the
// focus.
class TAiPersonaItemDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *pPainter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override;
    QSize sizeHint(const QStyleOptionViewItem &Option, const QModelIndex &Index) const override;
};
