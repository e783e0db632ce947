#pragma once

#include "ui/components/TrendGraphData.h"

#include <QImage>
#include <QWidget>

class QPainter;

// A time-series line chart of several named series over the newest samples:
// caption, clickable legend, value labels, grid, a hint with the values under
// the mouse, and copying of the picture or the data. The chart is drawn into
// an off-screen image on data changes and resizes; painting only copies it.
class TTrendGraph : public QWidget
{
    Q_OBJECT
public:
    static const QString LegendHint;

    explicit TTrendGraph(QWidget *parent = nullptr);
    ~TTrendGraph() override;

    TSeriesList &SeriesList() { return m_SeriesList; }
    const TSeriesList &SeriesList() const { return m_SeriesList; }
    TSeries &AddSeries(const QString &sDisplayName, const QString &sDataName, TColor clColor);
    TAxesX &AxesX() { return m_AxesX; }
    const TAxesX &AxesX() const { return m_AxesX; }
    TAxesY &AxesY() { return m_AxesY; }
    const TAxesY &AxesY() const { return m_AxesY; }
    // The owner's samples; not owned, and may serve several graphs.
    const TTrendSources *Sources() const { return m_Sources; }
    void SetSources(const TTrendSources *Value) { m_Sources = Value; }
    QString Caption() const { return m_sCaption; }
    void SetCaption(const QString &Value) { m_sCaption = Value; }

    // Draws the whole chart into Painter's device; buffered: into the
    // off-screen image first, then copied at (0, 0).
    void Draw(QPainter &Canvas, int nWidth, int nHeight, bool bBuffered);
    // Redraws the off-screen image at the control's size.
    void Draw();
    // Refits the value axis and redraws; the owner calls it after changes.
    void Repaint();
    void FitAxesY();
    QString DataText() const;
    void CopyToClipboardGraph() const;
    void CopyToClipboardData() const;

    const QImage &Bitmap() const { return m_Bitmap; }
    int MouseOnSeriesIdx() const { return m_nMouseOnSeriesIdx; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void EnsureBitmap(int nWidth, int nHeight);
    void DrawChart(QPainter &Canvas, int nWidth, int nHeight, bool bOwnCanvas);
    int SeriesAt(const QPointF &pos) const;

    TSeriesList m_SeriesList;
    TAxesX m_AxesX { 100, 1, 10 };
    TAxesY m_AxesY { 0, 100, 1, 10, false };
    const TTrendSources *m_Sources = nullptr;
    QString m_sCaption;
    QImage m_Bitmap;
    qreal m_xMin = 0;
    qreal m_xMax = 0;
    int m_nMouseOnSeriesIdx = -1;
    QColor m_PenColor;
    QColor m_BrushColor;
};
