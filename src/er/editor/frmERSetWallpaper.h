#pragma once

#include "ui/components/SmallDialog.h"

#include <QDBusConnection>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QSpinBox;
class TBitBtn;
class TERDocument;
class TGradationBox;
class TSaveTextFileDialog;

// Renders the diagram's current page into a bitmap file of a chosen width
// and asks the desktop to show it as the wallpaper. OK closes the dialog
// whatever happens; a failed write leaves the wallpaper alone, and a desktop
// that cannot take it keeps the written file.
class TfrmERSetWallpaper : public TSmallDialog
{
    Q_OBJECT
public:
    static constexpr int kMinWidth = 1000;
    static constexpr int kMaxWidth = 16384;

    explicit TfrmERSetWallpaper(QWidget *pOwner);
    ~TfrmERSetWallpaper() override;

    // Proposes the file and the screen's width, then shows the dialog modally.
    int ShowModalEx(TERDocument *Document, const QString &sERFileName);
    // The diagram's file name with ".bmp" for its extension; ".bmp" without
    // a file name, and empty for a name that is all extension.
    static QString ProposedFileName(const QString &sERFileName);

    void btChoseFileNameClick();
    // Writes the picture and hands it to the desktop; raises a write error.
    void btOkClick();

    // The bus the desktop portal is reached on; a test may give its own.
    std::function<QDBusConnection()> Bus;

    TGradationBox *GradationBox1;
    QLabel *Label1;
    QLabel *Label2;
    QLabel *Label3;
    QSpinBox *seWidth;
    QLineEdit *txFileName;
    TBitBtn *btChoseFileName;
    // The file chooser; a test may put a scripted one in its place.
    std::unique_ptr<TSaveTextFileDialog> SavePictureDialog;
    TBitBtn *btOk;
    TBitBtn *btCancel;

private:
    TERDocument *m_Document = nullptr;
    QString m_sERFileName;
};
