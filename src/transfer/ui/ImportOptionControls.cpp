/*
 * Supplies what the import dialogs have in common: the option controls, the file choice and the
 * stored batch settings, all working on one TCsvImportOptions. A dialog starts from
 * InitialImportOptions, shows the options with Load, lets ChooseImportFile adjust them to a file
 * and takes the user's choices back with Store. Controls left out at construction stay null, and
 * the other methods test for that. The combo indexes double as positions in the encoding list and
 * as TBinaryExpressionMode values, so the order of the entries matters.
 */
#include "transfer/ui/ImportOptionControls.h"

#include "core/AppMessageBox.h"
#include "core/EncodingList.h"
#include "core/MessageBoxFlags.h"
#include "settings/Settings.h"
#include "transfer/ExpImpSettings.h"
#include "transfer/ui/ImportWait.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileInfo>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

namespace {

QCheckBox *NewCheckBox(QWidget *pParent, const char *pName, const QString &sCaption, bool bChecked)
{
    auto *pBox = new QCheckBox(sCaption, pParent);
    pBox->setObjectName(QLatin1String(pName));
    pBox->setChecked(bChecked);
    return pBox;
}

// Shared by ReadBatchSettings and WriteBatchSettings, so that what one writes the other finds.
const QString kUseBatchInsert = QStringLiteral("UseBatchInsert");
const QString kBatchSize = QStringLiteral("BatchSize");

} // namespace

// Entries are added in the order of the encoding list, which lets ComboEncoding and SelectEncoding
// work by index alone. Adding items to an empty combo selects the first one, and that is the
// choice left when the default encoding has no index.
QComboBox *NewEncodingCombo(QWidget *pParent, const char *pName)
{
    auto *pCombo = new QComboBox(pParent);
    pCombo->setObjectName(QLatin1String(pName));
    pCombo->addItems(GetEncodingDisplayNames());
    try {
        pCombo->setCurrentIndex(IndexOfEncoding(GetDefaultEncoding()));
    } catch (const std::exception &) {
        // The first entry stays.
    }
    return pCombo;
}

const TEncoding *ComboEncoding(const QComboBox *pCombo)
{
    // With nothing selected the index is -1; a null answer for an index is replaced by the default
    // encoding.
    const TEncoding *pEncoding = GetEncodingByIndex(pCombo->currentIndex());
    return pEncoding ? pEncoding : GetDefaultEncoding();
}

void SelectEncoding(QComboBox *pCombo, const TEncoding *pEncoding)
{
    try {
        // The index is worked out before the combo is touched, so an exception leaves the
        // selection unchanged.
        pCombo->setCurrentIndex(IndexOfEncoding(pEncoding ? pEncoding : GetDefaultEncoding()));
    } catch (const std::exception &) {
        // An encoding outside the list leaves the choice as it was.
    }
}

void ReadBatchSettings(TCsvImportOptions &Options)
{
    try {
        const std::unique_ptr<TSettings> settings = CreateSettings(ExpImpKeyPath());
        // The existence checks keep the values already in Options when a key is absent. Without
        // them the fallbacks true and 1000 would overwrite the caller's values.
        if (settings->ValueExists(kUseBatchInsert))
            Options.bUseBatchInsert = settings->ReadBool(kUseBatchInsert, true);
        if (settings->ValueExists(kBatchSize))
            Options.nBatchSize = settings->ReadInteger(kBatchSize, 1000);
    } catch (const std::exception &) {
        // A store that cannot be read leaves the defaults.
    }
}

TCsvImportOptions InitialImportOptions()
{
    // The order matters: the global options fill the whole set first, then the stored batch values
    // replace their two fields.
    TCsvImportOptions options = TCsvImportOptions::FromGlobalOption();
    ReadBatchSettings(options);
    return options;
}

void WriteBatchSettings(const TCsvImportOptions &Options)
{
    try {
        const std::unique_ptr<TSettings> settings = CreateSettings(ExpImpKeyPath());
        settings->WriteBool(kUseBatchInsert, Options.bUseBatchInsert);
        settings->WriteInteger(kBatchSize, Options.nBatchSize);
    } catch (const std::exception &) {
        // Written at the end of a dialog's life: nothing to tell the user.
    }
}

