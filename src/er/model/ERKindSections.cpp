// The sections of the ER document text for comments, lines, shapes, views
// and subtypes.
#include "er/model/ERDocument.h"
#include "er/model/ERPageKinds.h"
#include "er/model/ERTextFormat.h"
#include "er/model/ERView.h"

using namespace ERText;

namespace {

// Indexed by TERShapeType: Save looks a name up by the enum value and Load turns the matching
// index back into the enum. The order must therefore follow the enum, with "Window" at stWindow.
// The names are stored in documents, so renaming one makes Load pass over it in existing text.
const char *const kShapeNames[] = {"Rectangle", "RoundRect", "Ellipse", "Round", "Cross", "StickMan", "AllowUpper",
    "AllowLower", "AllowLeft", "AllowRight", "Database", "Mail", "Window"};

QString Round(float nValue)
{
    return QString::number(ERRound(nValue));
}

// The comparison is exact. The literals below are upper case while Save writes mixed-case keys, so
// keys must arrive here already in upper case.
bool IsKey(const QString &sKey, const char *pszName)
{
    return sKey == QLatin1String(pszName);
}

// The font keys that comments and shapes share.
struct TFontRef
{
    // References to the caller's own fields, so reading a key writes straight into the object.
    // Callers fill this by position, and the three flags share one type: swapping two of them
    // still compiles but mixes up the styles.
    QString &Name;
    double &Size;
    bool &Bold;
    bool &Italic;
    bool &Underline;
    TColor &Color;
};

// Returns true when the key was a font key, which tells the caller to stop looking. FONTSIZE and
// FONTSIZEREAL set the same field, so if both occur the later one wins. A flag is on only for
// exactly "1"; any other text turns it off.
bool ReadFontKey(const QString &sKey, const QString &sValue, TFontRef Font)
{
    if (IsKey(sKey, "FONTNAME"))
        Font.Name = sValue;
    else if (IsKey(sKey, "FONTSIZE") || IsKey(sKey, "FONTSIZEREAL"))
        Font.Size = ToDecimal(sValue);
    else if (IsKey(sKey, "FONTBOLD"))
        Font.Bold = sValue == QLatin1String("1");
    else if (IsKey(sKey, "FONTITALIC"))
        Font.Italic = sValue == QLatin1String("1");
    else if (IsKey(sKey, "FONTUNDERLINE"))
        Font.Underline = sValue == QLatin1String("1");
    else if (IsKey(sKey, "FONTCOLOR"))
        Font.Color = ToInt(sValue);
    else
        return false;
    return true;
}

// Width and Height of a one-page object.
bool ReadSizeKey(const QString &sKey, const QString &sValue, TERPosition &Position)
{
    if (IsKey(sKey, "WIDTH"))
        Position.Width = static_cast<float>(ToInt(sValue));
    else if (IsKey(sKey, "HEIGHT"))
        Position.Height = static_cast<float>(ToInt(sValue));
    else
        return false;
    return true;
}

// The outline colour and width of lines and shapes.
bool ReadOutlineKey(const QString &sKey, const QString &sValue, TColor &LineColor, int &LineWidth)
{
    // The width is read as a decimal and then rounded, so text with a fraction is accepted
    // although the field is whole.
    if (IsKey(sKey, "LINECOLOR"))
        LineColor = ToInt(sValue);
    else if (IsKey(sKey, "LINEWIDTH"))
        LineWidth = ERRound(ToDecimal(sValue));
    else
        return false;
    return true;
}

// Writes only what differs from colour 0, width 1 and a solid line, so a plain outline adds no
// lines at all. Load leaves a field alone when its key is missing, so these three values must stay
// equal to what a new line or shape starts with.
void SaveOutline(QStringList &ssSource, TColor LineColor, int LineWidth, TERLineType LineType)
{
    if (LineColor != 0)
        ssSource << QStringLiteral("LineColor=") + ColorText(LineColor, 6);
    if (LineWidth != 1)
        ssSource << QStringLiteral("LineWidth=") + QString::number(LineWidth);
    if (LineType != ltSolid)
        ssSource << QStringLiteral("LineType=") + QString::number(LineType);
}

// Sizes are written as whole numbers; a fraction in the position does not survive saving.
void SaveSize(QStringList &ssSource, const TERPosition &Position)
{
    ssSource << QStringLiteral("Width=") + Round(Position.Width) << QStringLiteral("Height=") + Round(Position.Height);
}

} // namespace

// --- Comment ----------------------------------------------------------------

