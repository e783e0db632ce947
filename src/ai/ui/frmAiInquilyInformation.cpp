/*
 * Shows the figures of one AI request in a small frameless pop-up. The constructor builds a grid
 * of caption, value and unit labels, and ShowEx fills in the values through the formatting helpers
 * and shows the window. It handles its own look when shown, draws its own border, and closes and
 * deletes itself on a mouse press.
 */
#include "ai/ui/frmAiInquilyInformation.h"

#include "core/ShellServices.h"
#include "ui/components/SmallDialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QShowEvent>

namespace {

QString Count(qint32 n)
{
    return QLocale().toString(n);
}

// Zero or a negative number counts as no token figure and shows the text for not available.
QString Tokens(qint32 n)
{
    return n > 0 ? Count(n) : QStringLiteral("利用できません");
}

QString OneDecimal(double d)
{
    return QLocale().toString(d, 'f', 1);
}

// Tokens per second when there are tokens, else characters per second.
void SetThroughput(QLabel &Value, QLabel &Unit, qint32 nTokens, qint32 nChars, quint32 nMs)
{
    // The unit follows the same test as the amount, so the two agree. 500 tokens in 2000 ms give
    // 250.0 token/s; with 0 tokens and 1200 characters the same time gives 600.0 char/s. A time of
    // zero is caught before the division.
    Unit.setText(nTokens > 0 ? QStringLiteral("token/s") : QStringLiteral("char/s"));
    const double dAmount = nTokens > 0 ? nTokens : nChars;
    Value.setText(nMs == 0 ? QStringLiteral("-") : OneDecimal(dAmount / (nMs / 1000.0)));
}

} // namespace

TfrmAiInquilyInformation::TfrmAiInquilyInformation(QWidget *pParent)
    : QWidget(pParent, Qt::Popup | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmAiInquilyInformation"));
    // Closing deletes the object, so it has to be created with new, and a caller must not use its
    // pointer after the window has closed.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *pGrid = new QGridLayout(this);
    pGrid->setContentsMargins(10, 8, 10, 8);
    pGrid->setHorizontalSpacing(8);
    // Appends one row and answers its value label. ppUnit is passed for the two throughput rows,
    // whose unit SetThroughput changes later; the other units stay fixed.
    const auto add = [this, pGrid](const QString &sCaption, const char *pszValue, const QString &sUnit,
                         QLabel **ppUnit = nullptr) {
        const int nRow = pGrid->rowCount();
        auto *pCaption = new QLabel(sCaption, this);
        auto *pValue = new QLabel(this);
        pValue->setObjectName(QLatin1String(pszValue));
        pValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        pValue->setMinimumWidth(80);
        auto *pUnit = new QLabel(sUnit, this);
        // A label does not paint its background by default, so the tooltip base colour would not
        // show without this.
        pUnit->setAutoFillBackground(true);
        pUnit->setBackgroundRole(QPalette::ToolTipBase);
        pUnit->setForegroundRole(QPalette::ToolTipText);
        if (ppUnit) {
            pUnit->setObjectName(QLatin1String(pszValue) + QStringLiteral("Unit"));
            *ppUnit = pUnit;
        }
        // Clicks on the labels reach the window, which closes.
        for (QLabel *pLabel : { pCaption, pValue, pUnit })
            pLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
        pGrid->addWidget(pCaption, nRow, 0);
        pGrid->addWidget(pValue, nRow, 1);
        pGrid->addWidget(pUnit, nRow, 2);
        return pValue;
    };
    lbInputChars = add(QStringLiteral("入力文字数"), "lbInputChars", QStringLiteral("char"));
    lbOutputChars = add(QStringLiteral("出力文字数"), "lbOutputChars", QStringLiteral("char"));
    lbInputTokens = add(QStringLiteral("入力トークン数"), "lbInputTokens", QStringLiteral("token"));
    lbOutputTokens = add(QStringLiteral("出力トークン数"), "lbOutputTokens", QStringLiteral("token"));
    lbResponseTime = add(QStringLiteral("応答開始時間(TTFT)"), "lbResponseTime", QStringLiteral("s"));
    lbElapsedTime = add(QStringLiteral("応答終了時間(TTLT)"), "lbElapsedTime", QStringLiteral("s"));
    lbResponseThroughput = add(QStringLiteral("プリフィル処理スループット"), "lbResponseThroughput",
        QStringLiteral("token/s"), &lbResponseThroughputUnit);
    lbThroughput = add(QStringLiteral("出力スループット"), "lbThroughput", QStringLiteral("token/s"), &lbThroughputUnit);
}

void TfrmAiInquilyInformation::ShowEx(qint32 nInputChars, qint32 nOutputChars, qint32 nInputTokens,
    qint32 nOutputTokens, quint32 nResponseTime, quint32 nElapsedTime)
{
    lbInputChars->setText(Count(nInputChars));
    lbOutputChars->setText(Count(nOutputChars));
    lbInputTokens->setText(Tokens(nInputTokens));
    lbOutputTokens->setText(Tokens(nOutputTokens));
    lbResponseTime->setText(OneDecimal(nResponseTime / 1000.0));
    lbElapsedTime->setText(OneDecimal(nElapsedTime / 1000.0));
    SetThroughput(*lbResponseThroughput, *lbResponseThroughputUnit, nInputTokens, nInputChars, nResponseTime);
    // Unsigned as the tick counts are.
    SetThroughput(*lbThroughput, *lbThroughputUnit, nOutputTokens, nOutputChars, nElapsedTime - nResponseTime);
    show();
}

void TfrmAiInquilyInformation::showEvent(QShowEvent *pEvent)
{
    // Spontaneous show events come from the window system, for example on restoring a window, and
    // need no new styling.
    if (!pEvent->spontaneous()) {
        IFormAppearanceService &appearance = ShellServices().FormAppearance();
        appearance.ApplyForm(this);
        if (!appearance.IsCustomStyleActive()) {
            setAutoFillBackground(true);
            SetThemeColor(*this);
        }
    }
    QWidget::showEvent(pEvent);
}

void TfrmAiInquilyInformation::paintEvent(QPaintEvent *pEvent)
{
    QWidget::paintEvent(pEvent);
    QPainter painter(this);
    // An outline drawn with this pen reaches one pixel beyond the rectangle's width and height, so
    // both are reduced by one. In a 200 by 100 window the right edge falls on pixel 199, still
    // inside.
    painter.setPen(Qt::gray);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TfrmAiInquilyInformation::mousePressEvent(QMouseEvent *pEvent)
{
    // A click outside reaches a pop-up too, which closes it as well.
    QWidget::mousePressEvent(pEvent);
    // Qt defers the deletion that WA_DeleteOnClose asks for, so the object is still valid while
    // this handler returns.
    close();
}
