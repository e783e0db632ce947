/*
 * Shows how pairs of result sets differ, one tab for each pair, and exports all pairs as HTML or
 * to Excel. Prepare stores the pairs and settings and shows the first; DataSetShow then compares
 * the pair of the chosen tab and fills the grid. The status text in the grid's first column drives
 * the painting, since row and cell colours are worked out from it and from the neighbouring row.
 * Both exports compare the pairs again instead of reading the grid, but follow the same check box
 * for leaving out equal rows.
 */
#include "table/ui/frmSqlComparePreview.h"

#include "core/DataSet.h"
#include "core/DateTimeUtils.h"
#include "core/Field.h"
#include "core/FormatSettings.h"
#include "core/HandlerGuard.h"
#include "core/HtmlSupport.h"
#include "core/ShellServices.h"
#include "core/Utils.h"
#include "core/VelqError.h"
#include "editor/ExportDialogs.h"
#include "settings/KqOption.h"
#include "settings/Settings.h"
#include "settings/SettingsHost.h"
#include "sql/SqlFormatter.h"
#include "table/ComparePreviewRows.h"
#include "table/DataSetDiff.h"
#include "transfer/DBFriendOfExcel.h"
#include "ui/components/GradationBox.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalResult.h"
#include "ui/components/SmallDialog.h"

#include <QCheckBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTabBar>
#include <QVBoxLayout>

namespace {

const QString kNoOutputEQ = QStringLiteral("NoOutputEQ");

QString PreviewKey()
{
    return SettingsHost().m_sSettingsRoot + QStringLiteral("SqlComparePreview");
}

// The statement on one line, every line break shown as "↲".
QString OneLineSql(const QString &sSql, bool bBackSlashEscape)
{
    QString s = FormatSqlOneLine(sSql, 1, int(sSql.size()), TSqlLetterCase {}, TSqlLetterCase {}, TSqlQuoteKind {}, false,
        TSqlQuoteRules(bBackSlashEscape), TSqlCommentMove {}, TSqlCommentMove {});
    // The pair has to go first, or "a\r\nb" would become "a↲↲b" instead of "a↲b".
    s.replace(QStringLiteral("\r\n"), QStringLiteral("↲"));
    s.replace(u'\r', QStringLiteral("↲"));
    s.replace(u'\n', QStringLiteral("↲"));
    return s;
}

// An invalid colour means that the status has no tint of its own. Callers test isValid and fall
// back to the palette, so such rows follow the theme.
QColor RowColor(const QString &sStatus)
{
    if (sStatus == DataSetDiffStatus::Before)
        return QColor(0xFF, 0xFF, 0x99);
    if (sStatus == DataSetDiffStatus::After)
        return QColor(0x87, 0xE7, 0xAD);
    if (sStatus == DataSetDiffStatus::Added)
        return QColor(0xB4, 0xEB, 0xFA);
    if (sStatus == DataSetDiffStatus::Deleted)
        return QColor(0xC8, 0xC8, 0xCB);
    return QColor();
}

} // namespace

// ---- Grid

QColor TComparePreviewGrid::CellColor(int ACol, int ARow) const
{
    const QString sStatus = Cells(0, ARow);
    const QColor row = RowColor(sStatus);
    if (!row.isValid())
        return palette().color(QPalette::Base);
    // The status column is left out, because the two rows of a changed record differ there by
    // definition.
    if (ACol > 0) {
        // A changed record takes two adjacent rows, the old values directly above the new ones. A
        // Before status in row 3 is compared with row 4, and the After status in row 4 with row 3;
        // other statuses get -1 and no comparison.
        const int nPartner = sStatus == DataSetDiffStatus::Before ? ARow + 1
            : sStatus == DataSetDiffStatus::After                 ? ARow - 1
                                                                  : -1;
        // Row 0 is the heading and can be no partner, and the upper bound covers a Before status
        // in the last row. Since each row looks at the other, a differing cell is marked in both.
        if (nPartner > 0 && nPartner < RowCount() && Cells(ACol, ARow) != Cells(ACol, nPartner))
            return QColor(0xFF, 0xD1, 0xD1);
    }
    return row;
}

QColor TComparePreviewGrid::CellTextColor(int ACol, int ARow, bool &bNull) const
{
    // The status column never counts as null, whatever its text.
    bNull = ACol > 0 && Cells(ACol, ARow) == CompareNullMarker;
    if (bNull)
        return QColor(0x7F, 0x87, 0x8F);
    // The tints are fixed light colours, so their text is fixed to black; the palette's text
    // colour could be light in a dark theme and hard to read on them.
    return RowColor(Cells(0, ARow)).isValid() ? QColor(Qt::black) : palette().color(QPalette::Text);
}

