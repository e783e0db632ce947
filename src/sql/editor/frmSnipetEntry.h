#pragma once

#include "sql/Snipet.h"

#include <QDialog>
#include <QStringList>

class QLineEdit;
class QPushButton;
class TCodeAssistEditor;

// The entry dialog of one snippet ("スニペット"): identifier, description and
// code. OK checks the identifier against the ones in use and stays open with
// the error shown when it is refused.
class TfrmSnipetEntry : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSnipetEntry(QWidget *pParent = nullptr);

    // The identifiers in use (the opener's list); a new identifier must
    // differ from each, ignoring case.
    void SetIdentifierList(const QStringList &ssIdentifiers) { m_ssIdentifierList = ssIdentifiers; }
    // Shows a snippet's values; its identifier becomes the one shown on
    // opening, which may stay as it is.
    void SetValues(const TSnipet &snipet);
    TSnipet Values() const;

    // The checks of OK, in order; raises EVelqError with the message.
    void CheckValues() const;

    QLineEdit *txIdentifier() const { return m_txIdentifier; }
    QLineEdit *txDescription() const { return m_txDescription; }
    TCodeAssistEditor *memoSnipet() const { return m_memoSnipet; }
    QPushButton *btOK() const { return m_btOK; }

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLineEdit *m_txIdentifier;
    QLineEdit *m_txDescription;
    TCodeAssistEditor *m_memoSnipet;
    QPushButton *m_btOK;
    QPushButton *m_btCancel;
    QStringList m_ssIdentifierList;
    QString m_sInitIdentifier;
};
