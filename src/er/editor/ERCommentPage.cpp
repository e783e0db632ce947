/*
 * Builds the controls for editing a comment box and carries values between them and a TERComment.
 * Load fills the controls from a comment and Save writes them back; the page keeps no pointer to
 * the comment, so the caller passes it each time. Changes in the controls are reported through the
 * Edited signal, and some of them also fire when Load sets a value. The widgets and layouts are
 * parented to the page, so Qt deletes them with it.
 */
#include "er/editor/ERCommentPage.h"

#include "er/editor/ERPropertyRules.h"
#include "er/editor/FontSizeBox.h"
#include "er/model/ERPageKinds.h"
#include "ui/components/ColorBox.h"
#include "ui/components/CudColors.h"
#include "ui/components/FontNameComboBox.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Answers the same pointer with its own type, so a widget can be created, named and assigned in
// one expression.
template<typename T> T *Named(T *pWidget, const char *pName)
{
    pWidget->setObjectName(QLatin1String(pName));
    return pWidget;
}

TColorBox *MakeColorBox(QWidget *pParent, const char *pName)
{
    auto *pBox = Named(new TColorBox(pParent), pName);
    AddCudColors(*pBox, true, true);
    return pBox;
}

} // namespace

// Creates the controls first, then lays them out, and connects the signals last, so the starting
// values set on the way do not emit Edited.
TERCommentPage::TERCommentPage(QWidget *pParent)
    : TERPropertyPage("pnlComment", "GradationBox4", pParent)
{
    memoCommentComment = Named(new QPlainTextEdit(this), "memoCommentComment");
    // Lines break only where the text itself has a break, so what is seen matches the line
    // structure that Save stores. Long lines are reached with the horizontal bar.
    memoCommentComment->setLineWrapMode(QPlainTextEdit::NoWrap);
    memoCommentComment->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memoCommentComment->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    cbCommentFontname = Named(new TFontNameComboBox(this), "cbCommentFontname");
    cbCommentFontname->SetValue(QStringLiteral("Arial"));
    ckCommentFontBold = Named(new QCheckBox(QStringLiteral("太字"), this), "ckCommentFontBold");
    ckCommentFontItalic = Named(new QCheckBox(QStringLiteral("イタリック"), this), "ckCommentFontItalic");
    ckCommentFontUnderline = Named(new QCheckBox(QStringLiteral("下線"), this), "ckCommentFontUnderline");
    cbCommentFontSize = Named(new TFontSizeBox(this), "cbCommentFontSize");
    cbCommentFontColor = MakeColorBox(this, "cbCommentFontColor");
    cbCommentLineColor = MakeColorBox(this, "cbCommentLineColor");
    cbCommentBkColor = MakeColorBox(this, "cbCommentBkColor");
    // White, shown until Load puts in the comment's own background colour.
    cbCommentBkColor->SetSelected(0xFFFFFF);
    btCommentApply = MakeApplyButton("btCommentApply");

    auto *pGrid = new QGridLayout;
    pGrid->setHorizontalSpacing(8);
    // Puts the label in column 0, the field in column 1 and an optional widget in column 2. The
    // left alignment keeps that widget at its natural width instead of stretching it over the
    // column.
    const auto addRow = [this, pGrid](int nRow, const QString &sLabel, QWidget *pField, QWidget *pAfter = nullptr) {
        pGrid->addWidget(new QLabel(sLabel, this), nRow, 0);
        pGrid->addWidget(pField, nRow, 1);
        if (pAfter)
            pGrid->addWidget(pAfter, nRow, 2, Qt::AlignLeft);
    };
    auto *pStyles = new QWidget(this);
    auto *pStyleRow = new QHBoxLayout(pStyles);
    pStyleRow->setContentsMargins(0, 0, 0, 0);
    for (QCheckBox *pBox : { ckCommentFontBold, ckCommentFontItalic, ckCommentFontUnderline })
        pStyleRow->addWidget(pBox);
    pStyleRow->addStretch(1);
    addRow(0, QStringLiteral("フォント (*)"), cbCommentFontname, pStyles);
    addRow(1, QStringLiteral("フォントサイズ (*)"), cbCommentFontSize, new QLabel(QStringLiteral("pt. "), this));
    addRow(2, QStringLiteral("フォントカラー (*)"), cbCommentFontColor);
    addRow(3, QStringLiteral("ラインカラー (*)"), cbCommentLineColor);
    addRow(4, QStringLiteral("背景色 (*)"), cbCommentBkColor);
    // The third column takes the spare width, so widening the page does not stretch the fields.
    pGrid->setColumnStretch(2, 1);

    auto *pLayout = new QVBoxLayout(this);
    // The stretch of 1 gives the extra height to the text box; the grid and the button row keep
    // theirs.
    pLayout->addWidget(memoCommentComment, 1);
    pLayout->addLayout(pGrid);
    pLayout->addLayout(ERApplyRow(btCommentApply));
    resize(480, 360);

    // Every editing control marks the page changed, the size too.
    connect(memoCommentComment, &QPlainTextEdit::textChanged, this, &TERCommentPage::Edited);
    // OnChange is a callback member and not a Qt signal, hence the lambda that passes it on.
    cbCommentFontname->OnChange = [this](TFontNameComboBox *) {
        emit Edited();
    };
    for (QCheckBox *pBox : { ckCommentFontBold, ckCommentFontItalic, ckCommentFontUnderline })
        connect(pBox, &QCheckBox::clicked, this, &TERCommentPage::Edited);
    // Follows the text of the box, so a size typed by hand counts as an edit just like one picked
    // from the list.
    connect(cbCommentFontSize, &QComboBox::editTextChanged, this, &TERCommentPage::Edited);
    for (TColorBox *pBox : { cbCommentFontColor, cbCommentLineColor, cbCommentBkColor })
        connect(pBox, &QComboBox::activated, this, &TERCommentPage::Edited);
}

