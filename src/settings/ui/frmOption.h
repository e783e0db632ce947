#pragma once

#include "core/ShellServices.h"
#include "settings/OptionTypes.h"
#include "settings/ui/AppearanceRules.h"

#include <QDialog>

#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLineEdit;
class QListView;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QUrl;
class QsciLexer;
class TCodeAssistEditor;
class TDataSet;
class TEditorConfig;
class TFontNameComboBox;
class TKqSQLHighlighter;
class TAiPersonaListModel;
class TKqOption;
struct TOptionKey;

// How a bound control shows and stores its field.
enum TBinderKind
{
    bkValue, // by the control's kind: check, number, list index or text, colour, font
    bkEncoding, // a list of encoding display names over an encoding name
    bkBits, // check boxes adding up to one set of bits
    bkFlag, // a check box of a setting without key
    bkThemeColor, // the theme colour index: a value the box lacks becomes 0 at once
    bkThemeName, // the style name: an unknown one shows the first entry
};

// One control of a page (several for a group of option buttons or bits) and
// the option key whose field it shows and sets.
struct TControlBinding
{
    std::vector<QWidget *> Controls;
    const TOptionKey *pKey = nullptr; // none for bkFlag
    // Option buttons: the value stored when none is checked; -1 keeps the
    // field.
    int nNoneChecked = -1;
    TBinderKind Kind = bkValue;
    // bkEncoding: the name shown for an empty field; empty: the first entry.
    QString sEmptyName;
    // bkFlag: the field.
    bool TKqOption::*pFlag = nullptr;
};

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
    // The theme colour box: a choice queues TempApply unless a custom style
    // is in force. The style box: any style but the first disables the theme
    // colour box.
    void cbGenThemeColorIndexChange();
    void cmbGenThemesChange();
    // The binary encoding box is enabled only for the encoded-text mode.
    void cmbDBBinaryExpressionModeChange();
    // The check boxes that enable other controls, as a table; run on each
    // click and after the pages were filled.
    void RunEnablingRules();
    // The keyword editor; after OK both highlighters read the list again.
    void btCreateKeywordsTxtClick();
    // Shows the theme colour palette page.
    void btStylePreviewClick();
    // How the palette page is opened: true when it could be.
    std::function<bool(const QUrl &)> OpenUrl;

    QTabWidget *PageControl() const { return pcOption; }
    // The controls of every page, with their keys.
    const std::vector<TControlBinding> &Bindings() const { return m_Bindings; }
    QWidget *Sheet(TOptionPage Page) const;
    QPushButton *ResetButton(TOptionPage Page) const;

    // The AI page: the working lists of assistants and embedding models,
    // their enabling, and the deletion of the embedding cache.
    TAiPersonaListModel &AiPersonaList() const { return *m_AiPersonaList; }
    TAiPersonaListModel &AiEmbeddingList() const { return *m_AiEmbeddingList; }
    void SetupAiControlEnabled();
    void SortAiPersonaList();
    void SortAiEmbeddingList();
    void btAiDeleteEmbeddingCacheClick();
    // How one cache file is deleted: true when it went.
    std::function<bool(const QString &)> RemoveEmbeddingCacheFile;

    qint32 m_nAiDefaultPersonaIndex = -1;
    qint32 m_nAiDefaultEmbeddingIndex = -1;

protected:
    void showEvent(QShowEvent *pEvent) override;

private:
    void BuildPages();
    // The pages from the General page to the SQL formatter.
    void BuildFirstPages();
    void BuildGeneralPage();
    void BuildResultSetPages();
    void BuildSqlPages();
    QFormLayout *PageForm(TOptionPage Page) const;
    // The pages from import/export on: their controls, bound through
    // m_Bindings, and the AI page's lists and buttons.
    void BuildLaterPages();
    void BuildAiPage();
    void BindingsToForm();
    void FormToBindings();
    void AiListsToForm();
    void AiListsToProperty();
    // OK with the AI switched on needs an assistant: raises, on the AI page.
    void CheckAiAssistants();
    void ClipboardHtmlFormatClick();
    void lbMcpDescriptionClick();
    void BrowseFile(QLineEdit *edit, const QString &sTitle, const QString &sFilter);

    std::vector<TControlBinding> m_Bindings;
    // Set while the pages are filled: the previews wait for the user.
    bool m_bFilling = false;
    TAiPersonaListModel *m_AiPersonaList = nullptr;
    TAiPersonaListModel *m_AiEmbeddingList = nullptr;
    QCheckBox *ckAiEnabled = nullptr;
    QListView *ltAiPersonaList = nullptr;
    QListView *ltAiEmbeddingList = nullptr;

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
