#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TERDocument;
class TEREntity;
class TERObject;
class TERPageObject;
class TERRelation;
class TKqExConnection;

// The editing modes of the diagram window, in the order of its mode
// commands.
enum TfrmERMode
{
    emNormal,
    emSelect,
    emAddEntity,
    emAddRelation1,
    emAddRelation2,
    emAddComment,
    emAddView,
    emAddSubtype,
    emAddLine,
    emAddShapeRectangle,
    emAddShapeRoundRect,
    emAddShapeEllipse,
    emAddShapeRound,
    emAddShapeCross,
    emAddShapeStickMan,
    emAddShapeAllowUpper,
    emAddShapeAllowLower,
    emAddShapeAllowLeft,
    emAddShapeAllowRight,
    emAddShapeDatabase,
    emAddShapeMail,
    emAddShapeWindow,
    emAddImage
};

// What a press, a drag and a release on the diagram leave behind; the
// window and its commands read and set it too.
struct TERMouseState
{
    TfrmERMode m_nMode = emNormal;
    // The object clicked last, -1 for none.
    int m_nSelectedIdx = -1;
    // The object the press grabbed (-1: empty space, so a drag pans) and
    // its handle.
    int m_nDragItemIdx = -1;
    int m_nDragItemDragHandle = -1;
    // Something moved since the press: the release makes one undo step.
    bool m_bObjectMovingFlag = false;
    // The start of a running rubber band, -1 when none runs.
    int m_nSelectX = -1;
    int m_nSelectY = -1;
    int m_nLastMouseX = 0;
    int m_nLastMouseY = 0;
    quint64 m_nLastMouseMoveTick = 0;
    bool m_bMouseLButtonDown = false;
    bool m_bMouseRButtonDown = false;
    // The parent a new relationship starts from.
    int m_nAddRelationIdx1 = -1;
    int m_nPasteBias = 0;
};

// What the editing of the diagram needs of its window; positions are pixels
// of the page image (the paint box).
class IERMouseEditorView
{
public:
    virtual ~IERMouseEditorView() = default;

    virtual TERDocument &Document() = 0;
    virtual bool IsReadOnly() const = 0;
    virtual void Fit() = 0;
    // Lays out only these objects, as a drag step needs.
    virtual void FitObjects(const QList<TERObject *> &Objects) = 0;
    virtual void Draw(bool bDraftMode, bool bDrawFullArea) = 0;
    // Redraws what a drag step changed: this part of the page, in pixels,
    // where the Moving objects (the moved ones and their lines) went.
    virtual void DrawArea(bool bDraftMode, const QRect &Area, const QList<TERObject *> &Moving) = 0;
    // --- View ---
    virtual int GetScrollPosH() const = 0;
    virtual void SetScrollPosH(int nPos) = 0;
    virtual int GetScrollPosV() const = 0;
    virtual void SetScrollPosV(int nPos) = 0;
    // Pans the view: the page moves by the deltas under the view.
    virtual void ScrollBy(int nDeltaX, int nDeltaY) = 0;
    // Where the paint box's top-left pixel stands in the scroll box, and the
    // scroll box's visible size.
    virtual QPoint PaintBoxOrigin() const = 0;
    virtual QSize ScrollBoxSize() const = 0;
    virtual int PixelsPerInch() const = 0;
    virtual int GetScale() const = 0;
    virtual void SetScale(int nScale) = 0;
    virtual int PageTabIndex() const = 0;
    virtual int PageTabCount() const = 0;
    virtual void SetPageTabIndex(int nIdx) = 0;
    // --- Feedback ---
    virtual void SetCursor(Qt::CursorShape Shape) = 0;
    // The prompt of a mode; an empty text hides it.
    virtual void ShowModeMessage(const QString &sText) = 0;
    virtual void ShowModeButtons(TfrmERMode Mode) = 0;
    virtual void SetStatusText(int nPanel, const QString &sText) = 0;
    virtual void ShowFps(const QString &sText) = 0;
    virtual void FocusDiagram() = 0;
    virtual void StartMouseMoveTimer() = 0;
    virtual void StopMouseMoveTimer() = 0;
    // --- Other windows and commands ---
    // The property window: none empties it; an object is shown when the
    // window shows objects on a click (visible, or a visual style active).
    // True when the window asked about its unapplied edits first.
    virtual bool PropertyClear() = 0;
    virtual bool PropertyFollow(TERObject *Object) = 0;
    virtual void PropertyShow() = 0;
    virtual void RegistUndo(const QString &sCaption, bool bModified) = 0;
    virtual void DeleteCommand() = 0;
    // The columns the parent's key brings into the child of a new
    // relationship; bSelf disables adding them to the key.
    virtual void ShowAddRelAttributes(TERRelation &Relation, TEREntity &Parent, TEREntity &Child, bool bSelf) = 0;
    // The picture file dialog: none when cancelled.
    virtual std::optional<QString> ChooseImageFile() = 0;
    // The width in pixels of a picture file; raises when it is no picture.
    virtual int PictureWidth(const QString &sFileName) = 0;
    virtual QString PathToRelative(const QString &sPath) const = 0;
    // Runs catalog reads of the connection off the user-interface thread;
    // raises their error, or the silent abort when the user cancels.
    virtual void RunCatalogWork(TKqExConnection &Connection, const std::function<void()> &Work) = 0;
};

