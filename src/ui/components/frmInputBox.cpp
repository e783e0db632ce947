/*
 * Asks for one value with either a line edit or a combo box, both built at once and placed in the
 * same grid cell. SetMode decides which one is visible and editable and takes the focus; Text,
 * SetText and FormShow then follow m_Mode. Input wraps the whole course for a text line: build,
 * set masking, run, copy the text back on mrOk.
 */
#include "ui/components/frmInputBox.h"

#include "core/ShellServices.h"
#include "ui/components/GradationBox.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalResult.h"
#include "ui/components/SmallDialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include <memory>

TfrmInputBox::TfrmInputBox(QWidget *pOwner)
    : TSmallDialog(pOwner)
{
    setObjectName(QStringLiteral("frmInputBox"));
    setWindowTitle(ShellServices().MessageBoxes().ApplicationTitle());
    GradationBox1 = CreateDialogBackground(*this);

    lbMessage = new QLabel(GradationBox1);
    lbMessage->setObjectName(QStringLiteral("lbMessage"));
    // Plain text keeps a message with characters such as < from being read as markup.
    lbMessage->setTextFormat(Qt::PlainText);
    lbMessage->setWordWrap(true);
    txText = new QLineEdit(GradationBox1);
    txText->setObjectName(QStringLiteral("txText"));
    cmbText = new QComboBox(GradationBox1);
    cmbText->setObjectName(QStringLiteral("cmbText"));
    cmbText->setInsertPolicy(QComboBox::NoInsert);
    CreateOkCancelButtons(*this, GradationBox1, btOk, btCancel);

    // The choice stands in the edit's place; the mode shows one of them.
    auto *pGrid = new QGridLayout(GradationBox1);
    pGrid->setContentsMargins(12, 10, 12, 10);
    pGrid->addWidget(lbMessage, 0, 0, 1, 3);
    pGrid->addWidget(txText, 1, 0);
    pGrid->addWidget(cmbText, 1, 0);
    pGrid->addWidget(btOk, 1, 1);
    pGrid->addWidget(btCancel, 1, 2);
    pGrid->setColumnStretch(0, 1);
    pGrid->setRowStretch(0, 1);
    resize(621, 105);

    // Needed even though m_Mode already starts as ibmText: it hides the combo box and sets the
    // focus proxy that FormShow uses without a null check.
    SetMode(ibmText);
    SetupOkCancelButtons(*btOk, *btCancel);
}

// The delegated constructor has left the mode at ibmText, so sText goes to the line edit.
TfrmInputBox::TfrmInputBox(QWidget *pOwner, const QString &sCaption, const QString &sMessage, const QString &sText)
    : TfrmInputBox(pOwner)
{
    setWindowTitle(sCaption);
    SetMessageText(sMessage);
    SetText(sText);
}

int TfrmInputBox::Input(
    QWidget *pOwner, const QString &sCaption, const QString &sMessage, QString &sText, bool bPasswordMode)
{
    auto box = std::make_unique<TfrmInputBox>(PopupParent(pOwner), sCaption, sMessage, sText);
    box->SetPasswordMode(bPasswordMode);
    const int nResult = box->exec();
    if (nResult == mrOk)
        sText = box->Text();
    return nResult;
}

QString TfrmInputBox::Text() const
{
    return m_Mode == ibmText ? txText->text() : cmbText->currentText();
}

// In pulldown mode a value that matches no item exactly, case included, gives index -1. The choice
// is then cleared and Text answers an empty string.
void TfrmInputBox::SetText(const QString &sValue)
{
    if (m_Mode == ibmText)
        txText->setText(sValue);
    else if (m_Mode == ibmComboBox)
        cmbText->setEditText(sValue);
    else
        cmbText->setCurrentIndex(cmbText->findText(sValue, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

QStringList TfrmInputBox::Items() const
{
    QStringList items;
    for (int i = 0; i < cmbText->count(); ++i)
        items << cmbText->itemText(i);
    return items;
}

// Replaces the list without letting Qt pick a value. Filling an empty combo box selects its first
// item, so the typed text is put back in combo box mode and the selection is cleared otherwise. In
// pulldown mode the earlier choice is lost, which is why SetText has to follow SetItems.
void TfrmInputBox::SetItems(const QStringList &items)
{
    const QString sText = cmbText->currentText();
    cmbText->clear();
    cmbText->addItems(items);
    if (m_Mode == ibmComboBox)
        cmbText->setEditText(sText);
    else
        cmbText->setCurrentIndex(-1);
}

QString TfrmInputBox::MessageText() const
{
    return lbMessage->text();
}

void TfrmInputBox::SetMessageText(const QString &sValue)
{
    lbMessage->setText(sValue);
}

QString TfrmInputBox::OkCaption() const
{
    return btOk->text();
}

void TfrmInputBox::SetOkCaption(const QString &sValue)
{
    btOk->setText(sValue);
}

void TfrmInputBox::SetMode(TInputBoxMode mode)
{
    m_Mode = mode;
    txText->setVisible(mode == ibmText);
    cmbText->setVisible(mode != ibmText);
    // The combo box is hidden in text mode, so its editable state is left alone there.
    if (mode != ibmText)
        cmbText->setEditable(mode == ibmComboBox);
    QWidget *pEditor = mode == ibmText ? static_cast<QWidget *>(txText) : cmbText;
    setFocusProxy(pEditor);
}

void TfrmInputBox::SetPasswordMode(bool bValue)
{
    txText->setEchoMode(bValue ? QLineEdit::Password : QLineEdit::Normal);
    // The hints tell an input method to hide the text, not to store it and not to offer
    // predictions; the echo mode alone governs just the drawing.
    txText->setInputMethodHints(
        bValue ? Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText : Qt::ImhNone);
}

void TfrmInputBox::FormShow()
{
    SetThemeColor(*this);
    CenterDialog(*this, parentWidget(), true);
    // With the old text selected, typing replaces it at once.
    if (m_Mode == ibmText)
        txText->selectAll();
    focusProxy()->setFocus();
}
