#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;
class TCodeAssistEditor;
class TGradationBox;

// The keyword list editor: the shared reserved-word list one word a line;
// typing is limited to what can be a keyword, and OK replaces the shared
// list and writes it to keywords.txt in the program's data folder.
class TfrmEditKeywords : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmEditKeywords(QWidget *pParent = nullptr);

    QFrame *Panel1;
    TGradationBox *GradationBox1;
    QLabel *Label1;
    QLabel *Label2;
    // Picture buttons.
    QPushButton *btOk;
    QPushButton *btCancel;
    TCodeAssistEditor *memoKeywords;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void memoKeywordsKeyPress(QChar &Key);
    void btOkClick();
};
