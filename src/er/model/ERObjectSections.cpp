// The sections of the ER document text for page objects, multi-page
// objects, entities and relationships.
#include "core/ListErrors.h"
#include "er/model/ERDocument.h"
#include "er/model/EREntity.h"
#include "er/model/ERRelation.h"
#include "er/model/ERTextFormat.h"

#include <QRegularExpression>

using namespace ERText;

namespace {

// The page name as the document's page list spells it.
QString PageSpelling(const TERDocument *Document, const QString &sPage)
{
    // Load_LPositions stores page names in upper case, and this brings back the list's own
    // spelling for saving. Without a document, or for a page not in the list, the name is returned
    // as given.
    const int nIdx = Document ? Document->Pages().IndexOf(sPage) : -1;
    return nIdx < 0 ? sPage : Document->Pages().Name(nIdx);
}

QString Round(float nValue)
{
    // Positions are floats in memory but whole numbers in the text, so 12.4 is written as 12.
    return QString::number(ERRound(nValue));
}

const QString &Field(const QStringList &fields, int nIdx)
{
    // QStringList::at requires a valid index, so a line with too few fields has to be caught
    // first. The result refers into the list, which must outlive it.
    CheckListIndex(nIdx, fields.size());
    return fields.at(nIdx);
}

} // namespace

// --- One-page position ------------------------------------------------------

void TERPageObject::Load_LPosition(const QStringList &ssSource, int nStartLineNo)
{
    // The comparisons rely on ForEachKey giving keys in upper case, as Save_LPosition writes them
    // in mixed case. A key that is absent leaves its member as it was, so without a Page line the
    // page taken from the document at construction stands.
    ForEachKey(ssSource, nStartLineNo, [this](const QString &sKey, const QString &sValue, int) {
        if (sKey == QLatin1String("PAGE"))
            m_sPage = Unescape(sValue);
        else if (sKey == QLatin1String("LEFT"))
            m_LPosition.Left = static_cast<float>(ToInt(sValue));
        else if (sKey == QLatin1String("TOP"))
            m_LPosition.Top = static_cast<float>(ToInt(sValue));
    });
    // Checked after the loop because the keys may come in any order. An object without a document
    // has no page list to check against, so loading it fails here too.
    if (!m_Document || m_Document->Pages().IndexOf(m_sPage) < 0)
        throw EERLoadError(nStartLineNo, QStringLiteral("%1 はページとして定義されていません。").arg(m_sPage));
}

void TERPageObject::Save_LPosition(QStringList &ssSource) const
{
    // Width and Height are not part of this form; a class that needs them stored has to write and
    // read them itself.
    ssSource << QStringLiteral("Page=") + Escape(m_sPage) << QStringLiteral("Left=") + Round(m_LPosition.Left)
             << QStringLiteral("Top=") + Round(m_LPosition.Top);
}

void TERPageObject::Load(const QStringList &ssSource, int nStartLineNo)
{
    // Reads only the page and the top left corner. A derived class must read its other keys,
    // including the ZOrder line that Save adds.
    Load_LPosition(ssSource, nStartLineNo);
}

void TERPageObject::Save(QStringList &ssSource, TERSaveMode SaveMode) const
{
    Save_LPosition(ssSource);
    TERObject::Save(ssSource, SaveMode);
}

// --- Per-page positions -----------------------------------------------------

