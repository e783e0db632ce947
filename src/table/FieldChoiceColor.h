#pragma once

#include "core/Colors.h"

#include <QString>

// Value colouring of result rows: one program-wide map from a key (the texts
// of the chosen fields, each followed by a tab) to a colour, shared by every
// window, so equal values share one colour everywhere. Main thread only.

// A random light colour.
TColor NewFieldChoiceColor();
// The colour of the key; a new key gets a new light colour.
TColor FieldChoiceColor(const QString &sKey);
// Forgets every key.
void ClearFieldChoiceColors();
