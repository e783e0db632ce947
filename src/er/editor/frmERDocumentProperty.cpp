/*
 * Holds a document property dialog and the two small dialogs opened from it. ShowModalEx copies
 * the document into controls and fields, runs the dialog and, after OK, has WriteBack store
 * everything in one go before it registers an undo step. The header and footer dialog and the
 * compatibility dialog change only the fields of the main dialog, so their OK reaches the document
 * only with the main OK. The main OK first tries to read the font size and closes only if that
 * works, so WriteBack starts with a usable number.
 */
#include "er/editor/frmERDocumentProperty.h"

#include "core/HandlerGuard.h"
#include "er/editor/ERDialogButtons.h"
#include "er/editor/ERPropertyRules.h"
#include "er/editor/FontSizeBox.h"
#include "er/editor/frmER.h"
#include "er/model/ERDocument.h"
#include "ui/components/ControlRoutines.h"
#include "ui/components/FontNameComboBox.h"
#include "ui/components/GradationBox.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalResult.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The database type name an entry stands for; the entry shows its label.
constexpr int kRDBMSTypeNameRole = Qt::UserRole;

// Returns the widget in its own type, so that creating, naming and assigning it fit in one
// expression.
template<typename T> T *Named(T *pWidget, const char *pName)
{
    pWidget->setObjectName(QLatin1String(pName));
    return pWidget;
}

} // namespace

// ---- The document property dialog ----