void TERMultiPageObject::Load_LPositions(const QStringList &ssSource, int nStartLineNo)
{
    ForEachKey(ssSource, nStartLineNo, [this](const QString &sKey, const QString &sValue, int) {
        if (sKey != QLatin1String("POSITION"))
            return;
        const QStringList fields = ReadCsv(sValue);
        // The page name, left and top are the least a position needs; a shorter line is skipped
        // without an error.
        if (fields.size() < 3)
            return;
        const QString sPage = Unescape(fields.at(0)).toUpper();
        const int nLeft = ToInt(fields.at(1));
        const int nTop = ToInt(fields.at(2));
        // A position on a page the document does not list is dropped, not reported. The object
        // still loads if another line names a listed page.
        if (!m_Document || m_Document->Pages().IndexOf(sPage) < 0)
            return;
        TERPosition *Position = SetPosition(sPage, static_cast<float>(nLeft), static_cast<float>(nTop));
        // A second line for the same page reuses the entry, and SetPosition leaves its flag alone.
        // Clearing it here keeps a size from the earlier line from surviving a later line that has
        // none.
        Position->UseSize = false;
        // Three fields such as "MAIN",100,200 leave the size to the layout; five such as
        // "MAIN",100,200,300,150 fix it at 300 by 150.
        if (fields.size() >= 5 && !fields.at(3).isEmpty()) {
            Position->Width = static_cast<float>(ToInt(fields.at(3)));
            Position->Height = static_cast<float>(ToInt(fields.at(4)));
            Position->UseSize = true;
        }
    });
    // Counts the entries the object holds, after lines with unknown pages and short lines have
    // been skipped.
    if (ShowPageCount() == 0)
        throw EERLoadError(nStartLineNo, QStringLiteral("オブジェクトはどのページにも配置されていません。"));
}

void TERMultiPageObject::Save_LPositions(QStringList &ssSource) const
{
    // Written in list order, so after loading the same entry is first again;
    // TEREntity::SaveFirstPosition depends on which one that is.
    for (const TERPagePosition &entry : m_ssLPositions) {
        const TERPosition &P = *entry.Position;
        QString sLine = QStringLiteral("Position=") + Quoted(PageSpelling(m_Document, entry.sPage)) + QLatin1Char(',')
            + Round(P.Left) + QLatin1Char(',') + Round(P.Top);
        // A size computed by the layout is left out, and the missing fields are what tells
        // Load_LPositions to clear UseSize.
        if (P.UseSize)
            sLine += QLatin1Char(',') + Round(P.Width) + QLatin1Char(',') + Round(P.Height);
        ssSource << sLine;
    }
}

void TERMultiPageObject::Load(const QStringList &ssSource, int nStartLineNo)
{
    Load_LPositions(ssSource, nStartLineNo);
}

void TERMultiPageObject::Save(QStringList &ssSource, TERSaveMode SaveMode) const
{
    Save_LPositions(ssSource);
    TERObject::Save(ssSource, SaveMode);
}

// --- Entity -----------------------------------------------------------------

std::unique_ptr<TERAttribute> TEREntity::AttributeFromFields(QStringList fields, bool bColorRequired)
{
    // The repair works on this function's own copy of the list, and has to come before the fields
    // are read by index. The order is the one AttributeFields writes.
    RepairAttributeFields(fields);
    // The physical name is the one field an attribute cannot do without; the fields after it are
    // optional, and absent ones leave the initial values of TERAttribute.
    if (fields.size() < 2 || fields.at(1).isEmpty())
        throw EERError(QStringLiteral("属性に物理名が付けられていません。"));
    auto Attribute = std::make_unique<TERAttribute>();
    Attribute->LName = Unescape(fields.at(0));
    Attribute->PName = Unescape(fields.at(1));
    if (fields.size() > 2)
        Attribute->DataType = Unescape(fields.at(2));
    // Only the exact words NOT NULL, in any case, set the flag; other text clears it.
    if (fields.size() > 3)
        Attribute->NotNull = fields.at(3).toUpper() == QLatin1String("NOT NULL");
    // An empty field means no key index was written, so the initial value is kept rather than
    // converting empty text.
    if (fields.size() > 4 && !fields.at(4).isEmpty())
        Attribute->KeyIdx = ToInt(fields.at(4));
    if (fields.size() > 5)
        Attribute->DefaultValue = Unescape(fields.at(5));
    if (fields.size() > 6)
        Attribute->Comment = Unescape(fields.at(6));
    // With bColorRequired an empty colour field still goes through ToInt; otherwise it leaves the
    // initial colour.
    if (fields.size() > 7 && (bColorRequired || !fields.at(7).isEmpty()))
        Attribute->Color = ToInt(fields.at(7));
    if (fields.size() > 8)
        Attribute->Option = Unescape(fields.at(8));
    if (fields.size() > 9) {
        const QString sWords = Unescape(fields.at(9));
        // The field may hold several words, and unknown ones are ignored. "FOO, disable" splits
        // into FOO and disable and turns Enable off; if both words occur, the last one decides.
        for (const QString &sWord : sWords.split(QRegularExpression(QStringLiteral("[, ]")), Qt::SkipEmptyParts)) {
            if (sWord.trimmed().compare(QLatin1String("ENABLE"), Qt::CaseInsensitive) == 0)
                Attribute->Enable = true;
            else if (sWord.trimmed().compare(QLatin1String("DISABLE"), Qt::CaseInsensitive) == 0)
                Attribute->Enable = false;
        }
    }
    return Attribute;
}

