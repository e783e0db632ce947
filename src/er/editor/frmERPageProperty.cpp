/*
 * Builds two small dialogs in code, one for a page's name, paper size, display level and
 * background colour, the other for picking a page from a list. Both constructors put their
 * controls on a shared kind of background box and finish with an OK and Cancel row. Nothing here
 * reads or changes a page: the caller fills the controls and takes the result from them. Theme
 * colours are applied in FormShow, apart from construction.
 */
#include "er/editor/frmERPageProperty.h"

#include "core/ShellServices.h"
#include "er/editor/ERDialogButtons.h"
#include "ui/components/ColorBox.h"
#include "ui/components/CudColors.h"
#include "ui/components/GradationBox.h"
#include "ui/components/ImageControls.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

TfrmERPageProperty::TfrmERPageProperty(QWidget *pOwner)
    : TSmallDialog(pOwner)
{
    setObjectName(QStringLiteral("frmERPageProperty"));
    setWindowTitle(QStringLiteral("ページのプロパティ - "));
    // The background box must exist first, as it is the parent of the controls below.
    GradationBox1 = CreateDialogBackground(*this);
    txPageName = new QLineEdit(GradationBox1);
    txPageName->setObjectName(QStringLiteral("txPageName"));
    cbPaperSize = new QComboBox(GradationBox1);
    cbPaperSize->setObjectName(QStringLiteral("cbPaperSize"));
    // Each size gives two entries, landscape then portrait, so the index is size * 2 +
    // orientation. A3 portrait is 2 * 2 + 1 = 5 of 0 to 13. Reordering either list changes what a
    // given index means.
    for (const char *pSize : { "A4", "B4", "A3", "B3", "A2", "B2", "A1" })
        for (const char *pOrientation : { " 横", " 縦" })
            cbPaperSize->addItem(QString::fromUtf8(pSize) + QString::fromUtf8(pOrientation));
    cbViewMode = new QComboBox(GradationBox1);
    cbViewMode->setObjectName(QStringLiteral("cbViewMode"));
    // The indexes run from 0, entities only, to 7, both names with aligned data types. New levels
    // belong at the end if an index is kept anywhere.
    cbViewMode->addItems({ QStringLiteral("エンティティ"), QStringLiteral("キー"), QStringLiteral("属性"),
        QStringLiteral("属性とデータ型"), QStringLiteral("属性とデータ型（位置揃え）"),
        QStringLiteral("属性(論理名と物理名)"), QStringLiteral("属性(論理名と物理名)とデータ型"),
        QStringLiteral("属性(論理名と物理名)とデータ型(位置揃え)") });
    // Any colour through the custom entry, then pale colours that keep the
    // diagram readable.
    cbBkColor = new TColorBox(GradationBox1, cbCustomColor | cbPrettyNames);
    cbBkColor->setObjectName(QStringLiteral("cbBkColor"));
    static const struct
    {
        const char *pName;
        // Red is in the lowest byte and blue in the highest: pale pink 0xDDDDFF is red FF, green
        // DD, blue DD.
        TColor Color;
    } kColors[] = {
        { "白", 0xFFFFFF },
        { "明灰白色", 0xE8E8E8 },
        { "薄ピンク", 0xDDDDFF },
        { "薄緑", 0xDDFFDD },
        { "薄黄", 0xDDFFFF },
        { "薄青", 0xFFDDDD },
        { "薄紫", 0xFFDDFF },
        { "薄青緑", 0xFFFFDD },
    };
    for (const auto &Color : kColors)
        cbBkColor->AddItem(QString::fromUtf8(Color.pName), Color.Color);
    AddCudColors(*cbBkColor, false, true);
    cbBkColor->SetSelected(0xFFFFFF);
    // This fills in btOk and btCancel, which the next line dereferences.
    CreateOkCancelButtons(*this, GradationBox1, btOk, btCancel);
    SetupOkCancelButtons(*btOk, *btCancel);

    auto *pLayout = new QGridLayout(GradationBox1);
    pLayout->setContentsMargins(10, 10, 10, 10);
    const QList<std::pair<const char *, QWidget *>> rows { { "ページ名", txPageName }, { "用紙サイズ", cbPaperSize },
        { "表示レベル", cbViewMode }, { "背景色", cbBkColor } };
    for (int i = 0; i < rows.size(); ++i) {
        auto *pLabel = new QLabel(QString::fromUtf8(rows.at(i).first), GradationBox1);
        pLabel->setBuddy(rows.at(i).second);
        pLayout->addWidget(pLabel, i, 0);
        pLayout->addWidget(rows.at(i).second, i, 1);
    }
    // With four fields in rows 0 to 3, the empty row 4 takes the spare height and pushes the
    // buttons in row 5 to the bottom edge.
    pLayout->setRowStretch(int(rows.size()), 1);
    pLayout->addLayout(MakeERButtonRow(btOk, btCancel), int(rows.size()) + 1, 0, 1, 2);
    pLayout->setColumnStretch(1, 1);
    resize(380, 200);
}

void TfrmERPageProperty::FormShow()
{
    SetThemeColor(*this);
}

// ---- The move-page dialog ----

TfrmMovePage::TfrmMovePage(QWidget *pOwner)
    : TSmallDialog(pOwner, Qt::Tool)
{
    setObjectName(QStringLiteral("frmMovePage"));
    setWindowTitle(QStringLiteral("ページの選択"));
    setSizeGripEnabled(true);
    GradationBox1 = CreateDialogBackground(*this);
    lbMessage = new QLabel(QStringLiteral("移動先ページを選択してください。"), GradationBox1);
    lbMessage->setObjectName(QStringLiteral("lbMessage"));
    lbMessage->setWordWrap(true);
    ListBox1 = new QListWidget(GradationBox1);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    CreateOkCancelButtons(*this, GradationBox1, btOk, btCancel);
    SetupOkCancelButtons(*btOk, *btCancel);
    // A double click goes through the OK button itself, so both ways of confirming run the same
    // code.
    connect(ListBox1, &QListWidget::itemDoubleClicked, btOk, &QPushButton::click);
    auto *pLayout = new QVBoxLayout(GradationBox1);
    pLayout->setContentsMargins(10, 8, 10, 10);
    pLayout->addWidget(lbMessage);
    pLayout->addWidget(ListBox1, 1);
    pLayout->addLayout(MakeERButtonRow(btOk, btCancel));
    ShellServices().FormAppearance().ApplyForm(this);
    resize(280, 300);
}

void TfrmMovePage::FormShow()
{
    SetThemeColor(*this);
}

// Gives an empty string when no page is selected, so the caller must check for that before using
// the name.
QString TfrmMovePage::GetSelectedPage() const
{
    const QList<QListWidgetItem *> Selected = ListBox1->selectedItems();
    return Selected.isEmpty() ? QString() : Selected.first()->text();
}

QString TfrmMovePage::GetMessage() const
{
    return lbMessage->text();
}

// Until this is called, the label keeps the constructor's prompt. Long text wraps.
void TfrmMovePage::SetMessage(const QString &sMessage)
{
    lbMessage->setText(sMessage);
}
