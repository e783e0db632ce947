#pragma once

#include "er/model/ERRelation.h"

#include <QString>
#include <QStringList>

#include <optional>

class TERDocument;
class TERObject;
struct TERMouseState;

// What the keyword dialog answered.
struct TERKeywordQuery
{
    QString sKeyword;
    bool bLName = false;
    bool bPName = false;
    bool bTag = false;
};

// What the object and selection commands need of their window.
class IERCommandHost
{
public:
    virtual ~IERCommandHost() = default;

    virtual TERDocument &Document() = 0;
    // The clicked object and the handle of the last press.
    virtual TERMouseState &MouseState() = 0;
    virtual void Fit() = 0;
    virtual void Draw(bool bDraftMode, bool bDrawFullArea) = 0;
    virtual void RegistUndo(const QString &sCaption, bool bModified) = 0;
    // --- The property window ---
    virtual bool PropertyVisible() const = 0;
    virtual TERObject *PropertyObject() const = 0;
    // The object shown has edits not applied yet.
    virtual bool PropertyHasEdits() const = 0;
    // Shows no object; none is asked about.
    virtual void PropertyClear() = 0;
    virtual void PropertyHide() = 0;
    // Shows the object and the window, not modal.
    virtual void PropertyShow(TERObject &Object) = 0;
    // The relationship page's line-mode list shows the mode.
    virtual void PropertyShowLineMode(TERRelLineMode Mode) = 0;
    // --- Dialogs: none when cancelled ---
    // The pages to show an object on, from the pages of the document (in
    // page order) with those it stands on checked; the checked pages.
    virtual std::optional<QStringList> ChooseShowPages(const QStringList &ssPages, const QStringList &ssChecked) = 0;
    // The page to move page objects to; an empty name when none was chosen.
    virtual std::optional<QString> ChooseMovePage(const QStringList &ssPages) = 0;
    virtual std::optional<TERKeywordQuery> AskKeyword() = 0;
    // The query designer over the document; the edited query.
    virtual std::optional<QString> DesignQuery(const QString &sQuery) = 0;
    // --- The clipboard's text ---
    virtual QString ClipboardText() const = 0;
    virtual void SetClipboardText(const QString &sText) = 0;
};

// The commands of the object pop-up and of the edit menu's selection items
// on a window's document: each checks read-only mode where it changes the
// diagram, asks its questions by message box, refreshes and redraws, and
// records its one undo step.
class TERObjectCommands
{
public:
    explicit TERObjectCommands(IERCommandHost &Host) : m_Host(Host) { }

    // Deletes the selection after asking; deleting a relationship treats
    // the child's columns by the option ERDelRelationMode (0 ask once, 1
    // delete, 2 keep). Raises when the property window holds edits of a
    // selected object.
    void Delete();
    void AlignVartical();
    void AlignHorizontal();
    // The selected objects in selection order to the front (the last one
    // front-most) or to the back (the last one back-most).
    void ToTop();
    void ToLast();
    // Turns the automatic size of the selected entities on the current page
    // on or off; turned off, a box keeps the size it is drawn in.
    void AutoSize();
    // The pages the selected entities, views and subtypes stand on.
    void AssignPage();
    // Moves the selected comments, shapes and lines to another page.
    void MovePage();
    void SetSelectedRelationLineMode(TERRelLineMode Mode);
    // Removes the free-connect vertex the last press took.
    void RemovePoint();
    // The side the page-out stub of the first selected relationship leaves
    // from: "L" or "R".
    void SetTermPos(const QString &sSide);
    void ViewQueryDesigner();

    // --- Clipboard ---
    // The selection as text on the clipboard, also in read-only mode.
    void Copy();
    // Copies and deletes the selection; asks nothing and keeps the child
    // columns of relationships. Raises when the property window holds edits
    // of a selected object.
    void Cut();
    // The clipboard holds diagram text and the document is writable.
    bool CanPaste();
    // The clipboard's objects onto the current page, selected; each paste
    // before the next click lands one snap interval further.
    void Paste();

    // --- Selection (no undo step) ---
    void SelectForPage();
    void SelectAll();
    void SelectAllEntity();
    void SelectAllRelation();
    // Adds the entities whose names or tag hold the keyword; answers how
    // many were added, and says so when any were.
    int SelectFromKeyword();
    // Adds to the selection the entities whose texts hold the keyword (ASCII
    // letters in any case); an empty keyword matches nothing.
    static int SelectByKeyword(TERDocument &Doc, const TERKeywordQuery &Query);
    // The text the diagram marks in red, asked for in an input box.
    void FindAttribute();
    void FindAttributeCancel();

private:
    bool ReadOnly();
    // The property window lets the selected objects go, or raises with the
    // text when it holds edits of one of them.
    void ReleaseFromProperty(const QString &sRefusal);
    void Align(bool bVartical);
    void Refresh();
    void AddToSelection(TERObject *Object);

    IERCommandHost &m_Host;
};
