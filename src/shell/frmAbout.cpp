/*
 * Shows one frameless window in two roles: the start-up splash, opaque at once and without focus,
 * and the version dialog, which fades in and out. Instance creates the single window and g_About
 * remembers it until it is deleted. m_nAlpha is the state both fades share: OpenTimer raises it
 * and CloseTimer lowers it, and each entry point stops the opposing timer first so that they never
 * run against each other. A click or Escape leads to DoClosing, and the window really closes only
 * when CloseTimer has brought the alpha to 0.
 */
#include "shell/frmAbout.h"

#include "core/AppMessageBox.h"
#include "core/Logger.h"
#include "core/MessageBoxFlags.h"
#include "core/ProgramVersion.h"
#include "settings/Settings.h"
#include "settings/SettingsHost.h"
#include "shell/ProductConstants.h"

#include <QApplication>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QUrl>

namespace {

// The window as designed, in logical pixels.
constexpr int kWidth = 500;
constexpr int kHeight = 309;
// 255 / 17 = 15 steps exactly, so a fade takes about 15 * 16 = 240 ms.
constexpr int kAlphaStep = 17;
constexpr int kFadeIntervalMs = 16;

// Becomes null by itself when the window is deleted, so the next Instance call makes a new one.
QPointer<TfrmAbout> g_About;

// One table of the diagram drawn on the picture: a header band and rows.
void DrawTable(QPainter &Painter, const QRectF &Rect, int nRows)
{
    QPainterPath path;
    path.addRoundedRect(Rect, 5, 5);
    Painter.fillPath(path, QColor(255, 255, 255, 28));
    Painter.save();
    // The clip cuts the square header band to the rounded corners. It is lifted again before the
    // outline is drawn, or half the pen's width would be lost.
    Painter.setClipPath(path);
    Painter.fillRect(QRectF(Rect.left(), Rect.top(), Rect.width(), 15), QColor(255, 255, 255, 70));
    Painter.restore();
    Painter.setPen(QPen(QColor(255, 255, 255, 150), 1.2));
    Painter.setBrush(Qt::NoBrush);
    Painter.drawPath(path);
    Painter.setPen(QPen(QColor(255, 255, 255, 90), 1.0));
    for (int i = 0; i < nRows; ++i) {
        // Lines start 26 below the top and stand 12 apart, every second one 18 shorter. Four rows
        // put the last at 26 + 36 = 62, inside a box 74 high; more rows need a taller Rect.
        const qreal y = Rect.top() + 26 + i * 12;
        Painter.drawLine(QPointF(Rect.left() + 8, y), QPointF(Rect.right() - 8 - (i % 2) * 18, y));
    }
}

// The picture behind the texts, drawn at nScale times the designed size: a
// deep gradient with a soft glow and a small diagram of related tables.
QPixmap DrawAboutPicture(int nScale)
{
    QPixmap picture(kWidth * nScale, kHeight * nScale);
    // Lets all the drawing below use the designed coordinates: at nScale 2 the pixmap has 1000 x
    // 618 pixels but is still painted and shown as 500 x 309.
    picture.setDevicePixelRatio(nScale);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient background(0, 0, kWidth, kHeight);
    background.setColorAt(0.0, QColor(14, 36, 64));
    background.setColorAt(1.0, QColor(16, 92, 104));
    painter.fillRect(QRect(0, 0, kWidth, kHeight), background);
    QRadialGradient glow(QPointF(390, 95), 230);
    glow.setColorAt(0.0, QColor(90, 210, 230, 80));
    glow.setColorAt(1.0, QColor(90, 210, 230, 0));
    painter.fillRect(QRect(0, 0, kWidth, kHeight), glow);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 22));
    for (int x = 10; x < kWidth; x += 20)
        for (int y = 10; y < kHeight; y += 20)
            painter.drawEllipse(QPointF(x, y), 0.9, 0.9);

    const QRectF orders(300, 34, 118, 74);
    const QRectF customers(394, 150, 90, 62);
    const QRectF items(262, 158, 104, 86);
    painter.setPen(QPen(QColor(240, 170, 60, 200), 1.6));
    painter.setBrush(Qt::NoBrush);
    // The joints are taken from the boxes, so they follow when a box is moved. This one runs from
    // (418 - 20, 34 + 74) = (398, 108) to (394 + 45, 150) = (439, 150).
    painter.drawLine(QPointF(orders.right() - 20, orders.bottom()), QPointF(customers.center().x(), customers.top()));
    painter.drawLine(QPointF(orders.left() + 30, orders.bottom()), QPointF(items.center().x(), items.top()));
    painter.setBrush(QColor(240, 170, 60));
    for (const QPointF &end : { QPointF(customers.center().x(), customers.top()), QPointF(items.center().x(), items.top()) })
        painter.drawEllipse(end, 3, 3);
    DrawTable(painter, orders, 4);
    DrawTable(painter, customers, 3);
    DrawTable(painter, items, 5);

    painter.setPen(QPen(QColor(240, 170, 60), 2));
    painter.drawLine(QPointF(28, 252), QPointF(472, 252));
    return picture;
}

