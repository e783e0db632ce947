#pragma once

#include <QColor>
#include <QWidget>

enum TEllipsisPosition { epNone, epPathEllipsis, epEndEllipsis, epWordEllipsis };

// A label that draws its caption in its own font colour whatever the style
// or palette says; disabled, it is embossed only under the system style.
class TNonStyleLabel : public QWidget
{
    Q_OBJECT
public:
    explicit TNonStyleLabel(QWidget *parent = nullptr);
    explicit TNonStyleLabel(const QString &sCaption, QWidget *parent = nullptr);

    QString Caption() const { return m_sCaption; }
    void SetCaption(const QString &Value);
    // Invalid: the palette's window text.
    QColor FontColor() const { return m_clFontColor; }
    void SetFontColor(const QColor &Value);
    bool ShowAccelChar() const { return m_bShowAccelChar; }
    void SetShowAccelChar(bool Value);
    TEllipsisPosition EllipsisPosition() const { return m_EllipsisPosition; }
    void SetEllipsisPosition(TEllipsisPosition Value);
    bool WordWrap() const { return m_bWordWrap; }
    void SetWordWrap(bool Value);
    bool AutoSize() const { return m_bAutoSize; }
    void SetAutoSize(bool Value);
    Qt::Alignment Alignment() const { return m_Alignment; }
    void SetAlignment(Qt::Alignment Value);

    // The text as drawn in a rectangle of the given width and height.
    QString DisplayText(int nWidth, int nHeight) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int TextFlags() const;
    void Changed();

    QString m_sCaption;
    QColor m_clFontColor;
    bool m_bShowAccelChar = true;
    TEllipsisPosition m_EllipsisPosition = epNone;
    bool m_bWordWrap = false;
    bool m_bAutoSize = true;
    Qt::Alignment m_Alignment = Qt::AlignLeft | Qt::AlignTop;
};
