/*
 * Lets the user pick a shape from a pop-up and puts the diagram window into the matching adding
 * mode. The constructor builds the buttons from one table, drawing a picture for a button that got
 * none. Execute shows the pop-up and waits in a nested event loop, which ends when the pop-up
 * hides or is destroyed; a clicked button has by then left its mode behind. The window's command
 * creates a fresh pop-up, reads that mode and deletes the pop-up again. Since other events run
 * during the wait, both the pop-up and the window are checked before they are used afterwards.
 */
#include "er/editor/frmERAddShape.h"

#include "core/ShellServices.h"
#include "er/editor/frmER.h"
#include "er/model/ERDocument.h"
#include "er/model/ERPageKinds.h"

#include <QEventLoop>
#include <QFrame>
#include <QGridLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QShowEvent>
#include <QToolButton>

namespace {

constexpr int kGlyph = 24;

// The picture of a shape for buttons the picture loader left bare: the
// figure as the diagram draws it, in a box of 20 pixels.
QIcon ShapeGlyph(TERShapeType Type)
{
    QImage Image(kGlyph, kGlyph, QImage::Format_ARGB32_Premultiplied);
    Image.fill(Qt::transparent);
    // A throwaway document, needed because the shape takes its canvas and scale from the document
    // it belongs to.
    TERDocument Doc;
    Doc.SetScreenPixelsPerInch(96);
    Doc.SetDPI(96);
    auto *Shape = Doc.Add(std::make_unique<TERShape>(&Doc));
    Shape->SetPage(Doc.CurrentPage());
    Shape->ShapeType = Type;
    Shape->BrushColor = 0xFFEEDD;
    Shape->RoundRectR = 15;
    // 0.1 mm units: 5.3 mm are 20 pixels at 96 per inch.
    TERPosition &Box = Shape->LPosition();
    // An offset of 5 units is 0.5 mm, or about 1.9 pixels. The box ends at 58 units, about 21.9
    // pixels, which leaves a similar margin on all sides of the 24 pixel image.
    Box.Left = Box.Top = 5;
    Box.Width = Box.Height = 53;
    QPainter Painter(&Image);
    Painter.setRenderHint(QPainter::Antialiasing);
    Doc.SetCanvas(&Painter);
    Doc.RenewGraphics();
    Doc.Fit();
    Shape->Draw(false, true, false);
    // Painter is declared after Doc and so is destroyed first; the document must not keep a
    // pointer to it.
    Doc.SetCanvas(nullptr);
    return QIcon(QPixmap::fromImage(Image));
}

} // namespace

