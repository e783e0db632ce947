// How the options dialog's bound controls show their fields and store them
// back, by binder kind.
#include "settings/KqOption.h"
#include "settings/OptionKeys.h"
#include "settings/ui/OptionDialogRules.h"
#include "settings/ui/frmOption.h"
#include "ui/components/ColorBox.h"
#include "ui/components/FontNameComboBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>

namespace {

// Moves option values between the global options object and the dialog's controls, driven by the
// table m_Bindings. BindingsToForm and FormToBindings walk that table in opposite directions:
// special kinds are finished inside the switch, and the rest go on by key type, text through
// ShowText and ControlText, numbers through ShowValue and StoreValue. These helpers pick the
// action by the control's class, so a new class of control needs a branch in both the showing and
// the storing helper.
void ShowText(QWidget *pControl, const QString &sText)
{
    // Asked before QComboBox, because a control derived from that class would also match the
    // general branch; ControlText keeps the same order.
    if (auto *font = qobject_cast<TFontNameComboBox *>(pControl)) {
        font->SetValue(sText);
    } else if (auto *combo = qobject_cast<QComboBox *>(pControl)) {
        if (combo->isEditable()) {
            // The text as it stands, with no entry selected.
            combo->setCurrentIndex(-1);
            // Has to follow setCurrentIndex(-1), which empties the edit line when it drops the
            // selected entry.
            combo->setEditText(sText);
        } else { // a list of names: the entry of that name, none when absent
            combo->setCurrentIndex(combo->findText(sText));
        }
    } else if (auto *edit = qobject_cast<QLineEdit *>(pControl)) {
        edit->setText(sText);
    } else if (auto *memo = qobject_cast<QPlainTextEdit *>(pControl)) {
        memo->setPlainText(sText);
    }
}

// The counterpart of ShowText. A memo holding two lines a and b gives "a\r\nb", whatever line ends
// the text had when it was shown. A control of any other class gives an empty string.
QString ControlText(const QWidget *pControl)
{
    if (const auto *font = qobject_cast<const TFontNameComboBox *>(pControl))
        return font->Value();
    if (const auto *combo = qobject_cast<const QComboBox *>(pControl))
        return combo->currentText();
    if (const auto *edit = qobject_cast<const QLineEdit *>(pControl))
        return edit->text();
    if (const auto *memo = qobject_cast<const QPlainTextEdit *>(pControl))
        // The memo's lines as it keeps them, with CR LF between them.
        return memo->toPlainText().split(QLatin1Char('\n')).join(QStringLiteral("\r\n"));
    return {};
}

bool IsChecked(const QWidget *pControl)
{
    // The control must be a check box or an option button, as the cast is used without a test; the
    // same holds for SetChecked.
    return qobject_cast<const QAbstractButton *>(pControl)->isChecked();
}

void SetChecked(QWidget *pControl, bool bChecked)
{
    qobject_cast<QAbstractButton *>(pControl)->setChecked(bChecked);
}

void ShowValue(const TControlBinding &Binding, qint32 nValue)
{
    QWidget *control = Binding.Controls.front();
    if (Binding.Controls.size() > 1) {
        // A value no button stands for leaves the buttons as they are.
        const int nButton = OptionGroupButton(nValue, int(Binding.Controls.size()));
        if (nButton >= 0)
            SetChecked(Binding.Controls[size_t(nButton)], true);
    } else if (auto *check = qobject_cast<QCheckBox *>(control)) {
        check->setChecked(nValue != 0);
    } else if (auto *spin = qobject_cast<QSpinBox *>(control)) {
        // The spin box limits the value to its range, and StoreValue later stores what the box
        // holds: with a range of 1 to 100, a field of 500 shows as 100 and is stored as 100.
        spin->setValue(nValue);
    } else if (auto *color = qobject_cast<TColorBox *>(control)) {
        color->SetSelected(TColor(nValue));
    } else if (auto *combo = qobject_cast<QComboBox *>(control)) {
        // With three entries, 0 to 2 are selected; any other value leaves the box as it was.
        if (nValue >= 0 && nValue < combo->count())
            combo->setCurrentIndex(nValue);
    }
}

void StoreValue(const TControlBinding &Binding, TKqOption &o)
{
    const TOptionKey &Key = *Binding.pKey;
    QWidget *control = Binding.Controls.front();
    if (Binding.Controls.size() > 1) {
        // Stays -1 when no button is checked, which OptionGroupValue must be able to tell from
        // button 0. The field's present value is passed along for bindings that keep it in that
        // case.
        int nChecked = -1;
        for (size_t i = 0; i < Binding.Controls.size(); ++i)
            if (IsChecked(Binding.Controls[i]))
                nChecked = int(i);
        Key.SetInt(o, OptionGroupValue(nChecked, Binding.nNoneChecked, Key.GetInt(o)));
    } else if (auto *check = qobject_cast<QCheckBox *>(control)) {
        // Any value but 0 shows as checked, yet only 0 or 1 is stored, so a field of 2 comes back
        // as 1.
        Key.SetInt(o, check->isChecked() ? 1 : 0);
    } else if (auto *spin = qobject_cast<QSpinBox *>(control)) {
        Key.SetInt(o, spin->value());
    } else if (auto *color = qobject_cast<TColorBox *>(control)) {
        Key.SetInt(o, qint32(color->Selected()));
    } else if (auto *combo = qobject_cast<QComboBox *>(control)) {
        // Without a selected entry the field keeps its value instead of becoming -1.
        if (combo->currentIndex() >= 0)
            Key.SetInt(o, combo->currentIndex());
    }
}

} // namespace

