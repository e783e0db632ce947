#pragma once

#include "settings/ui/frmOption.h"

#include <QString>
#include <QStringList>

#include <initializer_list>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class TColorBox;
class TFontNameComboBox;

using TTexts = std::initializer_list<const char *>;

inline QString U(const char *sText)
{
    return QString::fromUtf8(sText);
}

QStringList Texts(TTexts Entries);

// Adds a page's controls to a form layout (the page's own, or one of a group
// or column on it) and records each control with its option key.
class TPageBuilder
{
public:
    TPageBuilder(QFormLayout *pForm, std::vector<TControlBinding> &Bindings);

    QWidget *Body() const { return m_pBody; }
    QFormLayout *Form() const { return m_pForm; }

    QCheckBox *Check(const char *sName, const char *sKey, const char *sCaption, const char *sNote = nullptr);
    // A check box with more widgets on its row (a field it enables, a unit).
    QCheckBox *Check(const char *sName, const char *sKey, const char *sCaption, std::initializer_list<QWidget *> After);
    QCheckBox *UnplacedCheck(const char *sName, const char *sKey, const char *sCaption);
    // A check box of a setting that has no key: it is never stored.
    QCheckBox *Flag(const char *sName, bool TKqOption::*pField, const char *sCaption);
    QSpinBox *Number(
        const char *sName, const char *sKey, const char *sLabel, int nMin, int nMax, const char *sUnit = nullptr);
    // The same, for a row the caller lays out.
    QSpinBox *UnplacedNumber(const char *sName, const char *sKey, int nMin, int nMax);
    // A list of fixed entries holds the item index; an editable one the text.
    QComboBox *List(const char *sName, const char *sKey, const char *sLabel, TTexts Entries, bool bEditable = false);
    QComboBox *UnplacedList(const char *sName, const char *sKey, TTexts Entries, bool bEditable);
    // The shared encoding list by display name; the field holds the name.
    // sEmptyName is shown for an empty field (none: the first entry).
    QComboBox *Encoding(const char *sName, const char *sKey, const char *sLabel, const char *sEmptyName = nullptr);
    QComboBox *UnplacedEncoding(const char *sName, const char *sKey, const char *sEmptyName = nullptr);
    TColorBox *Color(const char *sName, const char *sKey, const char *sLabel);
    TFontNameComboBox *Font(const char *sName, const char *sKey, const char *sLabel, QWidget *pAfter = nullptr);
    QLineEdit *Text(const char *sName, const char *sKey, const char *sLabel, QPushButton *pBrowse = nullptr);
    QPlainTextEdit *Memo(const char *sName, const char *sKey, const char *sLabel);
    // Option buttons setting one field by their order, in a group box when
    // sGroup is given, else on a labelled row.
    void Buttons(std::initializer_list<const char *> Names, TTexts Captions, const char *sKey, const char *sGroup,
        const char *sLabel = nullptr, int nNoneChecked = -1);
    // Check boxes that add up to one set of bits, in a group box; the last box
    // stands for the high bits of the set.
    QGroupBox *Bits(std::initializer_list<const char *> Names, TTexts Captions, const char *sKey, const char *sGroup,
        QWidget *pAfterLast = nullptr);
    // Records a control made elsewhere (the General page's appearance boxes)
    // with its key and binder kind.
    void Adopt(QWidget *pControl, const char *sKey, TBinderKind Kind = bkValue);

    QLabel *Note(const char *sText);
    QLabel *Label(const char *sText, const char *sName = nullptr) const;
    // Widgets side by side on one row, closed by a stretch.
    QWidget *Beside(std::initializer_list<QWidget *> Widgets) const;
    QWidget *Beside(const std::vector<QWidget *> &Widgets) const;
    QWidget *Beside(QWidget *pFirst, QWidget *pSecond) const { return Beside({ pFirst, pSecond }); }
    void Row(const char *sLabel, QWidget *pField);
    void LabelledRow(QWidget *pLabel, QWidget *pField);
    // A group box on the page whose rows a new builder adds.
    TPageBuilder Group(const char *sObjectName, const char *sCaption);
    // Columns side by side on the page (stretch factors given), each with
    // rows of its own.
    std::vector<TPageBuilder> Columns(std::initializer_list<int> Stretches);

private:
    void Bind(std::vector<QWidget *> Controls, const char *sKey, TBinderKind Kind = bkValue);

    QFormLayout *m_pForm;
    QWidget *m_pBody;
    std::vector<TControlBinding> &m_Bindings;
};

// Makes a control's object name.
template<class T> T *Named(T *pControl, const char *sName)
{
    pControl->setObjectName(QString::fromLatin1(sName));
    return pControl;
}
