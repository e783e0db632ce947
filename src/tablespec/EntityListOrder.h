#pragma once

#include <vector>

class TERDocument;
class TEREntity;

// The orders the entity lists of the definition dialogs offer.
enum TListEntityMode
{
    lemPhisical,
    lemLogical,
    lemTag
};

// The entities and views of the document (never subtypes) sorted by the
// physical name, or by the logical name or the tag followed by the physical
// name, in character code order with a-z folded to upper case only; equal
// keys keep the document's order. A mode outside the three lists nothing.
std::vector<TEREntity *> ListEntity(const TERDocument &Document, TListEntityMode Mode);
