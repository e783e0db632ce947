#pragma once

#include "tablespec/EntityListOrder.h"
#include "ui/components/SmallDialog.h"

#include <QString>
#include <QStringList>

#include <functional>

class QComboBox;
class QGridLayout;
class QLayout;
class QLabel;
class QListWidget;
class QPushButton;
class QUrl;
class QWidget;
class TBitBtn;
class TERDocument;
class TGradationBox;
class TSettings;

// What the two entity-definition dialogs of a diagram share: the list of
// its entities and views (physical name, then the logical name in the SQL
// editor's comment style) in one of three orders, the selection buttons,
// the database type shown at opening, a grid for the dialog's own options
// and the write and close buttons.
class TEREntityDialogBase : public TSmallDialog
{
    Q_OBJECT
public:
    // Set by the opener before showing; borrowed.
    TERDocument *m_Document = nullptr;

    // Fills the list in the order, selecting the entities that generate DDL.
    void ListEntity(TListEntityMode Mode);
    // The physical names of the selected items, in list order.
    QStringList SelectedNames() const;

    // The desktop, replaceable by tests: the folder browser (starting
    // folder; empty when cancelled) and the opening of a file or folder.
    std::function<QString(QWidget *pParent, const QString &sStart)> ChooseFolder;
    std::function<bool(const QUrl &Url)> OpenUrl;

    TGradationBox *GradationBox1;
    QListWidget *lstEntity;
    QComboBox *cmbOrder;
    QPushButton *btnSelectAll;
    QPushButton *btnSelectDDLCreatableEntity;
    QComboBox *cbRDBMSType;
    TBitBtn *btCreateTableSpecification;
    TBitBtn *btClose;

protected:
    TEREntityDialogBase(
        QWidget *pOwner, const QString &sObjectName, const QString &sCaption, const QString &sCreateCaption);

    // The derived dialog's options go into this grid, below the list.
    QGridLayout *OptionsGrid() const { return m_OptionsGrid; }
    QWidget *OptionsArea() const { return m_OptionsArea; }
    // The row of the write and close buttons, for a progress bar before them.
    QLayout *ButtonRow() const { return m_ButtonRow; }
    static std::unique_ptr<TSettings> OpenSettings(const QString &sSubKey);

    // Theme colour, the document's database type, the list in the chosen order.
    void FormShow() override;
    virtual void btCreateTableSpecificationClick() = 0;

    void btnSelectAllClick();
    void btnSelectDDLCreatableEntityClick();

private:
    QWidget *m_OptionsArea;
    QGridLayout *m_OptionsGrid;
    QLayout *m_ButtonRow;
};
