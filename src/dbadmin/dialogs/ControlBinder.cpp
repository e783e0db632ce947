/*
 * Keeps dialog widgets and their state objects in step in both directions. Most binding methods
 * connect a widget's change signal to Changed and add a closure to m_lstPushes that copies the
 * state back; labels, plain widgets and custom entries have the closure alone. A user's edit is
 * stored, the handler runs, and Push then replays the closures. The m_bPushing flag marks that
 * replay, so signals it causes are not taken for edits. Bound widgets and states are held by
 * pointer or reference and must stay alive while the binder can push.
 */
#include "dbadmin/dialogs/ControlBinder.h"

#include "core/HandlerGuard.h"
#include "ui/components/ProtectedPasswordEdit.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

namespace {

// WA_ForceDisabled and isHidden are the inverse of the wanted state, so equality means the widget
// differs. isVisible would not do here, as it is false for every child of a dialog not yet shown.
void ApplyState(QWidget *pWidget, const TControlState &State)
{
    // Only the widget's own state: a disabled group disables what it holds.
    if (pWidget->testAttribute(Qt::WA_ForceDisabled) == State.bEnabled)
        pWidget->setEnabled(State.bEnabled);
    if (pWidget->isHidden() == State.bVisible)
        pWidget->setVisible(State.bVisible);
}

void SetItems(QComboBox *pBox, const QStringList &ssItems)
{
    QStringList ssNow;
    for (int i = 0; i < pBox->count(); ++i)
        ssNow << pBox->itemText(i);
    // An unchanged list is left alone. Otherwise clear() would wipe what the user typed, so an
    // editable box gets its text put back after the refill.
    if (ssNow == ssItems)
        return;
    const QString sText = pBox->currentText();
    pBox->clear();
    pBox->addItems(ssItems);
    if (pBox->isEditable())
        pBox->setEditText(sText);
}

} // namespace

void TControlBinder::Changed(const THandler &Work)
{
    // Setters called by Push emit the same signals as the user's edits; without this return each
    // would run its handler again and start a nested Push.
    if (m_bPushing)
        return;
    GuardHandler(Work);
    Push();
}

void TControlBinder::Push()
{
    m_bPushing = true;
    // The destructor resets the flag even when a closure throws; left set, it would make Changed
    // ignore every later edit.
    struct TEnd
    {
        bool &b;
        ~TEnd() { b = false; }
    } end { m_bPushing };
    for (const THandler &push : m_lstPushes)
        push();
}

void TControlBinder::Edit(QLineEdit *pEdit, TEditState &State, THandler Handler)
{
    QObject::connect(pEdit, &QLineEdit::textChanged, pEdit, [this, &State, Handler](const QString &sText) {
        Changed([&] {
            State.sText = sText;
            if (Handler)
                Handler();
        });
    });
    m_lstPushes.push_back([pEdit, &State] {
        // After typing, text and state already match, so setText is skipped; calling it would move
        // the cursor to the end.
        if (pEdit->text() != State.sText)
            pEdit->setText(State.sText);
        ApplyState(pEdit, State);
    });
}

void TControlBinder::Password(TProtectedPasswordEdit *pEdit, TEditState &State, THandler Handler)
{
    QObject::connect(pEdit->Editor(), &QLineEdit::textChanged, pEdit, [this, pEdit, &State, Handler] {
        Changed([&] {
            State.sText = pEdit->PasswordText();
            if (Handler)
                Handler();
        });
    });
    m_lstPushes.push_back([pEdit, &State] {
        if (pEdit->PasswordText() != State.sText)
            pEdit->SetPasswordText(State.sText);
        ApplyState(pEdit, State);
    });
}

void TControlBinder::Check(QAbstractButton *pBox, TCheckState &State, std::function<void(bool)> Setter)
{
    QObject::connect(pBox, &QAbstractButton::toggled, pBox, [this, &State, Setter](bool bChecked) {
        Changed([&] {
            // With a setter, the new value is not stored here. If the setter leaves State.bChecked
            // as it was, the push that follows turns the box back.
            if (Setter)
                Setter(bChecked);
            else
                State.bChecked = bChecked;
        });
    });
    m_lstPushes.push_back([pBox, &State] {
        if (pBox->isChecked() != State.bChecked)
            pBox->setChecked(State.bChecked);
        ApplyState(pBox, State);
    });
}

void TControlBinder::Radio(QAbstractButton *pButton, TCheckState &State, THandler Choose)
{
    QObject::connect(pButton, &QAbstractButton::toggled, pButton, [this, Choose](bool bChecked) {
        // The toggle-off of the button that loses the choice is ignored, so Choose must update the
        // bChecked of the other buttons' states as well.
        if (bChecked)
            Changed(Choose);
    });
    m_lstPushes.push_back([pButton, &State] {
        if (pButton->isChecked() != State.bChecked)
            pButton->setChecked(State.bChecked);
        ApplyState(pButton, State);
    });
}

void TControlBinder::List(QComboBox *pBox, TListState &State, std::function<void(int)> Setter)
{
    QObject::connect(pBox, &QComboBox::currentIndexChanged, pBox, [this, &State, Setter](int nIndex) {
        Changed([&] {
            if (Setter)
                Setter(nIndex);
            else
                State.nItemIndex = nIndex;
        });
    });
    m_lstPushes.push_back([pBox, &State] {
        // Items go first, since refilling the box moves its current index and the wanted index
        // needs its item present.
        SetItems(pBox, State.ssItems);
        if (pBox->currentIndex() != State.nItemIndex)
            pBox->setCurrentIndex(State.nItemIndex);
        ApplyState(pBox, State);
    });
}

void TControlBinder::EditableList(QComboBox *pBox, TListState &State, THandler Handler)
{
    // This binding works by text alone; State.nItemIndex is neither read nor written.
    QObject::connect(pBox, &QComboBox::editTextChanged, pBox, [this, &State, Handler](const QString &sText) {
        Changed([&] {
            State.sText = sText;
            if (Handler)
                Handler();
        });
    });
    m_lstPushes.push_back([pBox, &State] {
        SetItems(pBox, State.ssItems);
        if (pBox->currentText() != State.sText)
            pBox->setEditText(State.sText);
        ApplyState(pBox, State);
    });
}

void TControlBinder::Spin(QSpinBox *pBox, TSpinState &State)
{
    QObject::connect(
        pBox, &QSpinBox::valueChanged, pBox, [this, &State](int nValue) { Changed([&] { State.nValue = nValue; }); });
    // A stored value outside the box's range stays as it was read until the
    // user changes it.
    m_lstPushes.push_back([pBox, &State] {
        // With a stored 500 and a maximum of 100, setValue shows 100, but its valueChanged arrives
        // while m_bPushing is set and is dropped, so the state keeps 500.
        if (pBox->value() != State.nValue)
            pBox->setValue(State.nValue);
        ApplyState(pBox, State);
    });
}

void TControlBinder::Label(QLabel *pLabel, TLabelState &State)
{
    m_lstPushes.push_back([pLabel, &State] {
        // An empty caption leaves the label's present text in place.
        if (!State.sCaption.isEmpty() && pLabel->text() != State.sCaption)
            pLabel->setText(State.sCaption);
        ApplyState(pLabel, State);
    });
}

void TControlBinder::State(QWidget *pWidget, TControlState &State)
{
    m_lstPushes.push_back([pWidget, &State] { ApplyState(pWidget, State); });
}

void TControlBinder::Custom(THandler Push)
{
    m_lstPushes.push_back(std::move(Push));
}
