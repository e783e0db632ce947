#pragma once

#include "core/ShellServices.h"
#include "settings/OptionTypes.h"
#include "settings/ui/AppearanceRules.h"

#include <QDialog>

class QComboBox;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QsciLexer;
class TCodeAssistEditor;
class TDataSet;
class TEditorConfig;
class TFontNameComboBox;
class TKqSQLHighlighter;

// The options dialog. Its one instance lives for the program's life and is
// also the place where the option values become appearance: every form goes
// through ApplyForm, every code editor through ApplyEditor, and the SQL
// editors share its two highlighters. The helpers read the options at each
// call and keep no state of their own.
class TfrmOption : public QDialog, public IFormAppearanceService
{
    Q_OBJECT
public:
    explicit TfrmOption(QWidget *pParent = nullptr);
    ~TfrmOption() override;

    // Font, colour scheme and window attributes of a form and every object
    // below it.
    void ApplyForm(QWidget *form) override;
    // Every editor option; a non-editor widget is left alone.
    void ApplyEditor(QWidget *Editor, const TEditorConfig *EditorConfig = nullptr) override;
    void ApplyEditor(TCodeAssistEditor *Editor, const TEditorConfig *EditorConfig = nullptr);
    // Editor font and the syntax colours of the highlighter's kind; a
    // highlighter of another kind gets nothing but the editor font and colour.
    void ApplyEditor_SyntaxFormat(TCodeAssistEditor *Editor, QsciLexer *Highlighter);
    // The zoomed editor font size on the editor, its gutter and highlighter.
    void ApplyEditor_FontSize(TCodeAssistEditor *Editor);
    void ApplyDataSetColWidth(TDataSet &DataSet);

    TColor GetThemeColor(int nIndex) const;
    TColor GetThemeColor() const override;
    TColor GetThemeTextColor() const;
    TColor GetThemeSelectedColor() const;
    TColor GetSystemColor(TColor Color) const;
    TColor GetStyleColor(TStyleColor Color) const;
    bool GenDarkmode() const override;
    bool IsCustomStyleActive() const override;

    // Under the compatibility layer only: the OK button ends where Cancel
    // ended and Cancel takes the OK button's place.
    void SwapMacButtonLayout(QWidget *btOk, QWidget *btCancel) override;

    // Previews the General page's font and theme choices on the dialog: the
    // four options are set from the controls for one ApplyForm and put back
    // afterwards, also when it fails.
    void TempApply();

    TKqSQLHighlighter *SQLHighlighter() const { return m_SQLHighlighter; }
    TKqSQLHighlighter *MySQLHighlighter() const { return m_MySQLHighlighter; }

    // The General page's controls that the preview reads.
    TFontNameComboBox *cmbGenFormFontName;
    QSpinBox *seGenFormFontSize;
    QComboBox *cbGenThemeColorIndex;
    QComboBox *cmbGenThemes;

    // Reloads the options from the store; with ExtraOption on, the theme
    // colour box gains the extra entries once.
    void LoadOption();
    void SaveOption();
    // Shows the options object on every page, and copies the pages back.
    void PropertyToForm();
    void FormToProperty();
    // Forces the theme colour to the first entry and the grid font to the
    // form font and saves; under the compatibility layer also picks installed
    // fonts for the page (nullptr: every page).
    void AutoWineSettings(QWidget *TargetSheet);
    // The reset button of a page and the reset of everything: ask, remove
    // the keys from the store, reload and show.
    void ResetPageClick(TOptionPage Page);
    void btResetDefaultClick();
    void btOkClick();
    void btSshFingerPrintAllDeleteClick();
    void seDBMaxRecordsExit();

    QTabWidget *PageControl() const { return pcOption; }
    QWidget *Sheet(TOptionPage Page) const;
    QPushButton *ResetButton(TOptionPage Page) const;

    qint32 m_nAiDefaultPersonaIndex = -1;
    qint32 m_nAiDefaultEmbeddingIndex = -1;

protected:
    void showEvent(QShowEvent *pEvent) override;

private:
    void BuildPages();
    void AddBoundPage(TOptionPage Page);

    TKqSQLHighlighter *m_SQLHighlighter;
    TKqSQLHighlighter *m_MySQLHighlighter;
    QTabWidget *pcOption;
};

// The program-wide instance, or none before the main window created it.
TfrmOption *frmOption();

// The editor font size: the scaled SqlEditorFontSize times the zoom.
int EditorFontPointSize();
// Whether the editor font is drawn anti-aliased: always, except for the
// bitmap-style Japanese fonts below 1536 / ppi points.
bool UseEditorAntiAlias(const QString &sFontName, int nFontSize, int nPixelsPerInch);
