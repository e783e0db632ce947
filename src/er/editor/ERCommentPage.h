#pragma once

#include "er/editor/ERPropertyPage.h"

class QCheckBox;
class QPlainTextEdit;
class QPushButton;
class TColorBox;
class TERComment;
class TFontNameComboBox;
class TFontSizeBox;

// The comment page of the property window: the text, font and three
// colours of a comment box.
class TERCommentPage : public TERPropertyPage
{
    Q_OBJECT
public:
    explicit TERCommentPage(QWidget *pParent);

    void Load(const TERComment &Comment);
    // Writes the page into the comment. The size is read first, so a size
    // that is no number stops the save before anything is written.
    void Save(TERComment &Comment);

    QPlainTextEdit *memoCommentComment;
    TFontNameComboBox *cbCommentFontname;
    QCheckBox *ckCommentFontBold;
    QCheckBox *ckCommentFontItalic;
    QCheckBox *ckCommentFontUnderline;
    TFontSizeBox *cbCommentFontSize;
    TColorBox *cbCommentFontColor;
    TColorBox *cbCommentLineColor;
    TColorBox *cbCommentBkColor;
    QPushButton *btCommentApply;
};