QString TEREntity::AttributeFields(const TERAttribute &Attribute, bool bWithOption)
{
    // Values that are not set become empty fields instead of being left out, because
    // AttributeFromFields finds each value by its place. A KeyIdx of -1 is written this way.
    QStringList fields = {Quoted(Attribute.LName), Quoted(Attribute.PName), Quoted(Attribute.DataType),
        Attribute.NotNull ? QStringLiteral("\"NOT NULL\"") : QString(),
        Attribute.KeyIdx == -1 ? QString() : QString::number(Attribute.KeyIdx), Quoted(Attribute.DefaultValue),
        Quoted(Attribute.Comment), ColorText(Attribute.Color, 8)};
    if (bWithOption) {
        // Option is written even when empty so that DISABLE lands in the tenth field. An enabled
        // attribute gets no tenth field, and reading then leaves Enable at its initial value.
        fields << Quoted(Attribute.Option);
        if (!Attribute.Enable)
            fields << QStringLiteral("\"DISABLE\"");
    }
    return fields.join(QLatin1Char(','));
}

void TEREntity::Load(const QStringList &ssSource, int nStartLineNo)
{
    // The section is read twice: here for the Position lines, then below for the other keys. An
    // entity with no usable position is therefore rejected before its name is looked at.
    Load_LPositions(ssSource, nStartLineNo);
    bool bPNameRead = false;
    bool bIndexInfo = false;
    ForEachKey(ssSource, nStartLineNo, [&](const QString &sKey, const QString &sValue, int) {
        if (sKey == QLatin1String("PNAME")) {
            // The entity being loaded must not be reachable through the document under this name
            // yet, or it would be taken for its own duplicate.
            if (m_Document && m_Document->SearchEntity(sValue))
                throw EERError(QStringLiteral("%1 のエンティティが複数定義されています。").arg(sValue));
            SetPName(sValue);
            bPNameRead = true;
        } else if (sKey == QLatin1String("LNAME"))
            m_sEntityLName = sValue;
        else if (sKey == QLatin1String("COMMENT"))
            Comment = Unescape(sValue);
        else if (sKey == QLatin1String("TABLEINNEROPTION"))
            TableInnerOption = Unescape(sValue);
        else if (sKey == QLatin1String("TABLEOPTION"))
            TableOption = Unescape(sValue);
        else if (sKey == QLatin1String("FIELD") || sKey == QLatin1String("ATTRIBUTE") || sKey == QLatin1String("ATTR")) {
            std::unique_ptr<TERAttribute> Attribute = AttributeFromFields(ReadCsv(sValue), false);
            // The new attribute is compared before it is added, as it would otherwise match
            // itself. The comparison respects case, so Id and ID count as two attributes.
            for (const TERAttribute *Other : m_Attributes) {
                if (Other->PName == Attribute->PName)
                    throw EERError(QStringLiteral("%1 の属性が複数定義されています。").arg(Attribute->PName));
            }
            // Ownership passes to the list; Attribute is empty afterwards.
            m_Attributes.AddAttribute(std::move(Attribute));
        } else if (sKey == QLatin1String("INDEXINFO")) {
            const QStringList fields = ReadCsv(sValue);
            // All four fields are required here, and Field checks each index before reading.
            AddIndex(Unescape(Field(fields, 0)), ToInt(Field(fields, 1)), Unescape(Field(fields, 2)),
                Unescape(Field(fields, 3)));
            // Save writes each index as IndexInfo and again as Index and IndexOption. Once an
            // IndexInfo line has been read, the other two are ignored, so an index is not added
            // twice; this needs IndexInfo to come first, as Save writes it.
            bIndexInfo = true;
        } else if (sKey == QLatin1String("INDEX") && !bIndexInfo) {
            const QString sText = Unescape(sValue);
            // The text is name, equals sign, one digit for the type, comma, attributes. For
            // IX1=2,A,B the sign is at 3, the type is 2 and the comma at 5 leaves A,B. Without the
            // sign the whole text is the name, with type 0 and no attributes.
            const qsizetype nEq = sText.indexOf(QLatin1Char('='));
            const QString sName = nEq < 0 ? sText : sText.left(nEq);
            const QChar cType = nEq >= 0 && nEq + 1 < sText.size() ? sText.at(nEq + 1) : QChar();
            const qsizetype nComma = nEq < 0 ? -1 : sText.indexOf(QLatin1Char(','), nEq);
            AddIndex(sName, cType == u'1' ? 1 : cType == u'2' ? 2 : 0, nComma < 0 ? QString() : sText.mid(nComma + 1),
                QString());
        } else if (sKey == QLatin1String("INDEXOPTION") && !bIndexInfo) {
            // The option goes to the index added last, so its line must follow that index's own
            // line. With no index yet it is dropped.
            if (IndexCount() > 0)
                GetIndex(IndexCount() - 1)->Option = Unescape(sValue);
        } else if (sKey == QLatin1String("NODDL"))
            NoDDL = ToInt(sValue) != 0;
        else if (sKey == QLatin1String("USINGCOMMONCOLUMNS"))
            UsingCommonAttributes = ToInt(sValue) != 0;
        else if (sKey == QLatin1String("EFFECTMODE"))
            EffectMode = sValue.compare(QLatin1String("Gradation"), Qt::CaseInsensitive) == 0 ? emGradation : emNone;
        else if (sKey == QLatin1String("TAG"))
            Tag = Unescape(sValue);
        else if (sKey == QLatin1String("COLOR"))
            Color = ToInt(sValue);
        else if (sKey == QLatin1String("BKCOLOR"))
            BkColor = ToInt(sValue);
        else if (sKey == QLatin1String("MODIFIEDDATETIME"))
            ModifiedDateTime = sValue;
        else if (sKey == QLatin1String("ZORDER"))
            ZOrder = ToInt(sValue);
    });
    // The flag demands a PName line in this section, so a name the object already had does not
    // count.
    if (!bPNameRead || m_sEntityPName.isEmpty())
        throw EERLoadError(nStartLineNo, QStringLiteral("エンティティに物理名(PName)が付けられていません。"));
}

