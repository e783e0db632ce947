#pragma once

#include "core/Bcd.h"
#include "core/DateTimeUtils.h"
#include "core/FieldDef.h"
#include "core/FormatSettings.h"
#include "core/RecordLayout.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <optional>

class TDataSet;

// One column of a data set. It reads the data set's current record (or the
// record a data link points it at) and writes the record being edited or
// inserted. Readers of a NULL value give 0, false, empty text; readers and
// writers convert between kinds where the value allows it and raise
// EConvertError naming the value and the field where it does not.
class TField
{
public:
    TField(TDataSet *dataSet, int index, const TFieldDef &def);

    TDataSet *DataSet() const { return m_pDataSet; }
    // 0-based position in the data set's fields; FieldNo is 1-based.
    int Index() const { return m_nIndex; }
    int FieldNo() const { return m_nIndex + 1; }
    const QString &FieldName() const { return m_def.sName; }
    TFieldType DataType() const { return m_def.nDataType; }
    TValueKind Kind() const { return m_nKind; }
    // Length of text and byte fields; for decimal fields the scale (the number
    // of decimals), as the platform's decimal fields report it.
    int Size() const { return m_def.nSize; }
    int Precision() const { return m_def.nPrecision; }
    int Scale() const { return IsDecimal() ? m_def.nSize : 0; }
    int SubType() const { return m_def.nSubType; }
    bool HasTimeZone() const { return m_def.bTimeZone; }
    bool IsGeometry() const { return m_def.nSubType >= 32001 && m_def.nSubType <= 32003; }
    bool IsBlob() const { return IsBlobFieldType(m_def.nDataType); }
    bool IsDecimal() const { return m_nKind == TValueKind::Decimal; }

    // DisplayLabel defaults to the field name.
    QString DisplayLabel() const { return m_sDisplayLabel.isEmpty() ? m_def.sName : m_sDisplayLabel; }
    void SetDisplayLabel(const QString &label);
    bool Visible() const { return m_bVisible; }
    void SetVisible(bool visible);
    // Characters the field usually needs; a default from type and size.
    int DisplayWidth() const { return m_nDisplayWidth; }
    void SetDisplayWidth(int width);
    bool Required() const { return m_def.bRequired; }
    void SetRequired(bool required) { m_def.bRequired = required; }
    bool ReadOnly() const { return m_def.bReadOnly; }
    void SetReadOnly(bool readOnly) { m_def.bReadOnly = readOnly; }
    // Numbers right, everything else left, unless set.
    Qt::Alignment Alignment() const { return m_alignment; }
    void SetAlignment(Qt::Alignment alignment);

    bool IsNull() const;
    void Clear();

    // Text in the process-wide format settings (the field's own text).
    QString AsString() const { return GetText(DefaultFormatSettings()); }
    void SetAsString(const QString &text) { SetText(text, DefaultFormatSettings()); }
    // Text with chosen settings: Invariant() for machine text. Empty text
    // makes a non-text field NULL.
    QString GetText(const TFormatSettings &settings) const;
    void SetText(const QString &text, const TFormatSettings &settings);

    qint32 AsInteger() const;
    void SetAsInteger(qint32 value) { SetAsLargeInt(value); }
    qint64 AsLargeInt() const;
    void SetAsLargeInt(qint64 value);
    double AsFloat() const;
    void SetAsFloat(double value);
    double AsCurrency() const { return AsFloat(); }
    void SetAsCurrency(double value) { SetAsFloat(value); }
    bool AsBoolean() const;
    void SetAsBoolean(bool value);
    // Date fields drop the time of day and time fields the date, except for
    // the infinity sentinels, which every date-time kind keeps as they are.
    TDateTime AsDateTime() const;
    void SetAsDateTime(TDateTime value);
    // Time stamps with a zone: the offset from UTC in minutes.
    int OffsetMinutes() const;
    void SetAsDateTimeOffset(TDateTime value, int offsetMinutes);
    TBcd AsBCD() const;
    void SetAsBCD(const TBcd &value);
    // The stored bytes of text (UTF-8), decimal (ASCII) and binary fields.
    QByteArray AsBytes() const;
    void SetAsBytes(const QByteArray &value);
    // NULL is an invalid QVariant. Decimals are their text, dates QDate,
    // times QTime, date-times QDateTime (local; with the offset for zoned
    // time stamps); the infinity sentinels stay day numbers (double).
    QVariant AsVariant() const;
    void SetAsVariant(const QVariant &value);

    // The value before the pending edit (or the first cached change) and the
    // value now.
    QVariant OldValue() const;
    QVariant NewValue() const { return AsVariant(); }

    // Large values: size and a part of the bytes, without copying the rest.
    qint64 BlobSize() const;
    QByteArray ReadBlob(qint64 offset, qint64 count) const;

    // The same conversions on an explicit record, for row writers.
    QVariant VariantOf(const TRecordRef &record) const;
    void StoreVariant(TRecordBuffer &record, const QVariant &value) const;

private:
    TRecordRef Current() const;
    TRecordBuffer &Target() const;
    void Changed() const;
    [[noreturn]] void RaiseAccess(const char *typeName) const;
    [[noreturn]] void RaiseInvalid(const QString &text, const char *what) const;

    QString StoredText(const TRecordRef &r) const;
    template<typename T> T ParsedOrRaise(const std::optional<T> &value, const TRecordRef &r, const char *what) const
    {
        if (!value)
            RaiseInvalid(StoredText(r), what);
        return *value;
    }
    qint64 LargeIntOf(const TRecordRef &r) const;
    double FloatOf(const TRecordRef &r) const;
    bool BooleanOf(const TRecordRef &r) const;
    TDateTime DateTimeOf(const TRecordRef &r) const;
    TBcd BcdOf(const TRecordRef &r) const;
    QString TextOf(const TRecordRef &r, const TFormatSettings &settings) const;

    void StoreLargeInt(TRecordBuffer &b, qint64 value) const;
    void StoreFloat(TRecordBuffer &b, double value) const;
    void StoreBoolean(TRecordBuffer &b, bool value) const;
    void StoreDateTime(TRecordBuffer &b, TDateTime value, int offsetMinutes) const;
    void StoreBcd(TRecordBuffer &b, const TBcd &value) const;
    void StoreText(TRecordBuffer &b, const QString &text, const TFormatSettings &settings) const;
    void StoreBytes(TRecordBuffer &b, const QByteArray &value) const;

    TDataSet *m_pDataSet;
    int m_nIndex;
    TFieldDef m_def;
    TValueKind m_nKind;
    QString m_sDisplayLabel;
    bool m_bVisible = true;
    int m_nDisplayWidth;
    Qt::Alignment m_alignment;
};