QLabel *MakeLabel(QWidget *pParent, const char *pName, const QRect &Geometry, int nPixelSize, bool bBold = false)
{
    auto *pLabel = new QLabel(pParent);
    pLabel->setObjectName(QString::fromLatin1(pName));
    pLabel->setGeometry(Geometry);
    QFont font = pLabel->font();
    font.setPixelSize(nPixelSize);
    font.setBold(bBold);
    pLabel->setFont(font);
    pLabel->setStyleSheet(QStringLiteral("color: #f2f6fa; background: transparent;"));
    return pLabel;
}

} // namespace

TfrmAbout *TfrmAbout::Instance(QWidget *pOwner, const QString &sVersion)
{
    // pOwner and sVersion count only when the window is created; while it exists, later calls get
    // it back unchanged.
    if (!g_About) {
        // No parent: a window of its own, which hands the activation to
        // no other window when it goes; it goes with its owner.
        g_About = new TfrmAbout(sVersion);
        // The window is also the context of the connection, so if it goes first the connection
        // goes with it and the lambda never deletes it twice.
        if (pOwner)
            QObject::connect(pOwner, &QObject::destroyed, g_About.data(), [pAbout = g_About.data()] { delete pAbout; });
    }
    return g_About;
}

TfrmAbout *TfrmAbout::Existing()
{
    return g_About;
}

