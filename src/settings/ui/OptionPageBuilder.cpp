/*
 * Creates option controls, names them and records them in a list of bindings that ties each
 * control, or row of controls, to an option key or a flag field. The usual path is Named, then
 * Bind, then a place on the form through Row, Beside or addRow; the Unplaced methods stop before
 * the last step. Builders returned by Group and Columns hold a reference to the same list, so it
 * must outlive them all. Bindings stand in the list in the order of the calls.
 */
#include "settings/ui/OptionPageBuilder.h"

#include "core/EncodingList.h"
#include "settings/OptionKeys.h"
#include "ui/components/ColorBox.h"
#include "ui/components/FontNameComboBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

QStringList Texts(TTexts Entries)
{
    QStringList list;
    for (const char *sEntry : Entries)
        list << U(sEntry);
    return list;
}

// The form must already be installed on a widget: that widget becomes the parent of the controls,
// and a loose form would give null for m_pBody.
TPageBuilder::TPageBuilder(QFormLayout *pForm, std::vector<TControlBinding> &Bindings)
    : m_pForm(pForm)
    , m_pBody(pForm->parentWidget())
    , m_Bindings(Bindings)
{
}

QCheckBox *TPageBuilder::Check(const char *sName, const char *sKey, const char *sCaption, const char *sNote)
{
    auto *check = Named(new QCheckBox(U(sCaption), m_pBody), sName);
    Bind({ check }, sKey);
    if (sNote)
        Row(nullptr, Beside(check, Label(sNote)));
    else
        m_pForm->addRow(check);
    return check;
}

QCheckBox *TPageBuilder::Check(
    const char *sName, const char *sKey, const char *sCaption, std::initializer_list<QWidget *> After)
{
    QCheckBox *check = UnplacedCheck(sName, sKey, sCaption);
    std::vector<QWidget *> widgets { check };
    widgets.insert(widgets.end(), After.begin(), After.end());
    // The check box leads and the others follow in the given order. Beside gives them a new
    // parent, so the caller may create them under another one.
    Row(nullptr, Beside(widgets));
    return check;
}

QCheckBox *TPageBuilder::UnplacedCheck(const char *sName, const char *sKey, const char *sCaption)
{
    auto *check = Named(new QCheckBox(U(sCaption), m_pBody), sName);
    Bind({ check }, sKey);
    return check;
}

QCheckBox *TPageBuilder::Flag(const char *sName, bool TKqOption::*pField, const char *sCaption)
{
    // The binding is built by hand because Bind looks up a key. Here the key pointer stays null
    // and the member pointer says which TKqOption field the box stands for.
    auto *check = Named(new QCheckBox(U(sCaption), m_pBody), sName);
    TControlBinding Binding { { check }, nullptr, -1, bkFlag, {}, pField };
    m_Bindings.push_back(std::move(Binding));
    m_pForm->addRow(check);
    return check;
}

QSpinBox *TPageBuilder::Number(
    const char *sName, const char *sKey, const char *sLabel, int nMin, int nMax, const char *sUnit)
{
    QSpinBox *spin = UnplacedNumber(sName, sKey, nMin, nMax);
    Row(sLabel, sUnit ? Beside(spin, Label(sUnit)) : spin);
    return spin;
}

QSpinBox *TPageBuilder::UnplacedNumber(const char *sName, const char *sKey, int nMin, int nMax)
{
    auto *spin = Named(new QSpinBox(m_pBody), sName);
    // A new QSpinBox holds 0 to 99 and clamps anything beyond, so the range has to be in place
    // before a value is loaded.
    spin->setRange(nMin, nMax);
    Bind({ spin }, sKey);
    return spin;
}

QComboBox *TPageBuilder::List(const char *sName, const char *sKey, const char *sLabel, TTexts Entries, bool bEditable)
{
    QComboBox *combo = UnplacedList(sName, sKey, Entries, bEditable);
    Row(sLabel, combo);
    return combo;
}

QComboBox *TPageBuilder::UnplacedList(const char *sName, const char *sKey, TTexts Entries, bool bEditable)
{
    auto *combo = Named(new QComboBox(m_pBody), sName);
    combo->setEditable(bEditable);
    combo->addItems(Texts(Entries));
    Bind({ combo }, sKey);
    return combo;
}

