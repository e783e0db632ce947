#pragma once

class TColumnList;
class TDataSet;

// How a table editor row's values are prepared before the row is written.
struct TPostValueOptions
{
    // The product treats an empty text as NULL (Oracle): emptied text
    // fields are posted NULL.
    bool bEmptyTextIsNull = false;
    // The product numbers a NULL auto_increment integer given as 0 (MySQL).
    bool bAutoIncrementZero = false;
    // The option TableFillSpace: fixed-width character values are padded
    // with blanks to the column's size.
    bool bFillSpace = false;
    // The text steps (empty to NULL, padding) run only for rows the user
    // edits, not while the window itself writes rows.
    bool bTextSteps = true;
};

// Prepares the current record of a data set in edit or insert state, field
// by field in field order. Each field is matched to its table column by name
// (without regard to case); a field the column list does not know is left
// alone. Read-only fields are skipped by the text steps.
void PreparePostValues(TDataSet &DataSet, const TColumnList &Columns, const TPostValueOptions &Options);
