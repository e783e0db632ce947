#pragma once

#include "dbadmin/dialogs/DefinitionControls.h"

#include <functional>
#include <vector>

class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QWidget;
class TProtectedPasswordEdit;

// Ties the widgets of a definition dialog to their headless state: a user's
// change goes into the state and runs the handler, then every widget is
// brought up to date from the state (Push), which handlers may have changed
// anywhere. Changes made by Push itself are not handed back.
class TControlBinder
{
public:
    using THandler = std::function<void()>;

    // The text goes into the state, then the handler runs.
    void Edit(QLineEdit *pEdit, TEditState &State, THandler Handler = {});
    void Password(TProtectedPasswordEdit *pEdit, TEditState &State, THandler Handler = {});
    // The setter takes the new state and fires the box's handler.
    void Check(QAbstractButton *pBox, TCheckState &State, std::function<void(bool)> Setter = {});
    // Choose runs when the button becomes checked.
    void Radio(QAbstractButton *pButton, TCheckState &State, THandler Choose);
    // A drop-down list: the items and the chosen index.
    void List(QComboBox *pBox, TListState &State, std::function<void(int)> Setter = {});
    // An editable combo box: the items and its text.
    void EditableList(QComboBox *pBox, TListState &State, THandler Handler = {});
    void Spin(QSpinBox *pBox, TSpinState &State);
    void Label(QLabel *pLabel, TLabelState &State);
    void State(QWidget *pWidget, TControlState &State);
    // Anything else the form shows from the state.
    void Custom(THandler Push);

    // State to widgets.
    void Push();
    bool Pushing() const { return m_bPushing; }

private:
    // Runs a user's change and pushes, unless Push caused it.
    void Changed(const THandler &Work);

    std::vector<THandler> m_lstPushes;
    bool m_bPushing = false;
};
