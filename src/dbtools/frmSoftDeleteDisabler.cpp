/*
 * Edits one filter expression in a small code editor and lets OK through only if the expression is
 * empty or parses. A click on OK and Ctrl+Enter in the editor take the same path: the button's
 * click signal, then the check in btOkClick. The editor asks for its completion candidates through
 * a callback, which builds them from the connection and table or from the data set, whichever the
 * opener has set.
 */
#include "dbtools/frmSoftDeleteDisabler.h"

#include "core/DataSet.h"
#include "core/Field.h"
#include "core/HandlerGuard.h"
#include "core/ShellServices.h"
#include "db/connection/ColumnList.h"
#include "db/connection/CommentDictionary.h"
#include "db/connection/DBCommentMode.h"
#include "db/connection/KqExConnection.h"
#include "sql/CodeListupList.h"
#include "sql/editor/CodeAssistEditor.h"
#include "table/ParsedExpression.h"
#include "table/Runtime.h"
#include "ui/components/GradationBox.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalResult.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

TfrmSoftDeleteDisabler::TfrmSoftDeleteDisabler(QWidget *pOwner)
    : TSmallDialog(pOwner)
{
    setObjectName(QStringLiteral("frmSoftDeleteDisabler"));
    setWindowTitle(QStringLiteral("論理削除無効表示の条件式"));
    setSizeGripEnabled(true);
    GradationBox1 = CreateDialogBackground(*this);

    const auto label = [this](const QString &sText) {
        auto *pLabel = new QLabel(sText, GradationBox1);
        pLabel->setWordWrap(true);
        return pLabel;
    };
    lbExplain1 = label(QStringLiteral("論理削除された行が TRUE となる条件式を入力します。"));
    lbExplain2 = label(QStringLiteral("同じDB内の全てのテーブルで同じ式が適用されますが、存在しない列はエラーとならず、"
                                      "存在しない列との演算はすべて FALSE として扱われます。"));
    lbExplain3 = label(QStringLiteral("（テーブルによって論理削除判定のカラム名が異なる場合はそれぞれの判定式を OR "
                                      "でつなげます。）"));
    lbOperators = label(QStringLiteral("使用可能な演算子は、IS NULL, IS NOT NULL, ^, *, /, %, MOD, +, -, ~, ~*, =, <>, "
                                       "!=, <, <=, >, >=, LIKE, ILIKE, IN, BETWEEN, NOT, AND, OR および括弧です。 "));
    lbGrey = label(QStringLiteral("論理削除された行はグリッドで背景が灰色で表示されるようになります。"));

    memoCondition = new TCodeAssistEditor(GradationBox1);
    memoCondition->setObjectName(QStringLiteral("memoCondition"));
    // Zero width on every margin and no folding make the code editor look like a plain memo box.
    for (int nMargin = 0; nMargin < memoCondition->margins(); ++nMargin)
        memoCondition->setMarginWidth(nMargin, 0);
    memoCondition->setFolding(QsciScintilla::NoFoldStyle);
    memoCondition->setWrapMode(QsciScintilla::WrapWord);
    memoCondition->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memoCondition->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memoCondition->SetUseAutoBrackets(true);
    memoCondition->setMinimumSize(480, 120);
    // The filter sees key presses before the editor does, which eventFilter needs to take
    // Ctrl+Enter away from it.
    memoCondition->installEventFilter(this);
    memoCondition->SetOnCodeListup(
        [this](TCodeAssistEditor *, TCodeListupList &CodeList, int, int, const QString &, const QStringList &) {
            GuardHandler([this, &CodeList] { CodeListup(CodeList); });
        });

    CreateOkCancelButtons(*this, GradationBox1, btOk, btCancel);
    // OK closes only over a condition that parses.
    disconnect(btOk, &QPushButton::clicked, this, nullptr);

    auto *pColumn = new QVBoxLayout(GradationBox1);
    pColumn->setContentsMargins(12, 10, 12, 10);
    for (QLabel *pLabel : { lbExplain1, lbExplain2, lbExplain3, lbOperators, lbGrey })
        pColumn->addWidget(pLabel);
    pColumn->addWidget(memoCondition, 1);
    auto *pButtons = new QHBoxLayout;
    pButtons->addStretch(1);
    pButtons->addWidget(btOk);
    pButtons->addWidget(btCancel);
    pColumn->addLayout(pButtons);

    // Must come after the disconnect above, which removes every connection from this signal to the
    // dialog and would take this one with it.
    connect(btOk, &QPushButton::clicked, this, [this] { GuardHandler([this] { btOkClick(); }); });
    SetupOkCancelButtons(*btOk, *btCancel);
}

