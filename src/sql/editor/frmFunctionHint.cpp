/*
 * Draws a list of parameter texts in wrapped rows above a bottom row with two step buttons and a
 * label. ShowEx stores the texts and the bold index, sizes the window and places it; sizing and
 * painting both call Layout, so what is measured is what is drawn. A button click changes the
 * overload number kept in the target and asks the target to rebuild the hint, which comes back
 * here through ShowEx. The target is a plain pointer, so it has to be cleared through ClearTarget
 * before the target goes away.
 */
#include "sql/editor/frmFunctionHint.h"

#include "core/HandlerGuard.h"
#include "core/ShellServices.h"
#include "settings/KqOption.h"
#include "sql/editor/CodeAssistEditor.h"
#include "sql/editor/FunctionHintTarget.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

namespace {

// A line of parameters ends after the first text that passes this x.
constexpr int kWrapX = 640;
constexpr int kMargin = 3;
constexpr int kTop = 2;
constexpr int kButtonSize = 16;
const QColor kFrameColor(127, 135, 143);
const QColor kLabelColor(0, 65, 255);

QToolButton *OverloadButton(const QString &sCaption, const char *pszName, QWidget *pParent)
{
    auto *button = new QToolButton(pParent);
    button->setObjectName(QString::fromLatin1(pszName));
    button->setText(sCaption);
    button->setFixedSize(kButtonSize, kButtonSize);
    button->setFocusPolicy(Qt::NoFocus);
    QFont font = button->font();
    font.setPixelSize(9);
    button->setFont(font);
    return button;
}

} // namespace

TfrmFunctionHint::TfrmFunctionHint(TCodeAssistEditor *pOwner)
    : QWidget(pOwner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
    , m_pEditor(pOwner)
    , m_btUp(OverloadButton(QStringLiteral("▲"), "btUp", this))
    , m_btDown(OverloadButton(QStringLiteral("▼"), "btDown", this))
    , m_lbOverloadNo(new QLabel(QStringLiteral("(1/1)"), this))
    , m_Timer1(new QTimer(this))
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    // Closing deletes the window, while hiding keeps it for the next ShowEx. The target holds it
    // in a QPointer, which turns null on deletion, and so creates a new one when needed.
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::NoFocus);
    m_lbOverloadNo->setObjectName(QStringLiteral("lbOverloadNo"));

    ShellServices().FormAppearance().ApplyForm(this);
    const TKqOption &option = GlobalOption();
    QFont windowFont = font();
    if (!option.SqlEditorFontName.isEmpty())
        windowFont.setFamily(option.SqlEditorFontName);
    if (option.SqlEditorFontSize > 0)
        windowFont.setPointSize(option.SqlEditorFontSize);
    setFont(windowFont);
    QFont labelFont = m_lbOverloadNo->font();
    if (!option.GenFormFontName.isEmpty())
        labelFont.setFamily(option.GenFormFontName);
    // The label is one point smaller than the form font: 9 gives 8. A size of 1 would give 0,
    // which is no valid point size, so it is left out.
    if (option.GenFormFontSize > 1)
        labelFont.setPointSize(option.GenFormFontSize - 1);
    m_lbOverloadNo->setFont(labelFont);
    QPalette labelPalette = m_lbOverloadNo->palette();
    labelPalette.setColor(QPalette::WindowText, kLabelColor);
    m_lbOverloadNo->setPalette(labelPalette);
    m_lbOverloadNo->adjustSize();

    connect(m_btUp, &QToolButton::clicked, this, [this] { GuardHandler([this] { btUpClick(); }); });
    connect(m_btDown, &QToolButton::clicked, this, [this] { GuardHandler([this] { btDownClick(); }); });
    // Keeps label and buttons drawn above the window's own painting.
    m_Timer1->setInterval(500);
    connect(m_Timer1, &QTimer::timeout, this, [this] {
        m_lbOverloadNo->update();
        m_btUp->update();
        m_btDown->update();
    });
    m_Timer1->start();
    resize(555, 34);
}

TfrmFunctionHint::~TfrmFunctionHint() = default;

void TfrmFunctionHint::ClearTarget(const TFunctionHintTarget *pTarget)
{
    // A call from a target that is not the current one changes nothing.
    if (m_frmTarget == pTarget)
        m_frmTarget = nullptr;
}

void TfrmFunctionHint::ShowEx(TFunctionHintTarget *pTarget, const QStringList &ssParameters, int nSelectedNo)
{
    if (!pTarget)
        return;
    const bool bWasVisible = isVisible();
    m_frmTarget = pTarget;

    const QString &sName = pTarget->m_sHintFunctionName;
    if (!sName.isEmpty()) {
        const qsizetype nCount
            = pTarget->m_HintFunctionParamListAll ? pTarget->m_HintFunctionParamListAll->Count() : 0;
        // The stored number is zero-based: number 1 of 3 overloads of F reads "(2/3) F( )". The
        // name is filled in last, so a percent sign followed by a digit in it is not taken for a
        // placeholder.
        m_lbOverloadNo->setText(QStringLiteral("(%1/%2) %3( )   ")
                                    .arg(pTarget->m_nHintFunctionOverloadNo + 1)
                                    .arg(nCount)
                                    .arg(sName));
        m_btUp->setEnabled(nCount != 1);
        m_btDown->setEnabled(nCount != 1);
    } else {
        m_btUp->setEnabled(false);
        m_btDown->setEnabled(false);
    }
    // Has to come before FitSize, because Layout reads the label's width for the smallest window
    // width.
    m_lbOverloadNo->adjustSize();
    m_lbOverloadNo->show();

    m_ssParameters = ssParameters;
    m_nSelectedNo = nSelectedNo;
    FitSize();

    QPoint place = bWasVisible ? pos() : PlaceUnderCaret();
    const QRect desktop = Desktop(place);
    // Shifts the window left until its right edge meets the desktop's: 300 wide at x 800 on a
    // desktop from 0 to 1000 moves to 700.
    if (place.x() + width() > desktop.x() + desktop.width())
        place.setX(desktop.x() + desktop.width() - width());
    move(place);
    if (!bWasVisible) {
        show();
        raise();
        // Showing never takes the keyboard from the editor, also where the
        // window system activates a new window anyway.
        if (m_pEditor) {
            m_pEditor->activateWindow();
            m_pEditor->setFocus(Qt::OtherFocusReason);
        }
    }
    update();
}

