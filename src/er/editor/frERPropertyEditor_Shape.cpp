/*
 * Edits a shape's outline, fill, picture and text on two tabs and copies the values to and from
 * the TERShape. Text entries that can fail to parse are read before the shape is touched, so a
 * refused save leaves it whole. The picture's name can be kept relative to the diagram file or
 * absolute, which is possible only once the diagram has a file name. The handlers for that choice
 * rewrite the name in the edit box; the shape receives it on saving.
 */
#include "er/editor/frERPropertyEditor_Shape.h"

#include "core/HandlerGuard.h"
#include "core/ShellServices.h"
#include "core/VelqError.h"
#include "er/editor/ERPropertyPage.h"
#include "er/editor/ERPropertyRules.h"
#include "er/editor/ERViewMath.h"
#include "er/editor/FontSizeBox.h"
#include "er/editor/frmER.h"
#include "er/model/ERDocument.h"
#include "sql/editor/CodeAssistEditor.h"
#include "ui/components/ColorBox.h"
#include "ui/components/CudColors.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFontComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

// The small lambdas create a control, give it its object name and connect it to the modified flag,
// so a control made without them has to be connected by hand, as the radio buttons, the font boxes
// and the text editor are.
TfrERPropertyEditor_Shape::TfrERPropertyEditor_Shape(QWidget *pParent)
    : TfrERPropertyEditor("frShape", QStringLiteral("プロパティ : シェイプ"), pParent)
{
    const auto edited = [this] {
        m_bModified = true;
    };
    // Returns the widget with its own type, so that creating, naming and assigning fit into one
    // expression.
    const auto named = [](auto *pWidget, const char *pName) {
        pWidget->setObjectName(QLatin1String(pName));
        return pWidget;
    };
    pageShape = named(new QTabWidget(this), "pageShape");
    auto *pLinePage = new QWidget(pageShape);
    auto *pTextPage = new QWidget(pageShape);
    pageShape->addTab(pLinePage, QStringLiteral("線と塗りつぶし"));
    pageShape->addTab(pTextPage, QStringLiteral("テキスト"));

    // Listens to activated, which setCurrentIndex does not emit; loading a shape therefore does
    // not count as an edit here.
    const auto combo = [named, edited, this](QWidget *pPage, const char *pName, const QStringList &ssItems) {
        auto *pCombo = named(new QComboBox(pPage), pName);
        pCombo->addItems(ssItems);
        connect(pCombo, &QComboBox::activated, this, edited);
        return pCombo;
    };
    const auto colorBox = [named, edited, this](QWidget *pPage, const char *pName) {
        auto *pBox = named(new TColorBox(pPage), pName);
        // Once here rather than at each showing, so that the palette is listed once.
        AddCudColors(*pBox, true, true);
        connect(pBox, &QComboBox::activated, this, edited);
        return pBox;
    };
    // The lower bound is 0 for every spin box made here. valueChanged also fires on setValue,
    // which is why LoadControls blocks these boxes.
    const auto spin = [named, edited, this](QWidget *pPage, const char *pName, int nMax, int nStep) {
        auto *pSpin = named(new QSpinBox(pPage), pName);
        pSpin->setRange(0, nMax);
        pSpin->setSingleStep(nStep);
        connect(pSpin, &QSpinBox::valueChanged, this, edited);
        return pSpin;
    };
    const auto check = [named, edited, this](QWidget *pPage, const char *pName, const char *pCaption) {
        auto *pBox = named(new QCheckBox(QString::fromUtf8(pCaption), pPage), pName);
        connect(pBox, &QCheckBox::clicked, this, edited);
        return pBox;
    };
    // textEdited fires for typing but not for setText; code that fills such a box and means it as
    // an edit must set m_bModified itself.
    const auto edit = [named, edited, this](QWidget *pPage, const char *pName) {
        auto *pEdit = named(new QLineEdit(pPage), pName);
        connect(pEdit, &QLineEdit::textEdited, this, edited);
        return pEdit;
    };

    // ---- Line and brush ----
    cmbType = combo(pLinePage, "cmbType",
        { QStringLiteral("四角"), QStringLiteral("角の丸い四角"), QStringLiteral("楕円"), QStringLiteral("円"),
            QStringLiteral("Ｘ（バツ印）"), QStringLiteral("スティックマン"), QStringLiteral("上向きブロック矢印"),
            QStringLiteral("下向きブロック矢印"), QStringLiteral("左向きブロック矢印"),
            QStringLiteral("右向きブロック矢印"), QStringLiteral("データベース"), QStringLiteral("メール"),
            QStringLiteral("ウィンドウ") });
    cmbLineColor = colorBox(pLinePage, "cmbLineColor");
    seLineWidth = spin(pLinePage, "seLineWidth", 20, 1);
    // Position equals the TERLineType value, with "線なし" as entry 1. The line frame's list lacks
    // that entry and needs a translation instead.
    cmbLineType = combo(pLinePage, "cmbLineType",
        { QStringLiteral("実線"), QStringLiteral("線なし"), QStringLiteral("点線"), QStringLiteral("一点鎖線"),
            QStringLiteral("二点鎖線") });
    cmbBrushColor = colorBox(pLinePage, "cmbBrushColor");
    seAlpha = spin(pLinePage, "seAlpha", 255, 8);
    txRoundRectR = edit(pLinePage, "txRoundRectR");
    txtFileName = edit(pLinePage, "txtFileName");
    // Both buttons have the same parent, so Qt keeps them exclusive without a button group.
    rbRelative = named(new QRadioButton(QStringLiteral("相対パス"), pLinePage), "rbRelative");
    rbAbsolute = named(new QRadioButton(QStringLiteral("絶対パス"), pLinePage), "rbAbsolute");
    btFileName = named(new QPushButton(QStringLiteral("..."), pLinePage), "btFileName");
    connect(rbRelative, &QRadioButton::clicked, this, [this] { GuardHandler([this] { rbRelativeClick(); }); });
    connect(rbAbsolute, &QRadioButton::clicked, this, [this] { GuardHandler([this] { rbAbsoluteClick(); }); });
    connect(btFileName, &QPushButton::clicked, this, [this] { GuardHandler([this] { btFileNameClick(); }); });

    auto *pLineGrid = new QGridLayout(pLinePage);
    int nRow = 0;
    // Shares nRow by reference with the code around it: rows added directly to a grid must advance
    // the counter too, or the next row would land on top of them.
    const auto row = [&nRow](QGridLayout *pGrid, QWidget *pPage, const char *pLabel, QWidget *pControl,
                         QWidget *pAfter = nullptr) {
        pGrid->addWidget(new QLabel(QString::fromUtf8(pLabel), pPage), nRow, 0);
        pGrid->addWidget(pControl, nRow, 1);
        if (pAfter)
            pGrid->addWidget(pAfter, nRow, 2);
        ++nRow;
    };
    row(pLineGrid, pLinePage, "タイプ", cmbType);
    row(pLineGrid, pLinePage, "ラインカラー", cmbLineColor);
    row(pLineGrid, pLinePage, "ライン幅", seLineWidth);
    row(pLineGrid, pLinePage, "線種", cmbLineType);
    row(pLineGrid, pLinePage, "塗りつぶし", cmbBrushColor);
    row(pLineGrid, pLinePage, "不透明度", seAlpha, new QLabel(QStringLiteral("0～255"), pLinePage));
    row(pLineGrid, pLinePage, "角の丸い四角・角の半径", txRoundRectR, new QLabel(QStringLiteral("mm"), pLinePage));
    row(pLineGrid, pLinePage, "画像ファイル", txtFileName, btFileName);
    auto *pPathRow = new QHBoxLayout;
    pPathRow->addWidget(rbRelative);
    pPathRow->addWidget(rbAbsolute);
    pPathRow->addStretch(1);
    // Spans columns 1 and 2, so the two buttons line up under the file name and its browse button.
    pLineGrid->addLayout(pPathRow, nRow++, 1, 1, 2);
    for (const char *pNote : { "四角などで背景画像を指定するときは塗りつぶしの不透明度を下げてください。",
             "画像そのものははER図ファイルに保存されません。ER図ファイルをファイルサーバーに保存するときは、"
             "画像ファイルも同じファイルサーバーに置くなどして、常に参照できるようにしておいてください。" }) {
        auto *pLabel = new QLabel(QString::fromUtf8(pNote), pLinePage);
        pLabel->setWordWrap(true);
        pLineGrid->addWidget(pLabel, nRow++, 0, 1, 3);
    }
    pLineGrid->setColumnStretch(1, 1);
    // nRow is now one past the last used row; giving that empty row the stretch keeps the controls
    // together at the top.
    pLineGrid->setRowStretch(nRow, 1);

    // ---- Text ----
    cmbFontname = named(new QFontComboBox(pTextPage), "cmbFontname");
    connect(cmbFontname, &QComboBox::activated, this, edited);
    cbFontSize = named(new TFontSizeBox(pTextPage), "cbFontSize");
    // Fires for text set by the program as well. Loading a shape therefore raises the flag, and
    // the base's Load lowers it again afterwards.
    connect(cbFontSize, &QComboBox::editTextChanged, this, edited);
    ckFontBold = check(pTextPage, "ckFontBold", "太字");
    ckFontItalic = check(pTextPage, "ckFontItalic", "イタリック");
    ckFontUnderline = check(pTextPage, "ckFontUnderline", "下線");
    cmbFontColor = colorBox(pTextPage, "cmbFontColor");
    // The nine positions run row by row from top left to bottom right and are cast to
    // TERTextAlign, so "中央" is 4.
    cmbTextAlign = combo(pTextPage, "cmbTextAlign",
        { QStringLiteral("左上"), QStringLiteral("上"), QStringLiteral("右上"), QStringLiteral("左"),
            QStringLiteral("中央"), QStringLiteral("右"), QStringLiteral("左下"), QStringLiteral("下"),
            QStringLiteral("右下") });
    memoText = named(new TCodeAssistEditor(pTextPage), "memoText");
    connect(memoText, &QsciScintilla::textChanged, this, edited);

    auto *pTextGrid = new QGridLayout(pTextPage);
    // The counter starts again because the second tab has a grid of its own.
    nRow = 0;
    row(pTextGrid, pTextPage, "フォント", cmbFontname);
    auto *pSizeRow = new QHBoxLayout;
    pSizeRow->addWidget(cbFontSize);
    pSizeRow->addWidget(new QLabel(QStringLiteral("pt."), pTextPage));
    for (QCheckBox *pBox : { ckFontBold, ckFontItalic, ckFontUnderline })
        pSizeRow->addWidget(pBox);
    pSizeRow->addStretch(1);
    pTextGrid->addLayout(pSizeRow, nRow++, 1);
    row(pTextGrid, pTextPage, "フォントカラー", cmbFontColor);
    row(pTextGrid, pTextPage, "配置", cmbTextAlign);
    pTextGrid->addWidget(new QLabel(QStringLiteral("テキスト"), pTextPage), nRow++, 0, 1, 2);
    // The text editor takes the row's stretch, so it gets the height that is left over.
    pTextGrid->addWidget(memoText, nRow, 0, 1, 2);
    pTextGrid->setRowStretch(nRow, 1);
    pTextGrid->setColumnStretch(1, 1);

    // Relies on the base constructor adding its stretch as the very first item. Anything put
    // before it there would be removed here in its place.
    auto *pLayout = qobject_cast<QVBoxLayout *>(layout());
    // The pages fill what the window gives; the base's stretch goes.
    delete pLayout->takeAt(0);
    pLayout->insertWidget(0, pageShape, 1);
    resize(460, 480);
}