QString TfrmSoftDeleteDisabler::Condition() const
{
    return memoCondition->text();
}

void TfrmSoftDeleteDisabler::SetCondition(const QString &sCondition)
{
    memoCondition->setText(sCondition);
}

void TfrmSoftDeleteDisabler::FormShow()
{
    // Applied on showing rather than in the constructor, so the editor gets the appearance
    // settings in force at that moment.
    ShellServices().FormAppearance().ApplyEditor(memoCondition);
    memoCondition->setFocus();
}

bool TfrmSoftDeleteDisabler::eventFilter(QObject *pWatched, QEvent *pEvent)
{
    if (pWatched == memoCondition && pEvent->type() == QEvent::KeyPress) {
        const auto *pKey = static_cast<QKeyEvent *>(pEvent);
        const bool bEnter = pKey->key() == Qt::Key_Return || pKey->key() == Qt::Key_Enter;
        // Enter on the number pad carries KeypadModifier, so that bit is masked out before
        // comparing. Ctrl+Enter matches on either key, while Ctrl+Shift+Enter does not and goes on
        // to the editor.
        if (bEnter && (pKey->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
            btOk->click();
            // Reporting the event as handled keeps the editor from acting on the key as well.
            return true;
        }
    }
    return TSmallDialog::eventFilter(pWatched, pEvent);
}

void TfrmSoftDeleteDisabler::btOkClick()
{
    const QString sCondition = Condition();
    // Only a truly empty text skips the parser; one made of blanks is still parsed.
    if (!sCondition.isEmpty()) {
        try {
            // The parsed result is discarded, as only the exception matters here.
            TParsedExpression::Parse(sCondition);
        } catch (const EParsedExpressionException &e) {
            // The parser's position is turned into a zero-based start: position 5 with length 3
            // selects from offset 4 over 3 characters. The clamps keep a position of 0 or a
            // negative length from giving a negative argument.
            memoCondition->SetSelection(std::max(0, e.Position() - 1), std::max(0, e.Length()));
            memoCondition->setFocus();
            // Rethrown so that done() is not reached and the GuardHandler around the click
            // receives the error.
            throw;
        }
    }
    done(mrOk);
}

void TfrmSoftDeleteDisabler::CodeListup(TCodeListupList &CodeList)
{
    // A connection without a table name falls through to the data set. With neither source only
    // the keywords are offered.
    if (m_Connection && !m_sFullTableName.isEmpty()) {
        const std::unique_ptr<TColumnList> columns = m_Connection->CreateTableColumnDetailList(m_sFullTableName);
        const std::unique_ptr<TCommentDictionary> names
            = m_Connection->CreateTableColumnLName(m_sFullTableName, cmLNameAndComment);
        for (qsizetype i = 0; i < columns->Count(); ++i) {
            const std::shared_ptr<TColumnInfo> column = columns->GetColumnInfo(i);
            // The second text joins type and logical name with a space: type "integer" and name
            // "Customer" give "integer Customer".
            CodeList.Add(column->Name(), column->DataType() + u' ' + names->Get(column->Name()));
        }
    } else if (m_DataSet) {
        for (int i = 0; i < m_DataSet->FieldCount(); ++i)
            CodeList.Add(m_DataSet->Fields(i)->FieldName());
    }
    // Added whichever source was used. IS NULL and IS NOT NULL are candidates of their own, so
    // each can be inserted whole.
    for (const char *pWord :
        { "AND", "FALSE", "IS", "IS NULL", "IS NOT NULL", "MOD", "NOT", "NOW", "NULL", "OR", "TRUE" })
        CodeList.Add(QLatin1String(pWord), QStringLiteral("Keyword"));
}
