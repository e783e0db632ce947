#pragma once

#include "script/KqERSupport.h"

#include <memory>

class TERDocument;

namespace KqScript {

class IKqERWindow;

// The script class "KqERDocument": one ER document's settings, DDL options,
// objects, selection, common attributes, domains and pages, with load, save
// and createDDL. A thin view: every read and write goes to the model at
// once. Main thread.
class TKqERDocument : public TJObject
{
public:
    // The document of an ER editor window, which owns it and does the file
    // and DDL work; the document is held weakly (gone with its window).
    TKqERDocument(TERDocument *Document, IKqERWindow *Window);
    // A document of its own, freed with this object. ClassOperations, when
    // given, does the file and DDL work; without them files are read and
    // written on the model alone and createDDL offers neither dialog nor SQL
    // editor.
    explicit TKqERDocument(std::unique_ptr<TERDocument> Document, IKqERWindow *ClassOperations = nullptr);
    ~TKqERDocument() override;

    bool MainThread() const override { return true; }
    // The model document; raises the invalid-access error when it is gone.
    TERDocument &Document() const { return m_Document.Get(); }

private:
    void RegistMembers();
    void RegistProperties();
    void Load(const QString &sFileName);
    void Save(const QString &sFileName);
    QString CreateDDL(bool bShowDialog, bool bOpenInSqlEditor);

    std::unique_ptr<TERDocument> m_OwnDocument;
    TERWeak<TERDocument> m_Document;
    IKqERWindow *m_frmER = nullptr;
    IKqERWindow *m_ClassOperations = nullptr;
    TJObjectPtr m_Objects;
    TJObjectPtr m_SelectedObjects;
    TJObjectPtr m_CommonAttributes;
    TJObjectPtr m_Domains;
    TJObjectPtr m_Pages;
};

} // namespace KqScript
