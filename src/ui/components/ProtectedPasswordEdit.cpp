/*
 * Wraps a line edit so that its text is handed out on request only. A flag makes Text read empty,
 * and a scope guard lifts it for the length of one read or write. The inner editor answers text
 * queries from input methods with nothing, and a factory gives accessibility clients an interface
 * that leaves out the value.
 */
#include "ui/components/ProtectedPasswordEdit.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QVBoxLayout>

namespace {

// What an accessibility client sees of the inner editor: an editable text
// with a name and a state, never its value.
class TProtectedAccessible : public QAccessibleWidget
{
public:
    explicit TProtectedAccessible(QWidget *w)
        : QAccessibleWidget(w, QAccessible::EditableText)
    {
    }

    // Other kinds, such as the description, go to the base class, which is the general widget
    // interface and not Qt's line edit one.
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return {};
        if (t == QAccessible::Name)
            return widget()->accessibleName();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.passwordEdit = true;
        s.editable = true;
        return s;
    }
};

QAccessibleInterface *ProtectedAccessibleFactory(const QString &classname, QObject *object)
{
    // The match is on the meta-object's class name, so renaming the class means changing this
    // string too. Null lets Qt go on to other factories.
    if (classname == QLatin1String("TProtectedLineEdit") && object && object->isWidgetType())
        return new TProtectedAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

// Clears the protection for one read or write and puts it back on every way
// out, failures included.
class TUnprotected
{
public:
    explicit TUnprotected(bool &bProtectedMode)
        : m_bProtectedMode(bProtectedMode)
    {
        m_bProtectedMode = false;
    }
    // Sets true and doesn't restore the earlier value, so guards must not be nested: the inner one
    // would end the outer one's effect.
    ~TUnprotected() { m_bProtectedMode = true; }
    TUnprotected(const TUnprotected &) = delete;
    TUnprotected &operator=(const TUnprotected &) = delete;

private:
    bool &m_bProtectedMode;
};

} // namespace

QVariant TProtectedLineEdit::inputMethodQuery(Qt::InputMethodQuery query) const
{
    switch (query) {
    // These queries would hand over the text around the cursor or the selection; others, such as
    // the cursor rectangle, still work.
    case Qt::ImSurroundingText:
    case Qt::ImCurrentSelection:
    case Qt::ImTextBeforeCursor:
    case Qt::ImTextAfterCursor:
        return QString();
    default:
        return QLineEdit::inputMethodQuery(query);
    }
}

TProtectedPasswordEdit::TProtectedPasswordEdit(QWidget *parent)
    : QWidget(parent)
{
    // Runs once per process, before the first inner editor exists.
    static const bool bFactoryInstalled = [] {
        QAccessible::installFactory(ProtectedAccessibleFactory);
        return true;
    }();
    Q_UNUSED(bFactoryInstalled);
    m_pEdit = new TProtectedLineEdit(this);
    m_pEdit->setEchoMode(QLineEdit::Password);
    m_pEdit->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    m_pEdit->setContextMenuPolicy(Qt::NoContextMenu);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pEdit);
    setFocusProxy(m_pEdit);
    setSizePolicy(m_pEdit->sizePolicy());
}

QString TProtectedPasswordEdit::Text() const
{
    return m_bProtectedMode ? QString() : m_pEdit->text();
}

QString TProtectedPasswordEdit::PasswordText() const
{
    // The returned string is built before the guard is destroyed, so Text still sees the flag
    // cleared.
    const TUnprotected unprotected(m_bProtectedMode);
    return Text();
}

void TProtectedPasswordEdit::SetPasswordText(const QString &Value)
{
    const TUnprotected unprotected(m_bProtectedMode);
    m_pEdit->setText(Value);
}

void TProtectedPasswordEdit::SetPasswordChar(QChar Value)
{
    // The character given isn't kept: '*' is stored as U+25CF, and only null stays as it is.
    m_PasswordChar = Value.isNull() ? Value : QChar(0x25CF);
    m_pEdit->setEchoMode(Value.isNull() ? QLineEdit::Normal : QLineEdit::Password);
}

void TProtectedPasswordEdit::SetReadOnly(bool Value)
{
    m_pEdit->setReadOnly(Value);
}

bool TProtectedPasswordEdit::IsReadOnly() const
{
    return m_pEdit->isReadOnly();
}
