/*
 * Saves the current diagram page as a BMP file and passes that file to the desktop portal as the
 * wallpaper. ShowModalEx keeps the document and fills in the proposed name and width, the user may
 * change both, and btOkClick reads them back to render, write and hand over. The document is
 * borrowed, so it must stay alive while the dialog runs. The last function opens the dialog from
 * the diagram window.
 */
#include "er/editor/frmERSetWallpaper.h"

#include "core/AppMessageBox.h"
#include "core/HandlerGuard.h"
#include "core/ShellServices.h"
#include "core/VelqError.h"
#include "core/Wine.h"
#include "er/editor/ERDialogButtons.h"
#include "er/editor/ERWallpaperPortal.h"
#include "er/editor/frmER.h"
#include "er/model/ERDocument.h"
#include "ui/components/FileDialog.h"
#include "ui/components/GradationBox.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalResult.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QSaveFile>
#include <QScreen>
#include <QSpinBox>

TfrmERSetWallpaper::TfrmERSetWallpaper(QWidget *pOwner)
    : TSmallDialog(pOwner)
    , Bus(&TERWallpaperPortal::SessionBus)
{
    setObjectName(QStringLiteral("frmERSetWallpaper"));
    setWindowTitle(QStringLiteral("ER図を壁紙に設定"));
    GradationBox1 = CreateDialogBackground(*this);
    Label1 = new QLabel(QStringLiteral("ER図の現在のページを壁紙に設定します。"), GradationBox1);
    Label2 = new QLabel(QStringLiteral("幅"), GradationBox1);
    seWidth = new QSpinBox(GradationBox1);
    seWidth->setObjectName(QStringLiteral("seWidth"));
    seWidth->setRange(kMinWidth, kMaxWidth);
    Label2->setBuddy(seWidth);
    Label3 = new QLabel(QStringLiteral("ファイル名"), GradationBox1);
    txFileName = new QLineEdit(GradationBox1);
    txFileName->setObjectName(QStringLiteral("txFileName"));
    Label3->setBuddy(txFileName);
    btChoseFileName = MakeERDialogButton(GradationBox1, "btChoseFileName", QString());
    btChoseFileName->setToolTip(QStringLiteral("フォルダを選択"));
    // Keeps Enter in the file name field from opening the file chooser.
    btChoseFileName->setAutoDefault(false);
    ShellServices().MainWindow().LoadPicture(btChoseFileName, QStringLiteral("Common"), QStringLiteral("folder"));
    if (btChoseFileName->icon().isNull())
        btChoseFileName->setText(QStringLiteral("..."));
    btChoseFileName->setMaximumWidth(40);
    CreateOkCancelButtons(*this, GradationBox1, btOk, btCancel);
    SetupOkCancelButtons(*btOk, *btCancel);
    // Drops the connections from btOk to this dialog, so that a click runs just the handler below.
    // It has to stand before that connect, whose context is this dialog too and which would be
    // dropped with the rest.
    btOk->disconnect(this);
    // The dialog closes with OK also when the work failed; the guard has
    // shown why.
    connect(btOk, &QPushButton::clicked, this, [this] {
        GuardHandler([this] { btOkClick(); });
        done(mrOk);
    });
    ConnectGuarded(btChoseFileName, this, &TfrmERSetWallpaper::btChoseFileNameClick);

    SavePictureDialog = std::make_unique<TSaveTextFileDialog>();
    SavePictureDialog->Filter = QStringLiteral("ビットマップ (*.bmp)|*.bmp");
    SavePictureDialog->DefaultExt = QStringLiteral("bmp");
    SavePictureDialog->Options |= ofOverwritePrompt;
    SavePictureDialog->ShowEncodingList = false;

    auto *pLayout = new QGridLayout(GradationBox1);
    pLayout->setContentsMargins(10, 10, 10, 10);
    pLayout->addWidget(Label1, 0, 0, 1, 3);
    pLayout->addWidget(Label2, 1, 0);
    pLayout->addWidget(seWidth, 1, 1, Qt::AlignLeft);
    pLayout->addWidget(Label3, 2, 0);
    pLayout->addWidget(txFileName, 2, 1);
    pLayout->addWidget(btChoseFileName, 2, 2);
    auto *pButtons = new QHBoxLayout;
    pButtons->addStretch(1);
    pButtons->addWidget(btOk);
    pButtons->addWidget(btCancel);
    pLayout->addLayout(pButtons, 3, 0, 1, 3);
    pLayout->setColumnStretch(1, 1);
    resize(560, 150);
}

