#pragma once

#include "core/VelqError.h"
#include "settings/OptionTypes.h"

#include <QString>

#include <cmath>
#include <memory>

// Enumerations and small helpers shared by every ER model class. Stored
// coordinates are logical units of 0.1 millimetre; drawing coordinates are
// pixels of the current surface.

// Display level of a page: what an entity box shows.
enum TERViewMode : quint8
{
    vmEntity,
    vmKey,
    vmAttribute,
    vmAttrAndType,
    vmAttrAndType2,
    vmAttrLandP,
    vmAttrLandPandType,
    vmAttrLandPandType2
};

// Notation of relationship ends.
enum TERViewFormat : quint8
{
    vfIE,
    vfIDEF1X
};

// Order of tables in generated DDL.
enum TERCreateOrder : quint8
{
    coDefault,
    coPName,
    coLName,
    coTag,
    coDependent
};

// Fill of an entity box.
enum TEREffectMode : quint8
{
    emNone,
    emGradation
};

// Order in which a document writes its object sections: creation order, or
// front-most first (the clipboard's order).
enum TERSaveMode : quint8
{
    smComplate,
    smSimplicity
};

// Failures of the ER model that carry a user-facing text.
class EERError : public EVelqError
{
public:
    using EVelqError::EVelqError;
};

// Rounding to the nearest integer with halves to the even neighbour, as the
// whole ER model rounds.
inline int ERRound(double nValue)
{
    return static_cast<int>(std::nearbyint(nValue));
}

// Entity, attribute and page names compare without regard to case.
inline bool ERSameText(const QString &s1, const QString &s2)
{
    return s1.compare(s2, Qt::CaseInsensitive) == 0;
}

// A token that lives exactly as long as the record that holds it, so that a
// holder which must not reach a freed record (a script object) can tell that
// it is gone. Made on the first request; a copy of the record gets a token
// of its own, never its original's.
class TERLiveness
{
public:
    TERLiveness() = default;
    TERLiveness(const TERLiveness &) { }
    TERLiveness &operator=(const TERLiveness &) { return *this; }

    std::weak_ptr<const void> Token() const
    {
        if (!m_Token)
            m_Token = std::make_shared<char>(0);
        return m_Token;
    }

private:
    mutable std::shared_ptr<const void> m_Token;
};