TfrmERAddShape::TfrmERAddShape(QWidget *pOwner)
    : QWidget(pOwner, Qt::Popup)
{
    setObjectName(QStringLiteral("frmERAddShape"));
    // Execute reads Mode after the pop-up has closed, so closing must not delete it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto *pFrame = new QFrame(this);
    pFrame->setFrameShape(QFrame::StyledPanel);
    auto *pOuter = new QGridLayout(this);
    pOuter->setContentsMargins(0, 0, 0, 0);
    pOuter->addWidget(pFrame);
    auto *pLayout = new QGridLayout(pFrame);
    pLayout->setContentsMargins(6, 4, 6, 6);
    pLayout->setHorizontalSpacing(2);

    Label1 = new QLabel(QStringLiteral("基本シェイプ"), pFrame);
    Label2 = new QLabel(QStringLiteral("オブジェクト"), pFrame);
    Label3 = new QLabel(QStringLiteral("ブロック矢印"), pFrame);
    struct TButtonDef
    {
        // A reference to the member pointer, through which the loop below stores the button it
        // creates.
        QToolButton *&pButton;
        int nRow;
        const char *pName;
        const char *pHint;
        TfrmERMode Mode;
        TERShapeType Shape;
    };
    const TButtonDef defs[] = {
        { btModeAddShapeRectangle, 0, "btModeAddShapeRectangle", "シェイプ・四角形の追加", emAddShapeRectangle,
            stRectangle },
        { btModeAddShapeRoundRect, 0, "btModeAddShapeRoundRect", "シェイプ・角の丸い四角形の追加", emAddShapeRoundRect,
            stRoundRect },
        { btModeAddShapeEllipse, 0, "btModeAddShapeEllipse", "シェイプ・楕円の追加", emAddShapeEllipse, stEllipse },
        { btModeAddShapeRound, 0, "btModeAddShapeRound", "シェイプ・円の追加", emAddShapeRound, stRound },
        { btModeAddShapeCross, 0, "btModeAddShapeCross", "シェイプ・×の追加", emAddShapeCross, stCross },
        { btModeAddShapeStickMan, 1, "btModeAddShapeStickMan", "シェイプ・スティックマンの追加", emAddShapeStickMan,
            stStickMan },
        { btModeAddShapeDatabase, 1, "btModeAddShapeDatabase", "シェイプ・データベースの追加", emAddShapeDatabase,
            stDatabase },
        { btModeAddShapeMail, 1, "btModeAddShapeMail", "シェイプ・メールの追加", emAddShapeMail, stMail },
        { btModeAddShapeWindow, 1, "btModeAddShapeWindow", "シェイプ・ウィンドウの追加", emAddShapeWindow, stWindow },
        { btModeAddShapeArrowLeft, 2, "btModeAddShapeArrowLeft", "", emAddShapeAllowLeft, stAllowLeft },
        { btModeAddShapeArrowRight, 2, "btModeAddShapeArrowRight", "", emAddShapeAllowRight, stAllowRight },
        { btModeAddShapeArrowUp, 2, "btModeAddShapeArrowUp", "", emAddShapeAllowUpper, stAllowUpper },
        { btModeAddShapeArrowDown, 2, "btModeAddShapeArrowDown", "", emAddShapeAllowLower, stAllowLower },
    };
    QLabel *labels[] = { Label1, Label2, Label3 };
    // Labels take grid rows 0, 2 and 4, and the buttons of row n go to grid row n * 2 + 1. The
    // span of 5 matches the longest row, the first, with five buttons.
    for (int nRow = 0; nRow < 3; ++nRow)
        pLayout->addWidget(labels[nRow], nRow * 2, 0, 1, 5);
    IMainWindowService &MainWindow = ShellServices().MainWindow();
    int nCol = 0;
    int nLastRow = 0;
    for (const TButtonDef &Def : defs) {
        // The column restarts whenever the row changes, so entries of one row must stand together
        // in the table. After the five buttons of row 0, nCol is 5; the stick man, first of row 1,
        // sets it back to 0.
        nCol = Def.nRow == nLastRow ? nCol : 0;
        nLastRow = Def.nRow;
        auto *pButton = new QToolButton(pFrame);
        Def.pButton = pButton;
        pButton->setObjectName(QLatin1String(Def.pName));
        pButton->setToolTip(QString::fromUtf8(Def.pHint));
        pButton->setAutoRaise(true);
        pButton->setIconSize(QSize(kGlyph, kGlyph));
        pButton->setFocusPolicy(Qt::NoFocus);
        MainWindow.LoadPicture(pButton, QStringLiteral("frmERAddShape"));
        if (pButton->icon().isNull())
            pButton->setIcon(ShapeGlyph(Def.Shape));
        const int nMode = Def.Mode;
        connect(pButton, &QToolButton::clicked, this, [this, nMode] {
            // The close that follows leads to hideEvent, whose signal ends the wait in Execute,
            // and Execute then returns this value.
            Mode = nMode;
            close();
        });
        pLayout->addWidget(pButton, Def.nRow * 2 + 1, nCol++);
    }
}

int TfrmERAddShape::Execute(const QPoint &At)
{
    move(At);
    show();
    // Showing may have placed it elsewhere.
    move(At);
    QPointer<TfrmERAddShape> Self(this);
    // If the pop-up is already hidden, its Hidden signal has passed and a loop started now would
    // wait for one that may not come.
    if (isVisible()) {
        QEventLoop Loop;
        connect(this, &TfrmERAddShape::Hidden, &Loop, &QEventLoop::quit);
        // Destruction may come without a Hidden signal, for example when the owner is deleted
        // during the wait. Self is then null, and Mode is not read from the dead object.
        connect(this, &QObject::destroyed, &Loop, &QEventLoop::quit);
        Loop.exec();
    }
    return Self ? Mode : kNoMode;
}

void TfrmERAddShape::showEvent(QShowEvent *pEvent)
{
    // Spontaneous show events come from the window system; the appearance is applied just for
    // those the program causes.
    if (!pEvent->spontaneous())
        ShellServices().FormAppearance().ApplyForm(this);
    QWidget::showEvent(pEvent);
}

void TfrmERAddShape::hideEvent(QHideEvent *pEvent)
{
    QWidget::hideEvent(pEvent);
    emit Hidden();
}

// ---- The diagram window's command ----

void TfrmER::menuEditAddShapeRectangleClick(QWidget *pSender)
{
    // The pop-up opens at the lower left corner of the sender, or at the mouse pointer when there
    // is no sender.
    const QPoint At = pSender ? pSender->mapToGlobal(QPoint(0, pSender->height())) : QCursor::pos();
    const QPointer<TfrmER> Self(this);
    const QPointer<TfrmERAddShape> Palette(new TfrmERAddShape(this));
    const int nMode = Palette->Execute(At);
    // If the window was destroyed during the wait, the pop-up went with it as its child. The
    // pointer is then null, and deleting null does nothing.
    delete Palette.data();
    if (!Self || nMode == TfrmERAddShape::kNoMode)
        return;
    m_nMode = TfrmERMode(nMode);
    ShowModeMessage(QStringLiteral("シェイプを追加する場所をクリックしてください。"));
}
