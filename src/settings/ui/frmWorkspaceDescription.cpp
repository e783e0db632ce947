/*
 * Shows a fixed explanatory text in a read-only memo with one button to close it. The constructor
 * builds the controls and joins DescriptionLines into the memo's text, while colours wait for
 * showEvent, so they follow the style in force at each showing.
 */
#include "settings/ui/frmWorkspaceDescription.h"

#include "core/Colors.h"
#include "core/ShellServices.h"
#include "ui/components/GDIPlusHelper.h"
#include "ui/components/GradationBox.h"
#include "ui/components/ImageControls.h"
#include "ui/components/SmallDialog.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QVBoxLayout>

TfrmWorkspaceDescription::TfrmWorkspaceDescription(QWidget *pOwner)
    : QDialog(pOwner)
{
    setObjectName(QStringLiteral("frmWorkspaceDescription"));
    setWindowTitle(QStringLiteral("ワークスペースとは"));
    GradationBox1 = CreateDialogBackground(*this);
    Memo1 = new QPlainTextEdit(GradationBox1);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    // Each entry of the text is one long paragraph, so it wraps at the memo's width instead of
    // needing a horizontal scroll bar.
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setPlainText(DescriptionLines().join(QLatin1Char('\n')));
    btClose = new TBitBtn(GradationBox1);
    btClose->setObjectName(QStringLiteral("btClose"));
    btClose->setText(QStringLiteral("閉じる"));
    btClose->setDefault(true);
    ShellServices().MainWindow().LoadPicture(btClose, QStringLiteral("Common"), QStringLiteral("close"));
    connect(btClose, &QPushButton::clicked, this, &QDialog::accept);

    auto *pButtons = new QHBoxLayout;
    pButtons->addStretch(1);
    pButtons->addWidget(btClose);
    pButtons->addStretch(1);
    auto *pLayout = new QVBoxLayout(GradationBox1);
    pLayout->setContentsMargins(12, 10, 12, 10);
    // The memo takes the extra height when the dialog grows; the button row keeps its own.
    pLayout->addWidget(Memo1, 1);
    pLayout->addLayout(pButtons);
    resize(640, 400);
}

QStringList TfrmWorkspaceDescription::DescriptionLines()
{
    // The empty strings become blank lines between the sections once the list is joined.
    return {
        QStringLiteral("# ワークスペースとは"),
        QStringLiteral("  ワークスペースはすべての設定とDBの登録情報、開いているファイルの情報をひとまとめにしたものです。"),
        QStringLiteral("  ワークスペースを切り替えることで複数の案件を簡潔に切り替えることができ、ファイルの開きすぎも抑えることができます。"),
        QStringLiteral("  ワークスペースの情報はレジストリまたは設定ファイルに保存されます。"),
        QString(),
        QStringLiteral("* レジストリ"),
        QStringLiteral("  ワークスペースの情報はレジストリに保存され、他のPCにコピーできません。"),
        QStringLiteral("  ワークスペースがコピーされると問題がある場合はこちらを選択してください。"),
        QString(),
        QStringLiteral("* 設定ファイル(ポータブルモード)"),
        QStringLiteral("  velq と同じフォルダに \"Portable\" あるいは \"Portable.*\" の名前でサブフォルダが作成され、ワークスペースの情報が保存されます。"),
        QStringLiteral("  velq のあるフォルダをコピーすることによって、他のPCにワークスペースも含めてコピーすることができます。"),
        QStringLiteral("  Microsoft Store からインストールしたときは選択できません。"),
    };
}

void TfrmWorkspaceDescription::showEvent(QShowEvent *pEvent)
{
    // Comes before the memo's palette is read, so the two info colours are laid over whatever the
    // styling sets and are not overwritten by it.
    ShellServices().FormAppearance().ApplyForm(this);
    QPalette palette = Memo1->palette();
    palette.setColor(QPalette::Base, ColorToQColor(clInfoBk));
    palette.setColor(QPalette::Text, ColorToQColor(clInfoText));
    Memo1->setPalette(palette);
    // The gradient shows only under the system style.
    GradationBox1->setVisible(true);
    // A custom style supplies its theme colour, otherwise the button highlight is used. Just the
    // first gradient colour is replaced; the second stays as it was created.
    const TColor Background
        = ShellServices().FormAppearance().IsCustomStyleActive() ? ShellServices().FormAppearance().GetThemeColor()
                                                                 : clBtnHighlight;
    GradationBox1->SetColor1(Background);
    QDialog::showEvent(pEvent);
}
