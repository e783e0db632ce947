#pragma once

#include "transfer/CsvImporter.h"

#include <QList>

#include <functional>

class QCheckBox;
class TEncoding;
class QComboBox;
class QGridLayout;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QWidget;

// A combo of the shared encoding list named pName, on the default encoding.
QComboBox *NewEncodingCombo(QWidget *pParent, const char *pName);
// The chosen encoding, the default one for no choice.
const TEncoding *ComboEncoding(const QComboBox *pCombo);
// Selects the encoding (none: the default); one outside the list leaves the
// choice as it was.
void SelectEncoding(QComboBox *pCombo, const TEncoding *pEncoding);

// "UseBatchInsert" and "BatchSize" of the shared "ExpImp" section: read
// into the options when present, and written back (a store that fails
// leaves the defaults for the next run).
void ReadBatchSettings(TCsvImportOptions &Options);
// The options an import dialog starts with: the global options' reader
// settings and the stored batch settings.
TCsvImportOptions InitialImportOptions();
void WriteBatchSettings(const TCsvImportOptions &Options);

// Chooses the file to import through ImportFileChooser, starting in the
// folder stored as "Folder" (Propose, when given, names the file to offer in
// it) and storing the chosen file's folder; the options' format and
// encoding then follow the file (detected, else the stored "EncodingName",
// else the list's first entry). Empty when cancelled.
QString ChooseImportFile(QWidget *pParent, const QString &sTitle,
    const std::function<QString(const QString &sFolder)> &Propose, TCsvImportOptions &Options);

// The option controls the import dialogs share (format, encoding, title
// row, NULL rules, emptying, transaction, multi-row inserts, binary
// choices), made on one parent with their enabling rules, and carried to and
// from one set of import options.
class TImportOptionControls
{
public:
    enum TPart : unsigned
    {
        ipDeleteTable = 1u << 0,
        ipTransaction = 1u << 1,
        ipBinary = 1u << 2,
    };
    // Makes the controls on pParent; the optional parts as Parts says.
    TImportOptionControls(QWidget *pParent, unsigned Parts);

    // The format and encoding row, the option boxes and the batch row, each
    // laid out from nRow on; answer the next free row.
    int LayoutFormat(QGridLayout &Grid, int nRow);
    int LayoutOptions(QGridLayout &Grid, int nRow);

    void Load(const TCsvImportOptions &Options);
    void Store(TCsvImportOptions &Options) const;
    // The controls an import disables while it runs.
    QList<QWidget *> RunControls() const;
    // Enables the binary choices (when the dialog has them) for a table with
    // binary columns, the encoding only for the fourth choice.
    void EnableBinary(bool bAny);

    QRadioButton *rbFormatCSV;
    QRadioButton *rbFormatTSV;
    QComboBox *cmbEncoding;
    QCheckBox *ckUseTitle;
    QCheckBox *ckDeleteTable = nullptr;
    QCheckBox *ckUnquotedEnptyIsNull;
    QCheckBox *ckQuotedEnptyIsNull;
    QCheckBox *ckUseNullString;
    QLineEdit *txNullString;
    QCheckBox *ckTransaction = nullptr;
    QCheckBox *ckUseBatchInsert;
    QSpinBox *seBatchSize;
    QComboBox *cmbBinaryExpressionMode = nullptr;
    QComboBox *cmbBinaryEncoding = nullptr;

private:
    void BinaryModeChange();
};
