#pragma once

#include "ui/components/SmallDialog.h"

#include <QList>
#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class TBitBtn;
class TERDocument;
class TFontNameComboBox;
class TFontSizeBox;
class TGradationBox;

// The settings of a whole diagram. The header and footer texts and the
// compatibility switch are edited in two further dialogs on working copies,
// so nothing reaches the document before this dialog's OK.
class TfrmERDocumentProperty : public TSmallDialog
{
    Q_OBJECT
public:
    // pOwner decides the undo step: a diagram window gets one on OK.
    explicit TfrmERDocumentProperty(QWidget *pOwner);

    // Loads the document, shows the dialog and on OK writes every value back.
    void ShowModalEx(TERDocument &Document);

    void btHeaderAndFooterClick();
    void btCompatibleClick();

    QString HeaderLeft, HeaderCenter, HeaderRight;
    QString FooterLeft, FooterCenter, FooterRight;
    bool BugFixEntityWidth = false;

    TGradationBox *GradationBox1;
    QLineEdit *txProjectName;
    QLineEdit *txAuthor;
    QComboBox *cbRDBMSType;
    TFontNameComboBox *cbFontName;
    TFontSizeBox *cbFontSize;
    QCheckBox *ckShowTag;
    QCheckBox *ckShowDisableAttributes;
    QSpinBox *seMaxEntityRowShow;
    QCheckBox *ckReadOnlyRecommend;
    QPlainTextEdit *memoComment;
    TBitBtn *btHeaderAndFooter;
    TBitBtn *btCompatible;
    TBitBtn *btOk;
    TBitBtn *btCancel;

protected:
    void FormShow() override;

private:
    void btOkClick();
    void WriteBack(TERDocument &Document, double dFontSize) const;

    QWidget *m_pOwner;
};

// The three header and the three footer texts, with buttons that type a
// macro into the edit last focused.
class TfrmERHeaderAndFooter : public TSmallDialog
{
    Q_OBJECT
public:
    explicit TfrmERHeaderAndFooter(QWidget *pOwner);

    // The macro a button types, by its place in InsertButtons.
    static const QStringList &Macros();
    void btStrInsertClick(int nButton);

    QLineEdit *txHeaderLeft;
    QLineEdit *txHeaderCenter;
    QLineEdit *txHeaderRight;
    QLineEdit *txFooterLeft;
    QLineEdit *txFooterCenter;
    QLineEdit *txFooterRight;
    // btStrInsert_FileName, _PageNo, _PageCount, _Date, _ProjectName,
    // _Author and _PageName, in this order.
    QList<TBitBtn *> InsertButtons;
    TBitBtn *btOk;
    TBitBtn *btCancel;
    QLineEdit *m_LastActiveEditControl = nullptr;

protected:
    bool eventFilter(QObject *pWatched, QEvent *pEvent) override;
    void FormShow() override;
};

// The one compatibility switch of a diagram.
class TfrmERDocumentCompatibleProperty : public TSmallDialog
{
    Q_OBJECT
public:
    explicit TfrmERDocumentCompatibleProperty(QWidget *pOwner);

    QCheckBox *ckBugFixEntityWidth;
    TBitBtn *btOk;
    TBitBtn *btCancel;
};