void TERCommentPage::Load(const TERComment &Comment)
{
    // The text is converted on the way in, and Save converts it back with MemoToCommentText. A
    // change to one conversion needs the matching change to the other.
    memoCommentComment->setPlainText(CommentTextToMemo(Comment.Comment));
    cbCommentFontname->SetValue(Comment.FontName);
    ckCommentFontBold->setChecked(Comment.FontBold);
    ckCommentFontItalic->setChecked(Comment.FontItalic);
    ckCommentFontUnderline->setChecked(Comment.FontUnderline);
    cbCommentFontSize->SetSize(Comment.FontSize);
    cbCommentFontColor->SetSelected(Comment.FontColor);
    cbCommentLineColor->SetSelected(Comment.LineColor);
    cbCommentBkColor->SetSelected(Comment.BkColor);
}

// Overwrites the comment's fields in place. Marking the document changed and recording an undo
// step are left to the caller.
void TERCommentPage::Save(TERComment &Comment)
{
    // Must stay ahead of the first assignment: reading the size can raise, and the comment must
    // not be half written then.
    const double dSize = cbCommentFontSize->Size();
    // Drops an error noted on the comment earlier, since it belonged to the values being replaced.
    Comment.Error = false;
    Comment.ErrorMessage.clear();
    Comment.Comment = MemoToCommentText(memoCommentComment->toPlainText());
    Comment.FontName = cbCommentFontname->Value();
    Comment.FontBold = ckCommentFontBold->isChecked();
    Comment.FontItalic = ckCommentFontItalic->isChecked();
    Comment.FontUnderline = ckCommentFontUnderline->isChecked();
    Comment.FontSize = dSize;
    Comment.FontColor = cbCommentFontColor->Selected();
    Comment.LineColor = cbCommentLineColor->Selected();
    Comment.BkColor = cbCommentBkColor->Selected();
}
