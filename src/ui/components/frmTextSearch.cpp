/*
 * Collects the text and options of a search or replace into a TSearchOption. The controls are the
 * working copy: OK runs btOKClick, which writes them into m_SearchOption and extends the
 * histories, and then closes with mrOk, while Cancel leaves the stored options as they were.
 * SetReplaceMode switches the same dialog between searching and replacing, and callers choose it
 * before showing. The histories live in the combo boxes, so they last as long as the dialog
 * object.
 */
#include "ui/components/frmTextSearch.h"

#include "core/ShellServices.h"
#include "ui/components/GradationBox.h"
#include "ui/components/ModalResult.h"
#include "ui/components/SmallDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

QComboBox *HistoryCombo(QWidget *pParent, const QString &sName)
{
    auto *pCombo = new QComboBox(pParent);
    pCombo->setObjectName(sName);
    pCombo->setEditable(true);
    // The list is the history, which only OK updates.
    pCombo->setInsertPolicy(QComboBox::NoInsert);
    pCombo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return pCombo;
}

QCheckBox *CheckBox(QWidget *pParent, const QString &sName, const QString &sCaption)
{
    auto *pCheck = new QCheckBox(sCaption, pParent);
    pCheck->setObjectName(sName);
    return pCheck;
}

} // namespace

// Puts the current text at the top of the list and drops the oldest entries beyond nMax. With nMax
// 3 and the list c, b, a, the text d gives d, c, b. Empty text is ignored, and text already listed
// keeps its place instead of moving up. The comparison respects case, so "Abc" and "abc" are two
// entries. nMax must be at least 1, or the new entry would be removed too.
void AddComboHistory(QComboBox &combo, int nMax)
{
    const QString sText = combo.currentText();
    if (sText.isEmpty() || combo.findText(sText, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0)
        return;
    combo.insertItem(0, sText);
    while (combo.count() > nMax)
        combo.removeItem(combo.count() - 1);
    // The insertion moved an earlier selection down by one; choosing entry 0 makes the selected
    // item and the edit text agree.
    combo.setCurrentIndex(0);
}

TfrmTextSearch::TfrmTextSearch(QWidget *pParent)
    : TSmallDialog(pParent)
    , m_SearchOption(std::make_unique<TSearchOption>())
{
    setObjectName(QStringLiteral("frmTextSearch"));
    setWindowTitle(QStringLiteral("検索"));
    GradationBox1 = CreateDialogBackground(*this);

    Label1 = new QLabel(QStringLiteral("検索"), GradationBox1);
    Label1->setObjectName(QStringLiteral("Label1"));
    cmbSearchText = HistoryCombo(GradationBox1, QStringLiteral("cmbSearchText"));
    Label1->setBuddy(cmbSearchText);
    lbReplace = new QLabel(QStringLiteral("置換"), GradationBox1);
    lbReplace->setObjectName(QStringLiteral("lbReplace"));
    cmbReplaceText = HistoryCombo(GradationBox1, QStringLiteral("cmbReplaceText"));
    lbReplace->setBuddy(cmbReplaceText);

    ckCaseSensitive
        = CheckBox(GradationBox1, QStringLiteral("ckCaseSensitive"), QStringLiteral("大文字小文字の区別(&A)"));
    ckWholeWords = CheckBox(GradationBox1, QStringLiteral("ckWholeWords"), QStringLiteral("単語単位で検索(&W)"));
    ckFromCursor
        = CheckBox(GradationBox1, QStringLiteral("ckFromCursor"), QStringLiteral("キャレット位置から検索(&C)"));
    ckFromCursor->setChecked(true);
    ckSelectedOnly = CheckBox(GradationBox1, QStringLiteral("ckSelectedOnly"), QStringLiteral("選択範囲のみ検索(&S)"));
    ckRegularExpression
        = CheckBox(GradationBox1, QStringLiteral("ckRegularExpression"), QStringLiteral("正規表現(&E)"));

    rgDirection = new QGroupBox(QStringLiteral("検索方向"), GradationBox1);
    rgDirection->setObjectName(QStringLiteral("rgDirection"));
    m_pDirectionButtons = new QButtonGroup(rgDirection);
    auto *pDirectionLayout = new QVBoxLayout(rgDirection);
    const QString directions[] = { QStringLiteral("順方向(↓)(&F)"), QStringLiteral("逆方向(↑)(&B)") };
    for (int i = 0; i < 2; ++i) {
        auto *pRadio = new QRadioButton(directions[i], rgDirection);
        // The ids are the direction indexes: 0 forward, 1 backward. Without an explicit id the
        // group would hand out negative ones, and DirectionIndex and btOKClick rely on these.
        m_pDirectionButtons->addButton(pRadio, i);
        pDirectionLayout->addWidget(pRadio);
    }
    pDirectionLayout->addStretch();
    // One button is checked from the start, so checkedId doesn't answer -1 for an empty choice.
    SetDirectionIndex(0);

    btOK = new QPushButton(QStringLiteral("検索"), GradationBox1);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);
    btCancel = new QPushButton(QStringLiteral("キャンセル"), GradationBox1);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    connect(btOK, &QPushButton::clicked, this, [this] {
        // The options must be filled before done, since the caller reads them once the dialog has
        // closed.
        btOKClick();
        done(mrOk);
    });
    connect(btCancel, &QPushButton::clicked, this, &TfrmTextSearch::reject);

    auto *pGrid = new QGridLayout(GradationBox1);
    pGrid->setContentsMargins(12, 12, 12, 12);
    pGrid->addWidget(Label1, 0, 0);
    pGrid->addWidget(cmbSearchText, 0, 1, 1, 2);
    pGrid->addWidget(lbReplace, 1, 0);
    pGrid->addWidget(cmbReplaceText, 1, 1, 1, 2);
    auto *pChecks = new QVBoxLayout;
    for (QCheckBox *pCheck : { ckCaseSensitive, ckWholeWords, ckFromCursor, ckSelectedOnly, ckRegularExpression })
        pChecks->addWidget(pCheck);
    pGrid->addLayout(pChecks, 2, 0, 1, 2);
    pGrid->addWidget(rgDirection, 2, 2);
    auto *pButtons = new QHBoxLayout;
    pButtons->addStretch();
    pButtons->addWidget(btOK);
    pButtons->addWidget(btCancel);
    pGrid->addLayout(pButtons, 3, 0, 1, 3);
    pGrid->setRowStretch(2, 1);
    pGrid->setColumnStretch(1, 1);
    resize(419, 240);

    // Comes after the buttons and the replace controls exist, because it writes to all of them.
    SetReplaceMode(false);
    ShellServices().FormAppearance().SwapMacButtonLayout(btOK, btCancel);
}