// Each binding needs at least one control. Cases that end in continue are complete; only bkValue
// leaves the switch for the code below it. bkFlag must not get there, since it has no key.
void TfrmOption::BindingsToForm()
{
    TKqOption &o = GlobalOption();
    for (const TControlBinding &Binding : m_Bindings) {
        QWidget *control = Binding.Controls.front();
        switch (Binding.Kind) {
        case bkFlag:
            SetChecked(control, o.*Binding.pFlag);
            continue;
        case bkBits:
            for (int nBox = 0; nBox < int(Binding.Controls.size()); ++nBox)
                SetChecked(
                    Binding.Controls[size_t(nBox)], CommentSeparatorChecked(quint32(Binding.pKey->GetInt(o)), nBox));
            continue;
        case bkEncoding:
            // The list position stands for the encoding in both directions, so the entries of the
            // box must keep the order that EncodingIndexToShow and EncodingNameToStore use.
            qobject_cast<QComboBox *>(control)->setCurrentIndex(
                EncodingIndexToShow(o.*Binding.pKey->pString, Binding.sEmptyName));
            continue;
        case bkThemeColor: {
            // A stored index the box does not hold shows, and becomes, the first.
            auto *combo = qobject_cast<QComboBox *>(control);
            // This changes the options object while the page is merely being filled. With five
            // entries, 4 stays, and both 5 and -1 become 0.
            if (Binding.pKey->GetInt(o) < 0 || Binding.pKey->GetInt(o) >= combo->count())
                Binding.pKey->SetInt(o, 0);
            combo->setCurrentIndex(Binding.pKey->GetInt(o));
            continue;
        }
        case bkThemeName: {
            auto *combo = qobject_cast<QComboBox *>(control);
            // findText gives -1 for an unknown name, raised here to 0. Unlike the theme colour,
            // the field itself stays unchanged until FormToBindings stores the entry shown.
            combo->setCurrentIndex(std::max(0, combo->findText(o.*Binding.pKey->pString)));
            continue;
        }
        case bkValue:
            break;
        }
        const TOptionKey &Key = *Binding.pKey;
        if (Key.Type == otString || Key.Type == otCryptString)
            ShowText(control, o.*Key.pString);
        else
            ShowValue(Binding, Key.GetInt(o));
    }
}

void TfrmOption::FormToBindings()
{
    TKqOption &o = GlobalOption();
    for (const TControlBinding &Binding : m_Bindings) {
        QWidget *control = Binding.Controls.front();
        switch (Binding.Kind) {
        case bkFlag:
            o.*Binding.pFlag = IsChecked(control);
            continue;
        case bkBits: {
            // Box n supplies bit n: boxes 0 and 2 checked give 1 + 4 = 5, which CommentSeparatorOf
            // turns into the stored value. The order of the controls in the binding therefore
            // decides their meaning.
            unsigned nChecked = 0;
            for (size_t nBox = 0; nBox < Binding.Controls.size(); ++nBox)
                if (IsChecked(Binding.Controls[nBox]))
                    nChecked |= 1u << nBox;
            Binding.pKey->SetInt(o, qint32(CommentSeparatorOf(nChecked)));
            continue;
        }
        case bkEncoding:
            o.*Binding.pKey->pString = EncodingNameToStore(qobject_cast<QComboBox *>(control)->currentIndex());
            continue;
        // The theme kinds differ only in how they are shown; they are stored like plain values,
        // the colour as a list index and the style as the text of the entry.
        case bkThemeColor:
        case bkThemeName:
        case bkValue:
            break;
        }
        const TOptionKey &Key = *Binding.pKey;
        if (Key.Type == otString || Key.Type == otCryptString)
            o.*Key.pString = ControlText(control);
        else
            StoreValue(Binding, o);
    }
}