void TEREntity::SaveFirstPosition(QStringList &ssSource) const
{
    // Repeats the first page's position as Page, Left and Top lines. Load does not use them; it
    // takes positions from the Position lines.
    if (LPositions().empty())
        return;
    const TERPagePosition &first = LPositions().front();
    ssSource << QStringLiteral("Page=") + Plain(first.sPage)
             << QStringLiteral("Left=") + Round(first.Position->Left)
             << QStringLiteral("Top=") + Round(first.Position->Top);
}

void TEREntity::Save(QStringList &ssSource, TERSaveMode SaveMode) const
{
    ssSource << QStringLiteral("[Entity]") << QStringLiteral("PName=") + Plain(m_sEntityPName)
             << QStringLiteral("LName=") + Plain(m_sEntityLName) << QStringLiteral("Comment=") + Escape(Comment)
             << QStringLiteral("TableInnerOption=") + Escape(TableInnerOption)
             << QStringLiteral("TableOption=") + Escape(TableOption);
    SaveFirstPosition(ssSource);
    for (const TERAttribute *Attribute : m_Attributes)
        ssSource << QStringLiteral("Field=") + AttributeFields(*Attribute, true);
    for (const std::unique_ptr<TERIndex> &Index : m_Indexes) {
        // Only this form carries all four values in one line; the Index line that follows leaves
        // out the option, which gets a line of its own when not empty.
        ssSource << QStringLiteral("IndexInfo=") + Quoted(Index->Name) + QLatin1Char(',') + QString::number(Index->Type)
                + QLatin1Char(',') + Quoted(Index->Attributes) + QLatin1Char(',') + Quoted(Index->Option);
        ssSource << QStringLiteral("Index=")
                + Escape(Index->Name + QLatin1Char('=') + QString::number(Index->Type) + QLatin1Char(',') + Index->Attributes);
        if (!Index->Option.isEmpty())
            ssSource << QStringLiteral("IndexOption=") + Escape(Index->Option);
    }
    // From here on some settings are written only when they differ from the usual state, so a
    // missing line means that loading leaves the member's initial value.
    if (NoDDL)
        ssSource << QStringLiteral("NoDDL=1");
    if (!UsingCommonAttributes)
        ssSource << QStringLiteral("UsingCommonColumns=0");
    ssSource << QStringLiteral("EffectMode=") + (EffectMode == emGradation ? QStringLiteral("Gradation") : QStringLiteral("None"));
    if (!Tag.isEmpty())
        ssSource << QStringLiteral("Tag=") + Escape(Tag);
    ssSource << QStringLiteral("Color=") + ColorText(Color, 6) << QStringLiteral("BkColor=") + ColorText(BkColor, 6);
    if (!ModifiedDateTime.isEmpty())
        ssSource << QStringLiteral("ModifiedDateTime=") + Plain(ModifiedDateTime);
    // Adds the Position lines and then ZOrder. Their place at the end does no harm, since
    // Load_LPositions scans the whole section.
    TERMultiPageObject::Save(ssSource, SaveMode);
}