void TERComment::Load(const QStringList &ssSource, int nStartLineNo)
{
    // Loaded before the other keys, because ReadSizeKey then writes Width and Height into this
    // position.
    Load_LPosition(ssSource, nStartLineNo);
    // The shared readers go first and end the call when one takes the key. A key nobody knows is
    // passed over without an error.
    ForEachKey(ssSource, nStartLineNo, [this](const QString &sKey, const QString &sValue, int) {
        if (ReadFontKey(sKey, sValue, {FontName, FontSize, FontBold, FontItalic, FontUnderline, FontColor})
            || ReadSizeKey(sKey, sValue, LPosition()))
            return;
        if (IsKey(sKey, "COMMENT"))
            Comment = sValue;
        else if (IsKey(sKey, "LINECOLOR"))
            LineColor = ToInt(sValue);
        else if (IsKey(sKey, "BKCOLOR"))
            BkColor = ToInt(sValue);
        else if (IsKey(sKey, "ZORDER"))
            ZOrder = ToInt(sValue);
    });
}

// Unlike a shape, a comment writes its font and colours even when they have their starting values.
// The text goes out through Plain and is read back without Unescape; switching one side to
// escaping means switching the other too.
void TERComment::Save(QStringList &ssSource, TERSaveMode SaveMode) const
{
    ssSource << QStringLiteral("[Comment]") << QStringLiteral("Comment=") + Plain(Comment)
             << QStringLiteral("FontName=") + Plain(FontName) << QStringLiteral("FontBold=") + Bool(FontBold)
             << QStringLiteral("FontItalic=") + Bool(FontItalic) << QStringLiteral("FontUnderline=") + Bool(FontUnderline)
             << QStringLiteral("FontSize=") + DecimalText(FontSize) << QStringLiteral("FontColor=") + ColorText(FontColor, 6)
             << QStringLiteral("LineColor=") + ColorText(LineColor, 6) << QStringLiteral("BkColor=") + ColorText(BkColor, 6);
    TERPageObject::Save(ssSource, SaveMode);
    SaveSize(ssSource, LPosition());
}

// --- Line -------------------------------------------------------------------

void TERLine::Load(const QStringList &ssSource, int nStartLineNo)
{
    Load_LPosition(ssSource, nStartLineNo);
    ForEachKey(ssSource, nStartLineNo, [this](const QString &sKey, const QString &sValue, int) {
        if (ReadSizeKey(sKey, sValue, LPosition()) || ReadOutlineKey(sKey, sValue, LineColor, LineWidth))
            return;
        if (IsKey(sKey, "LINETYPE")) {
            // A line stored as ltNone is made solid. TERShape::Load keeps ltNone, since a shape
            // without an outline can still show its fill and text.
            const TERLineType Type = ToEnum(ToInt(sValue), ltDashDotDot, ltSolid);
            LineType = Type == ltNone ? ltSolid : Type;
        } else if (IsKey(sKey, "STARTLINETERMTYPE") || IsKey(sKey, "ENDLINETERMTYPE")) {
            // Both ends share one conversion; the conditional then yields the field itself, so the
            // value lands in the start or the end type according to the key.
            const TERLineTermType Type = ToEnum(ToInt(sValue), lttFillDiamond, lttAllow);
            (IsKey(sKey, "STARTLINETERMTYPE") ? StartLineTermType : EndLineTermType) = Type;
        } else if (IsKey(sKey, "TERMSIZE"))
            TermSize = std::clamp(ToInt(sValue), 1, 5);
        else if (IsKey(sKey, "ZORDER"))
            ZOrder = ToInt(sValue);
    });
}

void TERLine::Save(QStringList &ssSource, TERSaveMode SaveMode) const
{
    ssSource << QStringLiteral("[Line]");
    TERPageObject::Save(ssSource, SaveMode);
    SaveSize(ssSource, LPosition());
    SaveOutline(ssSource, LineColor, LineWidth, LineType);
    if (StartLineTermType != lttNone)
        ssSource << QStringLiteral("StartLineTermType=") + QString::number(StartLineTermType);
    if (EndLineTermType != lttNone)
        ssSource << QStringLiteral("EndLineTermType=") + QString::number(EndLineTermType);
    // Size 3 is left out, so it must remain the starting value of the field. Load holds the size
    // within 1 to 5: a stored 9 becomes 5 and a stored 0 becomes 1.
    if (TermSize != 3)
        ssSource << QStringLiteral("TermSize=") + QString::number(TermSize);
}

// --- Shape ------------------------------------------------------------------

