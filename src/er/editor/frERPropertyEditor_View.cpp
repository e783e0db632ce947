/*
 * Copies a view's names, tag, comment, colours, query and options into controls and back again.
 * InitObject has to run first, since LoadControls and SaveControls use m_ERView unchecked. The
 * controls share one slot that marks the frame as edited. The query editor gets its candidates
 * from an assistant that is pointed at the diagram's document for each request, and the designer
 * button sends the query text out and puts the returned text back.
 */
#include "er/editor/frERPropertyEditor_View.h"

#include "core/HandlerGuard.h"
#include "core/ShellServices.h"
#include "er/editor/ERPropertyPage.h"
#include "dbtools/frmActiveQueryBuilder.h"
#include "er/editor/SQLCodeAssistER.h"
#include "er/editor/frmER.h"
#include "er/editor/frmERPropertyEditor_View_ExampleComment.h"
#include "er/model/ERDocument.h"
#include "settings/KqOption.h"
#include "sql/editor/CodeAssistEditor.h"
#include "ui/components/ColorBox.h"
#include "ui/components/CudColors.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrERPropertyEditor_View::TfrERPropertyEditor_View(QWidget *pParent)
    : TfrERPropertyEditor("frView", QStringLiteral("プロパティ : ビュー"), pParent)
{
    // The line edits and editors report text set by code as well, so LoadControls can raise the
    // flag through them; the check boxes and colour boxes report the user's actions only.
    const auto edited = [this] {
        m_bModified = true;
    };
    const auto edit = [this, edited](const char *pName) {
        auto *pEdit = new QLineEdit(this);
        pEdit->setObjectName(QLatin1String(pName));
        connect(pEdit, &QLineEdit::textChanged, this, edited);
        return pEdit;
    };
    const auto check = [this, edited](const char *pName, const char *pCaption) {
        auto *pBox = new QCheckBox(QString::fromUtf8(pCaption), this);
        pBox->setObjectName(QLatin1String(pName));
        connect(pBox, &QCheckBox::clicked, this, edited);
        return pBox;
    };
    const auto colorBox = [this, edited](const char *pName) {
        auto *pBox = new TColorBox(this);
        pBox->setObjectName(QLatin1String(pName));
        // Once here rather than at each showing, so that the palette is listed once.
        AddCudColors(*pBox, true, true);
        connect(pBox, &QComboBox::activated, this, edited);
        return pBox;
    };
    const auto memo = [this, edited](const char *pName) {
        auto *pMemo = new TCodeAssistEditor(this);
        pMemo->setObjectName(QLatin1String(pName));
        connect(pMemo, &QsciScintilla::textChanged, this, edited);
        // Lets eventFilter see the keys before the editor does, which Ctrl+A depends on.
        pMemo->installEventFilter(this);
        return pMemo;
    };
    txLName = edit("txLName");
    txPName = edit("txPName");
    txTag = edit("txTag");
    memoComment = memo("memoComment");
    cbColor = colorBox("cbColor");
    cbBkColor = colorBox("cbBkColor");
    ckGradation = check("ckGradation", "背景をグラデーションにする");
    memoQuery = memo("memoQuery");
    ckLNameByComment = check("ckLNameByComment", "クエリー文字列で、列のコメントを論理名とみなす");
    ckMaterializedView
        = check("ckMaterializedView", "マテリアライズドビュー (完全・手動リフレッシュ のみサポート)");
    btDesigner = new QPushButton(QStringLiteral("クエリーデザイナ"), this);
    btDesigner->setObjectName(QStringLiteral("btDesigner"));
    btExampleSqlComment = new QPushButton(QStringLiteral("コメント記述例"), this);
    btExampleSqlComment->setObjectName(QStringLiteral("btExampleSqlComment"));

    memoQuery->SetOnCodeListup([this](TCodeAssistEditor *, TCodeListupList &CodeList, int, int, const QString &Prefix,
                                   const QStringList &Prefixes) { memoQueryCodeListup(CodeList, Prefix, Prefixes); });
    // The comment has no candidates of its own: a request there offers nothing.
    memoComment->SetOnCodeListup([](TCodeAssistEditor *, TCodeListupList &, int, int, const QString &,
                                     const QStringList &) { });
    connect(btDesigner, &QPushButton::clicked, this, [this] { GuardHandler([this] { btDesignerClick(); }); });
    connect(btExampleSqlComment, &QPushButton::clicked, this,
        [this] { GuardHandler([this] { btExampleSqlCommentClick(); }); });

    auto *pGrid = new QGridLayout;
    int nRow = 0;
    // nRow is held by reference and moves on with each call, so the rows added by hand further
    // down continue from the right place. Spare height goes to the rows with a stretch: 1 for the
    // comment against 3 for the query.
    const auto row = [this, pGrid, &nRow](const char *pLabel, QWidget *pControl, int nStretch = 0) {
        pGrid->addWidget(new QLabel(QString::fromUtf8(pLabel), this), nRow, 0, Qt::AlignTop);
        pGrid->addWidget(pControl, nRow, 1);
        pGrid->setRowStretch(nRow++, nStretch);
    };
    row("論理名", txLName);
    row("物理名", txPName);
    row("タグ", txTag);
    row("コメント", memoComment, 1);
    auto *pColors = new QWidget(this);
    auto *pColorRow = new QHBoxLayout(pColors);
    pColorRow->setContentsMargins(0, 0, 0, 0);
    pColorRow->addWidget(cbColor, 1);
    pColorRow->addWidget(new QLabel(QStringLiteral("背景色"), this));
    pColorRow->addWidget(cbBkColor, 1);
    row("前景色", pColors);
    pGrid->addWidget(ckGradation, nRow++, 1);
    pGrid->addWidget(new QLabel(QStringLiteral("クエリー文字列（SELECTステートメントを記述）"), this), nRow++, 0, 1, 2);
    pGrid->addWidget(memoQuery, nRow, 0, 1, 2);
    pGrid->setRowStretch(nRow++, 3);
    pGrid->addWidget(ckLNameByComment, nRow++, 0, 1, 2);
    pGrid->addWidget(ckMaterializedView, nRow++, 0, 1, 2);
    pGrid->setColumnStretch(1, 1);
    // takeAt hands the item to the caller, who must delete it. The grid then takes index 0 and the
    // buttons index 1, above what is left of the base's layout.
    auto *pLayout = qobject_cast<QVBoxLayout *>(layout());
    // The query fills what the window gives; the base's stretch goes.
    delete pLayout->takeAt(0);
    pLayout->insertLayout(0, pGrid, 1);
    auto *pButtons = new QHBoxLayout;
    pButtons->addWidget(btDesigner);
    pButtons->addWidget(btExampleSqlComment);
    pButtons->addStretch(1);
    pLayout->insertLayout(1, pButtons);
    resize(520, 560);
}

