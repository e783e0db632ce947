#pragma once

#include "core/Utils.h"
#include "er/model/ERTypes.h"

#include <QList>
#include <QMargins>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class TERDocument;
class TEREntity;

// A box on a page: 0.1 millimetre in stored positions, pixels in drawing
// boxes. UseSize: the stored size is the box size (the user resized it);
// otherwise the layout computes it.
class TERPosition
{
public:
    virtual ~TERPosition() = default;

    float Top = 0;
    float Left = 0;
    float Width = 0;
    float Height = 0;
    bool UseSize = false;
};

// The left, top, width and height of a box, for drawing code:
// const auto [L, T, W, H] = BoxSides(Box);
struct TERBoxSides
{
    double L;
    double T;
    double W;
    double H;
};
inline TERBoxSides BoxSides(const TERPosition &P)
{
    return {P.Left, P.Top, P.Width, P.Height};
}

// The position class of entities.
class TEREntityPosition : public TERPosition
{
};

// Base of every diagram object and of the document. The document and the
// editor reach every kind only through these virtual operations.
class TERObject
{
public:
    explicit TERObject(TERDocument *Document);
    virtual ~TERObject() = default;
    TERObject(const TERObject &) = delete;
    TERObject &operator=(const TERObject &) = delete;

    TERDocument *Document() const { return m_Document; }
    void SetDocument(TERDocument *Document) { m_Document = Document; }

    bool Error = false;
    QString ErrorMessage;
    QString ModifiedDateTime;
    // Scratch mark of a running operation; never stored.
    QString OpeTag;
    // Creation order: the tick count at construction, after reading a file
    // the object's place in it.
    quint32 LoadOrder = 0;
    // Stacking rank: larger is in front.
    qint32 ZOrder = 0;
    TERLiveness Liveness;

    virtual void Fit();
    virtual void Draw(bool bIsFocus, bool bColor, bool bDraftMode);
    virtual bool IsOnXY(float nX, float nY) const;
    virtual TRect GetPRect() const;
    // How far the last draw reached beyond the box or route: a name wider
    // than its box, a caption; whole pixels.
    const QMargins &DrawnOverhang() const { return m_DrawnOverhang; }
    // True when the object lies wholly inside the rectangle.
    virtual bool IsOnRange(float nX1, float nY1, float nX2, float nY2) const;
    virtual int GetDragHandle(float nX, float nY) const;
    virtual void Move(float nLastX, float nLastY, float nX, float nY, int &nHandle, bool bSnap);
    // The cursor the point asks for; none leaves the cursor as it is.
    virtual std::optional<Qt::CursorShape> MouseCursorChange(int nX, int nY) const;
    virtual void Load(const QStringList &ssSource, int nStartLineNo);
    virtual void Save(QStringList &ssSource, TERSaveMode SaveMode) const;
    virtual void NotifyRenameEntity(TEREntity *EREntity, const QString &sOldEntityPName, const QString &sNewEntityPName);
    virtual void NotifyRenameAttributes(TEREntity *EREntity, const QString &sEntityPName,
        const QString &sOldAttributePName, const QString &sNewAttributePName);

    bool IsSelected() const;
    // Tolerance of the selection handles in screen pixels.
    int GetHandleSize() const;

protected:
    // The cursor of a handle of a selected box.
    std::optional<Qt::CursorShape> BoxCursor(int nX, int nY) const;

    TERDocument *m_Document;
    QMargins m_DrawnOverhang;
};

// An object on one page with one box (comments, shapes, lines).
class TERPageObject : public TERObject
{
public:
    explicit TERPageObject(TERDocument *Document);

    const QString &Page() const { return m_sPage; }
    void SetPage(const QString &sPage) { m_sPage = sPage; }
    TERPosition &LPosition() { return m_LPosition; }
    const TERPosition &LPosition() const { return m_LPosition; }
    TERPosition &PPosition() { return m_PPosition; }
    const TERPosition &PPosition() const { return m_PPosition; }
    bool IsOnCurrentPage() const;

