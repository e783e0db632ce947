#pragma once

#include "er/model/ERDomain.h"
#include "er/model/ERRelation.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class TEREntity;

// The referential actions offered for a database type, each list an empty
// item and then the lower-case words; Oracle has no update action.
struct TERFkOptionLists
{
    QStringList ssOnDelete;
    QStringList ssOnUpdate;
    bool bOnUpdateEnabled = true;

    static TERFkOptionLists For(TRDBMSType RDBMSType);
};

// One row of the relationship page's attribute grid.
struct TERRelAttributePair
{
    QString sParent;
    QString sChild;
    bool operator==(const TERRelAttributePair &) const = default;
};

// An attribute of a pick list: its physical name (the item text) and its
// logical name.
struct TERRelPickItem
{
    QString sPName;
    QString sLName;
};

// The empty cell of the first incomplete row: row and column from 0.
struct TERRelRefusal
{
    QString sMessage;
    int nRow = 0;
    int nCol = 0;
};

// Answers a Yes/No question: true for Yes.
using TERAskYesNo = std::function<bool(const QString &sQuestion)>;

// What the relationship page shows and edits, without any widget: the page
// copies it to and from its controls; loading, checking and writing back
// happen here. Either end may be missing from the document: its stored
// name stands in and nothing of it is read.
class TERRelationPageData
{
public:
    TERRelationType RelationType1 = rtZeroOne;
    TERRelationType RelationType2 = rtZeroUpper;
    QString sCardinarity1;
    QString sCardinarity2;
    bool bDependence = false;
    bool bCreateDDL = true;
    QString sFkOnDeleteOption;
    QString sFkOnUpdateOption;
    QList<TERRelAttributePair> Rows;
    QString sRelationCaption;
    QString sPName;
    TColor LineColor = 0;
    // The route's mode on the page the data was loaded for; none without a route.
    std::optional<TERRelLineMode> LineMode;

    // The relationship's values; the line mode of its route on sPage. A
    // dependence that the parent end does not allow loads unchecked.
    void Load(const TERRelation &Relation, const QString &sPage);
    // The grid rows of two comma lists (only commas separate, quotes group):
    // as many as the longer list, at least one.
    static QList<TERRelAttributePair> RowsFromLists(const QString &sAttributes1, const QString &sAttributes2);
    // The first row with exactly one blank cell (after trimming).
    std::optional<TERRelRefusal> Check() const;
    // The non-blank rows, trimmed, as the parent and the child comma lists.
    std::pair<QString, QString> Lists() const;

    // Writes data that passed Check into the relationship and its route on
    // sPage, when it has one there (false when not, and no mode is set),
    // then offers to fit the child columns' NOT NULL to the parent end when
    // both ends exist.
    // With bLineModeOnly (an end is a subtype symbol) only the line mode is
    // written.
    bool Write(TERRelation &Relation, const QString &sPage, bool bLineModeOnly, const TERAskYesNo &Ask) const;

    // The parent end allows a dependent (identifying) relationship.
    static bool DependenceAllowed(TERRelationType ParentType);
    // The child columns named by the rows become nullable ("0または1") or
    // NOT NULL ("1") after one question; No keeps them. Any other parent end
    // changes nothing. Returns how many changed.
    static int AdjustChildNotNull(
        TEREntity &Child, TERRelationType ParentType, const QStringList &ssChildNames, const TERAskYesNo &Ask);
};

// The attribute pick list of one end: an empty item, then the entity's DDL
// attributes (with bKeysOnly its key attributes only) in list order; only
// the empty item without an entity.
QList<TERRelPickItem> ERRelationPickList(const TEREntity *Entity, bool bKeysOnly);
// The parent's primary-key columns in key order.
QStringList ERRelationParentKeys(const TEREntity &Parent);
// The name an end shows: the logical or physical name of its entity, or the
// stored name when the entity is missing.
QString ERRelationEndName(const TERRelation &Relation, bool bParent, bool bLogical);
// The items of the cardinality combos, by TERRelationType.
QStringList ERRelationTypeNames();
// The items of the line-mode combo, by TERRelLineMode.
QStringList ERRelLineModeNames();
