/*
 * Carries a parent entity's primary key into a child entity as foreign-key columns and records the
 * column names on the relation. Apply walks the parent's key attributes, copies each one, cleans
 * its data type through StripAutoNumbering, gives it a free name and inserts it into the child.
 * The Strip functions work on the type text alone: they step through its tokens with TTypeTokens,
 * cut out the first match and return the input unchanged when nothing matches. They run as a chain
 * whose order matters.
 */
#include "er/editor/ERAddRelAttributes.h"

#include "er/model/ERAttribute.h"
#include "er/model/EREntity.h"
#include "er/model/ERRelation.h"
#include "sql/SqlScanner.h"

#include <exception>
#include <memory>

namespace {

// Reads a type text token by token (1-based positions), blanks skipped after
// each token.
struct TTypeTokens
{
    // Held by reference, so the string given to the constructor must outlive this object.
    const QString &sText;
    int nPos = 1;

    // Past the first token, which is the type name.
    explicit TTypeTokens(const QString &sType)
        : sText(sType)
    {
        Next();
    }
    bool AtEnd() const { return nPos > sText.size(); }
    QString Peek() const { return GetSqlToken(sText, nPos, false, {}); }
    // The token at the position, the position moved past it and the blanks.
    QString Next()
    {
        const QString sToken = Peek();
        // Moving on by at least one character keeps the loops that run until AtEnd going forward
        // even when an empty token comes back.
        nPos = SkipBlanks(sText, nPos + std::max<int>(sToken.size(), 1), true);
        return sToken;
    }
    static bool Is(const QString &sToken, QLatin1StringView sKeyword) { return AsciiUpperCase(sToken) == sKeyword; }
    // After a keyword: the end of its bracket group when one opens here,
    // else here.
    int AfterGroup() const
    {
        // Next has already skipped the blanks after the keyword, so a group set off by a space is
        // found as well.
        if (nPos <= sText.size() && sText.at(nPos - 1) == u'(')
            return SkipBracketGroup(sText, nPos, false, true, {}, false);
        return nPos;
    }
    // The text without the 1-based range [nFrom, nTo).
    QString Without(int nFrom, int nTo) const { return sText.left(nFrom - 1) + sText.mid(nTo - 1); }
};

} // namespace

QString TERAddRelAttributes::StripGeneratedIdentity(const QString &sDataType)
{
    TTypeTokens Tokens(sDataType);
    while (!Tokens.AtEnd()) {
        const int nStart = Tokens.nPos;
        if (!TTypeTokens::Is(Tokens.Next(), QLatin1StringView("GENERATED")))
            continue;
        // A GENERATED without the whole sequence is passed over.
        const int nAfter = Tokens.nPos;
        // Each Next runs only if the word before it matched, so the position reached on a mismatch
        // varies.
        if (TTypeTokens::Is(Tokens.Next(), QLatin1StringView("ALWAYS"))
            && TTypeTokens::Is(Tokens.Next(), QLatin1StringView("AS"))
            && TTypeTokens::Is(Tokens.Next(), QLatin1StringView("IDENTITY")))
            return Tokens.Without(nStart, Tokens.AfterGroup());
        // Back to just after GENERATED, so that words read during the failed test are looked at
        // again, such as a second GENERATED that starts a full sequence.
        Tokens.nPos = nAfter;
    }
    return sDataType;
}

QString TERAddRelAttributes::StripIdentity(const QString &sDataType)
{
    TTypeTokens Tokens(sDataType);
    while (!Tokens.AtEnd()) {
        const int nStart = Tokens.nPos;
        // In "int IDENTITY(1,1)" the keyword starts at 5 and the group ends before 18, which
        // leaves "int " with its blank.
        if (TTypeTokens::Is(Tokens.Next(), QLatin1StringView("IDENTITY")))
            return Tokens.Without(nStart, Tokens.AfterGroup());
    }
    return sDataType;
}