// Defined here, where TSQLCodeAssistER is a complete type: the header only declares it, and the
// unique_ptr needs the full type to delete it.
TfrERPropertyEditor_View::~TfrERPropertyEditor_View() = default;

void TfrERPropertyEditor_View::InitObject(TERObject *ERObj)
{
    m_ERView = CastObject<TERView>(ERObj);
    IFormAppearanceService &Appearance = ShellServices().FormAppearance();
    for (TCodeAssistEditor *pMemo : { memoComment, memoQuery })
        Appearance.ApplyEditor(pMemo);
    ERShowGutter(*memoQuery, true);
    ERShowGutter(*memoComment, false);
    memoQuery->SetImages(ShellServices().MainWindow().CodeAssistImages());
    // A view without a document is treated as an Oracle one, so the materialized view box is shown
    // for it.
    const TERDocument *Document = m_ERView->Document();
    const TRDBMSType Type = Document ? Document->RDBMSType() : rtOracle;
    ckMaterializedView->setVisible(Type == rtOracle || Type == rtDB2 || Type == rtPostgreSQL);
}

void TfrERPropertyEditor_View::LoadControls()
{
    txLName->setText(m_ERView->LName());
    txPName->setText(m_ERView->PName());
    txTag->setText(m_ERView->Tag);
    memoComment->setText(m_ERView->Comment);
    cbColor->SetSelected(m_ERView->Color);
    cbBkColor->SetSelected(m_ERView->BkColor);
    ckGradation->setChecked(m_ERView->EffectMode == emGradation);
    memoQuery->setText(m_ERView->Query);
    ckLNameByComment->setChecked(m_ERView->LNameByComment);
    ckMaterializedView->setChecked(m_ERView->MaterializedView);
}