// Empty both without a diagram window and for a diagram that has no file yet; the callers treat
// the two cases alike.
QString TfrERPropertyEditor_Shape::DocumentFileName() const
{
    return m_frmER ? m_frmER->GetFileName() : QString();
}

void TfrERPropertyEditor_Shape::LoadControls()
{
    // Only the spin boxes are blocked. The font size and the text editor still signal during
    // loading, which is harmless because Load clears m_bModified after this method.
    const QSignalBlocker Width(seLineWidth), Alpha(seAlpha);
    cmbType->setCurrentIndex(int(m_ERShape->ShapeType));
    cmbLineColor->SetSelected(m_ERShape->LineColor);
    seLineWidth->setValue(m_ERShape->LineWidth);
    cmbLineType->setCurrentIndex(int(m_ERShape->LineType));
    cmbBrushColor->SetSelected(m_ERShape->BrushColor);
    seAlpha->setValue(m_ERShape->BrushAlpha);
    txRoundRectR->setText(TERRoundRectRules::Text(m_ERShape->RoundRectR));

    // Set as text rather than by picking an entry, so the name of a font that is not installed
    // here is shown and saved unchanged.
    cmbFontname->setEditText(m_ERShape->FontName);
    cbFontSize->SetSize(m_ERShape->FontSize);
    ckFontBold->setChecked(m_ERShape->FontBold);
    ckFontItalic->setChecked(m_ERShape->FontItalic);
    ckFontUnderline->setChecked(m_ERShape->FontUnderline);
    cmbFontColor->SetSelected(m_ERShape->FontColor);
    cmbTextAlign->setCurrentIndex(int(m_ERShape->TextAlign));
    memoText->setText(m_ERShape->Text);
    txtFileName->setText(m_ERShape->ImageFileName);

    const bool bHasFile = !DocumentFileName().isEmpty();
    rbRelative->setEnabled(bHasFile);
    rbAbsolute->setEnabled(bHasFile);
    // Without a diagram file the choice falls on absolute whatever the name looks like, and
    // ChosenImageFile then keeps a chosen path as it is. With a file, the stored name decides.
    const bool bAbsolute = !bHasFile || TERViewMath::IsAbsolutePath(m_ERShape->ImageFileName);
    (bAbsolute ? rbAbsolute : rbRelative)->setChecked(true);

    ShellServices().FormAppearance().ApplyEditor(memoText);
    ERShowGutter(*memoText, false);
}