    void Fit() override;
    TRect GetPRect() const override;
    bool IsOnXY(float nX, float nY) const override;
    bool IsOnRange(float nX1, float nY1, float nX2, float nY2) const override;
    int GetDragHandle(float nX, float nY) const override;
    void Move(float nLastX, float nLastY, float nX, float nY, int &nHandle, bool bSnap) override;
    std::optional<Qt::CursorShape> MouseCursorChange(int nX, int nY) const override;
    // Eight selection handles: the corners and edge midpoints of the box.
    void DrawHandles() const;
    // The one-page position: "Page", "Left" and "Top"; the page must exist.
    void Load_LPosition(const QStringList &ssSource, int nStartLineNo);
    void Save_LPosition(QStringList &ssSource) const;
    void Load(const QStringList &ssSource, int nStartLineNo) override;
    void Save(QStringList &ssSource, TERSaveMode SaveMode) const override;

private:
    QString m_sPage;
    TERPosition m_LPosition;
    TERPosition m_PPosition;
};

// One entry of a multi-page object's positions: the page name as first
// spelled, and the owned box on that page.
struct TERPagePosition
{
    QString sPage;
    std::unique_ptr<TERPosition> Position;
};

// An object with one box per page (entities, views, subtypes).
class TERMultiPageObject : public TERObject
{
public:
    explicit TERMultiPageObject(TERDocument *Document);

    const std::vector<TERPagePosition> &LPositions() const { return m_ssLPositions; }
    int ShowPageCount() const { return static_cast<int>(m_ssLPositions.size()); }
    TERPosition &PPosition() { return m_PPosition; }
    const TERPosition &PPosition() const { return m_PPosition; }

    // The box on a page (case-blind name), or none.
    TERPosition *GetPosition(const QString &sPage) const;
    // Finds or appends the page's box; sets Left and Top only.
    TERPosition *SetPosition(const QString &sPage, float nX, float nY);
    // Also sets the size, and UseSize.
    TERPosition *SetPosition(const QString &sPage, float nX, float nY, float nWidth, float nHeight);
    void DeletePosition(const QString &sPage);
    // Gives the first entry named sOldPage (case-blind) the name sNewPage.
    void RenamePositionPage(const QString &sOldPage, const QString &sNewPage);
    TERPosition *CurrentPosition() const;

    TRect GetPRect() const override;
    bool IsOnXY(float nX, float nY) const override;
    bool IsOnRange(float nX1, float nY1, float nX2, float nY2) const override;
    int GetDragHandle(float nX, float nY) const override;
    void Move(float nLastX, float nLastY, float nX, float nY, int &nHandle, bool bSnap) override;
    std::optional<Qt::CursorShape> MouseCursorChange(int nX, int nY) const override;
    virtual std::unique_ptr<TERPosition> CreatePositionObject() const;
    // The "Position" lines, one per page; at least one must name a page.
    void Load_LPositions(const QStringList &ssSource, int nStartLineNo);
    void Save_LPositions(QStringList &ssSource) const;
    void Load(const QStringList &ssSource, int nStartLineNo) override;
    void Save(QStringList &ssSource, TERSaveMode SaveMode) const override;

private:
    std::vector<TERPagePosition> m_ssLPositions;
    TERPosition m_PPosition;
};

// An ordered list of objects that owns none of them; may hold empty slots.
class TERObjectList : public QList<TERObject *>
{
public:
    using QList<TERObject *>::QList;

    // Front-most first; ties in creation order.
    void SortZOrder();
    void SortLoadOrder();
    // By an entity's PName, LName or Tag in dictionary order; a
    // relationship's key is its child's name, its own name and its creation
    // order; other objects have the empty key.
    void SortEntityPName();
    void SortEntityLName();
    void SortEntityTag();
    // Entities after the other objects, every child before its parents.
    void SortDependent();
};

// Selection handles and drags of a box in pixels.
namespace ERBox {
// The handle under a point: 1..8 clockwise from top left with 0 the body,
// -1 none; c is the tolerance in pixels.
int DragHandle(const TERPosition &Box, float c, float nX, float nY);
// Moves or resizes a box by a drag step; g is the snapping grid in pixels.
void Move(TERPosition &Box, float dx, float dy, int nHandle, bool bSnap, float g);
// The cursor of a handle; none for -1.
std::optional<Qt::CursorShape> HandleCursor(int nHandle);
} // namespace ERBox
