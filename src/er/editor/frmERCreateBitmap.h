#pragma once

#include "ui/components/SmallDialog.h"

class QCheckBox;
class QGroupBox;
class QRadioButton;
class TBitBtn;
class TGradationBox;

// What the current page is copied to the clipboard as.
enum TClipboardFormat
{
    cfMetafile,
    cfBitmap
};

// Bits per pixel of a page picture; one bit also draws the page without
// colours, a metafile too.
enum TPixelFormat
{
    pf1bit = 1,
    pf4bit = 4,
    pf16bit = 16,
    pf24bit = 24
};

// The choices for copying the current page as a picture: format, width,
// colour depth and clipping of the empty margins. Each option sets its
// field when clicked; the page-image command reads the fields after OK.
class TfrmERCreateBitmap : public TSmallDialog
{
    Q_OBJECT
public:
    explicit TfrmERCreateBitmap(QWidget *pOwner);

    TClipboardFormat Format = cfMetafile;
    int ERWidth = 1024;
    TPixelFormat PixelFormat = pf24bit;
    bool PageClipping = true;

    TGradationBox *GradationBox1;
    QGroupBox *gbWidth;
    QRadioButton *rbWidth640;
    QRadioButton *rbWidth800;
    QRadioButton *rbWidth1024;
    QRadioButton *rbWidth2048;
    QRadioButton *rbWidth4096;
    QCheckBox *ckPageClipping;
    QGroupBox *gbColor;
    QRadioButton *rbColor1;
    QRadioButton *rbColor4;
    QRadioButton *rbColor16;
    QRadioButton *rbColor24;
    QGroupBox *gbFormat;
    QRadioButton *rbFormatMetafile;
    QRadioButton *rbFormatBitmap;
    TBitBtn *btOk;
    TBitBtn *btCancel;

protected:
    void FormShow() override;

private:
    void rbFormatMetafileClick();
    void rbFormatBitmapClick();
};