QComboBox *TPageBuilder::Encoding(const char *sName, const char *sKey, const char *sLabel, const char *sEmptyName)
{
    QComboBox *combo = UnplacedEncoding(sName, sKey, sEmptyName);
    Row(sLabel, combo);
    return combo;
}

QComboBox *TPageBuilder::UnplacedEncoding(const char *sName, const char *sKey, const char *sEmptyName)
{
    auto *combo = Named(new QComboBox(m_pBody), sName);
    combo->addItems(GetEncodingDisplayNames());
    combo->setCurrentIndex(0);
    Bind({ combo }, sKey, bkEncoding);
    // back() is the binding that Bind has just added; nothing may be recorded between the two
    // calls.
    if (sEmptyName)
        m_Bindings.back().sEmptyName = QString::fromLatin1(sEmptyName);
    return combo;
}

TColorBox *TPageBuilder::Color(const char *sName, const char *sKey, const char *sLabel)
{
    auto *box = Named(new TColorBox(m_pBody), sName);
    Bind({ box }, sKey);
    Row(sLabel, box);
    return box;
}

TFontNameComboBox *TPageBuilder::Font(const char *sName, const char *sKey, const char *sLabel, QWidget *pAfter)
{
    auto *box = Named(new TFontNameComboBox(m_pBody), sName);
    Bind({ box }, sKey);
    Row(sLabel, pAfter ? Beside(box, pAfter) : box);
    return box;
}

QLineEdit *TPageBuilder::Text(const char *sName, const char *sKey, const char *sLabel, QPushButton *pBrowse)
{
    auto *edit = Named(new QLineEdit(m_pBody), sName);
    Bind({ edit }, sKey);
    Row(sLabel, pBrowse ? Beside(edit, pBrowse) : edit);
    return edit;
}

QPlainTextEdit *TPageBuilder::Memo(const char *sName, const char *sKey, const char *sLabel)
{
    auto *memo = Named(new QPlainTextEdit(m_pBody), sName);
    memo->setFixedHeight(90);
    // A capped expanding row would hand its spare height to every row.
    memo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    Bind({ memo }, sKey);
    Row(sLabel, memo);
    return memo;
}

// Makes one radio button per name and records them all as a single binding, in which a button's
// position is its ordinal. Captions needs an entry for each name, as the two lists are walked in
// step.
void TPageBuilder::Buttons(std::initializer_list<const char *> Names, TTexts Captions, const char *sKey,
    const char *sGroup, const char *sLabel, int nNoneChecked)
{
    // Qt makes radio buttons exclusive among those with the same parent, so a holder of their own
    // keeps this group independent of other radio buttons on the page.
    auto *holder = sGroup ? new QGroupBox(U(sGroup), m_pBody) : new QWidget(m_pBody);
    auto *layout = new QHBoxLayout(holder);
    if (!sGroup)
        layout->setContentsMargins(0, 0, 0, 0);
    std::vector<QWidget *> buttons;
    auto caption = Captions.begin();
    for (const char *sName : Names) {
        auto *button = Named(new QRadioButton(U(*caption++), holder), sName);
        layout->addWidget(button);
        buttons.push_back(button);
    }
    layout->addStretch();
    // Bind would store -1 for the none-checked value, so this binding is filled in directly to
    // carry nNoneChecked.
    m_Bindings.push_back({ buttons, &FindOptionKey(sKey), nNoneChecked, bkValue, {}, nullptr });
    if (sGroup)
        m_pForm->addRow(holder);
    else
        Row(sLabel, holder);
}

// The binding keeps no bit numbers, only the boxes in their order, so Names must follow the bit
// order of the set. As in Buttons, each name needs a caption.
QGroupBox *TPageBuilder::Bits(std::initializer_list<const char *> Names, TTexts Captions, const char *sKey,
    const char *sGroup, QWidget *pAfterLast)
{
    auto *group = new QGroupBox(U(sGroup), m_pBody);
    auto *layout = new QHBoxLayout(group);
    std::vector<QWidget *> boxes;
    auto caption = Captions.begin();
    for (const char *sName : Names) {
        auto *box = Named(new QCheckBox(U(*caption++), group), sName);
        layout->addWidget(box);
        boxes.push_back(box);
    }
    // pAfterLast is only placed here. If it shows an option of its own, the caller records it
    // separately, for example through an Unplaced method or Adopt.
    if (pAfterLast) {
        pAfterLast->setParent(group);
        layout->addWidget(pAfterLast);
    }
    layout->addStretch();
    Bind(std::move(boxes), sKey, bkBits);
    m_pForm->addRow(group);
    return group;
}

