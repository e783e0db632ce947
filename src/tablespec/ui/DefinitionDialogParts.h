#pragma once

#include <QString>

#include <functional>

class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QToolButton;
class QUrl;
class QWidget;
class TBitBtn;
class TSettings;

// Controls and desktop calls the table- and entity-definition dialogs share.

// The folder browser (starting at sStart when it exists; empty when
// cancelled) and the opening of a file or folder with the desktop's program.
QString BrowseForFolder(QWidget *pParent, const QString &sStart);
bool OpenWithDesktop(const QUrl &Url);
// The save dialog of a definition workbook, asking before a file is
// replaced; empty when cancelled.
QString ChooseWorkbookFile(QWidget *pParent, const QString &sTitle, const QString &sProposed);

// The write button with its caption and "閉じる(&C)" with the "Common"
// picture, ordered by the platform's rule.
void CreateWriteButtons(QWidget *pParent, const QString &sCreateCaption, TBitBtn *&btCreate, TBitBtn *&btClose);

// "出力方式" with Excel, HTML and Markdown in one group; OnChange runs when
// one of them becomes ticked.
QGroupBox *NewOutputKindBox(QWidget *pParent, QRadioButton *&rbExcel, QRadioButton *&rbHtml, QRadioButton *&rbMarkdown,
    const std::function<void()> &OnChange);
// The three ways of fitting workbook text, the first chosen, and its label.
QComboBox *NewCellFitBox(QWidget *pParent, QLabel *&lbCellFit);
// The workbook's options enabled for Excel, the column padding for Markdown.
void EnableOutputKindOptions(const QRadioButton &rbExcel, const QRadioButton &rbMarkdown, QWidget &ckSheetLogicalName,
    QWidget &lbCellFit, QWidget &cbCellFit, QWidget &ckColumnArrange);
// The stored output kind ("Excel", "Html" or "Markdown" in any case) ticks
// its button; another text leaves the buttons as they are.
void ReadOutputKind(TSettings &Settings, QRadioButton *pExcel, QRadioButton *pHtml, QRadioButton *pMarkdown);
// Stores the ticked kind; nothing when none is ticked.
void WriteOutputKind(
    TSettings &Settings, const QRadioButton *pExcel, const QRadioButton *pHtml, const QRadioButton *pMarkdown);

// The folder and encoding rows of the CSV dialogs: at nRow "フォルダ" with the
// edit (holding the folder the CSV dialogs share) across nSpan columns and
// its browse button, which asks *pChoose starting at the edit's text; below
// it "エンコーディング" with the encoding list, its first entry chosen.
struct TCsvFolderRows
{
    QLineEdit *txFolder;
    QToolButton *SpeedButton1;
    QComboBox *cmbEncoding;
};
TCsvFolderRows AddCsvFolderRows(QWidget *pParent, QGridLayout &Grid, int nRow, int nSpan,
    const std::function<QString(QWidget *, const QString &)> *pChoose);
// Stores the shared folder; a failure is logged (the dialog is closing).
void StoreCsvFolder(const QString &sFolder);
