#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

class QPainter;

// A small custom-drawn check box for grid cells. It keeps its state also as
// text ("1" or "0"), so a grid can load and read it like any text control.
class TCheckBoxCell : public QWidget
{
    Q_OBJECT
public:
    explicit TCheckBoxCell(QWidget *parent = nullptr);

    bool Checked() const { return m_bChecked; }
    void SetChecked(bool Value);
    QColor CheckColor() const { return m_clCheckColor; }
    void SetCheckColor(const QColor &Value);
    // The fill; invalid means the palette's base (window) colour.
    QColor Color() const { return m_clColor; }
    void SetColor(const QColor &Value);
    QString Caption() const { return m_sCaption; }
    // Any text but "" and "0" checks the box.
    void SetCaption(const QString &Value);

    // Toggles when enabled, then fires OnClick.
    virtual void Click();
    // Paints a check mark in CheckColor, centred in ARect.
    void DrawCheck(QPainter &Painter, const QRect &ARect) const;

    std::function<void(TCheckBoxCell *)> OnClick;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    bool m_bChecked = false;
    QColor m_clCheckColor = Qt::black;
    QColor m_clColor;
    QString m_sCaption = QStringLiteral("0");
    bool m_bPressed = false;
};
