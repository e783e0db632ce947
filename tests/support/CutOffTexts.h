#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QStringList>
#include <QWidget>

namespace velqtest {

// The texts of the visible labels, check boxes and radio buttons below a
// window that have less room than they ask for, so that they show cut off
// (word-wrapped labels and empty ones aside).
inline QStringList CutOffTexts(const QWidget &Root)
{
    QStringList texts;
    const auto check = [&](const QWidget *pWidget, const QString &sText) {
        const QSize Wanted = pWidget->sizeHint();
        if (!sText.isEmpty() && pWidget->isVisible()
            && (pWidget->width() < Wanted.width() || pWidget->height() < Wanted.height()))
            texts << sText;
    };
    for (const QLabel *pLabel : Root.findChildren<QLabel *>()) {
        if (!pLabel->wordWrap())
            check(pLabel, pLabel->text());
    }
    for (const QAbstractButton *pButton : Root.findChildren<QAbstractButton *>()) {
        if (pButton->inherits("QCheckBox") || pButton->inherits("QRadioButton"))
            check(pButton, pButton->text());
    }
    return texts;
}

} // namespace velqtest
