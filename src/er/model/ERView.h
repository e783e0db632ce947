#pragma once

#include "er/model/EREntity.h"

// A view: an entity box whose columns come from its SELECT statement.
class TERView : public TEREntity
{
public:
    // An empty sEntityPName takes a new "NEW_VIEW" name; "*" takes none.
    TERView(TERDocument *Document, const QString &sEntityPName, const QString &sEntityLName);

    bool IsUsingCommonColumns() const override { return false; }
    // The entity layout and drawing at the level a view can show: levels
    // with data types fall back to names, logical names only from comments.
    // A view with a query and no attribute derives them first.
    void Fit() override;
    void Draw(bool bIsFocus, bool bColor, bool bDraftMode) override;
    // Rebuilds the attributes from the query's select list.
    void UpdateAttribute();
    // The comma-joined column names of the SELECT between the 1-based
    // positions nStart (inclusive) and nEnd (exclusive); stars are expanded
    // from the diagram's entities, derived tables and common table
    // expressions. With ssLNames, "name=comment" for every column that
    // carries a comment beside it. Malformed SQL never fails.
    QString parseSqlColumns(const QString &sSql, int nStart, int nEnd, QStringList *ssLNames) const;
    void Load(const QStringList &ssSource, int nStartLineNo) override;
    void Save(QStringList &ssSource, TERSaveMode SaveMode) const override;

    QString Query;
    bool LNameByComment = false;
    bool MaterializedView = false;
};

// A subtype symbol between a super-type and its category entities; its
// attributes are copies of the super-type's key.
class TERSubtype : public TEREntity
{
public:
    // An empty sEntityPName takes a new "NEW_SUBTYPE" name; "*" takes none.
    TERSubtype(TERDocument *Document, const QString &sEntityPName, const QString &sEntityLName);

    // A fixed 15 x 10 millimetre box unless the user sized it; a symbol
    // without attributes takes the super-type's key when it has one.
    void Fit() override;
    // The IE or IDEF1X symbol in the document's notation; four corner
    // handles when focused.
    void Draw(bool bIsFocus, bool bColor, bool bDraftMode) override;
    // A subtype symbol casts no shadow.
    void DrawShadow() override {}
    void EndUpdate() override;
    void Load(const QStringList &ssSource, int nStartLineNo) override;
    void Save(QStringList &ssSource, TERSaveMode SaveMode) const override;
    // The parent of the first relationship whose child is exactly this
    // symbol's name (case counts), or none.
    TEREntity *GetSuperType() const;
    // Copies the super-type's key attributes and pushes them on.
    void UpdateAttributes();
    // Replaces every category entity's key by the symbol's attributes.
    void UpdateChildAttributes();

    bool SharedMode = false;
    bool CompleteCategory = false;

protected:
    // A half-rounded box, crossed when the categories are exclusive.
    void Draw_IE(bool bColor);
    // A circle over one bar, or over two when the categories are complete.
    void Draw_IDEF1X(bool bColor);
};
