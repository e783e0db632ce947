#pragma once

#include <QLineEdit>

class TCustomGrid;

// The line editor a grid lays over its current cell. It is loaded from the
// grid's GetEditText and writes every change back through SetEditText; the
// keys that move between cells go to the grid's KeyDown first.
class TInplaceEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TInplaceEdit(TCustomGrid *grid);

    TCustomGrid *Grid() const { return m_pGrid; }
    // Reloads the text from the grid's current cell.
    virtual void UpdateContents();
    // Puts back the text the editor was loaded with.
    virtual void UndoText();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool event(QEvent *event) override;

private:
    bool ForwardsToGrid(const QKeyEvent *event) const;
    bool GridTakesKey(const QKeyEvent *event);
    bool ChangesText(const QKeyEvent *event) const;
    void TextChanged();

    TCustomGrid *m_pGrid;
    QString m_sLoadedText;
    bool m_bLoading = false;
};
