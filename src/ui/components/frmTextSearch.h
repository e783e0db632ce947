#pragma once

#include "ui/components/SearchOption.h"
#include "ui/components/SmallDialog.h"

#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class TGradationBox;

// The search and replace dialog every editor window shares: the text to find
// (and in replace mode the replacement), each with a history of the ten most
// recent distinct texts, and the search choices, kept in SearchOption. Closes
// with mrOk or mrCancel.
class TfrmTextSearch : public TSmallDialog
{
    Q_OBJECT
public:
    explicit TfrmTextSearch(QWidget *pParent = nullptr);
    ~TfrmTextSearch() override;

    bool ReplaceMode() const { return m_bReplaceMode; }
    // Captions the form and the OK button "置換(&R)" or "検索(&S)" and enables
    // the replacement only in replace mode.
    void SetReplaceMode(bool bValue);
    TSearchOption &SearchOption() const { return *m_SearchOption; }
    QString SearchText() const;
    void SetSearchText(const QString &sValue);

    // The direction group's chosen item: 0 forwards, 1 backwards.
    int DirectionIndex() const;
    void SetDirectionIndex(int nIndex);

    // The most recent histories keep this many texts.
    static constexpr int HistoryCount = 10;

    TGradationBox *GradationBox1;
    QLabel *Label1;
    QComboBox *cmbSearchText;
    QLabel *lbReplace;
    QComboBox *cmbReplaceText;
    QCheckBox *ckCaseSensitive;
    QCheckBox *ckWholeWords;
    QCheckBox *ckFromCursor;
    QCheckBox *ckSelectedOnly;
    QCheckBox *ckRegularExpression;
    QGroupBox *rgDirection;
    QPushButton *btOK;
    QPushButton *btCancel;

protected:
    void FormShow() override;

private:
    void btOKClick();

    QButtonGroup *m_pDirectionButtons;
    bool m_bReplaceMode = false;
    std::unique_ptr<TSearchOption> m_SearchOption;
};

// Puts the combo box's text on top of its list when the list does not hold
// it yet, keeping at most nMax entries; a text already listed keeps its place.
void AddComboHistory(QComboBox &combo, int nMax);
