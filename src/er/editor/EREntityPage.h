#pragma once

#include "er/editor/ERPropertyPage.h"
#include "ui/components/CtrlGrid.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TCodeAssistEditor;
class TColorBox;
class TEREntityPageData;
struct TEREntityRefusal;

// A grid of the entity page: every cell text the user changes is reported.
class TEREntityGrid : public TCtrlGrid
{
    Q_OBJECT
public:
    using TCtrlGrid::TCtrlGrid;
    void SetEditText(int ACol, int ARow, const QString &Value) override;
    std::function<void()> OnEdited;
};

// The entity page of the property window: the entity's names, colours,
// options and DDL switches on the tab "エンティティ", its attributes and its
// indexes in two grids, the apply button and the choice of applying changes
// when the tab changes. It shows and reads a TEREntityPageData; the window
// loads, checks and saves through it.
class TEREntityPage : public TERPropertyPage
{
    Q_OBJECT
public:
    explicit TEREntityPage(QWidget *pParent);

    // Fills every control from the data (the grids sized to its rows).
    void Put(const TEREntityPageData &Data);
    // The cells of the attribute grid and the physical name again, as the
    // checks left them, and the index grid.
    void PutChecked(const TEREntityPageData &Data);
    void Get(TEREntityPageData &Data) const;
    // Shows the tab of a refusal with the grid cursor on its cell.
    void ShowRefusal(const TEREntityRefusal &Refusal);
    void SetTypeList(const QStringList &ssTypes);

    // Asked before the tab changes by the user; false keeps the tab shown.
    std::function<bool()> OnTabChanging;

    QTabWidget *pageEntity;
    QWidget *sheetEntityEntity;
    QWidget *sheetEntityFields;
    QWidget *sheetEntityIndexes;
    QLineEdit *txEntityLName;
    QLineEdit *txEntityPName;
    QLineEdit *txEntityTag;
    TColorBox *cbEntityColor;
    TColorBox *cbEntityBkColor;
    TCodeAssistEditor *memoTableInnerOption;
    TCodeAssistEditor *memoTableOption;
    TCodeAssistEditor *memoEntityComment;
    QCheckBox *ckEntityCreateDDL;
    QCheckBox *ckEntityUsingCommonColumns;
    QCheckBox *ckEntityGradation;
    TEREntityGrid *gridEntityAttributes;
    TEREntityGrid *gridEntityIndex;
    QComboBox *cbEntityType;
    QCheckBox *ckEntityPropertyAutoApply;
    QPushButton *btEntityApply;

private:
    QWidget *MakeEntitySheet();
    QWidget *MakeFieldsSheet();
    QWidget *MakeIndexesSheet();
    void TabChanged(int nTab);
    // The editor options again, without line numbers.
    void ApplyEditors();

    int m_nTab = 0;
    bool m_bTabGuard = false;
    bool m_bTabMoved = false;
};
