/*
 * Turns an SQL text into source code lines, each wrapped in a chosen prefix and suffix and escaped
 * for the chosen language family, and puts the result on the clipboard. ShowModalEx stores the
 * text and runs the dialog; btOkClick saves the choices, has BuildSource convert the text and
 * closes with mrOk. The saved choices are read back by ReadSettings at the end of the constructor,
 * over the defaults set there.
 */
#include "dbtools/frmCreateSourceString.h"

#include "core/HandlerGuard.h"
#include "core/Logger.h"
#include "settings/Settings.h"
#include "settings/SettingsHost.h"
#include "sql/SourceString.h"
#include "ui/components/GradationBox.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalResult.h"

#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

const QString kLineTop = QStringLiteral("LineTop");
const QString kLineEnd = QStringLiteral("LineEnd");
const QString kEscape = QStringLiteral("Escape");

// Splits at CR, LF or CRLF, each counting as one break. Empty lines in between are kept, but a
// break at the very end adds no further line, and an empty text gives an empty list. "a\r\n\nb"
// gives "a", "" and "b".
QStringList SourceLines(const QString &sText)
{
    QStringList ssLines;
    qsizetype nStart = 0;
    for (qsizetype i = 0; i < sText.size(); ++i) {
        if (sText[i] != u'\r' && sText[i] != u'\n')
            continue;
        ssLines << sText.mid(nStart, i - nStart);
        // Skips the LF of a CRLF pair, which would otherwise count as a second break and add an
        // empty line.
        if (sText[i] == u'\r' && i + 1 < sText.size() && sText[i + 1] == u'\n')
            ++i;
        nStart = i + 1;
    }
    if (nStart < sText.size())
        ssLines << sText.mid(nStart);
    return ssLines;
}

} // namespace

TfrmCreateSourceString::TfrmCreateSourceString(QWidget *pOwner)
    : TSmallDialog(pOwner)
{
    setObjectName(QStringLiteral("frmCreateSourceString"));
    setWindowTitle(QStringLiteral("ソース文字列生成"));
    GradationBox1 = CreateDialogBackground(*this);

    lbLineTop = new QLabel(QStringLiteral("行頭テキスト"), GradationBox1);
    // The default prefix ends with a double quote and the default suffix is one, which fits the C
    // escaping checked below.
    txLineTop = new QLineEdit(QStringLiteral("sql = sql + \""), GradationBox1);
    txLineTop->setObjectName(QStringLiteral("txLineTop"));
    txLineTop->setMinimumWidth(320);
    lbLineEnd = new QLabel(QStringLiteral("行末テキスト"), GradationBox1);
    txLineEnd = new QLineEdit(QStringLiteral("\""), GradationBox1);
    txLineEnd->setObjectName(QStringLiteral("txLineEnd"));
    gbEscape = new QGroupBox(QStringLiteral("エスケープ方式"), GradationBox1);
    rbEscapeC = new QRadioButton(QStringLiteral("C, C++, Java, C#等 (\\ → \\\\, \" → \\\")"), gbEscape);
    rbEscapeC->setObjectName(QStringLiteral("rbEscapeC"));
    rbEscapeVB = new QRadioButton(QStringLiteral("VB等 (\" → \"\")"), gbEscape);
    rbEscapeVB->setObjectName(QStringLiteral("rbEscapeVB"));
    rbEscapePascal = new QRadioButton(QStringLiteral("Pascal等 (' → '')"), gbEscape);
    rbEscapePascal->setObjectName(QStringLiteral("rbEscapePascal"));
    rbEscapeC->setChecked(true);
    auto *pEscapes = new QVBoxLayout(gbEscape);
    for (QRadioButton *pButton : { rbEscapeC, rbEscapeVB, rbEscapePascal })
        pEscapes->addWidget(pButton);
    CreateOkCancelButtons(*this, GradationBox1, btOk, btCancel);
    btOk->setText(QStringLiteral("コピー"));
    // Copying stores the choices first; it closes the dialog itself.
    disconnect(btOk, &QPushButton::clicked, this, nullptr);

    auto *pGrid = new QGridLayout(GradationBox1);
    pGrid->setContentsMargins(12, 10, 12, 10);
    pGrid->addWidget(lbLineTop, 0, 0);
    pGrid->addWidget(txLineTop, 0, 1);
    pGrid->addWidget(lbLineEnd, 1, 0);
    pGrid->addWidget(txLineEnd, 1, 1);
    pGrid->addWidget(gbEscape, 2, 0, 1, 2);
    auto *pButtons = new QHBoxLayout;
    pButtons->addStretch(1);
    pButtons->addWidget(btOk);
    pButtons->addWidget(btCancel);
    pGrid->addLayout(pButtons, 3, 0, 1, 2);
    pGrid->setColumnStretch(1, 1);

    // Has to follow the disconnect above, which would otherwise remove this connection as well.
    connect(btOk, &QPushButton::clicked, this, [this] { GuardHandler([this] { btOkClick(); }); });
    SetupOkCancelButtons(*btOk, *btCancel);
    ReadSettings();
}