// --- Relationship -------------------------------------------------------------

QString TERRelationPosition::ConnectPositionsStr() const
{
    // The points matter only to a freely connected line; in other modes the field is written empty
    // even if points are still held.
    if (LineMode != lmFreeConnect)
        return QString();
    QStringList numbers;
    // Coordinates are flattened in pairs: the points 10,20 and 30,40 become 10;20;30;40.
    for (const QPoint &Point : m_ConnectPositions)
        numbers << QString::number(Point.x()) << QString::number(Point.y());
    return numbers.join(QLatin1Char(';'));
}

void TERRelation::Load(const QStringList &ssSource, int nStartLineNo)
{
    // Set once a Position line gives a route on a listed page. The values collected below from
    // LineMode, Bar1 to Bar3, TermPos1 and TermPos2 are used only if it stays false.
    bool bRoute = false;
    int nLineMode = 0;
    // These keys count in units ten times as coarse as the bars in a Position line, so 500 here
    // equals 5000 there.
    int nBar[3] = {500, 500, 500};
    QString sTermPos1 = QStringLiteral("R");
    QString sTermPos2 = QStringLiteral("R");
    const auto lineMode = [](int n) { return ToEnum(n, lmFreeConnect, lmAuto); };
    ForEachKey(ssSource, nStartLineNo, [&](const QString &sKey, const QString &sValue, int) {
        if (sKey == QLatin1String("ENTITY1"))
            SetEntityPName1(sValue);
        else if (sKey == QLatin1String("ENTITY2"))
            SetEntityPName2(sValue);
        else if (sKey == QLatin1String("POSITION")) {
            const QStringList fields = ReadCsv(sValue);
            // Seven fields make a route; the eighth, the connection points, may be missing and is
            // then passed on as empty text.
            if (fields.size() < 7)
                return;
            const QString sPage = Unescape(fields.at(0)).toUpper();
            const TERRelLineMode Mode = lineMode(ToInt(fields.at(1)));
            const int n1 = ToInt(fields.at(2));
            const int n2 = ToInt(fields.at(3));
            const int n3 = ToInt(fields.at(4));
            // Leaving before bRoute is set means that a relationship whose Position lines all name
            // unlisted pages falls back to the single route below.
            if (!m_Document || m_Document->Pages().IndexOf(sPage) < 0)
                return;
            SetPosition(sPage, Mode, n1, n2, n3, fields.at(5), fields.at(6), fields.size() > 7 ? fields.at(7) : QString());
            bRoute = true;
        } else if (sKey == QLatin1String("LINEMODE"))
            nLineMode = ToInt(sValue);
        else if (sKey == QLatin1String("BAR1"))
            nBar[0] = ToInt(sValue);
        else if (sKey == QLatin1String("BAR2"))
            nBar[1] = ToInt(sValue);
        else if (sKey == QLatin1String("BAR3"))
            nBar[2] = ToInt(sValue);
        else if (sKey == QLatin1String("TERMPOS1"))
            sTermPos1 = sValue;
        else if (sKey == QLatin1String("TERMPOS2"))
            sTermPos2 = sValue;
        else if (sKey == QLatin1String("RELATIONTYPE1")) {
            RelationType1 = ToEnum(ToInt(sValue), rtFixedN, rtZeroOne);
        } else if (sKey == QLatin1String("RELATIONTYPE2")) {
            RelationType2 = ToEnum(ToInt(sValue), rtFixedN, rtZeroUpper);
        } else if (sKey == QLatin1String("FIELDS1"))
            Attributes1 = sValue;
        else if (sKey == QLatin1String("FIELDS2"))
            Attributes2 = sValue;
        else if (sKey == QLatin1String("CARDINARITY1"))
            Cardinarity1 = sValue;
        else if (sKey == QLatin1String("CARDINARITY2"))
            Cardinarity2 = sValue;
        else if (sKey == QLatin1String("DEPENDENCE"))
            Dependence = sValue == QLatin1String("1");
        else if (sKey == QLatin1String("CAPTION"))
            RelationCaption = sValue;
        else if (sKey == QLatin1String("PNAME"))
            PName = sValue;
        else if (sKey == QLatin1String("NODDL"))
            NoDDL = sValue == QLatin1String("1");
        else if (sKey == QLatin1String("LINECOLOR"))
            LineColor = ToInt(sValue);
        else if (sKey == QLatin1String("FKONDELETEOPTION"))
            FkOnDeleteOption = sValue;
        else if (sKey == QLatin1String("FKONUPDATEOPTION"))
            FkOnUpdateOption = sValue;
        else if (sKey == QLatin1String("MODIFIEDDATETIME"))
            ModifiedDateTime = sValue;
        else if (sKey == QLatin1String("ZORDER"))
            ZOrder = ToInt(sValue);
    });
    // The ends can be checked only after the loop, as their lines may stand anywhere in the
    // section. This tests that names were given, not that such entities exist.
    if (m_sEntityPName1.isEmpty())
        throw EERLoadError(nStartLineNo, QStringLiteral("リレーションシップの Entity1 が指定されていません。"));
    if (m_sEntityPName2.isEmpty())
        throw EERLoadError(nStartLineNo, QStringLiteral("リレーションシップの Entity2 が指定されていません。"));
    if (bRoute || !m_Document)
        return;
    // The one route is copied to each page of the document, with the bars scaled up: Bar1=250 is
    // stored as 2500. There are no connection points in this form, hence the empty last argument.
    for (int i = 0; i < m_Document->Pages().Count(); ++i)
        SetPosition(m_Document->Pages().Name(i).toUpper(), lineMode(nLineMode), nBar[0] * 10, nBar[1] * 10,
            nBar[2] * 10, sTermPos1, sTermPos2, QString());
}

