#pragma once

#include <QLineEdit>
#include <QWidget>

// The line editor inside a protected password edit: it tells input methods
// and accessibility clients nothing of its text.
class TProtectedLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
};

// An edit for passwords and keys. The secret leaves only through
// PasswordText: Text reads empty, and the accessibility interface (the way
// other programs read a window's text) never reports it, masked or clear.
class TProtectedPasswordEdit : public QWidget
{
    Q_OBJECT
public:
    explicit TProtectedPasswordEdit(QWidget *parent = nullptr);

    // Empty while protected, which is always but inside PasswordText.
    QString Text() const;
    QString PasswordText() const;
    void SetPasswordText(const QString &Value);
    // #0 shows the text in clear; any other character masks it with U+25CF.
    QChar PasswordChar() const { return m_PasswordChar; }
    void SetPasswordChar(QChar Value);
    void SetReadOnly(bool Value);
    bool IsReadOnly() const;

    // The inner editor, for layout and signals only.
    QLineEdit *Editor() const { return m_pEdit; }

private:
    TProtectedLineEdit *m_pEdit;
    mutable bool m_bProtectedMode = true;
    QChar m_PasswordChar = QChar(0x25CF);
};
