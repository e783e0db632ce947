#pragma once

#include "core/Colors.h"

#include <QString>

#include <functional>

class TERDocument;

// Random whole number from 0 to n - 1; the bend positions of new relationships.
using TERRandomSource = std::function<int(int n)>;
TERRandomSource DefaultERRandomSource();

// Bends of a new relationship on the document's current page: fixed for a
// table joined to itself, random multiples of 100 otherwise.
class TERRelation;
void PlaceNewRelation(TERDocument &Document, TERRelation &Relation, const TERRandomSource &Random);

// Guesses relationships from names and data types: a table whose key
// attributes reappear, by name and type, as consecutive attributes of another
// table is taken to be its parent.
class TEREstimateRelation
{
public:
    // The number of relationships appended at the end of the object list. The
    // document is neither marked modified nor redrawn.
    static int EstimateRelation(TERDocument &ERDocument, TColor Color);
    static int EstimateRelation(TERDocument &ERDocument, TColor Color, const TERRandomSource &Random);
};
