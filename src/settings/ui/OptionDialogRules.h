#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

// Value rules of the options dialog that need no window.

// The fetch size that follows a new maximum record count: the maximum itself
// within 1 to 1000, else 1000.
int FetchSizeForMaxRecords(int nMaxRecords);
// A maximum record count from 1 to 9 is corrected to 10 (0 means no limit);
// nothing for a value that stands.
std::optional<int> CorrectedMaxRecords(int nMaxRecords);
// The warning shown with that correction.
QString MaxRecordsWarning();
// The question asked before a page reset, with the page's caption.
QString ResetPageQuestion(const QString &sPageCaption);

// The comment-separator set of the table options: one box each for tab,
// line break, colon, comma and semicolon (bits 0 to 4), and the regular
// expression, which adds 0xF0000000.
inline constexpr int CommentSeparatorBoxCount = 6;
inline constexpr quint32 CommentSeparatorRegEx = 0xF0000000u;
// Whether box nBox shows checked for a stored set; the regular expression is
// checked for any set above 0x0FFFFFFF.
bool CommentSeparatorChecked(quint32 nSeparators, int nBox);
// The set the checked boxes stand for (bit nBox of nChecked: box nBox).
quint32 CommentSeparatorOf(unsigned nChecked);

// Option buttons of one group over one field. The button a value checks:
// its ordinal, or -1 when no button stands for it (they keep their state).
int OptionGroupButton(qint32 nValue, int nButtons);
// The value stored for the checked button (-1: none): its ordinal; with none
// checked nNoneChecked, or the field's value when that is -1.
qint32 OptionGroupValue(int nChecked, qint32 nNoneChecked, qint32 nField);

// The entry of the encoding list a stored name shows: the empty name stands
// for sEmptyName; an empty or unknown name shows the first entry.
int EncodingIndexToShow(const QString &sName, const QString &sEmptyName);
// The name stored for an entry; empty for an index outside the list.
QString EncodingNameToStore(int nIndex);

// The entries of the style box: "Windows" (the system style) first, then the
// other styles but "Fusion" (the system style draws with it), sorted by
// their names ignoring case.
QStringList StyleBoxNames(const QStringList &StyleKeys);

// The theme preview page: the template with its "<!-- palette -->" line
// replaced by one row per theme colour entry (caption and swatch).
QString ThemePreviewPage(const QString &sTemplate, int nCount);
