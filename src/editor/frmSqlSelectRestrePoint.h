#pragma once

#include "ui/components/SmallDialog.h"

class QLabel;
class QListWidget;
class QSplitter;
class TBitBtn;
class TCodeAssistEditor;
class TGradationBox;
class TRestrePointList;

// Lets the user pick one of a SQL editor's restore points, newest first, and
// previews the text of the one selected. Closes with mrOk or mrCancel; Esc
// in the preview cancels too.
class TfrmSqlSelectRestrePoint : public TSmallDialog
{
    Q_OBJECT
public:
    explicit TfrmSqlSelectRestrePoint(QWidget *pOwner);

    // Shows the list modally. Returns the chosen point's title, or empty when
    // the user cancels or nothing is selected; pnIndex (when given) receives
    // the chosen entry's index, -1 without a choice, since two points may
    // carry one title.
    QString ShowModalEx(const TRestrePointList &ssRestrePointList, int *pnIndex = nullptr);

    void lstRestrePointClick();

    TGradationBox *GradationBox1;
    QLabel *Label1;
    QSplitter *Splitter1;
    QListWidget *lstRestrePoint;
    TCodeAssistEditor *memoSql;
    TBitBtn *btOk;
    TBitBtn *btCancel;

protected:
    bool eventFilter(QObject *pWatched, QEvent *pEvent) override;

private:
    const TRestrePointList *m_ssRestrePointList = nullptr;
};
