/*
 * Shows three buttons, each bound to a function that makes one kind of document. A click goes
 * through Choose, which stores either the new window or the exception and then closes the dialog,
 * so the caller reads the outcome after the dialog has ended.
 */
#include "shell/SelectDocumentType.h"

#include "ui/components/GradationBox.h"
#include "ui/components/ImageControls.h"

#include <QHBoxLayout>

TfrmSelectDocumentType::TfrmSelectDocumentType(TMaker NewSql, TMaker NewER, TMaker NewScript, QWidget *pParent)
    : TSmallDialog(pParent)
{
    setWindowTitle(QStringLiteral("新規ドキュメント"));
    GradationBox1 = CreateDialogBackground(*this);
    auto *pLayout = new QHBoxLayout(GradationBox1);
    pLayout->setContentsMargins(16, 16, 16, 16);
    pLayout->setSpacing(12);
    auto makeButton = [&](const char *pName, const QString &sCaption, TMaker maker) {
        auto *pButton = new TBitBtn(GradationBox1);
        pButton->setObjectName(QLatin1String(pName));
        pButton->setText(sCaption);
        pButton->setMinimumSize(120, 48);
        pLayout->addWidget(pButton);
        // The connection owns its moved copy of the maker, so the constructor's arguments need not
        // outlive the constructor.
        connect(pButton, &QPushButton::clicked, this, [this, maker = std::move(maker)] { Choose(maker); });
        return pButton;
    };
    BitBtn1 = makeButton("BitBtn1", QStringLiteral("SQL"), std::move(NewSql));
    BitBtn2 = makeButton("BitBtn2", QStringLiteral("ER図"), std::move(NewER));
    BitBtn3 = makeButton("BitBtn3", QStringLiteral("DMonkey スクリプト"), std::move(NewScript));
}

void TfrmSelectDocumentType::Choose(const TMaker &maker)
{
    // The maker's error must not cross the event loop: it waits for the
    // caller.
    try
    {
        m_pDocument = maker();
    }
    catch (...)
    {
        m_Error = std::current_exception();
    }
    // The dialog is accepted after a failure too, so acceptance alone does not mean a document
    // exists. Neither field is reset here; ClearDocument has to be called before the dialog is
    // used again.
    accept();
}
