/*
 * Stands in for the application window so that object commands can run without one. Its overrides
 * work on the document held here, note the call in a public field, or answer with what a test has
 * put into such a field. A test sets the selection and the answers, runs a command against this
 * object, then reads the fields and the document. The lookup helpers search that same document, so
 * the pointers they return can go straight into Select.
 */
#pragma once

#include "ERTestDiagram.h"
#include "er/editor/ERMouseEditor.h"
#include "er/editor/ERObjectCommands.h"
#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"
#include "er/model/ERPageKinds.h"
#include "er/model/ERRelation.h"
#include "support/ERRecordingGraphics.h"
#include "support/FakeShellServices.h"
#include "support/OptionRestorer.h"

#include <gtest/gtest.h>

// The window as the object commands see it: the small command diagram laid
// out on a recording surface, a property window and dialogs answered from
// the test, and what was asked.
//   Main:   CUSTOMER, ORDERS, ITEM, V_CUST, a comment; CUSTOMER->ORDERS
//           (child column CUST_ID), ORDERS->ITEM (child column ORDER_ID),
//           PRODUCT->ITEM (only ITEM here), CUSTOMER->GHOST (missing end).
//   Sheet2: ITEM, PRODUCT.
class TFakeCommandHost : public IERCommandHost
{
public:
    TFakeCommandHost() { OpenLaidOut(Doc, G, QStringLiteral("commands.kqer")); }

    TERDocument &Document() override { return Doc; }
    TERMouseState &MouseState() override { return State; }
    void Fit() override
    {
        ++nFits;
        Doc.Fit();
    }
    void Draw(bool, bool) override { ++nDraws; }
    // Caption and flag go into two lists in step: entry i of Undo belongs to entry i of
    // UndoModified.
    void RegistUndo(const QString &sCaption, bool bModified) override
    {
        Undo << sCaption;
        UndoModified << bModified;
    }
    bool PropertyVisible() const override { return bPropertyVisible; }
    TERObject *PropertyObject() const override { return pPropertyObject; }
    bool PropertyHasEdits() const override { return bPropertyEdits; }
    // Drops only the object and leaves the window's visibility alone, just as PropertyHide keeps
    // the object. A test can tell the two calls apart by looking at both fields.
    void PropertyClear() override { pPropertyObject = nullptr; }
    void PropertyHide() override { bPropertyVisible = false; }
    void PropertyShow(TERObject &Object) override
    {
        pPropertyObject = &Object;
        bPropertyVisible = true;
    }
    void PropertyShowLineMode(TERRelLineMode Mode) override { nPropertyLineMode = Mode; }
    // The offered pages are stored before answering, so a test can check what the dialog would
    // have listed. ShowPages is empty until a test fills it, and then the caller gets no choice at
    // all.
    std::optional<QStringList> ChooseShowPages(const QStringList &ssPages, const QStringList &ssChecked) override
    {
        OfferedPages = ssPages;
        OfferedChecked = ssChecked;
        return ShowPages;
    }
    std::optional<QString> ChooseMovePage(const QStringList &) override { return MovePage; }
    std::optional<TERKeywordQuery> AskKeyword() override { return Keyword; }
    std::optional<QString> DesignQuery(const QString &) override { return Query; }
    QString ClipboardText() const override { return sClipboard; }
    void SetClipboardText(const QString &sText) override { sClipboard = sText; }

    TEREntity *Entity(const char *pszName) { return Doc.SearchEntity(QString::fromLatin1(pszName)); }
    // The relationship from one entity to another.
    TERRelation *Relation(const char *pszParent, const char *pszChild)
    {
        // Objects of other kinds fail the cast and are passed over. Names are compared, not
        // entities, so a relationship whose end is missing, such as CUSTOMER to GHOST, is found as
        // well.
        for (TERObject *Object : Doc.Objects())
            if (auto *R = dynamic_cast<TERRelation *>(Object);
                R && R->EntityPName1() == QLatin1String(pszParent) && R->EntityPName2() == QLatin1String(pszChild))
                return R;
        return nullptr;
    }
    template<typename T> T *First()
    {
        for (TERObject *Object : Doc.Objects())
            if (auto *Found = dynamic_cast<T *>(Object))
                return Found;
        return nullptr;
    }
    // The list holds non-const pointers, hence the cast; the object is only compared. One that is
    // not in the list gives -1.
    int IndexOf(const TERObject *Object) const { return int(Doc.Objects().indexOf(const_cast<TERObject *>(Object))); }
    void Select(const QList<TERObject *> &Objects) { Doc.SelectedObjects() = Objects; }

    TERRecordingGraphics G;
    TERDocument Doc;
    TERMouseState State;
    int nFits = 0;
    int nDraws = 0;
    QStringList Undo;
    QList<bool> UndoModified;
    bool bPropertyVisible = false;
    TERObject *pPropertyObject = nullptr;
    bool bPropertyEdits = false;
    // Keeps the last mode passed to PropertyShowLineMode as a plain number, starting at -1 before
    // the first call.
    int nPropertyLineMode = -1;
    std::optional<QStringList> ShowPages;
    QStringList OfferedPages;
    QStringList OfferedChecked;
    std::optional<QString> MovePage;
    std::optional<TERKeywordQuery> Keyword;
    std::optional<QString> Query;
    QString sClipboard;
};