QPoint TfrmFunctionHint::PlaceUnderCaret() const
{
    if (!m_pEditor)
        return pos();
    const QPoint caret = m_pEditor->CaretScreenPoint();
    // One font height plus 2 pixels below the caret point: y 100 with a 16 pixel font gives 118.
    return QPoint(caret.x(), caret.y() + QFontInfo(m_pEditor->font()).pixelSize() + 2);
}

// Prefers the screen the caret is on, then the one holding the point, then the window's own. The
// first two are null when the position lies on no screen.
QRect TfrmFunctionHint::Desktop(QPoint point) const
{
    const QScreen *pScreen = nullptr;
    if (m_pEditor)
        pScreen = QGuiApplication::screenAt(m_pEditor->CaretScreenPoint());
    if (!pScreen)
        pScreen = QGuiApplication::screenAt(point);
    if (!pScreen)
        pScreen = screen();
    return pScreen->availableGeometry();
}

TfrmFunctionHint::TLayout TfrmFunctionHint::Layout() const
{
    QFont boldFont = font();
    boldFont.setBold(true);
    const QFontMetrics normal(font());
    const QFontMetrics bold(boldFont);
    // Pixel size times 1.3, rounded: 20 pixels give rows of 26.
    const int nLineHeight = qRound(QFontInfo(font()).pixelSize() * 1.3);
    const QString sSeparator = QStringLiteral(", ");

    TLayout layout;
    int x = kMargin;
    int y = kTop;
    int nMaxX = 0;
    for (qsizetype i = 0; i < m_ssParameters.size(); ++i) {
        // The separator goes before each text but the first, so after a wrap it opens the new row.
        if (i > 0) {
            layout.pieces.push_back({ QPoint(x, y), sSeparator, false });
            x += normal.horizontalAdvance(sSeparator);
        }
        const bool bBold = i == m_nSelectedNo;
        const QString &sText = m_ssParameters[i];
        layout.pieces.push_back({ QPoint(x, y), sText, bBold });
        x += (bBold ? bold : normal).horizontalAdvance(sText);
        nMaxX = qMax(nMaxX, x);
        // The check follows the text, so a text is not split: one that ends at 650 stays whole on
        // its row and the next piece starts at kMargin one row down.
        if (x > kWrapX) {
            y += nLineHeight;
            x = kMargin;
        }
    }
    // The bottom row holds the buttons and the label: the window is never
    // narrower than they are.
    const int nLabelRight = 2 * kButtonSize + 5 + m_lbOverloadNo->width();
    layout.size = QSize(qMax(nMaxX, nLabelRight) + kMargin, y + nLineHeight + m_btUp->height());
    return layout;
}

void TfrmFunctionHint::FitSize()
{
    const QSize size = Layout().size;
    if (size != this->size())
        resize(size);
}

void TfrmFunctionHint::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::ToolTipBase));
    QFont boldFont = font();
    boldFont.setBold(true);
    // drawText places text by its baseline while the pieces hold the top of their row, hence the
    // ascent. Bold pieces use the normal font's ascent too, which keeps one baseline per row.
    const int nAscent = QFontMetrics(font()).ascent();
    painter.setPen(palette().color(QPalette::ToolTipText));
    for (const TPiece &piece : Layout().pieces) {
        painter.setFont(piece.bBold ? boldFont : font());
        painter.drawText(piece.pos + QPoint(0, nAscent), piece.sText);
    }
    painter.setPen(kFrameColor);
    painter.setBrush(Qt::NoBrush);
    // A one pixel outline reaches one pixel past the rectangle's width and height, so without the
    // adjustment the right and bottom edges would be cut off.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TfrmFunctionHint::resizeEvent(QResizeEvent *event)
{
    const int nTop = height() - m_btUp->height();
    m_btUp->move(1, nTop);
    m_btDown->move(m_btUp->x() + m_btUp->width(), nTop);
    m_lbOverloadNo->move(m_btDown->x() + m_btDown->width() + 4, height() - m_lbOverloadNo->height() - 1);
    QWidget::resizeEvent(event);
}

void TfrmFunctionHint::showEvent(QShowEvent *event)
{
    m_btUp->update();
    m_btDown->update();
    QWidget::showEvent(event);
}

void TfrmFunctionHint::btUpClick()
{
    StepOverload(-1);
}

void TfrmFunctionHint::btDownClick()
{
    StepOverload(1);
}

// Leaves the number unwrapped: stepping up from 0 stores -1, and ShowFunctionHint brings it back
// into range, to 2 with three overloads. The focus call comes last, so that typing goes on in the
// target after the click.
void TfrmFunctionHint::StepOverload(int nStep)
{
    if (!m_frmTarget)
        return;
    TFunctionHintTarget *pTarget = m_frmTarget;
    pTarget->m_nHintFunctionOverloadNo += nStep;
    pTarget->ShowFunctionHint();
    pTarget->FocusFunctionHintTarget();
}
