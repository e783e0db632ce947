#pragma once

#include <QImage>
#include <QWidget>

// A picture that floats over whatever its parent paints beneath it: no
// background of its own, the picture at (0, 0), repainted when it changes.
class TTransparentWinImage : public QWidget
{
    Q_OBJECT
public:
    explicit TTransparentWinImage(QWidget *parent = nullptr);

    const QImage &Picture() const { return m_Picture; }
    // The picture is copied.
    void SetPicture(const QImage &Value);

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QImage m_Picture;
};
