#pragma once

#include "ui/components/SmallDialog.h"

#include <exception>
#include <functional>

class QPushButton;
class TGradationBox;
class TfrmKqMdiClientBase;

// The new-document dialog: one button per kind of document. A choice runs
// that kind's maker, remembers the new window and closes the dialog; Escape
// closes it without a choice.
class TfrmSelectDocumentType : public TSmallDialog
{
    Q_OBJECT
public:
    using TMaker = std::function<TfrmKqMdiClientBase *()>;

    TfrmSelectDocumentType(TMaker NewSql, TMaker NewER, TMaker NewScript, QWidget *pParent = nullptr);

    // The window made by the last choice, or none.
    TfrmKqMdiClientBase *Document() const { return m_pDocument; }
    void ClearDocument()
    {
        m_pDocument = nullptr;
        m_Error = nullptr;
    }
    // What the last choice's maker raised (none when it succeeded): the
    // caller raises it again once the dialog is closed.
    std::exception_ptr Error() const { return m_Error; }

    TGradationBox *GradationBox1;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;
    QPushButton *BitBtn3;

private:
    void Choose(const TMaker &maker);

    TfrmKqMdiClientBase *m_pDocument = nullptr;
    std::exception_ptr m_Error;
};
