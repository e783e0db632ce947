#pragma once

#include "er/model/ERGraphics.h"
#include "er/model/ERObject.h"

#include <QList>
#include <QPoint>

#include <memory>
#include <vector>

class TEREntity;

// Line modes of a relationship on one page.
enum TERRelLineMode : quint8
{
    lmAuto,
    lmVHV,
    lmHVH,
    lmVH,
    lmHV,
    lmKO,
    lmReverseKO,
    lmAutoStraight,
    lmVerticalStraight,
    lmHorizontalStraight,
    lmFreeConnect
};

// Cardinality symbol at one end.
enum TERRelationType : quint8
{
    rtNoDraw,
    rtZeroOne,
    rtOne,
    rtZeroUpper,
    rtOneUpper,
    rtFixedN
};

// The way a line leaves an entity box: up, down, right, left.
enum TERMarkDirection : quint8
{
    mdNorth,
    mdSouth,
    mdEast,
    mdWest
};

// A point in pixels.
struct TERPoint
{
    float X = 0;
    float Y = 0;
};

// The route of a relationship on one page: its line mode, the three bend
// places (0 .. 10000 of their range), the sides ("R" or "L") page-out stubs
// leave from, and the free-connect vertices in logical units.
class TERRelationPosition
{
public:
    TERRelLineMode LineMode = lmAuto;
    int BarPos1 = 0;
    int BarPos2 = 0;
    int BarPos3 = 0;
    QString TermPos1;
    QString TermPos2;
    QList<QPoint> &ConnectPositions() { return m_ConnectPositions; }
    const QList<QPoint> &ConnectPositions() const { return m_ConnectPositions; }
    // "x;y;x;y..." for a free-connect route, empty for any other.
    QString ConnectPositionsStr() const;

private:
    QList<QPoint> m_ConnectPositions;
};

struct TERRelationPageEntry
{
    QString sPage;
    std::unique_ptr<TERRelationPosition> Position;
};

// A relationship from a parent entity (end 1) to a child entity (end 2), by
// their physical names, with the parent key columns and the matching child
// columns, and one route per page it is shown on.
class TERRelation : public TERObject
{
public:
    explicit TERRelation(TERDocument *Document);

    const QString &EntityPName1() const { return m_sEntityPName1; }
    void SetEntityPName1(const QString &sValue);
    const QString &EntityPName2() const { return m_sEntityPName2; }
    void SetEntityPName2(const QString &sValue);
    bool IsSelfRelation() const { return ERSameText(m_sEntityPName1, m_sEntityPName2); }

    // The parent and the child entity, or none; the index where each was
    // last found is tried first.
    TEREntity *Entity1() const;
    TEREntity *Entity2() const;

    // Chooses the child columns of a newly drawn relationship.
    void AutoAttributeSet();
    void CheckRelationType();

    const std::vector<TERRelationPageEntry> &Positions() const { return m_ssPositions; }
    TERRelationPosition *GetPosition(const QString &sPage) const;
    // sConnectPositions: "x;y;x;y..." in logical units; a non-integer raises
    // EConvertError before anything changes.
    TERRelationPosition *SetPosition(const QString &sPage, TERRelLineMode LineMode, int nPos1, int nPos2, int nPos3,
        const QString &sTermPos1, const QString &sTermPos2, const QString &sConnectPositions);
    void SetLineMode(const QString &sPage, TERRelLineMode LineMode);
    void SetTermPos1(const QString &sPage, const QString &sValue);
    void SetTermPos2(const QString &sPage, const QString &sValue);
    void DeletePosition(const QString &sPage);
    void RenamePositionPage(const QString &sOldPage, const QString &sNewPage);

