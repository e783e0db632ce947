#pragma once

#include "er/model/ERTypes.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class TERDocument;
class TEREntity;

// Columns of the attribute grid; row 0 holds the titles.
enum TEREntityAttributeCol
{
    eacNo,
    eacLName,
    eacPName,
    eacDataType,
    eacNotNull,
    eacKey,
    eacDefault,
    eacComment,
    eacOption,
    eacEnable,
    eacColor,
    kEntityAttributeCols
};

// Columns of the index grid; row 0 holds the titles.
enum TEREntityIndexCol
{
    eicFixed,
    eicName,
    eicType,
    eicAttributes,
    eicOption,
    kEntityIndexCols
};

// The tabs of the entity page.
enum TEREntityTab
{
    etEntity,
    etAttributes,
    etIndexes
};

// Why a save was refused and where the cursor goes: the tab, and the grid
// row (from 1) and column of the cell at fault.
struct TEREntityRefusal
{
    QString sMessage;
    TEREntityTab Tab = etEntity;
    int nRow = 0;
    int nCol = 0;
};

// What the entity page shows and edits, without any widget: the fields of
// the entity tab and the cells of the two grids as text, one list of cells
// per data row. The page copies it to and from its controls; loading,
// checking and writing back happen here.
class TEREntityPageData
{
public:
    QString sLName;
    QString sPName;
    QString sTag;
    QString sComment;
    QString sTableInnerOption;
    QString sTableOption;
    TColor Color = 0;
    TColor BkColor = 0xFFFFFF;
    bool bCreateDDL = true;
    bool bUsingCommonColumns = true;
    bool bGradation = false;
    // Data rows of the attribute grid, kEntityAttributeCols cells each.
    QList<QStringList> Attributes;
    // Data rows of the index grid, kEntityIndexCols cells each.
    QList<QStringList> Indexes;
    // Per attribute row, the physical name the row had when loaded; empty
    // for rows added since.
    QStringList m_ssEntityFields;
    // Attributes that carried the foreign-key mark when loaded.
    QStringList m_ssFkFields;

    void Load(const TEREntity &Entity);
    void LoadIndexes(const TEREntity &Entity);
    // Column "No" from 1.
    void Number();
    static QStringList EmptyAttributeRow();

    // Runs every check in order, filling empty physical names from logical
    // ones and trimming key orders on the way; the first failure is returned
    // and nothing else is looked at. Nothing is written into the entity.
    std::optional<TEREntityRefusal> Check(const TEREntity &Entity);
    // Writes a page that passed Check into the entity and reloads the indexes.
    // Returns the messages the user must see about relationships flagged
    // because the primary key changed.
    QStringList Write(TEREntity &Entity);

    // The colour cell: 8 upper-case hexadecimal digits of the 32-bit value.
    static QString ColorText(TColor Color);
    // Empty: -1. Not hexadecimal: nothing.
    static std::optional<TColor> ColorFromText(const QString &sText);
    // An index column list with the names that no longer name a DDL column
    // of the entity removed; expressions stay.
    static QString CleanIndexColumns(const QString &sList, const TEREntity &Entity);
    // The pieces of a column list between commas outside quotes and
    // brackets, blanks kept.
    static QStringList SplitColumnList(const QString &sList);

private:
    std::optional<TEREntityRefusal> CheckRow(int nIdx);
    void AnnounceRemovedAttributes(TEREntity &Entity) const;
    bool KeyChanged(const TEREntity &Entity) const;
    void RenameInIndexes(const QString &sOld, const QString &sNew);
};

// The type combo's pick list: the document's user domains ("*" + name), the
// built-in domains, then the data types of the document's database type.
QStringList EREntityTypeList(const TERDocument &Document);