TfrmAbout::TfrmAbout(const QString &sVersion, QWidget *pParent)
    : QDialog(pParent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("バージョン情報"));
    setFixedSize(kWidth, kHeight);

    imgAboutMini = new QLabel(this);
    imgAboutMini->setObjectName(QStringLiteral("imgAboutMini"));
    imgAboutMini->setGeometry(0, 0, kWidth, kHeight);
    imgAboutMini->setPixmap(DrawAboutPicture(1));
    imgAbout = new QLabel(this);
    imgAbout->setObjectName(QStringLiteral("imgAbout"));
    imgAbout->setGeometry(0, 0, kWidth, kHeight);
    imgAbout->setPixmap(DrawAboutPicture(2));
    imgAbout->hide();

    lbAppName = MakeLabel(this, "lbAppName", QRect(26, 30, 260, 44), 30, true);
    lbAppName->setText(QStringLiteral("Kq:SQL Dv-4"));
    lbVersion = MakeLabel(this, "lbVersion", QRect(30, 84, 240, 20), 13);
    lbVersion->setText(QStringLiteral("Version %1 (x64 edition) ").arg(sVersion));
    lbBuildDate = MakeLabel(this, "lbBuildDate", QRect(30, 104, 240, 20), 12);
    lbBuildDate->setText(QStringLiteral("build : %1 ").arg(ProgramBuildDate()));
    lbTranslationCooperation = MakeLabel(this, "lbTranslationCooperation", QRect(30, 224, 440, 20), 12);
    // A language module that translates this text names its translators;
    // the untranslated text stands for none.
    const QString sCredit = tr("Translation cooperation : xxxx xxxx");
    lbTranslationCooperation->setText(sCredit == QLatin1String("Translation cooperation : xxxx xxxx") ? QString() : sCredit);
    lbLink = MakeLabel(this, "lbLink", QRect(30, 264, 300, 22), 13);
    lbLink->setText(ProductConstants::HomePageUrl());
    QFont linkFont = lbLink->font();
    linkFont.setUnderline(true);
    lbLink->setFont(linkFont);
    lbLink->setStyleSheet(QStringLiteral("color: #9fe3ff; background: transparent;"));
    lbLink->setCursor(Qt::PointingHandCursor);
    // The picture labels cover the whole window, so a press anywhere lands on a label and comes to
    // eventFilter.
    for (QLabel *pLabel : { imgAboutMini, imgAbout, lbAppName, lbVersion, lbBuildDate, lbTranslationCooperation, lbLink })
        pLabel->installEventFilter(this);

    OpenTimer = new QTimer(this);
    OpenTimer->setObjectName(QStringLiteral("OpenTimer"));
    OpenTimer->setInterval(kFadeIntervalMs);
    connect(OpenTimer, &QTimer::timeout, this, &TfrmAbout::OpenTimerTimer);
    CloseTimer = new QTimer(this);
    CloseTimer->setInterval(kFadeIntervalMs);
    connect(CloseTimer, &QTimer::timeout, this, &TfrmAbout::CloseTimerTimer);
    SetAlpha(0);
    // A first guess from the primary screen; showEvent sets it again for the screen the window is
    // really on.
    ApplyPixelRatio(QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->devicePixelRatio() : 1.0);
}

TfrmAbout::~TfrmAbout() = default;

void TfrmAbout::ApplyPixelRatio(qreal dRatio)
{
    // A ratio of 1.25 still takes the small picture, 1.5 and up the double-sized one. Both are
    // kept below the texts.
    const bool bLarge = dRatio >= 1.5;
    imgAbout->setVisible(bLarge);
    imgAboutMini->setVisible(!bLarge);
    imgAbout->lower();
    imgAboutMini->lower();
}

void TfrmAbout::SetAlpha(int nAlpha)
{
    // The clamp lets the timers add or subtract a full step without checking the ends.
    m_nAlpha = std::clamp(nAlpha, 0, 255);
    setWindowOpacity(m_nAlpha / 255.0);
}

bool TfrmAbout::IsFadingIn() const
{
    return OpenTimer->isActive();
}

bool TfrmAbout::IsFadingOut() const
{
    return CloseTimer->isActive();
}

void TfrmAbout::ShowAbout()
{
    // A fade-out still running would pull the alpha back down and close the window just opened.
    CloseTimer->stop();
    SetAlpha(0);
    OpenTimer->start();
    // The same window may have served as the splash, so the two settings that kept it from taking
    // focus are undone. This comes before exec, as changing a window flag hides a window already
    // shown.
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    setWindowFlag(Qt::WindowDoesNotAcceptFocus, false);
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // Does not return until the dialog is closed; its event loop drives the fade timers meanwhile.
    exec();
}

void TfrmAbout::ShowSplash()
{
    OpenTimer->stop();
    CloseTimer->stop();
    SetAlpha(255);
    // The splash takes no focus: nothing the start-up opens loses it when
    // the splash goes.
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    setWindowFlag(Qt::WindowDoesNotAcceptFocus, true);
    show();
    // Start-up may be a while getting back to the event loop, so the window is painted here and
    // now.
    repaint();
    QApplication::processEvents();
}