    // The route on the current page from the fitted boxes of both ends;
    // creates the page's position on first showing, drops it from a page
    // without either end. Nothing without both entities.
    void Fit() override;
    // The routed line with its end symbols and caption, or the page-out stub
    // of the end on the current page.
    void Draw(bool bIsFocus, bool bColor, bool bDraftMode) override;
    // The labelled stub of the parent (1) or the child (2) end in Color.
    void DrawTerm1(bool bIsFocus, bool bColor, bool bDraftMode, TColor Color);
    void DrawTerm2(bool bIsFocus, bool bColor, bool bDraftMode, TColor Color);
    // One end symbol at a point on the box edge, for a line leaving the box
    // up (N), down (S), right (E) or left (W), in the graphics' current font.
    void DrawMarkN(double nX, double nY, TERRelationType RelationType, bool bParent, const QString &sCardinarity,
        const TERPen &Pen, const TERBrush &Brush) const;
    void DrawMarkS(double nX, double nY, TERRelationType RelationType, bool bParent, const QString &sCardinarity,
        const TERPen &Pen, const TERBrush &Brush) const;
    void DrawMarkE(double nX, double nY, TERRelationType RelationType, bool bParent, const QString &sCardinarity,
        const TERPen &Pen, const TERBrush &Brush) const;
    void DrawMarkW(double nX, double nY, TERRelationType RelationType, bool bParent, const QString &sCardinarity,
        const TERPen &Pen, const TERBrush &Brush) const;

    // Hit testing and dragging on the route of the last Fit. Handles: -1
    // none, 1 parent end, 2 middle bend, 3 child end, 4 a segment that does
    // not drag, VertexHandle + i a free-connect vertex, MidpointHandle + i the
    // midpoint of the free-connect segment ending at vertex i.
    static constexpr int VertexHandle = 100000000;
    static constexpr int MidpointHandle = 200000000;
    int GetDragHandle(float nX, float nY) const override;
    bool IsOnXY(float nX, float nY) const override;
    TRect GetPRect() const override;
    bool IsOnRange(float nX1, float nY1, float nX2, float nY2) const override;
    void Move(float nLastX, float nLastY, float nX, float nY, int &nHandle, bool bSnap) override;
    std::optional<Qt::CursorShape> MouseCursorChange(int nX, int nY) const override;
    // Hit tolerance in pixels from the screen's pixels per inch.
    int HitTolerance() const;

    void Load(const QStringList &ssSource, int nStartLineNo) override;
    void Save(QStringList &ssSource, TERSaveMode SaveMode) const override;
    void NotifyRenameEntity(TEREntity *EREntity, const QString &sOldEntityPName, const QString &sNewEntityPName) override;
    void NotifyRenameAttributes(TEREntity *EREntity, const QString &sEntityPName, const QString &sOldAttributePName,
        const QString &sNewAttributePName) override;

    // Route of the current page in pixels, written by layout.
    TERPoint PDrawPoint1{-1, -1};
    TERPoint PDrawPoint2{-1, -1};
    TERPoint PDrawPoint3{-1, -1};
    TERPoint PDrawPoint4{-1, -1};
    QList<TERPoint> PDrawConnectLinePoints;
    TERRelLineMode PLineMode = lmAuto;
    QString Attributes1;
    QString Attributes2;
    QString Cardinarity1;
    QString Cardinarity2;
    TERRelationType RelationType1 = rtZeroOne;
    TERRelationType RelationType2 = rtZeroUpper;
    QString RelationCaption;
    bool NoDDL = false;
    QString PName;
    TColor LineColor = 0;
    QString FkOnDeleteOption;
    QString FkOnUpdateOption;
    float PBarPos1Min = -1;
    float PBarPos1MAX = -1;
    float PBarPos2Min = -1;
    float PBarPos2MAX = -1;
    float PBarPos3Min = -1;
    float PBarPos3MAX = -1;
    bool Dependence = false;

private:
    void DrawMark(TERMarkDirection Direction, double nX, double nY, TERRelationType RelationType, bool bParent,
        const QString &sCardinarity, const TERPen &Pen, const TERBrush &Brush) const;
    void DrawTerm(bool bParentEnd, bool bIsFocus, TColor Color);
    // The route runs horizontally out of the parent (see GetDragHandle).
    bool IsHorizontalFirst(bool bParentOn, bool bChildOn) const;

    TEREntity *FindEntity(const QString &sPName, int &nHint) const;
    TERRelationPosition *FindOrAddPosition(const QString &sPage);
    // Renames a column in one end's list; true when it was there.
    static bool RenameInList(QString &sAttributes, const QString &sOld, const QString &sNew);

    QString m_sEntityPName1;
    QString m_sEntityPName2;
    std::vector<TERRelationPageEntry> m_ssPositions;
    mutable int m_nLastEntity1Idx = 0;
    mutable int m_nLastEntity2Idx = 0;
};