// Deleting the object held by m_SearchOption needs the complete TSearchOption type, which is known
// here.
TfrmTextSearch::~TfrmTextSearch() = default;

// Gives the title and the OK button the same caption. The replace label and box are disabled, not
// hidden, so the layout stays the same in both modes.
void TfrmTextSearch::SetReplaceMode(bool bValue)
{
    m_bReplaceMode = bValue;
    const QString sCaption = bValue ? QStringLiteral("置換(&R)") : QStringLiteral("検索(&S)");
    setWindowTitle(sCaption);
    btOK->setText(sCaption);
    lbReplace->setEnabled(bValue);
    cmbReplaceText->setEnabled(bValue);
}

QString TfrmTextSearch::SearchText() const
{
    return cmbSearchText->currentText();
}

void TfrmTextSearch::SetSearchText(const QString &sValue)
{
    cmbSearchText->setEditText(sValue);
}

int TfrmTextSearch::DirectionIndex() const
{
    return m_pDirectionButtons->checkedId();
}

void TfrmTextSearch::SetDirectionIndex(int nIndex)
{
    // An index without a button, such as 2, finds null and leaves the current direction checked.
    if (QAbstractButton *pButton = m_pDirectionButtons->button(nIndex))
        pButton->setChecked(true);
}

void TfrmTextSearch::FormShow()
{
    // Each showing starts with an empty replacement, though its history list remains. The search
    // text is kept, and selected below so that typing replaces it.
    cmbReplaceText->setEditText(QString());
    if (!parentWidget())
        CenterDialog(*this, nullptr, false);
    cmbSearchText->setFocus();
    // lineEdit is not null here because HistoryCombo made the box editable.
    cmbSearchText->lineEdit()->selectAll();
}

// Copies each control into the option object, then updates the histories. The replace text is
// stored in search mode as well, but joins its history only in replace mode.
void TfrmTextSearch::btOKClick()
{
    TSearchOption &option = *m_SearchOption;
    option.SetSearchText(cmbSearchText->currentText());
    option.SetReplaceText(cmbReplaceText->currentText());
    // Id 1 is the backward button; the forward one, id 0, gives false.
    option.SetDirectionBack(DirectionIndex() == 1);
    option.SetCaseSensitive(ckCaseSensitive->isChecked());
    option.SetWholeWords(ckWholeWords->isChecked());
    option.SetFromCursor(ckFromCursor->isChecked());
    option.SetSelectedOnly(ckSelectedOnly->isChecked());
    option.SetRegularExpression(ckRegularExpression->isChecked());
    AddComboHistory(*cmbSearchText, HistoryCount);
    if (m_bReplaceMode)
        AddComboHistory(*cmbReplaceText, HistoryCount);
}
