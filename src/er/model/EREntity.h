#pragma once

#include "db/connection/ERDocumentSeam.h"
#include "er/model/ERAttribute.h"
#include "er/model/ERObject.h"

#include <memory>
#include <vector>

class TEREntity;

// The names of an entity as the connection layer reads them.
class TEREntityNames : public IEREntity
{
public:
    explicit TEREntityNames(const TEREntity *Entity)
        : m_Entity(Entity)
    {
    }
    QString PName() const override;
    QString LName() const override;
    QString Comment() const override;
    QList<TERAttributeNames> DDLAttributeNames() const override;

private:
    const TEREntity *m_Entity;
};

// A table of the diagram: names, attributes, indexes, DDL options and
// display settings. Views and subtypes derive from it.
class TEREntity : public TERMultiPageObject
{
public:
    // An empty sEntityPName takes a new "NEW_ENTITY" name from the document.
    // The entity is not added to the document.
    TEREntity(TERDocument *Document, const QString &sEntityPName, const QString &sEntityLName);
    ~TEREntity() override;

    const QString &PName() const { return m_sEntityPName; }
    void SetPName(const QString &sValue);
    const QString &LName() const { return m_sEntityLName; }
    void SetLName(const QString &sValue) { m_sEntityLName = sValue; }

    TERAttributeList &Attributes() { return m_Attributes; }
    const TERAttributeList &Attributes() const { return m_Attributes; }
    // The derived lists are rebuilt on every read: do not keep one across
    // changes.
    // Enabled own columns, then the document's common columns not among them.
    const TERAttributeList &DDLAttributeList() const;
    // Own key attributes in key order.
    const TERAttributeList &KeyAttributeList() const;
    // The rows an entity box draws.
    const TERAttributeList &ShowAttributeList() const;
    // Visible own key attributes in key order.
    const TERAttributeList &ShowKeyAttributeList() const;

    int AttributeCount() const { return m_Attributes.Count(); }
    TERAttribute *GetAttribute(int nIdx) const { return m_Attributes.GetAttribute(nIdx); }
    TERAttribute *GetAttributeByName(const QString &sAttributePName) const;
    int GetAttributeIndex(const QString &sAttributePName) const;
    TERAttribute *GetDDLAttributeByName(const QString &sAttributePName) const;
    // Renumbers the key and takes the column out of the indexes.
    void DeleteAttribute(int nDelIdx);
    void DeleteAttributeByName(const QString &sAttributePName);

    int IndexCount() const { return static_cast<int>(m_Indexes.size()); }
    TERIndex *GetIndex(int nIdx) const;
    QString GetIndexName(int nIdx) const { return GetIndex(nIdx)->Name; }
    QString GetIndexAttributes(int nIdx) const { return GetIndex(nIdx)->Attributes; }
    QString GetIndexOption(int nIdx) const { return GetIndex(nIdx)->Option; }
    TERIndex *AddIndex(const QString &sName, int nType, const QString &sAttributes, const QString &sOption);
    // Puts an index at nIdx (0 .. IndexCount()).
    TERIndex *InsertIndex(int nIdx, std::unique_ptr<TERIndex> Index);
    // Takes the index out at nFrom and puts it at nTo of the list without it.
    void MoveIndex(int nFrom, int nTo);
    void DeleteIndex(int nIdx);
    void ClearIndex();

    // The primary key as comma text; raises EListError when the key
    // positions are not 0 .. n-1.
    QString GetPk() const;
    void ClearFkFlag();
    void NotifyFkFlag(const QString &sAttributeName);
    // Raises EERError for the first entry of a column list that is a disabled
    // column or no column of the entity.
    void CheckAttributes(const QString &sAttributes) const;

    // This entity as the connection layer sees it.
    const IEREntity &Names() const { return m_Names; }

    // Layout of the box on the current page from the display level, the
    // font and the attribute texts; nothing when not on the current page.
    void Fit() override;
    void Draw(bool bIsFocus, bool bColor, bool bDraftMode) override;
    virtual void DrawShadow();
    float Col2Left() const { return m_nCol2Left; }
    float DataTypeLeft() const { return m_nDataTypeLeft; }
    float TextRowsHeight() const { return m_nTextRowsHeight; }

    virtual void BeginUpdate();
    virtual void EndUpdate();
    virtual bool IsUsingCommonColumns() const { return UsingCommonAttributes; }
    std::unique_ptr<TERPosition> CreatePositionObject() const override;
    void Load(const QStringList &ssSource, int nStartLineNo) override;
    void Save(QStringList &ssSource, TERSaveMode SaveMode) const override;
    // An attribute from the fields of a "Field" or "CommonField" line;
    // bColorRequired: an empty colour field fails rather than meaning -1.
    static std::unique_ptr<TERAttribute> AttributeFromFields(QStringList fields, bool bColorRequired);
    static QString AttributeFields(const TERAttribute &Attribute, bool bWithOption);
    void NotifyRenameAttributes(TEREntity *EREntity, const QString &sEntityPName, const QString &sOldAttributePName,
        const QString &sNewAttributePName) override;

    QString Comment;
    QString TableInnerOption;
    QString TableOption;
    bool NoDDL = false;
    bool UsingCommonAttributes = true;
    TEREffectMode EffectMode = emNone;
    QString Tag;
    // Set by layout: the child of an identifying relationship.
    bool Dependence = false;
    TColor Color = 0;
    TColor BkColor = 0xFFFFFF;

protected:
    // "Page", "Left" and "Top" of the first position, for older readers.
    void SaveFirstPosition(QStringList &ssSource) const;

    float m_nCol2Left = 0;
    float m_nDataTypeLeft = 0;
    float m_nTextRowsHeight = 0;

private:
    QString m_sEntityPName;
    QString m_sEntityLName;
    TERAttributeList m_Attributes{true};
    std::vector<std::unique_ptr<TERIndex>> m_Indexes;
    mutable TERAttributeList m_DDLAttributeList;
    mutable TERAttributeList m_KeyAttributeList;
    mutable TERAttributeList m_ShowAttributeList;
    mutable TERAttributeList m_ShowKeyAttributeList;
    TEREntityNames m_Names{this};
};

// Column lists of indexes and keys: entries split at commas (double quotes
// group), written back with an entry that needs it in double quotes. An
// entry may be a column name followed by " DESC" or " ASC".
namespace ERColumnList {
QStringList Split(const QString &sText);
QString Join(const QStringList &entries);
// The column an entry names when it is sName alone or sName with a sort
// suffix; that suffix (with its blank) in *psSuffix.
bool EntryNames(const QString &sEntry, const QString &sName, QString *psSuffix = nullptr);
} // namespace ERColumnList
