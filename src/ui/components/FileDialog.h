#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QWidget;

enum TTextFileLineBreak
{
    tflbLf,
    tflbCr,
    tflbCrLf
};

// The options callers set on a file dialog; those the dialog has a meaning
// for are mapped, the others are kept only for the callers that read them.
enum TOpenOption : unsigned
{
    ofReadOnly = 1u << 0,
    ofOverwritePrompt = 1u << 1,
    ofHideReadOnly = 1u << 2,
    ofNoChangeDir = 1u << 3,
    ofShowHelp = 1u << 4,
    ofNoValidate = 1u << 5,
    ofAllowMultiSelect = 1u << 6,
    ofExtensionDifferent = 1u << 7,
    ofPathMustExist = 1u << 8,
    ofFileMustExist = 1u << 9,
    ofCreatePrompt = 1u << 10,
    ofShareAware = 1u << 11,
    ofNoReadOnlyReturn = 1u << 12,
    ofNoTestFileCreate = 1u << 13,
    ofNoNetworkButton = 1u << 14,
    ofNoLongNames = 1u << 15,
    ofOldStyleDialog = 1u << 16,
    ofNoDereferenceLinks = 1u << 17,
    ofEnableIncludeNotify = 1u << 18,
    ofEnableSizing = 1u << 19,
    ofDontAddToRecent = 1u << 20,
    ofForceShowHidden = 1u << 21,
};
using TOpenOptions = unsigned;

enum TOpenOptionEx : unsigned
{
    ofExNoPlacesBar = 1u << 0,
};
using TOpenOptionsEx = unsigned;

// The dialog that opens a text file with a choice of encoding. Non-visual: a
// form keeps it with its settings and calls Execute, which shows the
// program's own file dialog (never the desktop's) with "エンコーディング:" and
// the Encodings below the file type. On OK, FileName, Files, FilterIndex and
// (with ShowEncodingList) EncodingIndex take the choice; on Cancel nothing
// changes.
class TOpenTextFileDialog : public QObject
{
    Q_OBJECT
public:
    explicit TOpenTextFileDialog(QObject *pOwner = nullptr);

    // "name|mask|name|mask..."; masks are separated by ";".
    QString Filter;
    // 1-based index of the chosen pair of Filter.
    int FilterIndex = 1;
    QString FileName;
    QString InitialDir;
    // The extension, without ".", added to a name typed without one.
    QString DefaultExt;
    QString Title;
    TOpenOptions Options = ofHideReadOnly | ofEnableSizing;
    TOpenOptionsEx OptionsEx = 0;
    // The encodings offered (display names of the program's encoding list by
    // default) and the chosen one's index.
    QStringList Encodings;
    int EncodingIndex = 0;
    // Without it the list is shown disabled and never read back.
    bool ShowEncodingList = true;

    // The files chosen by the last successful Execute.
    const QStringList &Files() const { return m_ssFiles; }

    // Shows the dialog modal over pParent (the active window, else the main
    // window, when none); true on OK.
    virtual bool Execute(QWidget *pParent = nullptr);

protected:
    virtual bool IsSaveDialog() const { return false; }
    // The line break shown and chosen; none for dialogs without the choice.
    virtual TTextFileLineBreak *LineBreakChoice() { return nullptr; }

private:
    QStringList m_ssFiles;
};

// The dialog that saves a text file with a choice of encoding.
class TSaveTextFileDialog : public TOpenTextFileDialog
{
    Q_OBJECT
public:
    using TOpenTextFileDialog::TOpenTextFileDialog;

protected:
    bool IsSaveDialog() const override { return true; }
};

// The save dialog that also offers the line break: "改行コード:" with "LF",
// "CR" and "CR+LF".
class TSaveTextFileDialogEx : public TSaveTextFileDialog
{
    Q_OBJECT
public:
    using TSaveTextFileDialog::TSaveTextFileDialog;

    TTextFileLineBreak LineBreak = tflbCrLf;

protected:
    TTextFileLineBreak *LineBreakChoice() override { return &LineBreak; }
};

// The file-choice buttons of the settings dialogs open their dialogs here.
bool ExecuteOpenDialog(QWidget *pForm, TOpenTextFileDialog &dialog);
// The save dialog of the binary-value editor and the XML exports.
bool ExecuteClassicSaveDialog(QWidget *pForm, TSaveTextFileDialog &dialog);

// The file types of a filter ("name|mask|..."): one "name (masks)" entry per
// pair with the masks separated by blanks; an odd last piece is dropped.
QStringList FilterToNameFilters(const QString &sFilter);
