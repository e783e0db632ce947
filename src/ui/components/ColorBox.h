#pragma once

#include "core/Colors.h"

#include <QComboBox>

#include <functional>
#include <optional>

// Which entries a colour box lists, in this order: the custom entry (item 0,
// opens the colour dialog), the sixteen standard colours, the four extended
// ones, "None" (clNone) and "Default" (clDefault).
enum TColorBoxStyleFlag : unsigned
{
    cbCustomColor = 0x01,
    cbStandardColors = 0x02,
    cbExtendedColors = 0x04,
    cbIncludeNone = 0x08,
    cbIncludeDefault = 0x10,
    cbPrettyNames = 0x20,
};

// A drop-down of named colours, each with a swatch; items are a caption and
// a TColor.
class TColorBox : public QComboBox
{
    Q_OBJECT
public:
    explicit TColorBox(QWidget *pParent = nullptr,
                       unsigned nStyle = cbStandardColors | cbExtendedColors | cbCustomColor | cbPrettyNames);

    unsigned Style() const { return m_nStyle; }
    // Refills the list for a style; the selected colour is kept where listed.
    void SetStyle(unsigned nStyle);

    // The colour of the selected item; clBlack when none is selected.
    TColor Selected() const;
    // Selects the first item of that colour; otherwise, with a custom entry,
    // that entry takes the colour; otherwise nothing is selected.
    void SetSelected(TColor color);

    int AddItem(const QString &sCaption, TColor color);
    void InsertItem(int nIndex, const QString &sCaption, TColor color);
    TColor ItemColor(int nIndex) const;
    int IndexOfCaption(const QString &sCaption) const;

    // Asks for a custom colour (the desktop's colour dialog unless replaced);
    // nullopt when cancelled.
    std::function<std::optional<TColor>(TColor initial)> ColorDialog;

private:
    void Populate();
    void OnActivated(int nIndex);
    void SetItemColor(int nIndex, TColor color);

    unsigned m_nStyle = 0;
    int m_nLastIndex = -1;
};