void TfrmAbout::OpenTimerTimer()
{
    SetAlpha(m_nAlpha + kAlphaStep);
    if (m_nAlpha >= 255)
        OpenTimer->stop();
}

void TfrmAbout::DoClosing()
{
    // Closing during the fade-in jumps to full opacity first, so the fade-out always has the same
    // length. A second call while fading out starts it over from 255.
    OpenTimer->stop();
    SetAlpha(255);
    CloseTimer->start();
}

void TfrmAbout::CloseTimerTimer()
{
    SetAlpha(m_nAlpha - kAlphaStep);
    // Closes only on the tick that reaches 0, the fifteenth from 255.
    if (m_nAlpha > 0)
        return;
    CloseTimer->stop();
    close();
}

void TfrmAbout::showEvent(QShowEvent *pEvent)
{
    QDialog::showEvent(pEvent);
    if (const QScreen *pScreen = screen()) {
        const QRect area = pScreen->availableGeometry();
        // Centres on the area left free by the taskbar. With 1920 x 1040 free at the origin the
        // centre is (959, 519), and less (250, 154) the window goes to (709, 365).
        move(area.center() - QPoint(width() / 2, height() / 2));
        ApplyPixelRatio(pScreen->devicePixelRatio());
    }
    // Before the desktop rounds window corners itself (version 110 on),
    // the window cuts its own.
    if (SettingsHost().m_nWindowsVersion < 110) {
        QPainterPath path;
        path.addRoundedRect(QRectF(0, 0, width(), height()), 8, 8);
        setMask(QRegion(path.toFillPolygon().toPolygon()));
    } else {
        clearMask();
    }
    // A key sequence begun in an earlier showing does not carry over.
    m_nSequence = 0;
}

void TfrmAbout::keyPressEvent(QKeyEvent *pEvent)
{
    // The base class is not called, because QDialog would close at once on Escape and skip the
    // fade. Each key, Escape included, first goes to the sequence check.
    ExtraOptionKey(pEvent->key());
    if (pEvent->key() == Qt::Key_Escape)
        DoClosing();
    pEvent->accept();
}

void TfrmAbout::ExtraOptionKey(int nKey)
{
    const auto &keys = ProductConstants::ExtraOptionKeys();
    // After a complete sequence the count equals the size, so further keys do nothing until the
    // window is shown again.
    if (m_nSequence >= int(keys.size()))
        return;
    if (nKey != keys[size_t(m_nSequence)]) {
        // The wrong key only resets the count; it is not tried as the first key of a new attempt.
        m_nSequence = 0;
        return;
    }
    if (++m_nSequence < int(keys.size()))
        return;
    // Runs inside a key event, and an exception must not travel out through Qt's event handling,
    // so a failure to store the option ends in a message box.
    try {
        CreateSettings(SettingsHost().m_sSettingsRoot + QStringLiteral("Option"))
            ->WriteInteger(QStringLiteral("ExtraOption"), 1);
        AppMessageBox(QStringLiteral("追加のテーマカラーが有効になりました。"), MB_OK);
    } catch (const std::exception &e) {
        AppMessageBox(QString::fromUtf8(e.what()), MB_OK | MB_ICONSTOP);
    }
}

bool TfrmAbout::eventFilter(QObject *pObject, QEvent *pEvent)
{
    if (pEvent->type() != QEvent::MouseButtonPress)
        return QDialog::eventFilter(pObject, pEvent);
    if (pObject == lbLink) {
        const QUrl url(ProductConstants::HomePageUrl());
        // A handler set in OnOpenLink takes the place of the browser. Either way the window stays
        // open, as only a press elsewhere starts the closing.
        if (OnOpenLink)
            OnOpenLink(url);
        else if (!QDesktopServices::openUrl(url))
            GlobalLogger().WriteError(QStringLiteral("No browser opens ") + url.toString());
    } else {
        DoClosing();
    }
    // The press is used up here and goes no further to the label or the window.
    return true;
}
