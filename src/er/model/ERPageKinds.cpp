/*
 * Gives the dash patterns of line types and the starting box sizes of new page objects.
 */
#include "er/model/ERPageKinds.h"

// Lengths alternate dash and gap. ltNone also gets the empty pattern, so callers must tell it from
// ltSolid themselves.
QList<qreal> ERDashPattern(TERLineType LineType)
{
    switch (LineType) {
    case ltDash:
        return {2, 2};
    case ltDashDot:
        return {6, 2, 2, 2};
    case ltDashDotDot:
        return {6, 2, 2, 2, 2, 2};
    default:
        return {};
    }
}

TERComment::TERComment(TERDocument *Document)
    : TERPageObject(Document)
{
    LPosition().Width = 200;
    LPosition().Height = 60;
}

TERLine::TERLine(TERDocument *Document)
    : TERPageObject(Document)
{
    LPosition().Width = 200;
    LPosition().Height = 200;
}

TERShape::TERShape(TERDocument *Document)
    : TERPageObject(Document)
{
}