// Reads the two entries that may fail first and writes the shape only after that. An exception
// from either leaves every field of the shape as it was, and the base then does not mark the
// document modified.
void TfrERPropertyEditor_Shape::SaveControls()
{
    // A text that does not parse is replaced by the stored radius and the box gets the focus, so
    // the user finds a valid value after the message.
    const std::optional<int> nRadius = TERRoundRectRules::Read(txRoundRectR->text());
    if (!nRadius) {
        txRoundRectR->setFocus();
        txRoundRectR->setText(TERRoundRectRules::Text(m_ERShape->RoundRectR));
        throw EVelqError(QStringLiteral("角の丸い四角・角の半径は実数でなければなりません。"));
    }
    // Throws when the text is no number; it must stay above the first assignment to the shape.
    const double dFontSize = cbFontSize->Size();

    TERShape &Shape = *m_ERShape;
    // An index of -1 means that the stored value matched no entry. Casting it would store an
    // invalid type, so the old value stays; the line type and the text alignment are handled the
    // same way.
    if (cmbType->currentIndex() >= 0)
        Shape.ShapeType = TERShapeType(cmbType->currentIndex());
    Shape.LineColor = cmbLineColor->Selected();
    Shape.LineWidth = seLineWidth->value();
    if (cmbLineType->currentIndex() >= 0)
        Shape.LineType = TERLineType(cmbLineType->currentIndex());
    Shape.BrushColor = cmbBrushColor->Selected();
    Shape.BrushAlpha = seAlpha->value();
    Shape.RoundRectR = *nRadius;
    // Shows the radius as it was stored: the typed real number has become an int and may read
    // differently now.
    txRoundRectR->setText(TERRoundRectRules::Text(Shape.RoundRectR));
    Shape.FontName = cmbFontname->currentText();
    Shape.FontSize = dFontSize;
    Shape.FontBold = ckFontBold->isChecked();
    Shape.FontItalic = ckFontItalic->isChecked();
    Shape.FontUnderline = ckFontUnderline->isChecked();
    Shape.FontColor = cmbFontColor->Selected();
    if (cmbTextAlign->currentIndex() >= 0)
        Shape.TextAlign = TERTextAlign(cmbTextAlign->currentIndex());
    Shape.Text = memoText->text();
    Shape.ImageFileName = txtFileName->text();
    // The next drawing reads the picture again, which may have changed.
    if (!Shape.ImageFileName.isEmpty())
        if (TERDocument *Document = Shape.Document())
            Document->ImageCache().Reload(Shape.ImageFileName);
}