TfrmERSetWallpaper::~TfrmERSetWallpaper() = default;

QString TfrmERSetWallpaper::ProposedFileName(const QString &sERFileName)
{
    // "shop.er" has its last dot at 4 and becomes "shop.bmp". In "/a.b/c" the dot at 2 lies before
    // the slash at 4, so the suffix is appended: "/a.b/c.bmp".
    const qsizetype i = sERFileName.lastIndexOf(u'.');
    if (i == 0)
        return QString();
    // A dot in a folder name is no extension of the file.
    if (i < 0 || i < sERFileName.lastIndexOf(u'/'))
        return sERFileName + QStringLiteral(".bmp");
    return sERFileName.left(i) + QStringLiteral(".bmp");
}

int TfrmERSetWallpaper::ShowModalEx(TERDocument *Document, const QString &sERFileName)
{
    m_Document = Document;
    m_sERFileName = sERFileName;
    // The field holds the path in its Wine form; btOkClick converts it back before opening the
    // file.
    txFileName->setText(WindowsPathToWinePath(ProposedFileName(sERFileName)));
    QWidget *pAnchor = PopupParent(this);
    const QScreen *pScreen = pAnchor ? pAnchor->screen() : screen();
    if (pScreen)
        seWidth->setValue(qRound(pScreen->geometry().width() * pScreen->devicePixelRatio()));
    CenterDialog(*this, pAnchor, false);
    return exec();
}

void TfrmERSetWallpaper::btChoseFileNameClick()
{
    // The chooser starts from the name now in the field; cancelling it leaves the field as it was.
    SavePictureDialog->FileName = txFileName->text();
    if (SavePictureDialog->Execute(this))
        txFileName->setText(WindowsPathToWinePath(SavePictureDialog->FileName));
}

void TfrmERSetWallpaper::btOkClick()
{
    if (!m_Document)
        return;
    const QString sFileName = WinePathToWindowsPath(txFileName->text());
    {
        const QImage Bitmap
            = m_Document->CreateBitmap(m_Document->CurrentPage(), seWidth->value(), m_sERFileName, true, true);
        // QSaveFile collects the data in a temporary file and replaces the target on commit(), so
        // a failed open or encoding leaves an existing file as it was. The throw also skips the
        // wallpaper call below.
        QSaveFile File(sFileName);
        if (!File.open(QIODevice::WriteOnly) || !Bitmap.save(&File, "BMP") || !File.commit())
            throw EFileError(QStringLiteral("ファイルに書き込めません。: %1: %2").arg(sFileName, File.errorString()));
    }
    // Comes after the block above, when the file is committed and closed. An empty result means
    // success; otherwise the user gets a warning and the method still returns normally.
    const QString sError = TERWallpaperPortal::SetWallpaperFile(Bus(), sFileName);
    if (!sError.isEmpty())
        AppMessageBox(QStringLiteral("壁紙を設定できませんでした。\n%1").arg(sError), MB_OK | MB_ICONWARNING);
}

// ---- The diagram window's command ----

void TfrmER::menuERSetWallpaperClick()
{
    TfrmERSetWallpaper frmERSetWallpaper(PopupParent(this));
    frmERSetWallpaper.ShowModalEx(m_Document.get(), m_sFileName);
}
