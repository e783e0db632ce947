/*
 * Builds the cross-tab dialog and turns its combo choices into three string lists. The constructor
 * lays out the controls once; SetFields then loads the fields of a data set, and btOkClick reads
 * the combos back when OK is pressed. The lists carry display labels, not field names: the field
 * name is attached to an entry only so that the delegate can draw it in the drop-down. The lists
 * are written in btOkClick alone, so after a cancel they still hold what the last OK left there.
 */
#include "transfer/ui/frmPivotTableCondition.h"

#include "core/DataSet.h"
#include "core/HandlerGuard.h"
#include "settings/KqOption.h"
#include "transfer/PivotTable.h"
#include "ui/components/GDIPlusHelper.h"
#include "ui/components/GradationBox.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalResult.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

// The field name of an entry (empty for the "no field" entry).
constexpr int kFieldNameRole = Qt::UserRole;

// A field entry: its label 2 pixels in and down, then its field name in the
// comment colour (the selection's text colour on the selected entry).
class TFieldItemDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Paints the whole entry itself, background included, without calling the base class. The
    // first entry has no field name attached, so only its empty label is drawn.
    void paint(QPainter *pPainter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        const bool bSelected = Option.state & QStyle::State_Selected;
        const QPalette &palette = Option.palette;
        pPainter->save();
        pPainter->fillRect(Option.rect, bSelected ? palette.highlight() : palette.base());
        pPainter->setFont(Option.font);
        const QString sText = Index.data(Qt::DisplayRole).toString();
        const QPoint origin = Option.rect.topLeft() + QPoint(2, 2);
        // The size shrinks by the same 2 pixels as the origin moves, so the text stays inside the
        // entry: an entry of 200 x 20 at (0, 0) gives a text box of 198 x 18 at (2, 2).
        const QRect textRect(origin, QSize(Option.rect.width() - 2, Option.rect.height() - 2));
        pPainter->setPen(bSelected ? palette.highlightedText().color() : palette.text().color());
        pPainter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop, sText);
        const QString sName = Index.data(kFieldNameRole).toString();
        if (!sName.isEmpty()) {
            // Measured with the two blanks included, so the name starts right after them: an
            // advance of 50 puts it 52 pixels from the entry's left edge.
            const int nOffset = Option.fontMetrics.horizontalAdvance(sText + QStringLiteral("  "));
            if (!bSelected)
                pPainter->setPen(ColorToQColor(GlobalOption().SqlEditorCommentColor));
            pPainter->drawText(textRect.adjusted(nOffset, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop, sName);
        }
        // The view uses the same painter for the following entries, so the font and pen set here
        // must not leak into them.
        pPainter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(Option, Index);
        const QString sName = Index.data(kFieldNameRole).toString();
        // Wide enough for both texts drawn by paint, which the base class does not know about; it
        // measures the label alone. The larger of the two widths wins, and the 2 extra pixels of
        // height make up for the downward shift of the text.
        const int nWidth = Option.fontMetrics.horizontalAdvance(
                               Index.data(Qt::DisplayRole).toString() + QStringLiteral("  ") + sName)
            + 8;
        return { std::max(size.width(), nWidth), size.height() + 2 };
    }
};

} // namespace

TfrmPivotTableCondition::TfrmPivotTableCondition(QWidget *pOwner)
    : TSmallDialog(pOwner)
{
    setObjectName(QStringLiteral("frmPivotTableCondition"));
    setWindowTitle(QStringLiteral("クロス集計"));
    CreateControls();
}