// Cancelling returns before anything is written, so the stored folder and Options both stay as
// they were. After a choice the folder is stored first and the format detected second, and a
// failed detection does not take the choice back: the file name is still returned.
QString ChooseImportFile(QWidget *pParent, const QString &sTitle,
    const std::function<QString(const QString &sFolder)> &Propose, TCsvImportOptions &Options)
{
    QString sSavedEncoding;
    QString sFolder;
    {
        const std::unique_ptr<TSettings> settings = CreateSettings(ExpImpKeyPath());
        sSavedEncoding = settings->ReadString(QStringLiteral("EncodingName"), QString());
        sFolder = settings->ReadString(QStringLiteral("Folder"), QString());
    }
    // Propose gets the stored folder, which is empty when none has been stored yet. Without a
    // Propose function the chooser gets an empty name and offers no file.
    const QString sFileName = ImportFileChooser()(pParent, sTitle, sFolder, Propose ? Propose(sFolder) : QString());
    if (sFileName.isEmpty())
        return QString();
    // The folder is stored with a closing slash: choosing /data/in/a.csv stores /data/in/.
    CreateSettings(ExpImpKeyPath())
        ->WriteString(QStringLiteral("Folder"), QFileInfo(sFileName).absolutePath() + QLatin1Char('/'));
    try {
        TCsvImporter::DetectFormat(sFileName, sSavedEncoding, Options);
    } catch (const std::exception &) {
        // The format and encoding stay as they were.
    }
    return sFileName;
}

// Makes the controls with their starting values and connects the rules between them; placing them
// is left to the Layout methods. The widgets belong to pParent, not to this object. Two of the
// connections capture this, so the object must stay at the same address for as long as its
// controls can send signals.
TImportOptionControls::TImportOptionControls(QWidget *pParent, unsigned Parts)
{
    rbFormatCSV = new QRadioButton(QStringLiteral("CSV"), pParent);
    rbFormatCSV->setObjectName(QStringLiteral("rbFormatCSV"));
    rbFormatCSV->setChecked(true);
    rbFormatTSV = new QRadioButton(QStringLiteral("TSV"), pParent);
    rbFormatTSV->setObjectName(QStringLiteral("rbFormatTSV"));
    // A group of their own: a dialog's other radios on the same parent must
    // not take the format's choice away.
    auto *pFormatGroup = new QButtonGroup(pParent);
    pFormatGroup->addButton(rbFormatCSV);
    pFormatGroup->addButton(rbFormatTSV);
    cmbEncoding = NewEncodingCombo(pParent, "cmbEncoding");
    ckUseTitle = NewCheckBox(pParent, "ckUseTitle", QStringLiteral("1行目をデータとして扱わない"), true);
    // Without the flag the pointer keeps its null from the class definition, and Load, Store,
    // LayoutOptions and RunControls skip the box on that account.
    if (Parts & ipDeleteTable) {
        ckDeleteTable = NewCheckBox(pParent, "ckDeleteTable", QStringLiteral("テーブルを空にしてから読み込む"), false);
        // The clicked signal comes from the user's action and not from setChecked. Load can
        // therefore tick the box without raising the question, and unticking it after a refusal
        // does not ask again.
        QObject::connect(ckDeleteTable, &QCheckBox::clicked, ckDeleteTable, [this](bool bChecked) {
            if (bChecked
                && AppMessageBox(QStringLiteral("このチェックをONにすると、インポート処理前に対象テーブルの既存データがすべて"
                                                "削除されます。よろしいですか？"),
                       MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2)
                    != IDYES)
                ckDeleteTable->setChecked(false);
        });
    }
    ckUnquotedEnptyIsNull = NewCheckBox(pParent, "ckUnquotedEnptyIsNull",
        QStringLiteral("クォート文字で括られない空の文字列をNULLとして扱う"), true);
    ckQuotedEnptyIsNull = NewCheckBox(
        pParent, "ckQuotedEnptyIsNull", QStringLiteral("クォート文字で括られた空の文字列をNULLとして扱う"), false);
    ckUseNullString = NewCheckBox(pParent, "ckUseNullString", QStringLiteral("次の文字列をNULLとして扱う"), false);
    txNullString = new QLineEdit(QStringLiteral("« NULL »"), pParent);
    txNullString->setObjectName(QStringLiteral("txNullString"));
    // Matches the unticked box above. From here on toggled keeps the two in step, and since it
    // also fires for setChecked, Load needs no code of its own for this.
    txNullString->setEnabled(false);
    QObject::connect(ckUseNullString, &QCheckBox::toggled, txNullString, &QWidget::setEnabled);
    if (Parts & ipTransaction)
        ckTransaction = NewCheckBox(pParent, "ckTransaction",
            QStringLiteral("トランザクション制御を行う(インポート開始時にトランザクションを開始し、完了時にコミットする)"),
            true);
    ckUseBatchInsert = NewCheckBox(pParent, "ckUseBatchInsert", QStringLiteral("複数行インサートを使用する"), true);
    seBatchSize = new QSpinBox(pParent);
    seBatchSize->setObjectName(QStringLiteral("seBatchSize"));
    // The spin box clamps what it is given, so a batch size of 0 passed to Load shows as 1, and
    // Store then returns 1.
    seBatchSize->setRange(1, 100000000);
    seBatchSize->setValue(1000);
    if (Parts & ipBinary) {
        cmbBinaryExpressionMode = new QComboBox(pParent);
        cmbBinaryExpressionMode->setObjectName(QStringLiteral("cmbBinaryExpressionMode"));
        // The entries must stay in the order of TBinaryExpressionMode, because Load and Store cast
        // directly between the index and the enum value.
        cmbBinaryExpressionMode->addItems({ QStringLiteral("値を無視する(DBに保存しない)"),
            QStringLiteral("16進数文字列として扱う(推奨)"), QStringLiteral("Base64文字列として扱う(推奨)"),
            QStringLiteral("文字列を指定エンコーディングで保存") });
        cmbBinaryExpressionMode->setCurrentIndex(int(bemBase64));
        cmbBinaryEncoding = NewEncodingCombo(pParent, "cmbBinaryEncoding");
        QObject::connect(cmbBinaryExpressionMode, &QComboBox::currentIndexChanged, cmbBinaryExpressionMode,
            [this] { BinaryModeChange(); });
        // The starting index was set before the signal was connected, so the rule for the encoding
        // combo has to be applied once by hand.
        BinaryModeChange();
    }
}