QString TfrmCreateSourceString::SettingsKey()
{
    return SettingsHost().m_sSettingsRoot + QStringLiteral("CreateSourceString");
}

// Each value is applied only if it exists, so on first use the constructor's texts stay, while a
// suffix saved as empty is still restored as empty.
void TfrmCreateSourceString::ReadSettings()
{
    try {
        const std::unique_ptr<TSettings> pSettings = CreateSettings(SettingsKey(), true);
        if (pSettings->ValueExists(kLineTop))
            txLineTop->setText(pSettings->ReadString(kLineTop));
        if (pSettings->ValueExists(kLineEnd))
            txLineEnd->setText(pSettings->ReadString(kLineEnd));
        if (pSettings->ValueExists(kEscape)) {
            // The number is the TEscape value written by btOkClick, so renumbering that enum would
            // change the meaning of saved choices. Values other than esVB and esPascal leave the C
            // button checked.
            const int nEscape = pSettings->ReadInteger(kEscape);
            if (nEscape == esVB)
                rbEscapeVB->setChecked(true);
            else if (nEscape == esPascal)
                rbEscapePascal->setChecked(true);
        }
    } catch (const std::exception &e) {
        // Unreadable choices leave the defaults.
        GlobalLogger().WriteError(QString::fromUtf8(e.what()));
    }
}

// C is the answer whenever neither of the other two buttons is checked.
TfrmCreateSourceString::TEscape TfrmCreateSourceString::Escape() const
{
    if (rbEscapeVB->isChecked())
        return esVB;
    return rbEscapePascal->isChecked() ? esPascal : esC;
}

// The prefix and suffix are inserted as typed, without escaping; only the SQL line between them is
// escaped. With the default texts, the line "select 1" followed by two spaces becomes sql = sql +
// "select 1" and a CRLF. Every line ends in CRLF, the last one too, and a blank line still yields
// prefix plus suffix.
QString TfrmCreateSourceString::BuildSource(
    const QString &sText, const QString &sLineTop, const QString &sLineEnd, TEscape Escape)
{
    QString sSource;
    for (const QString &sRawLine : SourceLines(sText)) {
        qsizetype n = sRawLine.size();
        // Drops trailing spaces, tabs and other characters up to U+0020, while the indentation at
        // the start is kept. A line made only of such characters becomes empty.
        while (n > 0 && sRawLine[n - 1].unicode() <= u' ')
            --n;
        const QString sLine = sRawLine.left(n);
        const QString sEscaped = Escape == esVB ? VBSourceString(sLine)
            : Escape == esPascal                ? PascalSourceString(sLine)
                                                : JavaSourceString(sLine);
        sSource += sLineTop + sEscaped + sLineEnd + QStringLiteral("\r\n");
    }
    return sSource;
}

// If saving the settings throws, the clipboard keeps its content and the dialog stays open.
void TfrmCreateSourceString::btOkClick()
{
    const std::unique_ptr<TSettings> pSettings = CreateSettings(SettingsKey(), true);
    pSettings->WriteString(kLineTop, txLineTop->text());
    pSettings->WriteString(kLineEnd, txLineEnd->text());
    pSettings->WriteInteger(kEscape, Escape());
    QApplication::clipboard()->setText(BuildSource(m_sSql, txLineTop->text(), txLineEnd->text(), Escape()));
    done(mrOk);
}

int TfrmCreateSourceString::ShowModalEx(const QString &sSql)
{
    // Stored before exec, because btOkClick reads it while the dialog is running.
    m_sSql = sSql;
    return exec();
}