// A table or view as the catalog gives it for a drop, its comments whole.
struct TERDroppedColumn
{
    QString Name;
    QString DataType;
    bool NotNull = false;
    QString DefaultValue;
    QString Comment;
};

struct TERDroppedTable
{
    QString SchemaName;
    QString TableName;
    QString Comment;
    // A view's source text.
    QString Source;
    // Comma text of the key columns in key order.
    QString PrimaryKey;
    std::vector<TERDroppedColumn> Columns;
};

// Turns mouse and key input on the diagram into edits: modes, selection by
// click and rubber band, drags through the objects' handles, panning, edge
// scrolling, snapping, keys, and tables dropped from the database tree.
class TERMouseEditor
{
public:
    TERMouseEditor(TERMouseState &State, IERMouseEditorView &View);

    // The clock of the edge scrolling in milliseconds; tests set their own.
    std::function<quint64()> GetTickCount;

    // The object under a pixel: a selected relationship's handles first,
    // then every object front to back; -1 for none.
    int GetXYObjectIdx(int nX, int nY) const;
    // None for an index out of range.
    TERObject *GetERObject(int nIdx) const;
    // The selection becomes the objects wholly inside the rectangle; page
    // objects only from the current page.
    void RangeSelect(int nX1, int nY1, int nX2, int nY2);
    void MouseCursorChange(int nX, int nY);

    void MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int nX, int nY);
    void MouseMove(Qt::KeyboardModifiers Shift, int nX, int nY);
    void MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int nX, int nY);
    void DblClick();
    // While the left button is held the drag goes on with the mouse at rest.
    void MouseMoveTimerTimer();
    // True when the key was used up. bScrollBoxActive: the diagram has the
    // focus (the arrows act on it only then).
    bool KeyDown(int nKey, Qt::KeyboardModifiers Shift, bool bScrollBoxActive);

    // A table or view dropped from the database tree at a pixel; the
    // catalog is read first, so an error or a cancel adds nothing.
    void AddEntityFromTable(TKqExConnection &Connection, const QString &sFullTableName, bool bView, int nX, int nY);
    // The diagram part of a drop, from what the catalog gave.
    void AddEntityFromCatalog(const TERDroppedTable &Table, bool bView, int nX, int nY);
    // The logical name is the text before the first tab, CR or LF, the
    // comment the rest, both trimmed.
    static void SplitLogicalNameAndComment(const QString &sText, QString &sLName, QString &sComment);
    // What the catalog says of one table or view; runs on any thread.
    static TERDroppedTable ReadCatalog(TKqExConnection &Connection, const QString &sFullTableName, bool bView);

private:
    TERDocument &Doc() const;
    bool ReadOnly() const;
    // A click of an add mode; answers the hit index.
    int AddObjectAt(Qt::KeyboardModifiers Shift, int nX, int nY);
    int AddRelation(int nX, int nY);
    int AddImage(int nX, int nY);
    // A new comment, shape or line front-most on the current page at a pixel.
    void InsertPageObject(std::unique_ptr<TERPageObject> Object, int nX, int nY);
    // Ends an add with its undo step, the new front-most object clicked.
    int FinishAdd(const QString &sCaption);
    void ShowSelectedEntity(TERObject *Object);
    void EdgeScroll(quint64 nTick, int &nX, int &nY);
    // The objects and the relationships that end at any box among them.
    QList<TERObject *> WithTheirRelations(const QList<TERObject *> &Objects) const;
    void MoveClickedObject(int nDx, int nDy);
    // The grid of a drag in pixels at the current zoom.
    double DragGrid() const;
    int SnapToGrid(int nValue, double g) const;

    TERMouseState &m_State;
    IERMouseEditorView &m_View;
};