void TfrERPropertyEditor_View::SaveControls()
{
    m_ERView->SetLName(txLName->text());
    // Through the accessor, which renames the relationship ends too.
    m_ERView->SetPName(txPName->text());
    m_ERView->Tag = txTag->text();
    m_ERView->Comment = memoComment->text();
    m_ERView->Color = cbColor->Selected();
    m_ERView->BkColor = cbBkColor->Selected();
    // The box knows two states: a mode other than emGradation loads as unchecked, and unchecked is
    // written as emNone.
    m_ERView->EffectMode = ckGradation->isChecked() ? emGradation : emNone;
    m_ERView->Query = memoQuery->text();
    m_ERView->LNameByComment = ckLNameByComment->isChecked();
    // Written while hidden too, so that a hidden box keeps the loaded value.
    m_ERView->MaterializedView = ckMaterializedView->isChecked();
    // Last, so that it works on the new names, query and flags rather than the old ones.
    m_ERView->UpdateAttribute();
}

// Fills CodeList for the query editor by setting up the assistant and handing the request on.
// Prefixes runs backwards from the caret: after "1." entry 0 is the dot and entry 1 the digit. An
// early return leaves CodeList as it came.
void TfrERPropertyEditor_View::memoQueryCodeListup(
    TCodeListupList &CodeList, const QString &Prefix, const QStringList &Prefixes)
{
    // The option runs from 0 to 255 and the window's opacity from 0.0 to 1.0, so 204 gives 0.8. A
    // value outside the range is clamped first.
    const int nAlpha = std::clamp(int(GlobalOption().SqlAssistAlphaBlendValue), 0, 255);
    if (QWidget *pList = memoQuery->ListWindow())
        pList->setWindowOpacity(nAlpha == 255 ? 1.0 : nAlpha / 255.0);
    // A digit and a dot: a number being typed.
    if (Prefixes.size() >= 2 && Prefixes.at(0) == u"." && Prefixes.at(1) >= u"0" && Prefixes.at(1) <= u"9")
        return;
    memoQuery->setFocus();
    // The diagram window's document comes first, then the view's own; with neither there is
    // nothing to list.
    TERDocument *Document = m_frmER ? &m_frmER->Document() : (m_ERView ? m_ERView->Document() : nullptr);
    if (!Document)
        return;
    if (!m_CodeAssist)
        m_CodeAssist = std::make_unique<TSQLCodeAssistER>();
    // Set at each request although the assistant is kept, because the document and its database
    // type may differ from the last time.
    m_CodeAssist->m_Document = Document;
    m_CodeAssist->SetSqlSeparator(mssSemicolon);
    m_CodeAssist->SetIsProcedure(false);
    m_CodeAssist->SetCaseIdentifier(ciUpper);
    // MySQL reads a backslash in a string as an escape by default; elsewhere it is an ordinary
    // character and must not hide the closing quote after it.
    m_CodeAssist->SetBackSlashEscape(Document->RDBMSType() == rtMySQL);
    m_CodeAssist->CodeListup(*memoQuery, CodeList, Prefix, Prefixes);
}

// The designer starts from the text in the editor and not from the view's stored query, so edits
// not yet applied go along. An empty optional leaves the text as it is.
void TfrERPropertyEditor_View::btDesignerClick()
{
    TERDocument *Document = m_ERView ? m_ERView->Document() : nullptr;
    if (!Document)
        return;
    if (const std::optional<QString> sQuery = DesignERQuery(*Document, memoQuery->text()))
        memoQuery->setText(*sQuery);
    m_bModified = true;
}

void TfrERPropertyEditor_View::btExampleSqlCommentClick()
{
    // A modal dialog on the stack, owned by the main window rather than this frame; it is gone
    // when the method returns.
    TfrmERPropertyEditor_View_ExampleComment frmExample(ShellServices().MainWindow().MainWindow());
    frmExample.exec();
}

bool TfrERPropertyEditor_View::eventFilter(QObject *pWatched, QEvent *pEvent)
{
    // Ctrl+A selects the whole text of the editor it is pressed in.
    if (pEvent->type() == QEvent::KeyPress && (pWatched == memoQuery || pWatched == memoComment)) {
        const auto *pKey = static_cast<QKeyEvent *>(pEvent);
        // The keypad bit is masked out before the comparison, and Control must then stand alone:
        // Ctrl+Shift+A fails the test and goes on to the editor.
        if (pKey->key() == Qt::Key_A && (pKey->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
            static_cast<TCodeAssistEditor *>(pWatched)->selectAll();
            // Ends the event here, so the editor's own binding for the key does not run as well.
            return true;
        }
    }
    return TfrERPropertyEditor::eventFilter(pWatched, pEvent);
}
