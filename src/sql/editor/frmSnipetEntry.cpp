/*
 * Builds the form in which one snippet is entered or changed, and lets OK close it only with an
 * acceptable identifier. SetIdentifierList and, for an existing snippet, SetValues have to be
 * called before the user presses OK; Values then reads the result from the fields. OK runs accept,
 * which calls CheckValues first. SetValues and CheckValues share m_sInitIdentifier, which exempts
 * the identifier shown on opening from the duplicate test.
 */
#include "sql/editor/frmSnipetEntry.h"

#include "core/HandlerGuard.h"
#include "core/ShellServices.h"
#include "core/Utils.h"
#include "core/VelqError.h"
#include "sql/SqlIdentifier.h"
#include "sql/editor/CodeAssistEditor.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The hint is set on the label and on the field, so it appears over either. pBuddy is dereferenced
// and must not be null.
QLabel *HintedLabel(const QString &sText, const QString &sHint, QWidget *pBuddy, QWidget *pParent)
{
    auto *label = new QLabel(sText, pParent);
    label->setToolTip(sHint);
    label->setBuddy(pBuddy);
    pBuddy->setToolTip(sHint);
    return label;
}

// The description is stored unescaped on one line of the snippet file: a TAB
// or line break in it would move the rest into the code on the next load.
QString OneLine(QString sText)
{
    // Each character is replaced on its own, so the length stays the same: a CR LF pair becomes
    // two spaces.
    for (QChar &ch : sText)
        if (ch == u'\t' || ch == u'\r' || ch == u'\n')
            ch = u' ';
    return sText;
}

} // namespace

TfrmSnipetEntry::TfrmSnipetEntry(QWidget *pParent)
    : QDialog(pParent)
    , m_txIdentifier(new QLineEdit(this))
    , m_txDescription(new QLineEdit(this))
    , m_memoSnipet(new TCodeAssistEditor(this))
    , m_btOK(new QPushButton(QStringLiteral("OK"), this))
    , m_btCancel(new QPushButton(QStringLiteral("キャンセル"), this))
{
    setWindowTitle(QStringLiteral("スニペット"));
    m_txIdentifier->setObjectName(QStringLiteral("txIdentifier"));
    m_txDescription->setObjectName(QStringLiteral("txDescription"));
    m_memoSnipet->setObjectName(QStringLiteral("memoSnipet"));
    m_btOK->setObjectName(QStringLiteral("btOK"));
    m_btCancel->setObjectName(QStringLiteral("btCancel"));

    auto *grid = new QGridLayout(this);
    grid->addWidget(HintedLabel(QStringLiteral("識別子"),
                        QStringLiteral("入力補完機能(Ctrl+Space)での、スニペット入力時の識別子を指定します。"),
                        m_txIdentifier, this),
        0, 0);
    grid->addWidget(m_txIdentifier, 0, 1);
    grid->addWidget(HintedLabel(QStringLiteral("説明"), QStringLiteral("スニペットの説明です。"), m_txDescription, this),
        1, 0);
    grid->addWidget(m_txDescription, 1, 1);
    QLabel *snipetLabel
        = HintedLabel(QStringLiteral("スニペット"), QStringLiteral("実際に入力されるコード断片です。"), m_memoSnipet, this);
    grid->addWidget(snipetLabel, 2, 0, Qt::AlignTop);
    grid->addWidget(m_memoSnipet, 2, 1);
    grid->setRowStretch(2, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btOK);
    buttons->addWidget(m_btCancel);
    grid->addLayout(buttons, 3, 0, 1, 2);

    // Enter in one of the line edits presses the default button, so it takes the same checked path
    // as a click on OK.
    m_btOK->setDefault(true);
    connect(m_btOK, &QPushButton::clicked, this, &TfrmSnipetEntry::accept);
    connect(m_btCancel, &QPushButton::clicked, this, &TfrmSnipetEntry::reject);
    ShellServices().MainWindow().LoadPicture(m_btOK, QStringLiteral("Common"));
    ShellServices().MainWindow().LoadPicture(m_btCancel, QStringLiteral("Common"));
    ShellServices().FormAppearance().ApplyEditor(m_memoSnipet);
    resize(560, 380);
}

void TfrmSnipetEntry::SetValues(const TSnipet &snipet)
{
    // Without a call to SetValues this stays empty. CheckValues refuses an empty identifier before
    // it compares, so every new identifier is looked up in the list.
    m_sInitIdentifier = snipet.Identifier;
    m_txIdentifier->setText(snipet.Identifier);
    m_txDescription->setText(snipet.Description);
    m_memoSnipet->setText(snipet.Snipet);
}

TSnipet TfrmSnipetEntry::Values() const
{
    TSnipet snipet;
    snipet.Identifier = m_txIdentifier->text();
    snipet.Description = OneLine(m_txDescription->text());
    snipet.Snipet = m_memoSnipet->text();
    return snipet;
}

void TfrmSnipetEntry::CheckValues() const
{
    // With "sel" shown on opening and also in the list, an unchanged "sel" passes because the
    // exact match skips the lookup, while "SEL" differs and is found.
    const QString sIdentifier = m_txIdentifier->text();
    if (sIdentifier.isEmpty())
        throw EVelqError(QStringLiteral("識別子が指定されていません"));
    if (!IsSqlIdentifier(sIdentifier))
        throw EVelqError(QStringLiteral("識別子が不正です"));
    // The identifier shown on opening counts as in use too, so a change of
    // letter case alone is refused.
    if (sIdentifier != m_sInitIdentifier && IndexOfText(m_ssIdentifierList, sIdentifier, false) >= 0)
        throw EVelqError(QStringLiteral("すでに存在する識別子です"));
}

void TfrmSnipetEntry::accept()
{
    // An exception from CheckValues leaves the lambda before QDialog::accept is reached, so the
    // dialog stays open with the input intact.
    GuardHandler([this] {
        CheckValues();
        // Written back so that the field shows the same description that Values returns.
        m_txDescription->setText(OneLine(m_txDescription->text()));
        QDialog::accept();
    });
}

void TfrmSnipetEntry::showEvent(QShowEvent *event)
{
    ShellServices().FormAppearance().ApplyForm(this);
    ShellServices().FormAppearance().SwapMacButtonLayout(m_btOK, m_btCancel);
    QDialog::showEvent(event);
}