void TComparePreviewGrid::DrawCell(int ACol, int ARow, const QRect &ARect, TGridDrawState AState)
{
    // Heading rows carry no record, so the base class paints them.
    if (ARow < FixedRows()) {
        TStringGrid::DrawCell(ACol, ARow, ARect, AState);
        return;
    }
    QPainter &painter = *Canvas();
    painter.fillRect(ARect, CellColor(ACol, ARow));
    bool bNull = false;
    painter.setPen(CellTextColor(ACol, ARow, bNull));
    // The marker is swapped for the user's NULL text at painting time. The cell itself keeps the
    // marker, which CellTextColor needs to tell a null from equal text in the data.
    const QString sText = bNull ? UnescapeCString(GlobalOption().DBOutputNullString) : Cells(ACol, ARow);
    // The alignment list has no entry for the status column, so grid column 3 uses entry 2. The
    // size test covers columns that have no entry, which are drawn left-aligned.
    const bool bRight = ACol > 0 && ACol - 1 < m_lstRightAligned.size() && m_lstRightAligned[ACol - 1];
    const QRect text = ARect.adjusted(2, 2, -2, 0);
    painter.drawText(text, (bRight ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop, sText);
    painter.setPen(palette().color(QPalette::Mid));
    // Right and bottom edges are enough: the cells to the left and above supply the other two
    // lines.
    painter.drawLine(ARect.topRight(), ARect.bottomRight());
    painter.drawLine(ARect.bottomLeft(), ARect.bottomRight());
}

// ---- Window

TfrmSqlComparePreview::TfrmSqlComparePreview(QWidget *pParent)
    : QDialog(PopupParent(pParent))
    , DBFriendOfExcel(std::make_unique<TDBFriendOfExcel>())
    , m_DataSetDiff(std::make_unique<TDataSetDiff>())
{
    setObjectName(QStringLiteral("frmSqlComparePreview"));
    setWindowTitle(QStringLiteral("SQLの結果セット比較"));
    resize(900, 560);
    auto *pLayout = new QVBoxLayout(this);
    pLayout->setContentsMargins(0, 0, 0, 0);
    pLayout->setSpacing(0);
    lbTitle = new QLabel(this);
    lbTitle->setObjectName(QStringLiteral("lbTitle"));
    lbTitle->setAutoFillBackground(true);
    pLayout->addWidget(lbTitle);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto *pPanel1 = new QVBoxLayout(Panel1);
    pPanel1->setContentsMargins(0, 0, 0, 0);
    GradationBox1 = new TGradationBox(Panel1);
    GradationBox1->setObjectName(QStringLiteral("GradationBox1"));
    GradationBox1->SetColor1(clBtnHighlight);
    pPanel1->addWidget(GradationBox1);
    auto *pTabs = new QVBoxLayout(GradationBox1);
    pTabs->setContentsMargins(0, 2, 0, 0);
    TabControl = new QTabBar(GradationBox1);
    TabControl->setObjectName(QStringLiteral("TabControl"));
    TabControl->setExpanding(false);
    pTabs->addWidget(TabControl);
    pLayout->addWidget(Panel1);

    gridData = new TComparePreviewGrid(this);
    gridData->setObjectName(QStringLiteral("gridData"));
    gridData->SetFixedCols(0);
    gridData->SetRowCount(1);
    gridData->SetFixedRows(1);
    pLayout->addWidget(gridData, 1);

    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto *pPanel2 = new QVBoxLayout(Panel2);
    pPanel2->setContentsMargins(0, 0, 0, 0);
    GradationBox2 = new TGradationBox(Panel2);
    GradationBox2->setObjectName(QStringLiteral("GradationBox2"));
    GradationBox2->SetColor1(clBtnHighlight);
    pPanel2->addWidget(GradationBox2);
    auto *pButtons = new QHBoxLayout(GradationBox2);
    const auto button = [this](const char *pName, const QString &sText, const QString &sHint) {
        auto *pButton = new TBitBtn(GradationBox2);
        pButton->setObjectName(QLatin1String(pName));
        pButton->setText(sText);
        pButton->setToolTip(sHint);
        return pButton;
    };
    btHtmlCopy = button("btHtmlCopy", QStringLiteral("HTML形式でコピー"),
        QStringLiteral("HTML形式でコピーするとExcel罫線や色付きでExcel等に貼り付けできます。"));
    btToExcel = button("btToExcel", QStringLiteral("Excelに出力"),
        QStringLiteral("オプションダイアログのSQLタブから１シートで出力するか複数シートで出力するか選択できます。"));
    ckNoOutputEQ = new QCheckBox(QStringLiteral("差異のある行のみ出力"), GradationBox2);
    ckNoOutputEQ->setObjectName(QStringLiteral("ckNoOutputEQ"));
    btClose = button("btClose", QStringLiteral("閉じる(&C)"), QString());
    pButtons->addWidget(btHtmlCopy);
    pButtons->addWidget(btToExcel);
    pButtons->addWidget(ckNoOutputEQ);
    pButtons->addStretch();
    pButtons->addWidget(btClose);
    pLayout->addWidget(Panel2);

    IMainWindowService &mainWindow = ShellServices().MainWindow();
    mainWindow.LoadPicture(btHtmlCopy, QStringLiteral("Common"), QStringLiteral("editcopy"));
    mainWindow.LoadPicture(btToExcel, QStringLiteral("frmSqlQuery"), QStringLiteral("btExcel"));
    mainWindow.LoadPicture(btClose, QStringLiteral("Common"), QStringLiteral("close"));

    DBFriendOfExcel->SetSheetTitle(QStringLiteral("Sheet1"));
    DBFriendOfExcel->SetFontName(QStringLiteral("ＭＳ Ｐゴシック"));
    DBFriendOfExcel->SetOutputNullString(QStringLiteral("(NULL)"));
    {
        const std::unique_ptr<TSettings> settings = CreateSettings(PreviewKey(), true);
        // Read before the signals are connected and before there are pairs to show, so restoring
        // the box does not start a comparison.
        if (settings->ValueExists(kNoOutputEQ))
            ckNoOutputEQ->setChecked(settings->ReadBool(kNoOutputEQ));
    }

    connect(TabControl, &QTabBar::currentChanged, this, [this](int nIndex) {
        GuardHandler([this, nIndex] { DataSetShow(nIndex); });
    });
    connect(ckNoOutputEQ, &QCheckBox::clicked, this, [this] {
        GuardHandler([this] {
            if (isVisible())
                DataSetShow(TabControl->currentIndex());
        });
    });
    connect(btHtmlCopy, &QPushButton::clicked, this, [this] { GuardHandler([this] { btHtmlCopyClick(); }); });
    connect(btToExcel, &QPushButton::clicked, this, [this] { GuardHandler([this] { btToExcelClick(); }); });
    // The window asks for no decision, so closing it reports mrCancel.
    connect(btClose, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

TfrmSqlComparePreview::~TfrmSqlComparePreview()
{
    // A destructor is noexcept by default, so an exception leaving it would end the program.
    try {
        CreateSettings(PreviewKey(), true)->WriteBool(kNoOutputEQ, ckNoOutputEQ->isChecked());
    } catch (...) {
        // A settings store that cannot be written keeps the previous choice.
    }
}

void TfrmSqlComparePreview::showEvent(QShowEvent *pEvent)
{
    ShellServices().FormAppearance().ApplyForm(this);
    SetThemeColor(*lbTitle);
    SetThemeColor(*this);
    gridData->SetDefaultColWidth(fontMetrics().horizontalAdvance(QStringLiteral("123456789012")));
    QDialog::showEvent(pEvent);
}

// Takes in what the grid and the later exports need, then shows the first pair. The lists are
// copied, but they hold pointers, as does the encoding, so the caller must keep the data sets and
// the encoding alive while the window is in use.
void TfrmSqlComparePreview::Prepare(const QList<TDataSet *> &DataSetList1, const QList<TDataSet *> &DataSetList2,
    const QStringList &ssKeys, const QStringList &ssTitles, const QStringList &ssSqls, bool bUsingZeroDate,
    TBinaryExpressionMode BinaryExpressionMode, const TEncoding *pBinaryEncoding, bool bBackSlashEscape)
{
    // Pairs past the shorter list have no partner: they are not shown.
    const qsizetype nPairs = std::min(DataSetList1.size(), DataSetList2.size());
    // With three result sets on one side and two on the other, two pairs remain.
    m_CompareDataSetList1 = DataSetList1.mid(0, nPairs);
    m_CompareDataSetList2 = DataSetList2.mid(0, nPairs);
    m_DataSetDiff->MakeFile().SetBinaryExpressionMode(BinaryExpressionMode);
    m_DataSetDiff->MakeFile().SetBinaryEncoding(pBinaryEncoding);
    m_bUsingZeroDate = bUsingZeroDate;
    m_BinaryExpressionMode = BinaryExpressionMode;
    m_BinaryEncoding = pBinaryEncoding;
    m_ssKeys = ssKeys;
    m_ssTitles.clear();
    m_ssSqls.clear();
    for (qsizetype i = 0; i < nPairs; ++i) {
        // value gives an empty string past the end, so the title and statement lists may be
        // shorter than the pairs.
        m_ssTitles << ssTitles.value(i);
        m_ssSqls << OneLineSql(ssSqls.value(i), bBackSlashEscape);
    }
    // Removing, adding and selecting tabs emit currentChanged, and each signal would start a
    // comparison while the tabs are half built. The call at the end does it once instead.
    const QSignalBlocker blocker(TabControl);
    while (TabControl->count() > 0)
        TabControl->removeTab(0);
    // A pair without a title gets its number counted from 1, so the first one reads "No.1".
    for (qsizetype i = 0; i < nPairs; ++i)
        TabControl->addTab(m_ssTitles[i].isEmpty() ? QStringLiteral("No.%1").arg(i + 1) : m_ssTitles[i]);
    if (nPairs > 0)
        TabControl->setCurrentIndex(0);
    // Returns at once when there is no pair, since index 0 is then out of range.
    DataSetShow(0);
}

int TfrmSqlComparePreview::ShowModalEx(const QList<TDataSet *> &DataSetList1, const QList<TDataSet *> &DataSetList2,
    const QStringList &ssKeys, const QStringList &ssTitles, const QStringList &ssSqls, bool bUsingZeroDate,
    TBinaryExpressionMode BinaryExpressionMode, const TEncoding *pBinaryEncoding, bool bBackSlashEscape)
{
    Prepare(DataSetList1, DataSetList2, ssKeys, ssTitles, ssSqls, bUsingZeroDate, BinaryExpressionMode,
        pBinaryEncoding, bBackSlashEscape);
    return exec();
}

// Heading of a pair in the exports. An untitled pair is named by its one-line SQL here, while its
// tab shows a number. The index must be below PairCount, as it is not checked.
QString TfrmSqlComparePreview::PairName(int n) const
{
    return m_ssTitles[n].isEmpty() ? m_ssSqls[n] : m_ssTitles[n];
}

void TfrmSqlComparePreview::DataSetShow(int n)
{
    // The tab bar reports -1 when it has no current tab, and that must not reach the lists.
    if (n < 0 || n >= PairCount())
        return;
    lbTitle->setText(u' ' + m_ssSqls[n]);
    m_CurrentDataSet1 = m_CompareDataSetList1[n];
    m_CurrentDataSet2 = m_CompareDataSetList2[n];
    TDataSet &dataSet1 = *m_CurrentDataSet1;
    TDataSet &dataSet2 = *m_CurrentDataSet2;
    // Both sides are rewound first, because an earlier comparison may have left them at another
    // record.
    dataSet1.First();
    dataSet2.First();
    // A pair without an entry in the key list is compared with an empty key.
    const QStringList ssDiff = m_DataSetDiff->CreateDiff(dataSet1, dataSet2, m_ssKeys.value(n));
    const QList<TComparePreviewRow> rows = ComparePreviewRows(ssDiff, dataSet1, dataSet2, ckNoOutputEQ->isChecked());

    // The columns follow the first result set, with one more in front for the status and one more
    // row for the heading. Four fields and ten rows make a grid of 5 by 11, with field c in column
    // c + 1.
    const int nCols = dataSet1.FieldCount();
    gridData->SetColCount(nCols + 1);
    gridData->SetRowCount(int(rows.size()) + 1);
    gridData->SetCells(0, 0, DataSetDiffStatus::Header);
    const int nCharWidth = fontMetrics().horizontalAdvance(u'A');
    // Rebuilt for each pair, in field order, because DrawCell finds a column's alignment by
    // position.
    gridData->m_lstRightAligned.clear();
    for (int c = 0; c < nCols; ++c) {
        const TField &field = *dataSet1.Fields(c);
        gridData->SetCells(c + 1, 0, field.DisplayLabel());
        // The wider of the field's display width and its label counts, in units of the letter A: a
        // width of 10 with a label of 4 characters, at 7 pixels each, gives 70 pixels.
        gridData->SetColWidths(c + 1, std::max<int>(field.DisplayWidth(), int(field.DisplayLabel().size())) * nCharWidth);
        gridData->m_lstRightAligned << bool(field.Alignment() & Qt::AlignRight);
    }
    for (int r = 0; r < rows.size(); ++r) {
        gridData->SetCells(0, r + 1, rows[r].sStatus);
        // A row with fewer cells than the first result set has fields is filled up with empty
        // text.
        for (int c = 0; c < nCols; ++c)
            gridData->SetCells(c + 1, r + 1, rows[r].ssCells.value(c));
    }
    gridData->InvalidateGrid();
}

void TfrmSqlComparePreview::btHtmlCopyClick()
{
    // The clipboard option picks the heading rows of the HTML tables; ctBoth switches on labels
    // and field names together.
    const TColumnTitleType titleType = GlobalOption().ClipboardColumnTitleType;
    const bool bDisplayLabel = titleType == ctDisplayLabel || titleType == ctBoth;
    const bool bFieldName = titleType == ctFieldName || titleType == ctBoth;
    QStringList ssLines;
    for (int i = 0; i < PairCount(); ++i) {
        // Separates the pairs, so none is put before the first.
        if (i > 0)
            ssLines << QStringLiteral("<br>");
        // The name may be a whole SQL statement, and a condition such as a < b would break the
        // markup unescaped.
        ssLines << HtmlEscape(PairName(i)) + QStringLiteral("<br>");
        TDataSet &dataSet1 = *m_CompareDataSetList1[i];
        TDataSet &dataSet2 = *m_CompareDataSetList2[i];
        dataSet1.First();
        dataSet2.First();
        ssLines << m_DataSetDiff->CreateDiffHtml(dataSet1, dataSet2, m_ssKeys.value(i), ckNoOutputEQ->isChecked(),
            bDisplayLabel, bFieldName, m_bUsingZeroDate);
    }
    QString sHtml;
    for (const QString &sLine : ssLines)
        sHtml += sLine + QStringLiteral("\r\n");
    CopyHtmlToClipboard(sHtml, sHtml);
}

void TfrmSqlComparePreview::btToExcelClick()
{
    // Tested before anything is written, so an Excel that is too old leaves no files behind.
    if (m_DataSetDiff->ExcelVersion() < 10)
        throw EVelqError(QStringLiteral("この操作は Excel 2003以降が必要です。"));
    const QString sWorkFolder = QDir(GetTempDirectory()).filePath(QString());
    const TKqOption &option = GlobalOption();
    TDBFriendOfExcel &excel = *DBFriendOfExcel;
    excel.SetDataTitle(QStringLiteral("結果セットの比較 : ") + DateTimeToStr(Now()));
    ApplyExcelOptions(excel, option);
    // Replaces the "(NULL)" set in the constructor, so the sheets show the same null text as the
    // grid.
    excel.SetOutputNullString(UnescapeCString(option.DBOutputNullString));
    excel.SetWorkFolder(sWorkFolder);
    QStringList ssFiles;
    QStringList ssTitles;
    QStringList ssSheetNames;
    for (int i = 0; i < PairCount(); ++i) {
        // Named by index, so the first pair goes to CompareFile0. A later export into the same
        // folder uses the same names again.
        const QString sFile = QDir(sWorkFolder).filePath(QStringLiteral("CompareFile%1.%2").arg(i).arg(m_DataSetDiff->FileExt()));
        m_DataSetDiff->MakeDiffFile(sFile, *m_CompareDataSetList1[i], *m_CompareDataSetList2[i], m_ssKeys.value(i),
            ckNoOutputEQ->isChecked(), m_bUsingZeroDate);
        // The three lists run in parallel: entry i of each belongs to pair i, so they must grow
        // together. The sheet takes the tab's caption, which is never empty, and the heading takes
        // PairName.
        ssFiles << sFile;
        ssTitles << PairName(i);
        ssSheetNames << TabControl->tabText(i);
    }
    // The option decides between one sheet for each pair and a single sheet for all of them, which
    // needs no list of sheet names.
    if (option.ExcelSqlMultiSheet)
        excel.MultiFilesToExcel_MultiSheet(ssFiles, &ssTitles, &ssSheetNames, false, false, false);
    else
        excel.MultiFilesToExcel_SingleSheet(ssFiles, &ssTitles, false, false, false);
}
