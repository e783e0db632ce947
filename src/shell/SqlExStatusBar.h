#pragma once

#include <QColor>
#include <QStatusBar>
#include <QStringList>

#include <functional>

// The main window's status bar: panels of fixed widths drawn by their owner
// (the main window decides colours, so panel 0 can flash).
class TSqlExStatusBar : public QStatusBar
{
    Q_OBJECT
public:
    explicit TSqlExStatusBar(QWidget *pParent = nullptr);

    int PanelCount() const { return int(m_ssTexts.size()); }
    QString PanelText(int nIdx) const { return m_ssTexts.at(nIdx); }
    void SetPanelText(int nIdx, const QString &sText);
    int PanelWidth(int nIdx) const { return m_nWidths.at(nIdx); }
    void SetPanelWidth(int nIdx, int nWidth);
    // The panel's rectangle in the bar.
    QRect PanelRect(int nIdx) const;

    // (panel index) -> background and text colour.
    std::function<QColor(int)> OnPanelBackground;
    std::function<QColor(int)> OnPanelTextColor;

protected:
    void paintEvent(QPaintEvent *pEvent) override;

private:
    QStringList m_ssTexts;
    QList<int> m_nWidths;
};