TfrmERDocumentProperty::TfrmERDocumentProperty(QWidget *pOwner)
    : TSmallDialog(PopupParent(pOwner))
    , m_pOwner(pOwner)
{
    setObjectName(QStringLiteral("frmERDocumentProperty"));
    setWindowTitle(QStringLiteral("ER図プロパティ"));
    GradationBox1 = CreateDialogBackground(*this);
    QWidget *pBox = GradationBox1;
    txProjectName = Named(new QLineEdit(pBox), "txProjectName");
    txAuthor = Named(new QLineEdit(pBox), "txAuthor");
    cbRDBMSType = Named(new QComboBox(pBox), "cbRDBMSType");
    QStringList ssNames;
    TERDocument::GetRDBMSTypeNames(ssNames);
    // The position of an entry is also its TRDBMSType value, on which the casts in ShowModalEx and
    // WriteBack rely, so the entries must not be sorted or filtered. addItem stores the name under
    // Qt::UserRole, the role that is read back later.
    for (int i = 0; i < ssNames.size(); ++i)
        cbRDBMSType->addItem(TERDocument::GetRDBMSTypeLabel(static_cast<TRDBMSType>(i)), ssNames.at(i));
    cbFontName = Named(new TFontNameComboBox(pBox), "cbFontName");
    cbFontName->SetValue(QStringLiteral("Tahoma"));
    cbFontSize = Named(new TFontSizeBox(pBox), "cbFontSize");
    // Room for the four characters a size may have.
    cbFontSize->setMinimumContentsLength(4);
    cbFontSize->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ckShowTag = Named(new QCheckBox(QStringLiteral("エンティティのタグを表示する"), pBox), "ckShowTag");
    ckShowDisableAttributes = Named(
        new QCheckBox(QStringLiteral("無効に設定されている属性を表示する"), pBox), "ckShowDisableAttributes");
    seMaxEntityRowShow = Named(new QSpinBox(pBox), "seMaxEntityRowShow");
    // The range comes before the value, because a spin box clamps to its current range: with Qt's
    // default upper limit of 99, the 1000 would be cut to 99.
    seMaxEntityRowShow->setRange(1, 1000);
    seMaxEntityRowShow->setValue(1000);
    ckReadOnlyRecommend
        = Named(new QCheckBox(QStringLiteral("読み取り専用で開くことを推奨する"), pBox), "ckReadOnlyRecommend");
    memoComment = Named(new QPlainTextEdit(pBox), "memoComment");
    btHeaderAndFooter = MakeERDialogButton(pBox, "btHeaderAndFooter", QStringLiteral("ヘッダとフッタ..."));
    btCompatible = MakeERDialogButton(pBox, "btCompatible", QStringLiteral("互換性オプション..."));
    // Without this, Enter could press one of these buttons when it has the focus, in place of OK.
    for (TBitBtn *pButton : { btHeaderAndFooter, btCompatible })
        pButton->setAutoDefault(false);
    CreateOkCancelButtons(*this, pBox, btOk, btCancel);
    SetupOkCancelButtons(*btOk, *btCancel);
    // A size that is no number keeps the dialog open, the document untouched.
    btOk->disconnect(this);
    // A plain connection is enough, since btOkClick puts its own guard around the part that can
    // fail.
    connect(btOk, &QPushButton::clicked, this, [this] { btOkClick(); });
    ConnectGuarded(btHeaderAndFooter, this, &TfrmERDocumentProperty::btHeaderAndFooterClick);
    ConnectGuarded(btCompatible, this, &TfrmERDocumentProperty::btCompatibleClick);

    auto *pLayout = new QGridLayout(pBox);
    pLayout->setContentsMargins(10, 10, 10, 10);
    int nRow = 0;
    // Adds one labelled line and moves nRow on, which it captures by reference and shares with the
    // lines that are laid out by hand. With pAfter, both widgets sit side by side in the second
    // column.
    auto AddRow = [&](const QString &sLabel, QWidget *pControl, QWidget *pAfter = nullptr) {
        auto *pLabel = new QLabel(sLabel, pBox);
        pLabel->setBuddy(pControl);
        pLayout->addWidget(pLabel, nRow, 0);
        if (pAfter) {
            auto *pLine = new QHBoxLayout;
            pLine->addWidget(pControl);
            pLine->addWidget(pAfter);
            pLine->addStretch(1);
            pLayout->addLayout(pLine, nRow, 1);
        } else
            pLayout->addWidget(pControl, nRow, 1);
        ++nRow;
    };
    AddRow(QStringLiteral("プロジェクト名"), txProjectName);
    AddRow(QStringLiteral("著作者"), txAuthor);
    AddRow(QStringLiteral("RDBMS種類"), cbRDBMSType);
    auto *pFont = new QHBoxLayout;
    pFont->addWidget(cbFontName, 1);
    pFont->addWidget(cbFontSize);
    pFont->addWidget(new QLabel(QStringLiteral("pt. "), pBox));
    pLayout->addWidget(new QLabel(QStringLiteral("フォント"), pBox), nRow, 0);
    pLayout->addLayout(pFont, nRow++, 1);
    pLayout->addWidget(ckShowTag, nRow++, 1);
    pLayout->addWidget(ckShowDisableAttributes, nRow++, 1);
    AddRow(QStringLiteral("エンティティの最大表示行数"), seMaxEntityRowShow,
        new QLabel(QStringLiteral("(表示の最大行数)"), pBox));
    pLayout->addWidget(ckReadOnlyRecommend, nRow++, 1);
    auto *pCommentLabel = new QLabel(QStringLiteral("コメント"), pBox);
    pCommentLabel->setBuddy(memoComment);
    pLayout->addWidget(pCommentLabel, nRow, 0, Qt::AlignTop);
    pLayout->addWidget(memoComment, nRow++, 1);
    // nRow is already past the comment here: the comment is in row 8 and nRow is 9, so row 8 takes
    // the spare height and the buttons go into row 9.
    pLayout->setRowStretch(nRow - 1, 1);
    auto *pButtons = MakeERButtonRow(btOk, btCancel);
    // Both buttons are inserted at position 0, so the one inserted last, the header and footer
    // button, stands first.
    pButtons->insertWidget(0, btCompatible);
    pButtons->insertWidget(0, btHeaderAndFooter);
    pLayout->addLayout(pButtons, nRow, 0, 1, 2);
    pLayout->setColumnStretch(1, 1);
    resize(520, 440);
}

void TfrmERDocumentProperty::FormShow()
{
    SetThemeColor(*this);
}

