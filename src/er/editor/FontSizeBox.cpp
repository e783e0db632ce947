#include "er/editor/FontSizeBox.h"

#include "core/HandlerGuard.h"
#include "er/editor/ERPropertyRules.h"

#include <QKeyEvent>
#include <QLineEdit>

TFontSizeBox::TFontSizeBox(QWidget *pParent)
    : QComboBox(pParent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    lineEdit()->setMaxLength(4);
    // A typed "2" is a size of its own, not the start of "20".
    setCompleter(nullptr);
    addItems({ QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"),
        QStringLiteral("8"), QStringLiteral("9"), QStringLiteral("10"), QStringLiteral("11"), QStringLiteral("12"),
        QStringLiteral("14"), QStringLiteral("16"), QStringLiteral("20"), QStringLiteral("24") });
    setEditText(QStringLiteral("9.0"));
}

double TFontSizeBox::Size() const
{
    return TFontSizeRules::Read(currentText());
}

void TFontSizeBox::SetSize(double dSize)
{
    setEditText(TFontSizeRules::Text(dSize));
}

void TFontSizeBox::keyPressEvent(QKeyEvent *pEvent)
{
    // Keys that type no character (arrows, Enter, Esc, Tab) go their usual way.
    const QString sKey = pEvent->text();
    const bool bTyped = sKey.size() == 1 && (sKey.at(0).isPrint() || sKey.at(0) == QLatin1Char('\b'));
    if (bTyped && !TFontSizeRules::KeyAccepted(currentText(), sKey.at(0))) {
        pEvent->accept();
        return;
    }
    QComboBox::keyPressEvent(pEvent);
}

void TFontSizeBox::focusOutEvent(QFocusEvent *pEvent)
{
    QComboBox::focusOutEvent(pEvent);
    // The list popping up, or another window taking the focus, does not
    // leave the entry.
    if (pEvent->reason() != Qt::PopupFocusReason && pEvent->reason() != Qt::ActiveWindowFocusReason)
        GuardHandler([this] { ClampText(); });
}

void TFontSizeBox::ClampText()
{
    const QString sText = TFontSizeRules::Clamped(currentText());
    if (sText != currentText())
        setEditText(sText);
}