// The base call comes first because it switches all controls alike and would otherwise enable the
// two buttons again for a diagram without a file.
void TfrERPropertyEditor_Shape::SetEditable(bool bEditable)
{
    TfrERPropertyEditor::SetEditable(bEditable);
    // Relative names need the diagram's folder: a diagram never saved has
    // none, so its names stay as typed.
    const bool bHasFile = !DocumentFileName().isEmpty();
    rbRelative->setEnabled(bEditable && bHasFile);
    rbAbsolute->setEnabled(bEditable && bHasFile);
}

// Converts only an absolute name, so a second click leaves the text alone. For a diagram in
// /work/er, a picture under /work/er/img gets a name relative to /work/er. The flag is set here
// because setText does not trigger the box's edit signal.
void TfrERPropertyEditor_Shape::rbRelativeClick()
{
    const QString sFileName = DocumentFileName();
    if (!sFileName.isEmpty() && TERViewMath::IsAbsolutePath(txtFileName->text()))
        txtFileName->setText(TERViewMath::PathToRelative(sFileName, txtFileName->text()));
    m_bModified = true;
}

// The reverse of rbRelativeClick, with the same conditions: nothing is converted without a diagram
// file or when the name is already absolute, yet the flag is set in each case.
void TfrERPropertyEditor_Shape::rbAbsoluteClick()
{
    const QString sFileName = DocumentFileName();
    if (!sFileName.isEmpty() && !TERViewMath::IsAbsolutePath(txtFileName->text()))
        txtFileName->setText(TERViewMath::PathToAbsolute(sFileName, txtFileName->text()));
    m_bModified = true;
}

void TfrERPropertyEditor_Shape::btFileNameClick()
{
    // The dialog opens at the current picture, for which a relative name has to be resolved first.
    const QString sStart = TERViewMath::PathToAbsolute(DocumentFileName(), txtFileName->text());
    const QString sChosen = QFileDialog::getOpenFileName(this, QStringLiteral("画像を開く"), sStart,
        QStringLiteral("JPEG (*.jpg);;ビットマップ (*.bmp);;PNG (*.png);;GIF (*.gif);;すべてのファイル (*)"));
    if (!sChosen.isEmpty())
        ChosenImageFile(sChosen);
}

// Puts the full path into the box and then runs the handler of the checked button, so that a new
// picture follows the path style already chosen. Either handler also sets the modified flag.
void TfrERPropertyEditor_Shape::ChosenImageFile(const QString &sFileName)
{
    txtFileName->setText(sFileName);
    if (rbRelative->isChecked())
        rbRelativeClick();
    else
        rbAbsoluteClick();
}
