/*
 * Builds a dialog of option groups whose clicks write the chosen values into public fields, so the
 * result can be read without looking at the controls. Format and colour depth depend on each
 * other: choosing the metafile limits the depths and may change the chosen one. The constructor
 * ends by clicking the defaults, which runs the same handlers as a user's click and so brings
 * marks, fields and enabled states into line.
 */
#include "er/editor/frmERCreateBitmap.h"

#include "er/editor/ERDialogButtons.h"
#include "ui/components/GradationBox.h"
#include "ui/components/ImageControls.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The group must already have its layout, as MakeGroup gives it, because layout() would be null
// otherwise. Radio buttons under the same parent exclude each other, so no button group is needed.
QRadioButton *AddOption(QGroupBox *pGroup, const char *pName, const QString &sCaption)
{
    auto *pButton = new QRadioButton(sCaption, pGroup);
    pButton->setObjectName(QLatin1String(pName));
    pGroup->layout()->addWidget(pButton);
    return pButton;
}

QGroupBox *MakeGroup(QWidget *pParent, const char *pName, const QString &sCaption)
{
    auto *pGroup = new QGroupBox(sCaption, pParent);
    pGroup->setObjectName(QLatin1String(pName));
    // A layout created with a widget as parent installs itself there and is owned by it, so the
    // pointer need not be kept.
    new QVBoxLayout(pGroup);
    return pGroup;
}

} // namespace

TfrmERCreateBitmap::TfrmERCreateBitmap(QWidget *pOwner)
    : TSmallDialog(pOwner)
{
    setObjectName(QStringLiteral("frmERCreateBitmap"));
    setWindowTitle(QStringLiteral("画像としてページをコピー"));
    GradationBox1 = CreateDialogBackground(*this);
    gbWidth = MakeGroup(GradationBox1, "gbWidth", QStringLiteral("ページの大きさ(ドット単位での横幅)"));
    const auto Width = [this](const char *pName, int nWidth) {
        QRadioButton *pButton = AddOption(gbWidth, pName, QString::number(nWidth));
        // nWidth is captured by value, since the handler runs long after this helper has returned.
        connect(pButton, &QRadioButton::clicked, this, [this, nWidth] { ERWidth = nWidth; });
        return pButton;
    };
    rbWidth640 = Width("rbWidth640", 640);
    rbWidth800 = Width("rbWidth800", 800);
    rbWidth1024 = Width("rbWidth1024", 1024);
    rbWidth2048 = Width("rbWidth2048", 2048);
    rbWidth4096 = Width("rbWidth4096", 4096);
    ckPageClipping = new QCheckBox(QStringLiteral("ページの右側や下側に余白がある場合、クリッピングする"), gbWidth);
    ckPageClipping->setObjectName(QStringLiteral("ckPageClipping"));
    gbWidth->layout()->addWidget(ckPageClipping);
    connect(ckPageClipping, &QCheckBox::clicked, this, [this] { PageClipping = ckPageClipping->isChecked(); });

    gbColor = MakeGroup(GradationBox1, "gbColor", QStringLiteral("色数"));
    const auto Color = [this](const char *pName, const QString &sCaption, TPixelFormat Bits) {
        QRadioButton *pButton = AddOption(gbColor, pName, sCaption);
        connect(pButton, &QRadioButton::clicked, this, [this, Bits] { PixelFormat = Bits; });
        return pButton;
    };
    rbColor1 = Color("rbColor1", QStringLiteral("グレースケール"), pf1bit);
    rbColor4 = Color("rbColor4", QStringLiteral("16色"), pf4bit);
    rbColor16 = Color("rbColor16", QStringLiteral("65536色"), pf16bit);
    rbColor24 = Color("rbColor24", QStringLiteral("フルカラー"), pf24bit);
    static_cast<QVBoxLayout *>(gbColor->layout())->addStretch(1);

    gbFormat = MakeGroup(GradationBox1, "gbFormat", QStringLiteral("形式"));
    rbFormatMetafile = AddOption(gbFormat, "rbFormatMetafile", QStringLiteral("拡張メタファイル"));
    rbFormatBitmap = AddOption(gbFormat, "rbFormatBitmap", QStringLiteral("ビットマップ"));
    static_cast<QVBoxLayout *>(gbFormat->layout())->addStretch(1);
    // These connections must stand before the clicks at the end, or the default format would leave
    // the two middle depths enabled.
    connect(rbFormatMetafile, &QRadioButton::clicked, this, &TfrmERCreateBitmap::rbFormatMetafileClick);
    connect(rbFormatBitmap, &QRadioButton::clicked, this, &TfrmERCreateBitmap::rbFormatBitmapClick);

    CreateOkCancelButtons(*this, GradationBox1, btOk, btCancel);
    SetupOkCancelButtons(*btOk, *btCancel);

    auto *pLayout = new QGridLayout(GradationBox1);
    pLayout->setContentsMargins(10, 10, 10, 10);
    pLayout->addWidget(gbWidth, 0, 0, 1, 2);
    pLayout->addWidget(gbColor, 1, 0);
    pLayout->addWidget(gbFormat, 1, 1);
    pLayout->addLayout(MakeERButtonRow(btOk, btCancel), 2, 0, 1, 2);

    // The defaults, each set as a click sets it (the box starts unchecked).
    for (QAbstractButton *pDefault :
        std::initializer_list<QAbstractButton *> { rbFormatMetafile, rbWidth1024, ckPageClipping, rbColor24 })
        pDefault->click();
}

void TfrmERCreateBitmap::FormShow()
{
    SetThemeColor(*this);
}

void TfrmERCreateBitmap::rbFormatMetafileClick()
{
    Format = cfMetafile;
    // Only the caption depends on the format; the option stands for pf1bit in both cases.
    rbColor1->setText(QStringLiteral("グレースケール"));
    // A metafile knows no 16-colour or 65536-colour depth.
    if (rbColor4->isChecked() || rbColor16->isChecked()) {
        // setChecked does not emit clicked, so the field is set by hand. With pf4bit chosen for a
        // bitmap, switching to the metafile gives pf24bit.
        rbColor24->setChecked(true);
        PixelFormat = pf24bit;
    }
    // Disabled only after the switch above, so that no disabled option stays checked.
    rbColor4->setEnabled(false);
    rbColor16->setEnabled(false);
}

// Opens the two depths again but does not restore an earlier choice: 16 colours, then metafile,
// then bitmap ends at full colour.
void TfrmERCreateBitmap::rbFormatBitmapClick()
{
    Format = cfBitmap;
    rbColor1->setText(QStringLiteral("モノクロ"));
    rbColor4->setEnabled(true);
    rbColor16->setEnabled(true);
}