// Fills everything from the document on each call, so nothing from an earlier call remains. The
// document is not touched unless the dialog ends with mrOk.
void TfrmERDocumentProperty::ShowModalEx(TERDocument &Document)
{
    txProjectName->setText(Document.ProjectName());
    txAuthor->setText(Document.Author());
    cbRDBMSType->setCurrentIndex(static_cast<int>(Document.RDBMSType()));
    // The type alone picks an entry first, and an exact, case-sensitive match of the name then
    // overrides it. If the name is not in the list, the entry found by type stays selected.
    const int nNamed = cbRDBMSType->findData(Document.RDBMSTypeName(), kRDBMSTypeNameRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (nNamed >= 0)
        cbRDBMSType->setCurrentIndex(nNamed);
    cbFontName->SetValue(Document.FontName());
    cbFontSize->SetSize(Document.FontSize());
    ckShowTag->setChecked(Document.ShowTag());
    ckShowDisableAttributes->setChecked(Document.ShowDisableAttributes());
    seMaxEntityRowShow->setValue(Document.MaxEntityRowShow());
    ckReadOnlyRecommend->setChecked(Document.ReadOnlyRecommend());
    memoComment->setPlainText(Document.Comment());
    // These texts and the flag below have no control in this dialog. They wait in fields for the
    // two smaller dialogs and for WriteBack.
    HeaderLeft = Document.HeaderLeft();
    HeaderCenter = Document.HeaderCenter();
    HeaderRight = Document.HeaderRight();
    FooterLeft = Document.FooterLeft();
    FooterCenter = Document.FooterCenter();
    FooterRight = Document.FooterRight();
    BugFixEntityWidth = Document.BugFixEntityWidth();
    SetComponentsEditable(this, !Document.IsReadOnly());
    // Follows the locking, so that a read-only document can still be closed with Cancel.
    btCancel->setEnabled(true);
    CenterDialog(*this, parentWidget(), false);
    if (exec() != mrOk)
        return;
    // The OK handler has read the size already; it reads the same now.
    WriteBack(Document, cbFontSize->Size());
    // Set after each OK, even when no value was changed, and before RegistUndo, which receives it.
    Document.Modified = true;
    // Uses the owner as it was given, because the parent of this dialog went through PopupParent
    // and may be another widget. With an owner that is no TfrmER, the values are stored but no
    // undo step is registered.
    if (auto *frmER = qobject_cast<TfrmER *>(m_pOwner))
        frmER->UndoManager().RegistUndo(QStringLiteral("ER図プロパティの更新"), Document.Modified);
}

// Size() is called only to find out whether it fails, and its value is dropped. When the guard
// returns false, done is not reached and the dialog stays open for a correction.
void TfrmERDocumentProperty::btOkClick()
{
    if (GuardHandler([this] { cbFontSize->Size(); }))
        done(mrOk);
}

// Counterpart of the loading in ShowModalEx: a property added to one has to be added to the other.
// The size comes in as an argument, already read, so no half of the values is stored before a
// failing read.
void TfrmERDocumentProperty::WriteBack(TERDocument &Document, double dFontSize) const
{
    Document.SetProjectName(txProjectName->text());
    Document.SetAuthor(txAuthor->text());
    // Index -1 means that no entry is selected; the document then keeps both its type and its type
    // name. Otherwise the two are set together, so that they come from the same entry.
    if (cbRDBMSType->currentIndex() >= 0) {
        Document.SetRDBMSType(static_cast<TRDBMSType>(cbRDBMSType->currentIndex()));
        Document.SetRDBMSTypeName(cbRDBMSType->currentData(kRDBMSTypeNameRole).toString());
    }
    Document.SetFontName(cbFontName->Value());
    Document.SetFontSize(dFontSize);
    Document.SetShowTag(ckShowTag->isChecked());
    Document.SetShowDisableAttributes(ckShowDisableAttributes->isChecked());
    Document.SetMaxEntityRowShow(seMaxEntityRowShow->value());
    Document.SetReadOnlyRecommend(ckReadOnlyRecommend->isChecked());
    Document.SetComment(memoComment->toPlainText());
    Document.SetHeaderLeft(HeaderLeft);
    Document.SetHeaderCenter(HeaderCenter);
    Document.SetHeaderRight(HeaderRight);
    Document.SetFooterLeft(FooterLeft);
    Document.SetFooterCenter(FooterCenter);
    Document.SetFooterRight(FooterRight);
    Document.SetBugFixEntityWidth(BugFixEntityWidth);
}

void TfrmERDocumentProperty::btHeaderAndFooterClick()
{
    TfrmERHeaderAndFooter frm(this);
    // Pairs each edit with the field it stands for, so the same table serves for loading before
    // exec and for storing after OK. The pointers stay valid, as frm and this dialog both outlive
    // the list.
    const QList<std::pair<QLineEdit *, QString *>> fields { { frm.txHeaderLeft, &HeaderLeft },
        { frm.txHeaderCenter, &HeaderCenter }, { frm.txHeaderRight, &HeaderRight }, { frm.txFooterLeft, &FooterLeft },
        { frm.txFooterCenter, &FooterCenter }, { frm.txFooterRight, &FooterRight } };
    for (const auto &[pEdit, pText] : fields)
        pEdit->setText(*pText);
    // OK there follows OK here, so the texts cannot be accepted while this dialog's own OK is
    // disabled.
    frm.btOk->setEnabled(btOk->isEnabled());
    CenterDialog(frm, this, false);
    if (frm.exec() != mrOk)
        return;
    for (const auto &[pEdit, pText] : fields)
        *pText = pEdit->text();
}

void TfrmERDocumentProperty::btCompatibleClick()
{
    TfrmERDocumentCompatibleProperty frm(this);
    // The box starts from the field and not from the document, so a second visit shows the choice
    // made in the first.
    frm.ckBugFixEntityWidth->setChecked(BugFixEntityWidth);
    CenterDialog(frm, this, false);
    if (frm.exec() == mrOk)
        BugFixEntityWidth = frm.ckBugFixEntityWidth->isChecked();
}

// ---- The header and footer dialog ----

TfrmERHeaderAndFooter::TfrmERHeaderAndFooter(QWidget *pOwner)
    : TSmallDialog(pOwner)
{
    setObjectName(QStringLiteral("frmERHeaderAndFooter"));
    setWindowTitle(QStringLiteral("ヘッダとフッタ"));
    QWidget *pBox = CreateDialogBackground(*this);
    txHeaderLeft = Named(new QLineEdit(pBox), "txHeaderLeft");
    txHeaderCenter = Named(new QLineEdit(pBox), "txHeaderCenter");
    txHeaderRight = Named(new QLineEdit(pBox), "txHeaderRight");
    txFooterLeft = Named(new QLineEdit(pBox), "txFooterLeft");
    txFooterCenter = Named(new QLineEdit(pBox), "txFooterCenter");
    txFooterRight = Named(new QLineEdit(pBox), "txFooterRight");
    auto *pLayout = new QGridLayout(pBox);
    pLayout->setContentsMargins(10, 10, 10, 10);
    const QStringList ssColumns { QStringLiteral("左側"), QStringLiteral("中央"), QStringLiteral("右側") };
    // Column 0 is for the row captions, so the three headings begin at column 1.
    for (int i = 0; i < ssColumns.size(); ++i)
        pLayout->addWidget(new QLabel(ssColumns.at(i), pBox), 0, i + 1, Qt::AlignHCenter);
    pLayout->addWidget(new QLabel(QStringLiteral("ヘッダ"), pBox), 1, 0);
    pLayout->addWidget(new QLabel(QStringLiteral("フッタ"), pBox), 2, 0);
    const QList<QLineEdit *> edits { txHeaderLeft, txHeaderCenter, txHeaderRight, txFooterLeft, txFooterCenter,
        txFooterRight };
    // Order in the list decides the place, three edits to a row: index 4, the centre footer, goes
    // to row 1 + 4 / 3 = 2 and column 1 + 4 % 3 = 2. The filter lets eventFilter see which edit
    // gets the focus.
    for (int i = 0; i < edits.size(); ++i) {
        edits.at(i)->installEventFilter(this);
        pLayout->addWidget(edits.at(i), 1 + i / 3, 1 + i % 3);
    }
    pLayout->addWidget(new QLabel(QStringLiteral("以下のボタンで文字列書式を入力できます。"), pBox), 3, 0, 1, 4);

    struct TInsertButton
    {
        const char *pName;
        const char *pCaption;
        const char *pHint;
    };
    // Must keep the order of Macros(), because a button passes on only its position: the second
    // entry here and the second text there both mean the page number.
    static const TInsertButton kButtons[] = {
        { "btStrInsert_FileName", "ファイル名", "ファイル名 (%FileName%)" },
        { "btStrInsert_PageNo", "ページNo", "ページNo  (%PageNo%)" },
        { "btStrInsert_PageCount", "ページ数", "ページ数 (%PageCount%)" },
        { "btStrInsert_Date", "日付", "日付 (%Date%)" },
        { "btStrInsert_ProjectName", "プロジェクト名", "プロジェクト名 (%ProjectName%)" },
        { "btStrInsert_Author", "著作者", "著作者 (%Author%)" },
        { "btStrInsert_PageName", "ページ名", "ページ名 (%PageName%)" },
    };
    auto *pMacros = new QHBoxLayout;
    for (const TInsertButton &Button : kButtons) {
        TBitBtn *pButton = MakeERDialogButton(pBox, Button.pName, QString::fromUtf8(Button.pCaption));
        pButton->setToolTip(QString::fromUtf8(Button.pHint));
        pButton->setAutoDefault(false);
        // The edit keeps its selection while the button is pressed.
        pButton->setFocusPolicy(Qt::NoFocus);
        // Taken before the append, so the size equals this button's own index, 0 for the first.
        // The lambda keeps a copy of it.
        const int nButton = int(InsertButtons.size());
        connect(pButton, &QPushButton::clicked, this, [this, nButton] { btStrInsertClick(nButton); });
        InsertButtons.append(pButton);
        pMacros->addWidget(pButton);
    }
    pMacros->addStretch(1);
    pLayout->addLayout(pMacros, 4, 0, 1, 4);
    CreateOkCancelButtons(*this, pBox, btOk, btCancel);
    SetupOkCancelButtons(*btOk, *btCancel);
    pLayout->addLayout(MakeERButtonRow(btOk, btCancel), 5, 0, 1, 4);
    for (int i = 1; i <= 3; ++i)
        pLayout->setColumnStretch(i, 1);
    resize(640, 190);
}

// The texts are put into the edits as they stand; nothing is replaced by real values here. The
// list is built on the first call and lives until the program ends, so returning a reference is
// valid.
const QStringList &TfrmERHeaderAndFooter::Macros()
{
    static const QStringList ssMacros { QStringLiteral("%FileName%"), QStringLiteral("%PageNo%"),
        QStringLiteral("%PageCount%"), QStringLiteral("%Date%"), QStringLiteral("%ProjectName%"),
        QStringLiteral("%Author%"), QStringLiteral("%PageName%") };
    return ssMacros;
}

void TfrmERHeaderAndFooter::FormShow()
{
    SetThemeColor(*this);
}

// Remembers the edit that a click or the Tab key last entered. Coming back from another window
// also arrives with the excluded reason and leaves the remembered edit as it was. The event is
// only observed and goes on to the base class.
bool TfrmERHeaderAndFooter::eventFilter(QObject *pWatched, QEvent *pEvent)
{
    // The focus the dialog gives its first edit when it opens is no choice
    // of the user.
    if (pEvent->type() == QEvent::FocusIn
        && static_cast<QFocusEvent *>(pEvent)->reason() != Qt::ActiveWindowFocusReason)
        m_LastActiveEditControl = qobject_cast<QLineEdit *>(pWatched);
    return TSmallDialog::eventFilter(pWatched, pEvent);
}

void TfrmERHeaderAndFooter::btStrInsertClick(int nButton)
{
    QLineEdit *pEdit = m_LastActiveEditControl;
    // Until the user has entered an edit there is no target, and the button does nothing.
    if (!pEdit || nButton < 0 || nButton >= Macros().size())
        return;
    // With three characters selected from position 2, Insert gets 2 and 3; without a selection it
    // gets the cursor position and 0. The cases are split because selectionStart() gives -1 when
    // nothing is selected.
    const int nStart = pEdit->hasSelectedText() ? pEdit->selectionStart() : pEdit->cursorPosition();
    const int nLength = pEdit->hasSelectedText() ? int(pEdit->selectedText().size()) : 0;
    const THeaderFooterInsertion Result = THeaderFooterInsertion::Insert(pEdit->text(), nStart, nLength, Macros().at(nButton));
    pEdit->setText(Result.sText);
    // Has to come after setText, which moves the cursor to the end of the text.
    pEdit->setCursorPosition(Result.nCaret);
}

// ---- The compatibility dialog ----

TfrmERDocumentCompatibleProperty::TfrmERDocumentCompatibleProperty(QWidget *pOwner)
    : TSmallDialog(pOwner)
{
    setObjectName(QStringLiteral("frmERDocumentCompatibleProperty"));
    setWindowTitle(QStringLiteral("ER図互換性オプション"));
    QWidget *pBox = CreateDialogBackground(*this);
    ckBugFixEntityWidth = Named(new QCheckBox(QStringLiteral("V2.16までで「属性（論理名と物理名）とデータ型」表示の時、"
                                                             "エンティティの自動で決定される幅が広くなりすぎる不具合を修正する"),
                                    pBox),
        "ckBugFixEntityWidth");
    // No OK handler of its own is needed: btCompatibleClick sets the check box before exec and
    // reads it after mrOk.
    CreateOkCancelButtons(*this, pBox, btOk, btCancel);
    SetupOkCancelButtons(*btOk, *btCancel);
    auto *pLayout = new QVBoxLayout(pBox);
    pLayout->setContentsMargins(10, 10, 10, 10);
    pLayout->addWidget(ckBugFixEntityWidth);
    pLayout->addStretch(1);
    pLayout->addLayout(MakeERButtonRow(btOk, btCancel));
}
