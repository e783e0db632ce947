#pragma once

#include "core/LineDiff.h"
#include "sql/editor/CodeAssistEditor.h"
#include "ui/components/SmallDialog.h"

#include <QList>
#include <QStringList>

#include <functional>

class QCheckBox;
class QLabel;
class QRadioButton;
class QsciLexer;
class TBitBtn;
class TGradationBox;

// The editor of the difference view. Each line built from the difference
// carries a marker whose number is the line's object (its 1-based index into
// the line-number texts), so the object moves with the line as lines are
// added or removed above it; a typed line has none. Lines merged away by a
// deletion lose their object, the first line keeps its own. Editing that
// bypasses the command layer (drops, middle-click paste, the stock context
// menu) is off, and block indents are offered to the owner first.
class TDiffEditor : public TCodeAssistEditor
{
    Q_OBJECT
public:
    explicit TDiffEditor(QWidget *pParent = nullptr);

    // Puts one marker on each line; line i gets object i + 1.
    void MarkBuiltLines();
    // The object of each line, 0 for a typed one.
    QList<int> LineObjects() const;
    // Removes lines nFirst .. nLast (0-based) so that every other line keeps
    // its object.
    void RemoveWholeLines(int nFirst, int nLast);

    // Asked before a block indent or unindent; true refuses it.
    std::function<bool(TDiffEdit)> OnRefuseBlockCommand;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void BeforeDelete(int nPosition, int nLength);

    QList<int> m_lstHandles; // marker handle of object k at k - 1, -1 once gone
    bool m_bKeepMerged = false;
};

// The modal difference view between an original and a modified text. The
// modified side can be edited directly or inside the difference view, where
// the deleted lines of the original stay untouched; callers read the edited
// text back after OK. Created by the caller, shown once, then freed.
class TfrmDiff : public TSmallDialog
{
    Q_OBJECT
public:
    explicit TfrmDiff(QWidget *pOwner = nullptr);
    ~TfrmDiff() override;

    // Shows the difference of the two lists modally and answers the modal
    // result (mrOk, mrCancel, mrClose). After OK with edits, ssModified holds
    // the edited lines; otherwise it is left as it was.
    int ShowModal(const QStringList &ssOriginal, QStringList &ssModified, QsciLexer *pHighlighter);
    // The same for two texts (split at CR LF, CR or LF); the edited text is
    // read with GetModifiedText.
    int ShowModal(const QString &sOriginal, const QString &sModified, QsciLexer *pHighlighter);

    // True when either editable view was changed.
    bool IsEdited() const;
    // The modified text with the difference view's edits carried over, one
    // final line break removed.
    QString GetModifiedText();
    // Turns the dialog into a read-only viewer with a single Close button;
    // call before showing it.
    void ButtonCloseOnly();

    // Runs the modal loop; tests replace it to act on the shown dialog.
    std::function<int(TfrmDiff &)> OnExec;

    // The line-number text of view line nLine (0-based): empty for a line
    // typed after the difference was built.
    QString GutterText(int nLine) const;
    const QStringList &DiffLineNo() const { return m_ssDiffLineNo; }

    TGradationBox *GradationBox1 = nullptr;
    TDiffEditor *memoDiff = nullptr;
    TCodeAssistEditor *memoOriginal = nullptr;
    TCodeAssistEditor *memoModified = nullptr;
    QRadioButton *rbOriginal = nullptr;
    QRadioButton *rbModified = nullptr;
    QRadioButton *rbDiff = nullptr;
    QCheckBox *ckNoCompareSpace = nullptr;
    QLabel *lbEditable = nullptr;
    TBitBtn *btOk = nullptr;
    TBitBtn *btCancel = nullptr;
    TBitBtn *btClose = nullptr;

protected:
    void FormShow() override;

private:
    friend class TDiffEditor;

    void BuildDiff(const QStringList &ssOriginal, const QStringList &ssModified, bool bTrimSpace);
    void ShowDiffMarkers(TCodeAssistEditor &Editor);
    void ApplyDiffEdits();
    void ckNoCompareSpaceClick();
    void rbDiffClick();
    void rbModifiedClick();
    void rbOriginalClick();
    void ShowOnly(TCodeAssistEditor *pEditor);
    void memoDiffProcessCommand(int &nCommand);
    // Backspace, delete or cut on a selection of whole lines none of which
    // is deleted: removes just those lines. True when it did.
    bool DeleteWholeLines(int nCommand);
    // The view's lines with the object each carries.
    TDiffLines DiffModel() const;
    QList<int> LineObjects() const;
    TDiffCaret DiffCaret() const;
    void UpdateGutter();

    const QStringList *m_ssOriginal = nullptr;
    QStringList *m_ssModified = nullptr;
    QStringList m_ssDiffLineNo;
    bool m_bEdited = false;
};
