/*
 * Edits a bound control of the options dialog and predicts what its option field must hold once
 * the dialog is accepted. ChangeControl looks at the binding's kind first and then at the widget's
 * class, changes the widget and returns the expected value; FieldValue later reads the real field
 * in a matching form, so a caller can compare the two. Both depend on the same conventions: flags
 * as bool, numbers and indexes as integers, texts as strings.
 */
#pragma once

#include "core/EncodingList.h"
#include "settings/KqOption.h"
#include "settings/OptionKeys.h"
#include "settings/ui/frmOption.h"
#include "ui/components/ColorBox.h"
#include "ui/components/FontNameComboBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QVariant>

#include <gtest/gtest.h>

// Edits of the options dialog's bound controls, as a user makes them, for
// the round trips through OK and the store.

inline std::string ControlName(const TControlBinding &Binding)
{
    // A binding needs at least one control; a group goes by the name of its first one.
    return Binding.Controls.front()->objectName().toStdString();
}

// Sets a control to a value other than what it shows, and answers what its
// field must hold after OK.
inline QVariant ChangeControl(const TControlBinding &Binding)
{
    QWidget *control = Binding.Controls.front();
    switch (Binding.Kind) {
    case bkFlag: {
        auto *check = qobject_cast<QCheckBox *>(control);
        check->setChecked(!check->isChecked());
        return check->isChecked();
    }
    case bkBits: // tab, comma and the regular expression
        // Each box is set explicitly, so the outcome does not depend on what was checked before.
        for (size_t nBox = 0; nBox < Binding.Controls.size(); ++nBox)
            qobject_cast<QCheckBox *>(Binding.Controls[nBox])->setChecked(nBox == 0 || nBox == 3 || nBox == 5);
        // Boxes 0 and 3 give 1 + 8 = 9, and the regular expression box sets the top four bits. As
        // a signed number this is -268435447.
        return qint32(0xF0000009u);
    case bkEncoding: {
        auto *combo = qobject_cast<QComboBox *>(control);
        // Wraps from the last entry to the first. The list must not be empty, and with a single
        // entry the selection does not change.
        combo->setCurrentIndex((combo->currentIndex() + 1) % combo->count());
        // The field keeps the encoding's name, not its position in the box.
        return GetEncodingName(GetEncodingByIndex(combo->currentIndex()));
    }
    case bkThemeColor:
    case bkThemeName:
    case bkValue:
        // These kinds have no special form, so the widget's class decides below.
        break;
    }
    // Several controls outside the bits kind are a radio group whose value is the checked button's
    // index. With none checked, nChecked stays 0 and button 1 is clicked.
    if (Binding.Controls.size() > 1) {
        int nChecked = 0;
        for (size_t i = 0; i < Binding.Controls.size(); ++i)
            if (qobject_cast<QRadioButton *>(Binding.Controls[i])->isChecked())
                nChecked = int(i);
        const int nNew = (nChecked + 1) % int(Binding.Controls.size());
        qobject_cast<QRadioButton *>(Binding.Controls[size_t(nNew)])->click();
        return nNew;
    }
    // A check box bound to a key answers 1 or 0, because FieldValue reads such a field as a
    // number; only flag bindings answer a bool.
    if (auto *check = qobject_cast<QCheckBox *>(control)) {
        check->setChecked(!check->isChecked());
        return check->isChecked() ? 1 : 0;
    }
    if (auto *spin = qobject_cast<QSpinBox *>(control)) {
        // At the maximum the value jumps to the minimum, so it changes as long as the range holds
        // two values.
        spin->setValue(spin->value() < spin->maximum() ? spin->value() + 1 : spin->minimum());
        return spin->value();
    }
    // The colour and font boxes are tried before QComboBox, since a class derived from it would
    // match that cast as well.
    if (auto *color = qobject_cast<TColorBox *>(control)) {
        color->SetSelected(0x00123456);
        return 0x00123456;
    }
    if (auto *font = qobject_cast<TFontNameComboBox *>(control)) {
        font->SetValue(QStringLiteral("NoSuchFont"));
        return QStringLiteral("NoSuchFont");
    }
    if (auto *combo = qobject_cast<QComboBox *>(control)) {
        if (combo->isEditable()) {
            const QString sText = QStringLiteral("v_") + control->objectName();
            combo->setEditText(sText);
            return combo->currentText();
        }
        combo->setCurrentIndex((combo->currentIndex() + 1) % combo->count());
        // The key's type decides what a fixed list stores: the text for a string key, otherwise
        // the index.
        if (Binding.pKey->Type == otString)
            return combo->currentText();
        return combo->currentIndex();
    }
    if (auto *edit = qobject_cast<QLineEdit *>(control)) {
        edit->setText(QStringLiteral("v_") + control->objectName());
        return edit->text();
    }
    if (auto *memo = qobject_cast<QPlainTextEdit *>(control)) {
        memo->setPlainText(QStringLiteral("NLS_DATE_FORMAT=YYYY\nNLS_TIME_FORMAT="));
        // The memo separates lines with a bare line feed, while the field is expected to hold
        // carriage return and line feed.
        return QStringLiteral("NLS_DATE_FORMAT=YYYY\r\nNLS_TIME_FORMAT=");
    }
    ADD_FAILURE() << ControlName(Binding);
    return {};
}

// The field a binding shows, as ChangeControl answers it.
inline QVariant FieldValue(const TControlBinding &Binding)
{
    const TKqOption &o = GlobalOption();
    // Flag bindings are answered first because they use pFlag; the code after this needs a
    // non-null pKey.
    if (Binding.Kind == bkFlag)
        return o.*Binding.pFlag;
    const TOptionKey &Key = *Binding.pKey;
    // Both branches are wrapped in QVariant to give the conditional one type. Encrypted strings
    // are read through the same pString member as plain ones.
    return Key.Type == otString || Key.Type == otCryptString ? QVariant(o.*Key.pString) : QVariant(Key.GetInt(o));
}