int TImportOptionControls::LayoutFormat(QGridLayout &Grid, int nRow)
{
    auto *pFormat = new QHBoxLayout;
    pFormat->addWidget(rbFormatCSV);
    pFormat->addWidget(rbFormatTSV);
    pFormat->addSpacing(16);
    pFormat->addWidget(new QLabel(QStringLiteral("エンコーディング"), cmbEncoding->parentWidget()));
    pFormat->addWidget(cmbEncoding, 1);
    // The row spans the columns the grid has at this moment, and at least one. Columns added to
    // the grid later are not covered, so a caller should place its wider rows first.
    Grid.addLayout(pFormat, nRow++, 0, 1, Grid.columnCount() > 0 ? Grid.columnCount() : 1);
    return nRow;
}

// Absent controls use up no row, so the grid gets no gaps. Starting at row 2 without any optional
// part, the title box takes row 2, the two empty-string boxes rows 3 and 4, the NULL text row 5
// and the batch row 6, and the answer is 7.
int TImportOptionControls::LayoutOptions(QGridLayout &Grid, int nRow)
{
    const int nSpan = Grid.columnCount() > 0 ? Grid.columnCount() : 1;
    for (QWidget *pBox : { static_cast<QWidget *>(ckUseTitle), static_cast<QWidget *>(ckDeleteTable),
             static_cast<QWidget *>(ckUnquotedEnptyIsNull), static_cast<QWidget *>(ckQuotedEnptyIsNull) })
        if (pBox)
            Grid.addWidget(pBox, nRow++, 0, 1, nSpan);
    auto *pNull = new QHBoxLayout;
    pNull->addWidget(ckUseNullString);
    pNull->addWidget(txNullString, 1);
    Grid.addLayout(pNull, nRow++, 0, 1, nSpan);
    if (ckTransaction)
        Grid.addWidget(ckTransaction, nRow++, 0, 1, nSpan);
    auto *pBatch = new QHBoxLayout;
    pBatch->addWidget(ckUseBatchInsert);
    pBatch->addWidget(seBatchSize);
    pBatch->addStretch();
    Grid.addLayout(pBatch, nRow++, 0, 1, nSpan);
    if (cmbBinaryExpressionMode) {
        auto *pBinary = new QHBoxLayout;
        pBinary->addWidget(new QLabel(QStringLiteral("バイナリDB項目の扱い"), cmbBinaryExpressionMode->parentWidget()));
        pBinary->addWidget(cmbBinaryExpressionMode, 1);
        pBinary->addWidget(cmbBinaryEncoding, 1);
        Grid.addLayout(pBinary, nRow++, 0, 1, nSpan);
    }
    return nRow;
}