void TfrmPivotTableCondition::CreateControls()
{
    GradationBox1 = CreateDialogBackground(*this);
    QWidget *p = GradationBox1;
    auto *pGrid = new QGridLayout(p);
    auto *pDelegate = new TFieldItemDelegate(this);
    // Makes one field combo, still without entries; SetFields adds them later. The nine field
    // combos use the same delegate, while the aggregate combos keep the standard one.
    const auto combo = [&](const QString &sName) {
        auto *pCombo = new QComboBox(p);
        pCombo->setObjectName(sName);
        pCombo->setItemDelegate(pDelegate);
        pCombo->setMinimumWidth(200);
        pCombo->setMaxVisibleItems(24);
        return pCombo;
    };
    for (int i = 0; i < 3; ++i) {
        m_xxCmbColumns[size_t(i)] = combo(QStringLiteral("cmbColumn%1").arg(i));
        m_xxCmbRows[size_t(i)] = combo(QStringLiteral("cmbRow%1").arg(i));
        m_xxCmbValues[size_t(i)] = combo(QStringLiteral("cmbValue%1").arg(i));
        auto *pType = new QComboBox(p);
        pType->setObjectName(QStringLiteral("cmbValueType%1").arg(i));
        // The position of an item is its meaning: btOkClick passes the current index to
        // PivotFunctionWord, so the order here must match the indexes that function expects. The
        // empty item is index 5.
        pType->addItems({ QStringLiteral("合計"), QStringLiteral("個数"), QStringLiteral("最大"), QStringLiteral("最小"),
            QStringLiteral("標準偏差"), QString() });
        pType->setCurrentIndex(0);
        m_xxCmbValueTypes[size_t(i)] = pType;
    }
    // The single members point to the same widgets as the arrays; the loops in this class go
    // through the arrays.
    cmbColumn0 = m_xxCmbColumns[0], cmbColumn1 = m_xxCmbColumns[1], cmbColumn2 = m_xxCmbColumns[2];
    cmbRow0 = m_xxCmbRows[0], cmbRow1 = m_xxCmbRows[1], cmbRow2 = m_xxCmbRows[2];
    cmbValue0 = m_xxCmbValues[0], cmbValue1 = m_xxCmbValues[1], cmbValue2 = m_xxCmbValues[2];
    cmbValueType0 = m_xxCmbValueTypes[0], cmbValueType1 = m_xxCmbValueTypes[1], cmbValueType2 = m_xxCmbValueTypes[2];

    pGrid->addWidget(new QLabel(QStringLiteral("列"), p), 0, 0);
    pGrid->addWidget(new QLabel(QStringLiteral("行"), p), 0, 1);
    // Spans two grid columns, because each value combo has its aggregate combo to the right of it.
    pGrid->addWidget(new QLabel(QStringLiteral("集計値"), p), 0, 2, 1, 2);
    for (int i = 0; i < 3; ++i) {
        // Grid row 0 holds the headings, so combo i goes to row i + 1, and the buttons follow in
        // row 4.
        pGrid->addWidget(m_xxCmbColumns[size_t(i)], i + 1, 0);
        pGrid->addWidget(m_xxCmbRows[size_t(i)], i + 1, 1);
        pGrid->addWidget(m_xxCmbValues[size_t(i)], i + 1, 2);
        pGrid->addWidget(m_xxCmbValueTypes[size_t(i)], i + 1, 3);
    }
    CreateOkCancelButtons(*this, p, btOk, btCancel);
    // OK fills the lists before it closes.
    disconnect(btOk, &QPushButton::clicked, this, nullptr);
    // Must come after the disconnect, which drops every connection from the button's clicked
    // signal to this dialog and would take this one along.
    connect(btOk, &QPushButton::clicked, this, [this] { GuardHandler([this] { btOkClick(); }); });
    auto *pButtons = new QHBoxLayout;
    pButtons->addStretch();
    pButtons->addWidget(btOk);
    pButtons->addWidget(btCancel);
    pGrid->addLayout(pButtons, 4, 0, 1, 4);
    SetupOkCancelButtons(*btOk, *btCancel);
}

// Starts the field combos afresh, so earlier field choices are lost; the aggregate combos are not
// touched and keep theirs. A data set with two fields gives three entries per combo, one without
// fields only the empty entry.
void TfrmPivotTableCondition::SetFields(TDataSet &DataSet)
{
    for (const auto *pList : { &m_xxCmbColumns, &m_xxCmbRows, &m_xxCmbValues })
        for (QComboBox *pCombo : *pList) {
            pCombo->clear();
            // Added first, so that it becomes the current entry of the emptied combo and each
            // combo starts with no field chosen.
            pCombo->addItem(QString());
            for (int i = 0; i < DataSet.FieldCount(); ++i) {
                const TField *pField = DataSet.Fields(i);
                pCombo->addItem(pField->DisplayLabel(), pField->FieldName());
            }
        }
}

int TfrmPivotTableCondition::ShowModalEx(TDataSet &DataSet)
{
    SetFields(DataSet);
    return exec();
}

// Reads the combos in order and skips the empty ones, so a gap closes up: with only the first and
// third column combos set, the list has two entries. With nothing chosen all three lists are empty
// and the dialog still closes with OK.
void TfrmPivotTableCondition::btOkClick()
{
    // Without clearing, a second OK on the same dialog would append to the choices of the first.
    m_ssColumnFields.clear();
    m_ssRowFields.clear();
    m_ssValueFields.clear();
    for (QComboBox *pCombo : m_xxCmbColumns)
        if (!pCombo->currentText().isEmpty())
            m_ssColumnFields << pCombo->currentText();
    for (QComboBox *pCombo : m_xxCmbRows)
        if (!pCombo->currentText().isEmpty())
            m_ssRowFields << pCombo->currentText();
    // Runs by index because value combo i belongs to aggregate combo i; the aggregate of a skipped
    // value field is ignored.
    for (size_t i = 0; i < 3; ++i) {
        const QString sField = m_xxCmbValues[i]->currentText();
        if (sField.isEmpty())
            continue;
        // The empty aggregate item gives the entry without a word: the count.
        const QString sWord = PivotFunctionWord(m_xxCmbValueTypes[i]->currentIndex());
        m_ssValueFields << (sWord.isEmpty() ? sField : sField + u':' + sWord);
    }
    done(mrOk);
}