void TERShape::Load(const QStringList &ssSource, int nStartLineNo)
{
    Load_LPosition(ssSource, nStartLineNo);
    ForEachKey(ssSource, nStartLineNo, [this](const QString &sKey, const QString &sValue, int) {
        if (ReadFontKey(sKey, sValue, {FontName, FontSize, FontBold, FontItalic, FontUnderline, FontColor})
            || ReadSizeKey(sKey, sValue, LPosition()) || ReadOutlineKey(sKey, sValue, LineColor, LineWidth))
            return;
        if (IsKey(sKey, "LINETYPE")) {
            LineType = ToEnum(ToInt(sValue), ltDashDotDot, ltSolid);
        } else if (IsKey(sKey, "BRUSHCOLOR"))
            BrushColor = ToInt(sValue);
        else if (IsKey(sKey, "BRUSHALPHA"))
            BrushAlpha = ToInt(sValue);
        else if (IsKey(sKey, "ROUNDRECTR"))
            RoundRectR = std::max(ToInt(sValue), 1);
        else if (IsKey(sKey, "SHAPETYPE")) {
            // Case does not matter: "ellipse" matches index 2 and becomes the enum value 2. An
            // unknown name matches nothing and leaves ShapeType as it was. The bound relies on
            // kShapeNames having an entry for every value up to stWindow.
            for (int i = 0; i <= stWindow; ++i) {
                if (sValue.compare(QLatin1String(kShapeNames[i]), Qt::CaseInsensitive) == 0)
                    ShapeType = static_cast<TERShapeType>(i);
            }
        } else if (IsKey(sKey, "TEXT"))
            Text = Unescape(sValue);
        else if (IsKey(sKey, "TEXTALIGN")) {
            // Checked before the cast, so a number outside the enum becomes taLeftTop. A missing
            // key is different: the field then keeps its starting value.
            const int n = ToInt(sValue);
            TextAlign = n < 0 || n > taRightBottom ? taLeftTop : static_cast<TERTextAlign>(n);
        } else if (IsKey(sKey, "IMAGEFILENAME"))
            ImageFileName = Unescape(sValue);
        else if (IsKey(sKey, "ZORDER"))
            ZOrder = ToInt(sValue);
    });
}

void TERShape::Save(QStringList &ssSource, TERSaveMode SaveMode) const
{
    ssSource << QStringLiteral("[Shape]");
    TERPageObject::Save(ssSource, SaveMode);
    SaveSize(ssSource, LPosition());
    SaveOutline(ssSource, LineColor, LineWidth, LineType);
    // White, 255 and 30 are the values left out here and below; changing a starting value in the
    // class means changing its test too, or saved shapes would load differently.
    if (BrushColor != 0xFFFFFF)
        ssSource << QStringLiteral("BrushColor=") + ColorText(BrushColor, 6);
    if (BrushAlpha != 255)
        ssSource << QStringLiteral("BrushAlpha=") + QString::number(BrushAlpha);
    if (RoundRectR != 30)
        ssSource << QStringLiteral("RoundRectR=") + QString::number(RoundRectR);
    // ShapeType indexes the array unchecked, so it must lie between 0 and stWindow. Text is
    // escaped here and unescaped in Load, while the font name goes through Plain.
    ssSource << QStringLiteral("ShapeType=") + QLatin1String(kShapeNames[ShapeType]) << QStringLiteral("Text=") + Escape(Text)
             << QStringLiteral("FontName=") + Plain(FontName) << QStringLiteral("FontSize=") + DecimalText(FontSize);
    if (FontBold)
        ssSource << QStringLiteral("FontBold=1");
    if (FontItalic)
        ssSource << QStringLiteral("FontItalic=1");
    if (FontUnderline)
        ssSource << QStringLiteral("FontUnderline=1");
    ssSource << QStringLiteral("FontColor=") + ColorText(FontColor, 6);
    // The number carries a leading "$", which ToInt has to accept when the section is read back.
    if (TextAlign != taCenterCenter)
        ssSource << QStringLiteral("TextAlign=$") + QString::number(TextAlign);
    if (!ImageFileName.isEmpty())
        ssSource << QStringLiteral("ImageFileName=") + Escape(ImageFileName);
}

// --- View -------------------------------------------------------------------