void TImportOptionControls::Load(const TCsvImportOptions &Options)
{
    // The two radios are exclusive, and clearing the checked one directly has no effect. Going
    // from TSV to CSV, the first line changes nothing and the second checks CSV, which clears TSV;
    // going to TSV, the first line does the work. Any separator other than fsTab shows as CSV.
    rbFormatTSV->setChecked(Options.FieldSeparater == fsTab);
    rbFormatCSV->setChecked(Options.FieldSeparater != fsTab);
    SelectEncoding(cmbEncoding, Options.Encoding);
    ckUseTitle->setChecked(Options.bUseTitle);
    if (ckDeleteTable)
        ckDeleteTable->setChecked(Options.bDeleteTable);
    ckUnquotedEnptyIsNull->setChecked(Options.bUnquotedEnptyIsNull);
    ckQuotedEnptyIsNull->setChecked(Options.bQuotedEnptyIsNull);
    ckUseNullString->setChecked(Options.bUseNullString);
    txNullString->setText(Options.sNullString);
    if (ckTransaction)
        ckTransaction->setChecked(Options.bTransaction);
    ckUseBatchInsert->setChecked(Options.bUseBatchInsert);
    seBatchSize->setValue(Options.nBatchSize);
    if (cmbBinaryExpressionMode) {
        // When this changes the index, the connected BinaryModeChange sets the state of the
        // encoding combo as well.
        cmbBinaryExpressionMode->setCurrentIndex(int(Options.BinaryExpressionMode));
        SelectEncoding(cmbBinaryEncoding, Options.BinaryEncoding);
    }
}

// The counterpart of Load. A missing delete or transaction box stores false whatever Options held
// before, while missing binary combos leave both binary fields untouched.
void TImportOptionControls::Store(TCsvImportOptions &Options) const
{
    Options.FieldSeparater = rbFormatTSV->isChecked() ? fsTab : fsComma;
    Options.Encoding = ComboEncoding(cmbEncoding);
    Options.bUseTitle = ckUseTitle->isChecked();
    Options.bDeleteTable = ckDeleteTable && ckDeleteTable->isChecked();
    Options.bUnquotedEnptyIsNull = ckUnquotedEnptyIsNull->isChecked();
    Options.bQuotedEnptyIsNull = ckQuotedEnptyIsNull->isChecked();
    Options.bUseNullString = ckUseNullString->isChecked();
    Options.sNullString = txNullString->text();
    Options.bTransaction = ckTransaction && ckTransaction->isChecked();
    Options.bUseBatchInsert = ckUseBatchInsert->isChecked();
    Options.nBatchSize = seBatchSize->value();
    if (cmbBinaryExpressionMode) {
        // No selection gives -1, which becomes 0, the first entry, so that the cast does not get a
        // negative value.
        Options.BinaryExpressionMode = TBinaryExpressionMode(qMax(0, cmbBinaryExpressionMode->currentIndex()));
        Options.BinaryEncoding = ComboEncoding(cmbBinaryEncoding);
    }
}

// Starts with the four boxes that the constructor makes in every case and adds the optional two
// when they exist, so the list holds no null pointers and callers can use it without checks.
QList<QWidget *> TImportOptionControls::RunControls() const
{
    QList<QWidget *> lst { ckUseTitle, ckUnquotedEnptyIsNull, ckQuotedEnptyIsNull, ckUseNullString };
    for (QWidget *pOptional : { static_cast<QWidget *>(ckDeleteTable), static_cast<QWidget *>(ckTransaction) })
        if (pOptional)
            lst << pOptional;
    return lst;
}

// Call this after Load. BinaryModeChange looks at the mode alone, so a mode changed by Load after
// EnableBinary(false) could enable the encoding combo again.
void TImportOptionControls::EnableBinary(bool bAny)
{
    if (!cmbBinaryExpressionMode)
        return;
    cmbBinaryExpressionMode->setEnabled(bAny);
    cmbBinaryEncoding->setEnabled(bAny);
    // Both combos were just enabled; this disables the encoding again unless the chosen mode uses
    // it.
    if (bAny)
        BinaryModeChange();
}

void TImportOptionControls::BinaryModeChange()
{
    // Assumes that the binary combos exist. The callers see to that: the constructor's ipBinary
    // branch and EnableBinary after its null check.
    cmbBinaryEncoding->setEnabled(cmbBinaryExpressionMode->currentIndex() == int(bemEncodingString));
}
