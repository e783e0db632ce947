/*
 * Builds the controls and documents that the diagram dialogs have in common. The factory functions
 * create named widgets under a parent given by the caller and return plain pointers, so Qt's
 * parent-child ownership deletes them. A reverse run starts from NewReverseDocument, which hands
 * the caller a document it owns, and ends in OpenReverseDocument, which turns the filled document
 * into text for a new window.
 */
#include "er/generate/ui/ERDialogParts.h"

#include "core/AppMessageBox.h"
#include "core/MessageBoxFlags.h"
#include "core/ShellServices.h"
#include "core/VelqError.h"
#include "er/model/ERDocument.h"
#include "er/model/ERPage.h"
#include "settings/KqOption.h"
#include "ui/components/ColorBox.h"
#include "ui/components/CudColors.h"
#include "ui/components/FontNameComboBox.h"
#include "ui/components/ImageControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QSpinBox>
#include <QVBoxLayout>

QCheckBox *NewERCheckBox(QWidget *pParent, const char *pszName, const QString &sText, bool bChecked)
{
    auto *pBox = new QCheckBox(sText, pParent);
    pBox->setObjectName(QLatin1String(pszName));
    pBox->setChecked(bChecked);
    return pBox;
}

TColorBox *NewERColorBox(QWidget *pParent, const char *pszName, TColor Color)
{
    auto *pBox = new TColorBox(pParent);
    pBox->setObjectName(QLatin1String(pszName));
    AddCudColors(*pBox, true, false);
    pBox->SetSelected(Color);
    return pBox;
}

// The widgets belong to pParent but are put in no layout, so the caller has to place them. The
// struct is a bare set of pointers and must not be used after the parent is gone.
TERPaperAndFont CreateERPaperAndFont(QWidget *pParent)
{
    TERPaperAndFont Controls;
    Controls.cbPaperSize = new QComboBox(pParent);
    Controls.cbPaperSize->setObjectName(QStringLiteral("cbPaperSize"));
    Controls.cbPaperSize->addItems({ QStringLiteral("A4 - 横長"), QStringLiteral("A4 - 縦長"),
        QStringLiteral("B4 - 横長"), QStringLiteral("B4 - 縦長"), QStringLiteral("A3 - 横長"),
        QStringLiteral("A3 - 縦長"), QStringLiteral("B3 - 横長"), QStringLiteral("B3 - 縦長"),
        QStringLiteral("A2 - 横長"), QStringLiteral("A2 - 縦長") });
    // Positions count from 0: A4 takes 0 and 1, B4 takes 2 and 3, so 4 is A3 landscape. An item
    // inserted before it would shift this default.
    Controls.cbPaperSize->setCurrentIndex(4);
    Controls.cbFontName = new TFontNameComboBox(pParent);
    Controls.cbFontName->setObjectName(QStringLiteral("cbFontName"));
    Controls.cbFontName->SetValue(QStringLiteral("Tahoma"));
    Controls.seFontSize = new QSpinBox(pParent);
    Controls.seFontSize->setObjectName(QStringLiteral("seFontSize"));
    Controls.seFontSize->setRange(1, 24);
    Controls.seFontSize->setValue(6);
    return Controls;
}

// Box must not have a layout yet, because this installs one. Adding Controls to that layout also
// makes it a child of Box.
TERRunFooter CreateERRunFooter(QWidget &Box, QWidget &Controls, const char *pszRunName, const QString &sRunText)
{
    TERRunFooter Footer;
    Footer.ProgressBar = new QProgressBar(&Box);
    Footer.ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    Footer.ProgressBar->setValue(0);
    Footer.btRun = new TBitBtn(&Box);
    Footer.btRun->setObjectName(QLatin1String(pszRunName));
    Footer.btRun->setText(sRunText);
    Footer.btRun->setDefault(true);
    Footer.btClose = new TBitBtn(&Box);
    Footer.btClose->setObjectName(QStringLiteral("btClose"));
    Footer.btClose->setText(QStringLiteral("閉じる(&C)"));
    Footer.btCancelRun = new QPushButton(QStringLiteral("中止"), &Box);
    Footer.btCancelRun->setObjectName(QStringLiteral("btCancelRun"));
    // A hidden widget takes no room in a Qt layout, so the button row shows no gap until a run
    // makes this one visible.
    Footer.btCancelRun->setVisible(false);

    auto *pMain = new QVBoxLayout(&Box);
    pMain->setContentsMargins(12, 10, 12, 10);
    pMain->addWidget(&Controls);
    pMain->addWidget(Footer.ProgressBar);
    auto *pButtons = new QHBoxLayout;
    pButtons->addStretch(1);
    pButtons->addWidget(Footer.btCancelRun);
    pButtons->addWidget(Footer.btRun);
    pButtons->addWidget(Footer.btClose);
    pMain->addLayout(pButtons);
    return Footer;
}

std::unique_ptr<TERDocument> NewReverseDocument(int nPaperSize, const QString &sFontName, int nFontSize)
{
    // Created outside the try block so that it outlives a failed load.
    auto Document = std::make_unique<TERDocument>();
    const QString sTemplate = GlobalOption().ERTemplateFile;
    if (!sTemplate.isEmpty()) {
        try {
            QFile File(sTemplate);
            if (!File.open(QIODevice::ReadOnly))
                throw EFileError(QStringLiteral("ファイルを読み込めません。: ") + sTemplate + QStringLiteral(": ")
                    + File.errorString());
            Document->OpenDocument(File, QString());
        } catch (const std::exception &e) {
            // The diagram is still built, on whatever the document now holds.
            const auto *pVelq = dynamic_cast<const EVelqError *>(&e);
            // The cause comes first, then the general message. An EVelqError carries its own text;
            // for other exceptions what() is read as UTF-8.
            AppMessageBox(pVelq ? pVelq->Message() : QString::fromUtf8(e.what()), MB_OK | MB_ICONEXCLAMATION);
            AppMessageBox(
                QStringLiteral("ER図のテンプレートファイルの読み込みに失敗しました。"), MB_OK | MB_ICONEXCLAMATION);
        }
    }
    // Page 0 is touched only when the document has a page. The number is cast straight to
    // TERPaperSize, so the caller's numbering must follow that enum; -1, a combo box without a
    // choice, becomes 0.
    if (Document->Pages().Count() > 0)
        Document->Pages().Page(0)->SetPaperSize(TERPaperSize(qMax(0, nPaperSize)));
    Document->SetFontName(sFontName);
    Document->SetFontSize(nFontSize);
    return Document;
}

// The window receives the saved text and not Document itself, so the caller still owns Document
// and may destroy it afterwards.
QWidget *OpenReverseDocument(TERDocument &Document)
{
    Document.Modified = true;
    QStringList ssText;
    Document.SaveDocument(ssText, smComplate);
    return ShellServices().MainWindow().NewERDocumentWindow(ssText, QStringLiteral("ER-Diagram Reverse"));
}