QString TERAddRelAttributes::StripAutoIncrement(const QString &sDataType)
{
    static constexpr QLatin1StringView kKeyword("AUTO_INCREMENT");
    TTypeTokens Tokens(sDataType);
    while (!Tokens.AtEnd()) {
        const int nStart = Tokens.nPos;
        // The cut ends with the keyword itself, not at the token position, so blanks after it stay
        // in the text.
        if (TTypeTokens::Is(Tokens.Next(), kKeyword))
            return Tokens.Without(nStart, nStart + int(kKeyword.size()));
    }
    return sDataType;
}

QString TERAddRelAttributes::SerialToInteger(const QString &sDataType)
{
    // Only the first six characters are compared and whatever follows them is kept. Exact upper
    // case gives INTEGER, any other casing such as "Serial" gives integer.
    const QString sHead = sDataType.left(6);
    if (sHead == QLatin1StringView("SERIAL"))
        return QStringLiteral("INTEGER") + sDataType.mid(6);
    if (sHead.compare(QLatin1StringView("SERIAL"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("integer") + sDataType.mid(6);
    return sDataType;
}

QString TERAddRelAttributes::StripAutoNumbering(const QString &sDataType)
{
    // The innermost call must come first: StripIdentity would take the IDENTITY out of "GENERATED
    // ALWAYS AS IDENTITY" and leave the other three words behind.
    return SerialToInteger(StripAutoIncrement(StripIdentity(StripGeneratedIdentity(sDataType))));
}

void TERAddRelAttributes::Apply(TERRelation &Relation, const TEREntity &Parent, TEREntity &Child, int nAddMode)
{
    if (nAddMode != ramKeyPart && nAddMode != ramData)
        return;
    const bool bKeyPart = nAddMode == ramKeyPart;
    TERAttributeList &ChildAttributes = Child.Attributes();
    int nInsertAt = ChildAttributes.Count();
    int nKeyIdx = -1;
    // New key columns go right behind the child's last key column and continue its numbering. With
    // keys at positions 0 and 3, nInsertAt becomes 4 and nKeyIdx 2. As ordinary columns they go to
    // the end.
    if (bKeyPart) {
        nInsertAt = 0;
        nKeyIdx = 0;
        for (int i = 0; i < ChildAttributes.Count(); ++i) {
            if (ChildAttributes.GetAttribute(i)->KeyIdx != -1) {
                nInsertAt = i + 1;
                ++nKeyIdx;
            }
        }
    }
    QStringList added;
    for (const TERAttribute *Source : Parent.Attributes()) {
        if (Source->KeyIdx == -1)
            continue;
        auto Attribute = std::make_unique<TERAttribute>();
        // The copy starts out equal to the parent's attribute; type, names, key index and
        // foreign-key flag are then overwritten as the child needs them.
        Source->CopyTo(*Attribute);
        try {
            Attribute->DataType = StripAutoNumbering(Source->DataType);
        } catch (const std::exception &) {
            // The parent's type as it stands is still a usable type.
            Attribute->DataType = Source->DataType;
        }
        // Copies inserted earlier in this loop are found too. If "id" and "id_2" are taken, the
        // new column becomes "id_3"; the logical name gets the same suffix without a test of its
        // own.
        if (ChildAttributes.FindAttribute(Attribute->PName)) {
            int n = 2;
            while (ChildAttributes.FindAttribute(Attribute->PName + u'_' + QString::number(n)))
                ++n;
            const QString sSuffix = u'_' + QString::number(n);
            Attribute->PName += sSuffix;
            Attribute->LName += sSuffix;
        }
        Attribute->KeyIdx = bKeyPart ? nKeyIdx++ : -1;
        Attribute->IsFkFlag = true;
        // Noted after the renaming, so the relation lists the name the child really uses.
        added << Attribute->PName;
        ChildAttributes.InsertAttribute(nInsertAt++, std::move(Attribute));
    }
    Relation.Attributes2 = added.join(u',');
    Relation.Attributes1 = Parent.GetPk();
    // Set only for key columns; as ordinary columns the relation keeps the value it had.
    if (bKeyPart)
        Relation.Dependence = true;
}
