#pragma once

#include <QDialog>

class QWidget;
class TBitBtn;
class TGradationBox;

// The pattern the program's small modal dialogs share: a gradient box fills
// the client area and holds the controls, the OK and Cancel buttons are
// ordered by the platform's rule and carry the "Common" pictures while the
// picture loader is enabled, and each showing takes the options' font and
// colour scheme.

// A small modal dialog: closing it other than by its buttons (Esc, the
// window's close button) answers mrCancel, and each showing applies the
// options' font and colour scheme before FormShow.
class TSmallDialog : public QDialog
{
    Q_OBJECT
public:
    using QDialog::QDialog;

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent *pEvent) override;
    virtual void FormShow() { }
};

// Creates the gradient box (Color1 clBtnHighlight) filling the form; the
// caller lays its controls out on it.
TGradationBox *CreateDialogBackground(QDialog &form);
// The OK button (the default one, closing with mrOk) and the Cancel button
// (closing with mrCancel) of a small dialog, made on pParent.
void CreateOkCancelButtons(TSmallDialog &form, QWidget *pParent, TBitBtn *&btOk, TBitBtn *&btCancel);
// SwapMacButtonLayout, then the "Common" pictures "ok" and "cancel" from the
// main window's picture loader (which leaves the buttons while disabled).
void SetupOkCancelButtons(TBitBtn &btOk, TBitBtn &btCancel);
// Gives the widget the window colour of the current style or colour scheme.
void SetThemeColor(QWidget &widget);
// Centres the form on pAnchor, or on the screen pAnchor stands on when
// bOnScreen (the main window's screen when pAnchor is none).
void CenterDialog(QWidget &form, QWidget *pAnchor, bool bOnScreen);
// The parent of a modal dialog: the main window, else the given owner.
QWidget *PopupParent(QWidget *pOwner);
