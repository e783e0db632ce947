#pragma once

#include "ui/components/FontNameFeatures.h"

#include <QComboBox>
#include <QImage>

#include <functional>

// A combo box of the installed font families, each name drawn in its own
// face with a mark before TrueType (scalable outline) fonts, filtered by the
// fonts' features.
class TFontNameComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit TFontNameComboBox(QWidget *parent = nullptr);

    TFontNameFeatures CollectFilters() const { return m_CollectFilters; }
    void SetCollectFilters(TFontNameFeatures Value);
    // Features every listed font must have.
    TFontNameFeatures ExclusiveFilters() const { return m_ExclusiveFilters; }
    void SetExclusiveFilters(TFontNameFeatures Value);
    // The chosen font name; one not in the list still shows its name.
    QString Value() const { return m_sValue; }
    void SetValue(const QString &Value);
    // Draws each name in its own face.
    bool TextFontFace() const { return m_bTextFontFace; }
    void SetTextFontFace(bool Value);
    // An empty first entry stands for no font.
    bool UsingNoSelect() const { return m_bUsingNoSelect; }
    void SetUsingNoSelect(bool Value);

    // Draws one entry: the bitmap (when given) at the left, then the name.
    static void DrawCell(QPainter *Canvas, const QRect &Rect, const QImage *Bitmap, const QString &sFontName,
                         bool bTextFontFace);
    // The 16 x 16 TrueType mark, transparent where its background is.
    static QImage TrueTypeMark(const QColor &WindowText);

    // Fired after Value took a choice of the user.
    std::function<void(TFontNameComboBox *)> OnChange;

    static constexpr int TrueTypeRole = Qt::UserRole + 1;

private:
    void RebuildList();
    void SelectValue();
    void Change();

    TFontNameFeatures m_CollectFilters = DefaultCollectFilters;
    TFontNameFeatures m_ExclusiveFilters;
    QString m_sValue;
    bool m_bTextFontFace = true;
    bool m_bUsingNoSelect = false;
    bool m_bUpdatingList = false;
};
