/*
 * Lets a script walk, read and edit the rows of a data set, and writes a row as CSV text. Both
 * constructors end in RegistMethods, whose handlers reach the rows through DataSet(), which raises
 * once the data set or its connection is gone. Moves that need the driver pass through Guarded,
 * which holds the connection's reservation when the data set is owned. Values cross between script
 * and field in FieldValue and AssignField. The destructor deletes an owned data set and leaves a
 * borrowed one alone.
 */
#include "script/KqResultSet.h"

#include "core/DataSet.h"
#include "core/DateTimeUtils.h"
#include "db/connection/KqExConnection.h"
#include "script/ScriptErrors.h"
#include "script/ScriptStatementScope.h"
#include "settings/KqOption.h"

namespace KqScript {

namespace {

// Prefixes the method for argument errors: "isNull" becomes "ResultSet.isNull", which is not the
// registered class name "KqResultSet".
QString CallName(const char *pMethod)
{
    return QStringLiteral("ResultSet.") + QLatin1String(pMethod);
}

bool IsQuotedTextType(TFieldType Type)
{
    switch (Type) {
    case ftString:
    case ftBlob:
    case ftMemo:
    case ftFmtMemo:
    case ftFixedChar:
    case ftWideString:
    case ftFixedWideChar:
    case ftWideMemo:
        return true;
    default:
        return false;
    }
}

// NULL turns into the zero of the field's type (0, false, 0.0, or the date that 0.0 converts to),
// so a script needs isNull to tell NULL from a real zero. The default branch leaves NULL to
// AsString.
TJValue FieldValue(const TField &Field)
{
    switch (Field.DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
        return TJValue(Field.IsNull() ? 0 : Field.AsInteger());
    case ftBoolean:
        return TJValue(!Field.IsNull() && Field.AsBoolean());
    case ftFloat:
    case ftCurrency:
    case ftBCD:
        return TJValue(Field.IsNull() ? 0.0 : Field.AsFloat());
    case ftDate:
    case ftTime:
    case ftDateTime:
        return TJValue::NewDate(DateTimeToQDateTime(Field.IsNull() ? 0.0 : Field.AsDateTime()));
    default:
        return TJValue(Field.AsString());
    }
}

// The kind word of a value no field takes, empty for one it takes.
QString UnassignableKind(const TJValue &Value)
{
    switch (Value.ValueType()) {
    case vtUndefined:
        return QStringLiteral("undefined");
    case vtFunction:
        return QStringLiteral("function");
    case vtInfinity:
        return QStringLiteral("Infinity");
    case vtNaN:
        return QStringLiteral("NaN");
    case vtDispatch:
        return QStringLiteral("Dispatch");
    case vtRegExp:
        return QStringLiteral("RegExp");
    case vtEvent:
        return QStringLiteral("Event");
    default:
        return QString();
    }
}

// The kind of the script value, not the type of the field, picks the setter. Unassignable kinds
// are refused before the field is touched, so it keeps its old value.
void AssignField(TField &Field, const TJValue &Value)
{
    const QString sKind = UnassignableKind(Value);
    if (!sKind.isEmpty())
        throw EScriptError(ScriptText::FieldAssign(Field.FieldName(), sKind));
    switch (Value.ValueType()) {
    case vtNull:
        Field.Clear();
        break;
    case vtInteger:
        Field.SetAsInteger(Value.ToInteger());
        break;
    case vtDouble:
        Field.SetAsFloat(Value.Number());
        break;
    case vtBool:
        Field.SetAsBoolean(Value.ToBool());
        break;
    case vtObject:
        // A date is also of kind vtObject, so it is tested first; otherwise it would be stored as
        // its text.
        if (Value.IsDate())
            Field.SetAsDateTime(QDateTimeToDateTime(Value.DateTime()));
        else
            Field.SetAsString(Value.ToString());
        break;
    default:
        Field.SetAsString(Value.ToString());
        break;
    }
}

} // namespace

// With the mark ' a row of the text O'Neil, a NULL and the integer 5 gives 'O''Neil',,5. NULL gets
// no quote marks, so it stays distinct from an empty text, which is written as ''. With an empty
// mark text goes out as it is.
QString CsvRecord(const TDataSet &DataSet, const QString &sQuote)
{
    QStringList ss;
    for (int i = 0; i < DataSet.FieldCount(); ++i) {
        const TField &field = *DataSet.Fields(i);
        if (field.IsNull())
            ss << QString();
        else if (IsQuotedTextType(field.DataType()))
            ss << sQuote + (sQuote.isEmpty() ? field.AsString() : field.AsString().replace(sQuote, sQuote + sQuote))
                    + sQuote;
        else
            ss << field.AsString();
    }
    return ss.join(QLatin1Char(','));
}

// Both kinds of object share the raw m_Dataset pointer, so ownership is released into it and
// m_bAutoRelease records that the destructor must delete it. Without a connection the liveness
// token stays empty, and the checks on it are skipped because m_Connection is null.
TKqResultSet::TKqResultSet(std::unique_ptr<TDataSet> DataSet, TKqExConnection *pConnection)
    : m_Dataset(DataSet.release())
    , m_bAutoRelease(true)
    , m_Connection(pConnection)
    , m_ConnectionAlive(pConnection ? pConnection->LivenessToken() : std::weak_ptr<const void>())
{
    RegistMethods();
}

// m_bCheckDataSet reads the member m_DataSetAlive, not the moved-from parameter. This relies on
// m_DataSetAlive being declared before it in the class.
TKqResultSet::TKqResultSet(TDataSet *pDataSet, std::weak_ptr<const void> Alive)
    : m_Dataset(pDataSet)
    , m_bAutoRelease(false)
    , m_DataSetAlive(std::move(Alive))
    , m_bCheckDataSet(!m_DataSetAlive.expired())
{
    RegistMethods();
}

TKqResultSet::~TKqResultSet()
{
    if (!m_bAutoRelease || !m_Dataset)
        return;
    // Ownership is taken back first, so the data set is deleted on every path below, also when the
    // connection is gone or no reservation is obtained.
    std::unique_ptr<TDataSet> dataSet(m_Dataset);
    // Closing gives the driver's cursor back: under the reservation while the
    // connection lives (a busy connection is waited for a short while).
    if (m_Connection && !m_ConnectionAlive.expired()) {
        TKqBusyState &busy = m_Connection->BusyState();
        // A non-zero token means a run on this connection is already in scope here, so the data
        // set is deleted under it without a second Acquire.
        if (CurrentRunToken(busy) != 0) {
            dataSet.reset();
            return;
        }
        const quint64 nToken = busy.Acquire(false, 5000);
        if (nToken != 0) {
            // The explicit reset closes the data set while the reservation and the run scope still
            // stand; left to dataSet's own destructor, it would happen after both had ended.
            const TKqBusyReservation reservation(busy, nToken);
            const TKqRunScope scope(busy, nToken);
            dataSet.reset();
        }
    }
}

// The gate for access to the rows. A borrowed data set is judged by its own token, an owned one by
// its connection's token.
TDataSet &TKqResultSet::DataSet() const
{
    if (!m_Dataset || (m_bCheckDataSet && m_DataSetAlive.expired())
        || (m_bAutoRelease && m_Connection && m_ConnectionAlive.expired()))
        throw EScriptError(ScriptText::InvalidAccess());
    return *m_Dataset;
}

// DataSet() comes first because it also proves the connection alive before m_Connection is
// dereferenced. The scope lasts until Work has returned, so its result is complete before the
// reservation is given back.
TJValue TKqResultSet::Guarded(const std::function<TJValue(TDataSet &)> &Work) const
{
    TDataSet &dataSet = DataSet();
    if (!m_bAutoRelease || !m_Connection)
        return Work(dataSet);
    const TScriptStatementScope scope(*m_Connection);
    return Work(dataSet);
}

// An integer is an index; a string, or an object through its text, is a name. Other kinds,
// vtDouble among them, give nullptr: getFieldValue then returns an empty value and setFieldValue
// does nothing.
TField *TKqResultSet::ValueField(const TJValue &Arg) const
{
    TDataSet &dataSet = DataSet();
    switch (Arg.ValueType()) {
    case vtInteger:
        return dataSet.Fields(Arg.ToInteger());
    case vtString:
    case vtObject:
        return dataSet.FieldByName(Arg.ToString());
    default:
        return nullptr;
    }
}

// Unlike ValueField, this raises when the argument is missing and turns whatever is not a string
// into an index with ToInteger.
TField &TKqResultSet::NamedField(const TJValueList &Args, const char *pMethod) const
{
    if (Args.Count() == 0)
        ThrowArgumentType(CallName(pMethod), 1, QStringLiteral("Number|String"));
    TDataSet &dataSet = DataSet();
    const TJValue &arg = Args.At(0);
    return arg.IsString() ? *dataSet.FieldByName(arg.ToString()) : *dataSet.Fields(arg.ToInteger());
}

// Shared by both constructors. The handlers capture this, so they must not be called once the
// object is destroyed.
void TKqResultSet::RegistMethods()
{
    RegistName(QStringLiteral("KqResultSet"));
    RegistMethod(QStringLiteral("eof"), [this](const TJValueList &) { return TJValue(DataSet().Eof()); });
    RegistMethod(QStringLiteral("bof"), [this](const TJValueList &) { return TJValue(DataSet().Bof()); });
    // Builds the handler for one parameterless TDataSet call. For next with 100 rows in view and
    // more to fetch, index 98 moves without the driver (99 < 100), while index 99 goes through
    // Guarded (100 >= 100). first, prev, append, edit and cancel run unreserved.
    const auto action = [this](void (TDataSet::*pCall)()) {
        return [this, pCall](const TJValueList &) {
            TDataSet &dataSet = DataSet();
            // Moving among the rows already read needs no driver (and no
            // reservation); a fetch, a post and a close do.
            const bool bDriver = pCall == &TDataSet::Next
                ? !dataSet.FetchedAll() && dataSet.ViewIndex() + 1 >= dataSet.ViewCount()
                : pCall == &TDataSet::Last ? !dataSet.FetchedAll()
                                           : pCall == &TDataSet::Post || pCall == &TDataSet::Close;
            const auto move = [pCall](TDataSet &Rows) {
                (Rows.*pCall)();
                return TJValue();
            };
            return bDriver ? Guarded(move) : move(dataSet);
        };
    };
    RegistMethod(QStringLiteral("first"), action(&TDataSet::First));
    RegistMethod(QStringLiteral("next"), action(&TDataSet::Next));
    RegistMethod(QStringLiteral("prev"), action(&TDataSet::Prior));
    RegistMethod(QStringLiteral("last"), action(&TDataSet::Last));
    RegistMethod(QStringLiteral("close"), action(&TDataSet::Close));
    RegistMethod(QStringLiteral("append"), action(&TDataSet::Append));
    RegistMethod(QStringLiteral("edit"), action(&TDataSet::Edit));
    RegistMethod(QStringLiteral("post"), action(&TDataSet::Post));
    RegistMethod(QStringLiteral("cancel"), action(&TDataSet::Cancel));

    RegistMethod(QStringLiteral("getFieldValue"), [this](const TJValueList &Args) {
        const TField *pField = ValueField(Args.At(0));
        return pField ? FieldValue(*pField) : TJValue();
    });
    RegistMethod(QStringLiteral("setFieldValue"), [this](const TJValueList &Args) {
        const TJValue &value = Args.At(1);
        if (TField *pField = ValueField(Args.At(0)))
            AssignField(*pField, value);
        return TJValue();
    });
    RegistMethod(QStringLiteral("isNull"),
        [this](const TJValueList &Args) { return TJValue(NamedField(Args, "isNull").IsNull()); });
    RegistMethod(QStringLiteral("setNull"), [this](const TJValueList &Args) {
        NamedField(Args, "setNull").Clear();
        return TJValue();
    });
    RegistMethod(QStringLiteral("getFieldName"), [this](const TJValueList &Args) {
        if (Args.Count() == 0)
            ThrowArgumentType(CallName("getFieldName"), 1, QStringLiteral("Number"));
        TDataSet &dataSet = DataSet();
        const int nIndex = Args.At(0).ToInteger();
        // With 3 fields, index 3 gives an empty value rather than an error, so a script can loop
        // until no name comes back.
        if (nIndex >= dataSet.FieldCount())
            return TJValue();
        return TJValue(dataSet.Fields(nIndex)->FieldName());
    });
    // Scripts receive the ordinal of TFieldType, so reordering that enumeration would change the
    // numbers they compare against.
    RegistMethod(QStringLiteral("getFieldType"), [this](const TJValueList &Args) {
        return TJValue(std::int32_t(NamedField(Args, "getFieldType").DataType()));
    });
    RegistMethod(QStringLiteral("getFieldSize"),
        [this](const TJValueList &Args) { return TJValue(std::int32_t(NamedField(Args, "getFieldSize").Size())); });
    RegistMethod(QStringLiteral("getFieldRequired"),
        [this](const TJValueList &Args) { return TJValue(NamedField(Args, "getFieldRequired").Required()); });
    RegistMethod(QStringLiteral("getFieldCount"),
        [this](const TJValueList &) { return TJValue(std::int32_t(DataSet().FieldCount())); });
    RegistMethod(QStringLiteral("getRecordCount"),
        [this](const TJValueList &) { return TJValue(std::int32_t(DataSet().RecordCount())); });
    RegistMethod(QStringLiteral("toCsvRecord"), [this](const TJValueList &) {
        // Without a data set pointer the result is an empty value; one that has expired still
        // raises in DataSet() below.
        if (!m_Dataset)
            return TJValue();
        QString sQuote;
        // The option is read at each call, so a changed setting applies from the next record.
        // Values other than qmSingle and qmDouble leave the mark empty, and text is written bare.
        switch (GlobalOption().IEQuotateMark) {
        case qmSingle:
            sQuote = QStringLiteral("'");
            break;
        case qmDouble:
            sQuote = QStringLiteral("\"");
            break;
        default:
            break;
        }
        return TJValue(CsvRecord(DataSet(), sQuote));
    });
}

} // namespace KqScript
