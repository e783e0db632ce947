#include "er/model/ERPageKinds.h"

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
