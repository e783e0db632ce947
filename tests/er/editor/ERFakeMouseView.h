/*
 * Lets the mouse controller run without a window. Scroll, zoom and page tab calls change state
 * that the matching getters report back, so a gesture of several steps sees its own earlier
 * effects. Other requests, such as draws, undo captions and deletions, are only noted in public
 * fields for a test to read. The image file choice is answered from a field set beforehand, while
 * screen size and resolution are fixed so that coordinates can be worked out by hand.
 */
#pragma once

#include "core/VelqError.h"
#include "ERTestDiagram.h"
#include "er/editor/ERMouseEditor.h"
#include "er/model/ERDocument.h"
#include "support/ERRecordingGraphics.h"
#include "support/TestData.h"

#include <QFile>
#include <QMap>

#include <gtest/gtest.h>

#include <algorithm>

// The window as the controller sees it: a document drawn on a recording
// surface, a scroll position, a zoom and page tabs, and what was asked.
class TFakeMouseView : public IERMouseEditorView
{
public:
    TFakeMouseView() { OpenLaidOut(Doc, G, QStringLiteral("mouse.kqer")); }

    TERDocument &Document() override { return Doc; }
    bool IsReadOnly() const override { return Doc.IsReadOnly(); }
    void Fit() override { Doc.Fit(); }
    void FitObjects(const QList<TERObject *> &Objects) override
    {
        for (TERObject *Object : Objects)
            Object->Fit();
    }
    // Both flags are packed into one number: 1 for draft, 2 for the full area, so a full draft
    // draw appends 3. The sum is formed first because + binds tighter than <<.
    void Draw(bool bDraftMode, bool bDrawFullArea) override { Draws << (bDraftMode ? 1 : 0) + (bDrawFullArea ? 2 : 0); }
    // Appends 0 or 1 just as Draw does without the full area, so the list alone does not tell a
    // partial draw from such a call.
    void DrawArea(bool bDraftMode, const QRect &, const QList<TERObject *> &) override { Draws << (bDraftMode ? 1 : 0); }
    int GetScrollPosH() const override { return nPosH; }
    void SetScrollPosH(int nPos) override { nPosH = std::clamp(nPos, 0, 5000); }
    int GetScrollPosV() const override { return nPosV; }
    void SetScrollPosV(int nPos) override { nPosV = std::clamp(nPos, 0, 5000); }
    // The delta is subtracted, so a positive one scrolls back: from 100, a delta of 30 gives 70.
    // Going through the setters keeps the limits, and a delta of 150 stops at 0.
    void ScrollBy(int nDeltaX, int nDeltaY) override
    {
        SetScrollPosH(nPosH - nDeltaX);
        SetScrollPosV(nPosV - nDeltaY);
    }
    // The origin moves against the scroll position: at the starting position of 100 it is 8 - 100
    // = -92 on both axes.
    QPoint PaintBoxOrigin() const override { return QPoint(8 - nPosH, 8 - nPosV); }
    QSize ScrollBoxSize() const override { return QSize(800, 600); }
    int PixelsPerInch() const override { return 96; }
    int GetScale() const override { return Doc.Scale(); }
    // A scale outside 20 to 200 is pulled to the nearer limit, so 500 becomes 200. The document is
    // fitted after the change so that its layout matches the new scale.
    void SetScale(int nScale) override
    {
        Doc.SetScale(std::clamp(nScale, 20, 200));
        Doc.Fit();
    }
    int PageTabIndex() const override { return Doc.Pages().IndexOf(Doc.CurrentPage()); }
    int PageTabCount() const override { return Doc.Pages().Count(); }
    void SetPageTabIndex(int nIdx) override { Doc.SetCurrentPage(Doc.Pages().Name(nIdx)); }
    void SetCursor(Qt::CursorShape Shape) override { Cursor = Shape; }
    void ShowModeMessage(const QString &sText) override { sPrompt = sText; }
    void ShowModeButtons(TfrmERMode Mode) override { ButtonMode = Mode; }
    void SetStatusText(int nPanel, const QString &sText) override { Status[nPanel] = sText; }
    void ShowFps(const QString &sText) override { sFps = sText; }
    void FocusDiagram() override { }
    void StartMouseMoveTimer() override { bTimer = true; }
    void StopMouseMoveTimer() override { bTimer = false; }
    bool PropertyClear() override
    {
        PropertyObject = nullptr;
        return false;
    }
    bool PropertyFollow(TERObject *Object) override
    {
        PropertyObject = Object;
        return false;
    }
    void PropertyShow() override { ++nPropertyShown; }
    void RegistUndo(const QString &sCaption, bool) override { Undo << sCaption; }
    void DeleteCommand() override { ++nDeletes; }
    void ShowAddRelAttributes(TERRelation &, TEREntity &, TEREntity &, bool bSelf) override
    {
        AddRelAsked << bSelf;
    }
    std::optional<QString> ChooseImageFile() override { return ImageFile; }
    // No file is opened: the name alone decides. The ending is compared with case, so "a.PNG"
    // throws like any other name that does not end in ".png".
    int PictureWidth(const QString &sFileName) override
    {
        if (!sFileName.endsWith(QStringLiteral(".png")))
            throw EVelqError(QStringLiteral("not a picture: ") + sFileName);
        return 800;
    }
    // Keeps what follows the last slash: "/a/b/c.png" gives "c.png", and a path without a slash
    // comes back whole.
    QString PathToRelative(const QString &sPath) const override { return sPath.section(QLatin1Char('/'), -1); }
    // The catalog work runs at once on the calling thread.
    void RunCatalogWork(TKqExConnection &, const std::function<void()> &Work) override { Work(); }

    TERRecordingGraphics G;
    TERDocument Doc;
    int nPosH = 100;
    int nPosV = 100;
    QList<int> Draws;
    Qt::CursorShape Cursor = Qt::ArrowCursor;
    // Starts non-empty so that clearing the prompt shows up as a change.
    QString sPrompt = QStringLiteral("prompt");
    TfrmERMode ButtonMode = emNormal;
    QMap<int, QString> Status;
    QString sFps;
    bool bTimer = false;
    TERObject *PropertyObject = nullptr;
    int nPropertyShown = 0;
    QStringList Undo;
    int nDeletes = 0;
    QList<bool> AddRelAsked;
    std::optional<QString> ImageFile;
};
