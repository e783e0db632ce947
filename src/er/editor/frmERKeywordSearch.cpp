/*
 * Lays out the form for selecting entities by a keyword: a text field, three check boxes that say
 * which entity texts to look in, and the OK and cancel buttons. It holds no search logic and
 * checks no input, so an empty keyword or three cleared boxes are passed on as they stand. The
 * caller reads the public widgets once the dialog has closed, which means that the dialog object
 * must still exist at that time.
 */
#include "er/editor/frmERKeywordSearch.h"

#include "core/AppMessageBox.h"
#include "er/editor/frmER.h"
#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"
#include "sql/SqlScanner.h"
#include "ui/components/GradationBox.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalResult.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

TfrmERKeywordSearch::TfrmERKeywordSearch(QWidget *pOwner)
    : TSmallDialog(pOwner)
{
    setObjectName(QStringLiteral("frmERKeywordSearch"));
    setWindowTitle(QStringLiteral("キーワードからエンティティを選択"));
    GradationBox1 = CreateDialogBackground(*this);
    Label1 = new QLabel(QStringLiteral("キーワード"), GradationBox1);
    txKeyword = new QLineEdit(GradationBox1);
    txKeyword->setObjectName(QStringLiteral("txKeyword"));
    Label1->setBuddy(txKeyword);
    ckEntityLName = new QCheckBox(QStringLiteral("エンティティ論理名"), GradationBox1);
    ckEntityLName->setObjectName(QStringLiteral("ckEntityLName"));
    ckEntityPName = new QCheckBox(QStringLiteral("エンティティ物理名"), GradationBox1);
    ckEntityPName->setObjectName(QStringLiteral("ckEntityPName"));
    ckTag = new QCheckBox(QStringLiteral("タグ"), GradationBox1);
    ckTag->setObjectName(QStringLiteral("ckTag"));
    // A new dialog starts with all three texts included. The boxes are not exclusive, so the
    // caller has to combine them.
    for (QCheckBox *pBox : { ckEntityLName, ckEntityPName, ckTag })
        pBox->setChecked(true);
    CreateOkCancelButtons(*this, GradationBox1, btOk, btCancel);
    SetupOkCancelButtons(*btOk, *btCancel);

    auto *pLayout = new QGridLayout(GradationBox1);
    pLayout->setContentsMargins(10, 10, 10, 10);
    pLayout->addWidget(Label1, 0, 0);
    pLayout->addWidget(txKeyword, 0, 1, 1, 3);
    pLayout->addWidget(ckEntityLName, 1, 1);
    pLayout->addWidget(ckEntityPName, 1, 2);
    pLayout->addWidget(ckTag, 1, 3);
    auto *pButtons = new QHBoxLayout;
    pButtons->addStretch(1);
    pButtons->addWidget(btOk);
    pButtons->addWidget(btCancel);
    pLayout->addLayout(pButtons, 2, 0, 1, 4);
    resize(420, 130);
}
