/*
 * Answers whether a page is still in use by walking the document's objects and stopping at the
 * first one found on it.
 */
#include "er/editor/ERPageCommands.h"

#include "er/model/ERDocument.h"
#include "er/model/ERObject.h"

bool ERPageHoldsObjects(const TERDocument &Document, const QString &sPage)
{
    // A null entry would fail both casts and be passed over.
    for (const TERObject *Object : Document.Objects()) {
        if (const auto *PageObject = dynamic_cast<const TERPageObject *>(Object)) {
            if (ERSameText(PageObject->Page(), sPage))
                return true;
        } else if (const auto *MultiPage = dynamic_cast<const TERMultiPageObject *>(Object)) {
            if (MultiPage->GetPosition(sPage))
                return true;
        }
    }
    return false;
}
