#pragma once

#include "sql/Snipet.h"

#include <QDialog>
#include <QStringList>

#include <vector>

class QListWidget;
class QPushButton;

// The snippet manager ("スニペットの管理"): works on copies of the main
// window's snippets; OK hands them back sorted and has them saved, Cancel
// leaves the main window's list and the file as they were.
class TfrmSnipet : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSnipet(QWidget *pParent = nullptr);

    // Opens the manager modally with a text to register (the editor's
    // selection); true on OK, with the text to paste (empty when none).
    static bool ShowModalEx(QWidget *pParent, const QString &sRegistText, QString &sPasteText);

    // Set by the opener: when not empty the entry dialog opens at once with
    // it as the code.
    const QString &RegistText() const { return m_sRegistText; }
    void SetRegistText(const QString &sText) { m_sRegistText = sText; }
    // Read by the opener after OK.
    const QString &PasteText() const { return m_sPasteText; }
    bool Modified() const { return m_bModified; }
    // The copies the list shows, in list order.
    const std::vector<TSnipet> &Snipets() const { return m_Snipets; }

    QListWidget *lstSnipet() const { return m_lstSnipet; }
    QPushButton *btAdd() const { return m_btAdd; }
    QPushButton *btEdit() const { return m_btEdit; }
    QPushButton *btDelete() const { return m_btDelete; }
    QPushButton *btPaste() const { return m_btPaste; }
    QPushButton *btOK() const { return m_btOK; }
    QPushButton *btCancel() const { return m_btCancel; }

    void AddClick();
    void EditClick();
    void DeleteClick();
    void PasteClick();
    void OkClick();

public slots:
    // OK (also through Enter): hands the copies over and has them saved.
    void accept() override;
    // Cancel, Esc and the close box: asks first when something changed.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void Refill();
    void UpdateButtons();
    QStringList Identifiers() const;
    // The selected row, or -1 when none.
    int SelectedRow() const;

    QListWidget *m_lstSnipet;
    QPushButton *m_btAdd;
    QPushButton *m_btEdit;
    QPushButton *m_btDelete;
    QPushButton *m_btPaste;
    QPushButton *m_btOK;
    QPushButton *m_btCancel;
    std::vector<TSnipet> m_Snipets;
    QString m_sRegistText;
    QString m_sPasteText;
    bool m_bModified = false;
};