void TERRelation::Save(QStringList &ssSource, TERSaveMode SaveMode) const
{
    ssSource << QStringLiteral("[Relation]") << QStringLiteral("Entity1=") + Plain(m_sEntityPName1)
             << QStringLiteral("Entity2=") + Plain(m_sEntityPName2)
             << QStringLiteral("RelationType1=") + QString::number(RelationType1)
             << QStringLiteral("RelationType2=") + QString::number(RelationType2)
             << QStringLiteral("Fields1=") + Plain(Attributes1) << QStringLiteral("Fields2=") + Plain(Attributes2)
             << QStringLiteral("Cardinarity1=") + Plain(Cardinarity1)
             << QStringLiteral("Cardinarity2=") + Plain(Cardinarity2);
    if (m_Document) {
        // Goes by the document's page list, not by the stored order, so a route on a page that is
        // no longer listed is not written. Without a document no Position lines are written at
        // all.
        for (int i = 0; i < m_Document->Pages().Count(); ++i) {
            const TERRelationPosition *P = GetPosition(m_Document->Pages().Name(i));
            if (!P)
                continue;
            // The eight fields stand in the order in which Load reads them by index. The page name
            // is in upper case, the form Load stores it in.
            ssSource << QStringLiteral("Position=") + Quoted(m_Document->Pages().Name(i).toUpper()) + QLatin1Char(',')
                    + QString::number(P->LineMode) + QLatin1Char(',') + QString::number(P->BarPos1) + QLatin1Char(',')
                    + QString::number(P->BarPos2) + QLatin1Char(',') + QString::number(P->BarPos3) + QLatin1Char(',')
                    + Quoted(P->TermPos1) + QLatin1Char(',') + Quoted(P->TermPos2) + QLatin1Char(',')
                    + Quoted(P->ConnectPositionsStr());
        }
    }
    ssSource << QStringLiteral("Dependence=") + Bool(Dependence) << QStringLiteral("Caption=") + Plain(RelationCaption)
             << QStringLiteral("PName=") + Plain(PName);
    if (NoDDL)
        ssSource << QStringLiteral("NoDDL=1");
    // Colour 0 is expressed by leaving the line out.
    if (LineColor != 0)
        ssSource << QStringLiteral("LineColor=") + ColorText(LineColor, 8);
    if (!FkOnDeleteOption.isEmpty())
        ssSource << QStringLiteral("FkOnDeleteOption=") + Plain(FkOnDeleteOption);
    if (!FkOnUpdateOption.isEmpty())
        ssSource << QStringLiteral("FkOnUpdateOption=") + Plain(FkOnUpdateOption);
    if (!ModifiedDateTime.isEmpty())
        ssSource << QStringLiteral("ModifiedDateTime=") + Plain(ModifiedDateTime);
    // The first stored route is repeated in the single-route keys, which Load uses only when it
    // has read no Position line.
    const TERRelationPosition *First = m_ssPositions.empty() ? nullptr : m_ssPositions.front().Position.get();
    // Dividing by 10.0 keeps the fraction for rounding: 4996 gives 499.6 and is written as 500,
    // where whole-number division would give 499. The last digit survives only in the Position
    // line. With no route the value is 500, the same as Load's default.
    const auto bar = [First](int nPos) { return QString::number(First ? ERRound(nPos / 10.0) : 500); };
    // Mode 0 and the letter R below also match the values Load starts from, so a relationship
    // without routes reads back as if these lines were absent.
    ssSource << QStringLiteral("LineMode=") + QString::number(First ? First->LineMode : 0)
             << QStringLiteral("Bar1=") + bar(First ? First->BarPos1 : 0)
             << QStringLiteral("Bar2=") + bar(First ? First->BarPos2 : 0)
             << QStringLiteral("Bar3=") + bar(First ? First->BarPos3 : 0)
             << QStringLiteral("TermPos1=") + (First ? Plain(First->TermPos1) : QStringLiteral("R"))
             << QStringLiteral("TermPos2=") + (First ? Plain(First->TermPos2) : QStringLiteral("R"));
    TERObject::Save(ssSource, SaveMode);
}
