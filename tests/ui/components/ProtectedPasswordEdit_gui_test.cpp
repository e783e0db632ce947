/*
 * Types a secret into the password editor and checks each way it could be read back: the plain
 * text getter, the display, the clipboard and the accessibility interface. Only the dedicated
 * getter may return it, whether the editor is masked or clear.
 */
#include "ui/components/ProtectedPasswordEdit.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Everything an accessibility client can read of the inner editor.
QString AccessibleTexts(QWidget *editor)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(editor);
    if (!iface)
        return {};
    QString all;
    for (QAccessible::Text t : { QAccessible::Name, QAccessible::Value, QAccessible::Description })
        all += iface->text(t) + QLatin1Char('|');
    // The text interface is read over its full character range, since it may tell more than the
    // name, value and description do.
    if (QAccessibleTextInterface *text = iface->textInterface())
        all += text->text(0, text->characterCount());
    if (QAccessibleValueInterface *value = iface->valueInterface())
        all += value->currentValue().toString();
    return all;
}

} // namespace

TEST(ProtectedPasswordEditTest, TheSecretLeavesOnlyThroughPasswordText)
{
    TProtectedPasswordEdit edit;
    edit.show();
    QTest::keyClicks(edit.Editor(), "s3cret");
    EXPECT_EQ(edit.Text(), QString());
    EXPECT_EQ(edit.PasswordText(), QStringLiteral("s3cret"));
    // Read again after PasswordText, to show that fetching the secret does not make the plain
    // getter reveal it.
    EXPECT_EQ(edit.Text(), QString());

    // Masked: one black circle per character, and nothing to copy.
    EXPECT_EQ(edit.Editor()->displayText(), QString(6, QChar(0x25CF)));
    // Known clipboard content makes a refused copy visible: the text is still "before" afterwards.
    QGuiApplication::clipboard()->setText("before");
    edit.Editor()->selectAll();
    QTest::keyClick(edit.Editor(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));

    // Neither masked nor clear does the accessibility interface tell it.
    EXPECT_FALSE(AccessibleTexts(edit.Editor()).contains("s3cret"));
    // A null character switches masking off, so the display shows the typed text.
    edit.SetPasswordChar(QChar(0));
    EXPECT_EQ(edit.Editor()->displayText(), QStringLiteral("s3cret"));
    EXPECT_FALSE(AccessibleTexts(edit.Editor()).contains("s3cret"));

    // Any mask character asked for here, such as '*', is reported back as the black circle U+25CF.
    edit.SetPasswordChar(QLatin1Char('*'));
    EXPECT_EQ(edit.PasswordChar(), QChar(0x25CF));
    edit.SetPasswordText("new");
    EXPECT_EQ(edit.Text(), QString());
    EXPECT_EQ(edit.PasswordText(), QStringLiteral("new"));
}
