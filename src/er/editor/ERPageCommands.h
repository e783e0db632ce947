#pragma once

#include <QString>

class TERDocument;

// Whether a page still holds an object that would be lost with it: a
// single-page object standing on it or a multi-page object with a box on
// it. Relationship routes do not count. Names compare without regard to case.
bool ERPageHoldsObjects(const TERDocument &Document, const QString &sPage);
