#pragma once

#include "core/FieldType.h"
#include "sql/SqlData.h"
#include "sql/SqlDialect.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

class TKqExParameters;

// One bind parameter definition of the user.
struct TParamItem
{
    // As the user wrote it, without the marker; compared ignoring a-z case.
    QString ParamName;
    // ftString .. ftDateTime in practice; the value is converted to it only
    // when bound.
    TFieldType DataType = ftString;
    // Bound as SQL NULL; Value is kept but not used.
    bool IsNull = false;
    QString Value;
};

// The program's one list of bind parameter definitions. Statements name them
// with ":name" markers; just before a statement is sent, ApplyParam rewrites
// the markers to positional ":p0", ":p1", ... and binds the typed values, so
// no value ever becomes part of the SQL text. The list is kept in the settings
// store under "Params" and exchanged with the clipboard as tab-separated text.
//
// Used from the UI thread only; no lock.
class TParamManager
{
public:
    // Loads the saved list when the settings root is known.
    TParamManager();
    TParamManager(const TParamManager &) = delete;
    TParamManager &operator=(const TParamManager &) = delete;

    int ParamCount() const { return int(m_lstParams.size()); }

    // Appends a definition, whatever the list already holds.
    TParamItem &AddParam(const QString &sName, TFieldType ftType, bool bNull, const QString &sValue);
    // Overwrites the first definition of that name (taking the name's case as
    // now given), or appends one.
    void SetParameter(const QString &sName, const QString &sValue, bool bNull, TFieldType ftType);
    // Index of the first definition of that name ignoring a-z case, or -1.
    int SearchParam(const QString &sParamName) const;
    void Clear();

    // An index outside the list gives an empty name, ftUnknown, false, an
    // empty text value and an empty text.
    QString GetParamName(int nIdx) const;
    TFieldType GetParamType(int nIdx) const;
    bool IsParamNull(int nIdx) const;
    // The value converted to its type with the process-wide format settings
    // (QDate, QTime and local QDateTime for dates; a null QVariant when the
    // definition is null). Text that does not convert raises EConvertError
    // naming it.
    QVariant GetParamValue(int nIdx) const;
    // The value text; empty when null.
    QString GetParamText(int nIdx) const;
    // The value text of the first definition of that name; raises when there
    // is none.
    QString GetParamText(const QString &sName) const;

    // Display names of the types ftString .. ftDateTime, in that order.
    const QStringList &DataTypeNames() const { return m_ssDataTypeNames; }

    // Adds an empty null text definition for every marker name of the
    // statement that the list lacks; true when one was added. Does nothing
    // when the parameter-marker option is off. Names that are no identifier
    // are left for ApplyParam to reject.
    bool IncludeParam(const QString &sSql, TSqlQuoteRules Rules);

    // Rewrites the markers of sSql to ":p0", ":p1", ... in text order and
    // appends one input parameter per marker to Parameters. Markers inside
    // comments lose their colon (so no driver binds them) and tabs become
    // blanks; "::" casts and quoted text are kept. When pSourcePositionList
    // is given it becomes the position map of the step (entry k = position
    // in sSql of output character k). On an unknown or invalid name, or a
    // value that does not convert, raises with sSql unchanged; parameters for
    // earlier markers stay in Parameters.
    void ApplyParam(QString &sSql, TKqExParameters &Parameters, TSqlQuoteRules Rules,
        TPositionMap *pSourcePositionList = nullptr) const;

    // Reads and writes the list below the settings root. Loading replaces
    // the list only when the whole stored list could be read.
    void LoadParam();
    void SaveParam() const;

    // The clipboard form: a header line "Name\tType\tNull\tValue", then one
    // line per definition.
    void ExportToStrings(QStringList &ssLines) const;
    // Replaces the list from that form; raises, with the list unchanged, when
    // the first line is not the header.
    void ImportFromStrings(const QStringList &ssLines);

private:
    const TParamItem *Item(int nIdx) const;
    QString TypeDisplayName(TFieldType ftType) const;

    std::vector<std::unique_ptr<TParamItem>> m_lstParams;
    QStringList m_ssDataTypeNames;
};

// Text read as a parameter value with the program's number settings: "True"
// or "False" in any case, or a number (zero is false); a finite number.
// Other text raises EConvertError naming it.
bool TextToBoolean(const QString &sText);
double TextToFloat(const QString &sText);

// The single instance, created (and loaded) on first use; it lives until the
// process ends and is not saved then.
TParamManager &GetParamManager();