void TPageBuilder::Adopt(QWidget *pControl, const char *sKey, TBinderKind Kind)
{
    // Nothing but the binding is made: object name, parent and place on the page remain the
    // caller's business.
    Bind({ pControl }, sKey, Kind);
}

QLabel *TPageBuilder::Note(const char *sText)
{
    QLabel *label = Label(sText);
    // Wrapping lets a long note break into lines instead of forcing the page to its full width.
    label->setWordWrap(true);
    m_pForm->addRow(label);
    return label;
}

QLabel *TPageBuilder::Label(const char *sText, const char *sName) const
{
    auto *label = new QLabel(U(sText), m_pBody);
    if (sName)
        label->setObjectName(QString::fromLatin1(sName));
    return label;
}

QWidget *TPageBuilder::Beside(std::initializer_list<QWidget *> Widgets) const
{
    return Beside(std::vector<QWidget *>(Widgets));
}

QWidget *TPageBuilder::Beside(const std::vector<QWidget *> &Widgets) const
{
    auto *holder = new QWidget(m_pBody);
    // The fixed vertical policy keeps the row at its natural height when the page has height to
    // spare.
    holder->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget *pWidget : Widgets) {
        pWidget->setParent(holder);
        layout->addWidget(pWidget);
    }
    layout->addStretch();
    return holder;
}

void TPageBuilder::Row(const char *sLabel, QWidget *pField)
{
    // A field without a label spans both columns and so starts at the form's left edge, not in
    // line with the labelled fields.
    if (sLabel)
        m_pForm->addRow(U(sLabel), pField);
    else
        m_pForm->addRow(pField);
}

void TPageBuilder::LabelledRow(QWidget *pLabel, QWidget *pField)
{
    pLabel->setParent(m_pBody);
    m_pForm->addRow(pLabel, pField);
}

// Returns one builder per stretch factor, from left to right. Columns({1, 2}) gives two, the
// second getting about twice the width as far as the contents' minimum sizes allow.
std::vector<TPageBuilder> TPageBuilder::Columns(std::initializer_list<int> Stretches)
{
    auto *holder = new QWidget(m_pBody);
    auto *layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    std::vector<TPageBuilder> columns;
    for (int nStretch : Stretches) {
        auto *column = new QWidget(holder);
        auto *form = new QFormLayout(column);
        form->setContentsMargins(0, 0, 0, 0);
        // A new form starts with the growth policy of its style, so the parent's is copied to make
        // fields grow alike in the columns and on the page.
        form->setFieldGrowthPolicy(m_pForm->fieldGrowthPolicy());
        // Top alignment keeps a short column level with the first row of a taller one.
        layout->addWidget(column, nStretch, Qt::AlignTop);
        columns.emplace_back(form, m_Bindings);
    }
    m_pForm->addRow(holder);
    return columns;
}

TPageBuilder TPageBuilder::Group(const char *sObjectName, const char *sCaption)
{
    auto *group = Named(new QGroupBox(U(sCaption), m_pBody), sObjectName);
    m_pForm->addRow(group);
    // Creating the form on the group makes the group box the new builder's m_pBody, so controls
    // added later become its children.
    auto *form = new QFormLayout(group);
    form->setFieldGrowthPolicy(m_pForm->fieldGrowthPolicy());
    return TPageBuilder(form, m_Bindings);
}

// Records the controls as one binding at the end of the list. The binding keeps a pointer to the
// entry FindOptionKey returns, so that entry must live as long as the binding does.
void TPageBuilder::Bind(std::vector<QWidget *> Controls, const char *sKey, TBinderKind Kind)
{
    // The -1 and the closing nullptr mean no none-checked value and no flag field; Buttons and
    // Flag, which need one of them, fill in their bindings themselves.
    TControlBinding Binding { std::move(Controls), &FindOptionKey(sKey), -1, Kind, {}, nullptr };
    m_Bindings.push_back(std::move(Binding));
}