void TERView::Load(const QStringList &ssSource, int nStartLineNo)
{
    Load_LPositions(ssSource, nStartLineNo);
    // Names go through their setters, the other values straight into fields. The flags here are on
    // for any number but 0, so "2" counts as on, unlike the font flags. An EffectMode other than
    // "Gradation" means none.
    ForEachKey(ssSource, nStartLineNo, [this](const QString &sKey, const QString &sValue, int) {
        if (IsKey(sKey, "PNAME"))
            SetPName(sValue);
        else if (IsKey(sKey, "LNAME"))
            SetLName(sValue);
        else if (IsKey(sKey, "TAG"))
            Tag = Unescape(sValue);
        else if (IsKey(sKey, "COMMENT"))
            Comment = Unescape(sValue);
        else if (IsKey(sKey, "VIEWINNEROPTION"))
            TableInnerOption = Unescape(sValue);
        else if (IsKey(sKey, "VIEWOPTION"))
            TableOption = Unescape(sValue);
        else if (IsKey(sKey, "QUERY"))
            Query = Unescape(sValue);
        else if (IsKey(sKey, "LNAMEBYCOMMENT"))
            LNameByComment = ToInt(sValue) != 0;
        else if (IsKey(sKey, "MATERIALIZEDVIEW"))
            MaterializedView = ToInt(sValue) != 0;
        else if (IsKey(sKey, "NODDL"))
            NoDDL = ToInt(sValue) != 0;
        else if (IsKey(sKey, "COLOR"))
            Color = ToInt(sValue);
        else if (IsKey(sKey, "BKCOLOR"))
            BkColor = ToInt(sValue);
        else if (IsKey(sKey, "MODIFIEDDATETIME"))
            ModifiedDateTime = sValue;
        else if (IsKey(sKey, "ZORDER"))
            ZOrder = ToInt(sValue);
        else if (IsKey(sKey, "EFFECTMODE"))
            EffectMode = sValue.compare(QLatin1String("Gradation"), Qt::CaseInsensitive) == 0 ? emGradation : emNone;
    });
}

void TERView::Save(QStringList &ssSource, TERSaveMode SaveMode) const
{
    ssSource << QStringLiteral("[View]") << QStringLiteral("PName=") + Plain(PName())
             << QStringLiteral("LName=") + Plain(LName());
    if (!Tag.isEmpty())
        ssSource << QStringLiteral("Tag=") + Escape(Tag);
    ssSource << QStringLiteral("Comment=") + Escape(Comment);
    // A view keeps its options in the table option fields but stores them under View keys of its
    // own, matching the names Load looks for.
    if (!TableInnerOption.isEmpty())
        ssSource << QStringLiteral("ViewInnerOption=") + Escape(TableInnerOption);
    if (!TableOption.isEmpty())
        ssSource << QStringLiteral("ViewOption=") + Escape(TableOption);
    ssSource << QStringLiteral("Query=") + Escape(Query);
    if (LNameByComment)
        ssSource << QStringLiteral("LNameByComment=1");
    if (MaterializedView)
        ssSource << QStringLiteral("MaterializedView=1");
    if (NoDDL)
        ssSource << QStringLiteral("NoDDL=1");
    ssSource << QStringLiteral("Color=") + ColorText(Color, 6) << QStringLiteral("BkColor=") + ColorText(BkColor, 6);
    if (!ModifiedDateTime.isEmpty())
        ssSource << QStringLiteral("ModifiedDateTime=") + Plain(ModifiedDateTime);
    Save_LPositions(ssSource);
    TERObject::Save(ssSource, SaveMode);
    // Written for gradation only; without the key, Load leaves the mode a new view starts with.
    if (EffectMode == emGradation)
        ssSource << QStringLiteral("EffectMode=Gradation");
    SaveFirstPosition(ssSource);
}

// --- Subtype ----------------------------------------------------------------

void TERSubtype::Load(const QStringList &ssSource, int nStartLineNo)
{
    Load_LPositions(ssSource, nStartLineNo);
    // Both flags are on for any text but "0", so even an empty value turns them on.
    ForEachKey(ssSource, nStartLineNo, [this](const QString &sKey, const QString &sValue, int) {
        if (IsKey(sKey, "PNAME"))
            SetPName(sValue);
        else if (IsKey(sKey, "LNAME"))
            SetLName(sValue);
        else if (IsKey(sKey, "SHAREDMODE"))
            SharedMode = sValue != QLatin1String("0");
        else if (IsKey(sKey, "COMPLETECATEGORY"))
            CompleteCategory = sValue != QLatin1String("0");
        else if (IsKey(sKey, "ZORDER"))
            ZOrder = ToInt(sValue);
    });
}

void TERSubtype::Save(QStringList &ssSource, TERSaveMode SaveMode) const
{
    // The flags are written even when off, because leaving a key out would give the starting value
    // instead. Bool must yield "0" for false, the one text Load takes as off.
    ssSource << QStringLiteral("[Subtype]") << QStringLiteral("PName=") + Plain(PName())
             << QStringLiteral("SharedMode=") + Bool(SharedMode) << QStringLiteral("CompleteCategory=") + Bool(CompleteCategory);
    Save_LPositions(ssSource);
    TERObject::Save(ssSource, SaveMode);
}
