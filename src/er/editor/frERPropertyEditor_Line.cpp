/*
 * Builds the controls for a line's appearance and copies values between them and the TERLine that
 * InitObject stored. Several lists are tied to the model by position, so the order of their
 * entries is part of the data mapping. User changes only set m_bModified; the line itself changes
 * when the base class calls SaveControls.
 */
#include "er/editor/frERPropertyEditor_Line.h"

#include "er/editor/ERPropertyRules.h"
#include "ui/components/ColorBox.h"
#include "ui/components/CudColors.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

TfrERPropertyEditor_Line::TfrERPropertyEditor_Line(QWidget *pParent)
    : TfrERPropertyEditor("frLine", QStringLiteral("プロパティ : 線分"), pParent)
{
    // Shared by all the controls. The combo boxes report through activated, which fires for a
    // user's choice only, whereas the spin box's valueChanged also fires when the program sets a
    // value.
    const auto edited = [this] {
        m_bModified = true;
    };
    cmbLineColor = new TColorBox(this);
    cmbLineColor->setObjectName(QStringLiteral("cmbLineColor"));
    // Once here rather than at each showing, so that the palette is listed once.
    AddCudColors(*cmbLineColor, true, true);
    connect(cmbLineColor, &QComboBox::activated, this, edited);
    seLineWidth = new QSpinBox(this);
    seLineWidth->setObjectName(QStringLiteral("seLineWidth"));
    seLineWidth->setRange(1, 20);
    connect(seLineWidth, &QSpinBox::valueChanged, this, edited);
    const auto combo = [this, edited](const char *pName, const QStringList &ssItems) {
        auto *pCombo = new QComboBox(this);
        pCombo->setObjectName(QLatin1String(pName));
        pCombo->addItems(ssItems);
        connect(pCombo, &QComboBox::activated, this, edited);
        return pCombo;
    };
    cmbLineType = combo("cmbLineType",
        { QStringLiteral("実線"), QStringLiteral("点線"), QStringLiteral("一点鎖線"), QStringLiteral("二点鎖線") });
    // An entry's position is cast straight to TERLineTermType and back, so entries must not be
    // reordered or inserted without the enum.
    const QStringList ssTerms { QStringLiteral("何もしない"), QStringLiteral("丸（白抜き）"),
        QStringLiteral("丸（塗りつぶし）"), QStringLiteral("矢印"), QStringLiteral("矢印（塗りつぶし）"),
        QStringLiteral("菱形"), QStringLiteral("菱形（塗りつぶし）") };
    cmbStartLineTermType = combo("cmbStartLineTermType", ssTerms);
    cmbEndLineTermType = combo("cmbEndLineTermType", ssTerms);
    cmbTermSize = combo("cmbTermSize",
        { QStringLiteral("極小"), QStringLiteral("小"), QStringLiteral("中"), QStringLiteral("大"),
            QStringLiteral("極大") });

    auto *pGrid = new QGridLayout;
    const std::pair<const char *, QWidget *> Rows[] = { { "ラインカラー", cmbLineColor }, { "ライン幅", seLineWidth },
        { "線種", cmbLineType }, { "始点・端末", cmbStartLineTermType }, { "終点・端末", cmbEndLineTermType },
        { "端末サイズ", cmbTermSize } };
    int nRow = 0;
    for (const auto &[pLabel, pControl] : Rows) {
        pGrid->addWidget(new QLabel(QString::fromUtf8(pLabel), this), nRow, 0);
        pGrid->addWidget(pControl, nRow++, 1);
    }
    pGrid->setColumnStretch(1, 1);
    // The base layout already holds a stretch and the apply row; index 0 puts the grid above both.
    qobject_cast<QVBoxLayout *>(layout())->insertLayout(0, pGrid);
    resize(420, 300);
}

void TfrERPropertyEditor_Line::LoadControls()
{
    // Setting the width would otherwise emit valueChanged and mark the frame as edited.
    const QSignalBlocker Blocker(seLineWidth);
    cmbLineColor->SetSelected(m_ERLine->LineColor);
    seLineWidth->setValue(m_ERLine->LineWidth);
    // Here the position is not the stored value: ERLineTypeEntry translates on loading and
    // ERLineTypeFromEntry on saving.
    cmbLineType->setCurrentIndex(ERLineTypeEntry(m_ERLine->LineType));
    cmbStartLineTermType->setCurrentIndex(int(m_ERLine->StartLineTermType));
    cmbEndLineTermType->setCurrentIndex(int(m_ERLine->EndLineTermType));
    // Sizes count from 1 and entries from 0: size 3 selects entry 2, "中", and SaveControls adds
    // the 1 again. A size of 0 would select nothing and so be kept on saving.
    cmbTermSize->setCurrentIndex(m_ERLine->TermSize - 1);
}

void TfrERPropertyEditor_Line::SaveControls()
{
    m_ERLine->LineColor = cmbLineColor->Selected();
    m_ERLine->LineWidth = seLineWidth->value();
    m_ERLine->LineType = ERLineTypeFromEntry(cmbLineType->currentIndex());
    // An entry nothing selects keeps the stored value.
    if (cmbStartLineTermType->currentIndex() >= 0)
        m_ERLine->StartLineTermType = TERLineTermType(cmbStartLineTermType->currentIndex());
    if (cmbEndLineTermType->currentIndex() >= 0)
        m_ERLine->EndLineTermType = TERLineTermType(cmbEndLineTermType->currentIndex());
    if (cmbTermSize->currentIndex() >= 0)
        m_ERLine->TermSize = cmbTermSize->currentIndex() + 1;
}
