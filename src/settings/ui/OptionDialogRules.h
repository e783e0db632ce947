#pragma once

#include <QString>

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
