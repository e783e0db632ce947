#pragma once

#include "er/model/ERPageKinds.h"

#include <QChar>
#include <QString>

#include <optional>

class TERObject;

// What the property window shows for an object: the frames of the kinds the
// model derives from entities come first, since a view or a subtype is also
// an entity.
enum TERPropertyKind
{
    pkView,
    pkLine,
    pkShape,
    pkSubtype,
    pkEntity,
    pkRelation,
    pkComment,
    pkEmpty
};

TERPropertyKind ERPropertyKind(const TERObject *ERObj);

// A comment's one-line model text ("\n" a line break, "\\" a backslash) as
// the lines a text box shows, and back.
QString CommentTextToMemo(const QString &sComment);
QString MemoToCommentText(const QString &sMemo);

// The rules of a font-size entry in points. The text always uses "." as its
// decimal separator, whatever the locale, since that is the only separator
// the entry lets the user type.
class TFontSizeRules
{
public:
    static constexpr double kMin = 3;
    static constexpr double kMax = 24;

    // Whether a typed character may go into the text: digits, backspace, and
    // "." while the text holds none.
    static bool KeyAccepted(const QString &sText, QChar Key);
    // The size as the entry shows it: the shortest form ("9", "9.5").
    static QString Text(double dSize);
    // The size the text stands for; EConvertError naming the text when it is
    // no number ("" or "." alone).
    static double Read(const QString &sText);
    // The text after the entry is left: a size below the range becomes its
    // lower end, one above it its upper end; any other text stays. Raises as
    // Read does.
    static QString Clamped(const QString &sText);
};

// A header or footer macro typed over an edit's selection: the selection
// (start and length; a negative length reaches back from the start) gives
// way to the macro and the caret stands right after it.
struct THeaderFooterInsertion
{
    QString sText;
    int nCaret = 0;

    static THeaderFooterInsertion Insert(const QString &sText, int nStart, int nLength, const QString &sMacro);
};

// The line frame's dash entries "実線", "点線", "一点鎖線", "二点鎖線": there is
// no entry for no line, which shows (and is saved again) as solid.
int ERLineTypeEntry(TERLineType LineType);
TERLineType ERLineTypeFromEntry(int nEntry);

// The shape frame's corner radius: millimetres with one decimal in the box
// ("." as the separator, as the font size), 0.1 millimetre in the shape.
class TERRoundRectRules
{
public:
    // The stored radius for a text: ten times its value, rounded to the
    // nearest integer with an exact half going to the even neighbour; none
    // for a text that is no number or lies beyond the stored range.
    static std::optional<int> Read(const QString &sText);
    static QString Text(int nRoundRectR);
};
