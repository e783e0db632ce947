/*
 * Shows and edits one field of the bound data set as text, bitmap, picture or hex in a single
 * floating window. SetDataField drives the display: it works out whether the field may change,
 * chooses a page, loads the value through ShowValue and then sets the buttons and colours. The hex
 * page works on m_Hex and the picture pages share m_Image; the apply methods write a page back
 * with Edit, a field setter and Post. The data source must be set before the field name, as
 * everything is read through it.
 */
#include "table/ui/frmBlobEditor.h"

#include "core/DataSet.h"
#include "core/DataSource.h"
#include "core/EncodingList.h"
#include "core/Field.h"
#include "core/FieldText.h"
#include "core/HandlerGuard.h"
#include "core/Logger.h"
#include "core/ShellServices.h"
#include "core/VelqError.h"
#include "settings/KqOption.h"
#include "sql/editor/CodeAssistEditor.h"
#include "table/FieldChoiceColor.h"
#include "table/ui/frmFieldChoice_Color.h"
#include "ui/components/FileDialog.h"
#include "ui/components/GDIPlusHelper.h"

#include <Qsci/qscilexerjson.h>
#include <Qsci/qscilexerxml.h>

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Pairs of caption and pattern separated by bars, used by both the load and the save dialog.
const QString kFileFilter = QStringLiteral(
    "すべてのファイル|*|データファイル(*.dat)|*.dat|テキストファイル(*.txt)|*.txt|ビットマップファイル(*.bmp)|*.bmp|"
    "JPEGファイル(*.jpg)|*.jpg|GIFファイル(*.gif)|*.gif|画像ファイル|*.bmp;*.jpg;*.gif");

// The pointer does not own the window and turns null when it is deleted, so Create can tell that a
// new one is needed.
QPointer<TfrmBlobEditor> &TheBlobEditor()
{
    static QPointer<TfrmBlobEditor> pEditor;
    return pEditor;
}

QFont HexFont()
{
    const TKqOption &o = GlobalOption();
    QFont Font(o.SqlEditorFontName);
    Font.setStyleHint(QFont::Monospace);
    Font.setFixedPitch(true);
    // A size of zero or less in the options leaves the default point size.
    if (o.SqlEditorFontSize > 0)
        Font.setPointSize(o.SqlEditorFontSize);
    return Font;
}

// The second group of four bytes in each half stands out: dark brown on a
// light background, light pink on a dark one.
QColor AlternateByteColor(const QColor &Background)
{
    // Weighted brightness with green counting most. White gives 255 and so dark brown; a middle
    // grey of 128 is not above the limit and gives pink.
    const int nGrey = (2 * Background.red() + 4 * Background.green() + Background.blue()) / 7;
    return nGrey > 128 ? QColor(0x66, 0x33, 0) : QColor(0xFF, 0x99, 0xA0);
}

QString ByteCountText(qint64 nCount)
{
    return QLocale().toString(nCount) + QStringLiteral(" Bytes");
}

// Raises EFileError when the file cannot be opened or a read fails, so a caller never gets part of
// a file as if it were whole.
QByteArray ReadWholeFile(const QString &sFileName)
{
    QFile File(sFileName);
    if (!File.open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("ファイル %1 を開けません。%2").arg(sFileName, File.errorString()));
    QByteArray Bytes;
    // Copied in 1 MiB steps, as a stream would be.
    while (!File.atEnd()) {
        const QByteArray Chunk = File.read(1024 * 1024);
        // An empty chunk alone does not prove a failure; the error state of the file does.
        if (Chunk.isEmpty() && File.error() != QFileDevice::NoError)
            throw EFileError(QStringLiteral("ファイル %1 を読み込めません。%2").arg(sFileName, File.errorString()));
        Bytes += Chunk;
    }
    return Bytes;
}

// QSaveFile writes beside the target and replaces it in commit, so a failed write leaves an
// existing file as it was. 10000 bytes go out as 4096, 4096 and 1808; an empty value skips the
// loop and commits an empty file.
void WriteWholeFile(const QString &sFileName, const QByteArray &Bytes)
{
    QSaveFile File(sFileName);
    bool bOk = File.open(QIODevice::WriteOnly);
    for (qsizetype nPos = 0; bOk && nPos < Bytes.size(); nPos += 4096)
        bOk = File.write(Bytes.constData() + nPos, std::min<qsizetype>(4096, Bytes.size() - nPos)) >= 0;
    if (!bOk || !File.commit())
        throw EFileError(QStringLiteral("ファイル %1 に書き込めません。%2").arg(sFileName, File.errorString()));
}

// Stands in for a picture when there is none to show or the value cannot be decoded.
QImage WhiteImage(int nSize)
{
    QImage Image(nSize, nSize, QImage::Format_RGB32);
    Image.fill(Qt::white);
    return Image;
}

} // namespace

// ---- Hex rows

THexRowView::THexRowView(TBlobHexModel &Model, QWidget *pParent)
    : QAbstractScrollArea(pParent)
    , m_Model(Model)
{
    setObjectName(QStringLiteral("lstHex"));
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setFont(HexFont());
    setFont(HexFont());
}

int THexRowView::CharWidth() const
{
    return fontMetrics().horizontalAdvance(u'0');
}

int THexRowView::RowHeight() const
{
    return fontMetrics().height() + 2;
}

// Fits the scroll bar to the model, brings the caret row into view and repaints. It has to follow
// changes of the model that can alter the row count or move the caret out of view, since the view
// only holds a reference and is not told.
void THexRowView::ModelChanged()
{
    // Counts whole rows, and at least one, so a viewport lower than a row still gives a usable
    // page step.
    const int nVisible = std::max(1, viewport()->height() / RowHeight());
    verticalScrollBar()->setRange(0, std::max(0, m_Model.RowCount() - nVisible));
    verticalScrollBar()->setPageStep(nVisible);
    // Read after setRange, which may already have pulled the value back into the new range.
    const int nTop = verticalScrollBar()->value();
    if (m_Model.Row() < nTop)
        verticalScrollBar()->setValue(m_Model.Row());
    else if (m_Model.Row() >= nTop + nVisible)
        verticalScrollBar()->setValue(m_Model.Row() - nVisible + 1);
    viewport()->update();
}

void THexRowView::resizeEvent(QResizeEvent *pEvent)
{
    // A new height changes the number of visible rows and with it the scroll range.
    QAbstractScrollArea::resizeEvent(pEvent);
    ModelChanged();
}

void THexRowView::paintEvent(QPaintEvent *)
{
    QPainter Painter(viewport());
    const QPalette &Pal = palette();
    Painter.fillRect(viewport()->rect(), Pal.base());
    const int nChar = CharWidth();
    const int nHeight = RowHeight();
    const int nAscent = fontMetrics().ascent() + 1;
    const QColor Alternate = AlternateByteColor(Pal.base().color());
    const QColor Comment = ColorToQColor(GlobalOption().SqlEditorCommentColor);
    const QByteArray &Bytes = m_Model.Bytes();
    const TEncoding *pAnsi = GetDefaultEncoding();
    const int nTop = verticalScrollBar()->value();
    // Paints from the top row until the viewport is full, so a row cut off at the bottom is drawn
    // although ModelChanged does not count it as visible.
    for (int nRow = nTop, y = 0; nRow < m_Model.RowCount() && y < viewport()->height(); ++nRow, y += nHeight) {
        const qsizetype nStart = qsizetype(nRow) * TBlobHexModel::BytesPerRow;
        Painter.setPen(Pal.text().color());
        // The offset of the row's first byte in eight hex digits: offset 16 reads "00000010 :".
        Painter.drawText(0, y + nAscent, QStringLiteral("%1 :").arg(nStart, 8, 16, QLatin1Char('0')).toUpper());
        for (int n = 0; n < TBlobHexModel::BytesPerRow; ++n) {
            const qsizetype nIndex = nStart + n;
            const int x = ByteColumnChars(n) * nChar;
            // XCursor counts half bytes within the row: 5 means byte 2, second digit. Its quotient
            // by two finds the cell and its remainder the digit.
            const bool bCaret = nRow == m_Model.Row() && n == m_Model.XCursor() / 2;
            // A cell past the end of the value stays blank, but the caret can still be drawn on
            // it.
            QString sCell = nIndex < Bytes.size() ? QStringLiteral("%1").arg(quint8(Bytes[nIndex]), 2, 16, QLatin1Char('0')).toUpper()
                                                  : QString();
            if (bCaret) {
                // Only the nibble under the caret is shown in the caret cell.
                Painter.fillRect(x, y, 2 * nChar, nHeight, Pal.highlight());
                Painter.setPen(Pal.highlightedText().color());
                sCell = sCell.isEmpty() ? QString() : (m_Model.XCursor() % 2 == 0 ? sCell.left(1) + u' ' : u' ' + sCell.right(1));
            } else
                Painter.setPen((n / 4) % 2 == 0 ? Pal.text().color() : Alternate);
            if (!sCell.isEmpty())
                Painter.drawText(x, y + nAscent, sCell);
        }
        const int xText = 63 * nChar;
        Painter.setPen(Pal.mid().color());
        Painter.drawLine(xText, y, xText, y + nHeight);
        QByteArray Row = Bytes.mid(nStart, TBlobHexModel::BytesPerRow);
        // Control bytes are replaced before decoding, so a tab or line break in the data cannot
        // disturb the text column. This works on the copy in Row, not on the model.
        for (char &c : Row)
            if (quint8(c) < 0x20 || c == 0x7F)
                c = '.';
        Painter.setPen(Comment);
        Painter.drawText(xText + nChar, y + nAscent, pAnsi ? pAnsi->GetString(Row) : QString::fromLatin1(Row));
    }
}

void THexRowView::keyPressEvent(QKeyEvent *pEvent)
{
    // Negative when the key gave no single character or one that is not a hex digit; the default
    // branch relies on that.
    const int nDigit = pEvent->text().size() == 1 ? HexDigitOf(pEvent->text()[0]) : -1;
    switch (pEvent->key()) {
    case Qt::Key_Right:
        m_Model.MoveRight();
        break;
    case Qt::Key_Left:
        m_Model.MoveLeft();
        break;
    case Qt::Key_Up:
        m_Model.MoveUp();
        break;
    case Qt::Key_Down:
        m_Model.MoveDown();
        break;
    case Qt::Key_Insert:
        m_Model.InsertByte();
        break;
    case Qt::Key_Delete:
        m_Model.DeleteByte();
        break;
    case Qt::Key_Backspace:
        m_Model.Backspace();
        break;
    default:
        // Digits pressed with Ctrl or Alt are handed on, so that shortcuts such as Ctrl+C do not
        // type a C into the value.
        if (nDigit < 0 || pEvent->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) {
            QAbstractScrollArea::keyPressEvent(pEvent);
            return;
        }
        m_Model.TypeDigit(nDigit);
        break;
    }
    // Reached after a handled key only, as the default branch returns early for the others.
    // Editing can change the row count, so a plain repaint would not do.
    ModelChanged();
    pEvent->accept();
}

void THexRowView::keyReleaseEvent(QKeyEvent *pEvent)
{
    // The model is told of the release because it follows a key stroke from press to release;
    // sendKey in the editor therefore sends both.
    m_Model.KeyReleased();
    viewport()->update();
    QAbstractScrollArea::keyReleaseEvent(pEvent);
}

void THexRowView::mousePressEvent(QMouseEvent *pEvent)
{
    setFocus();
    // Turns the pixel position into a row and a character column; the scroll value is the number
    // of the top row.
    const int nRow = verticalScrollBar()->value() + int(pEvent->position().y()) / RowHeight();
    const int nChars = int(pEvent->position().x()) / CharWidth();
    // A cell covers three characters, its two digits and the gap after them. A click in no cell
    // takes the focus but leaves the caret where it was.
    for (int n = 0; n < TBlobHexModel::BytesPerRow; ++n)
        if (nChars >= ByteColumnChars(n) && nChars < ByteColumnChars(n) + 3)
            m_Model.Click(nRow, n);
    viewport()->update();
}

THexRuler::THexRuler(QWidget *pParent)
    : QWidget(pParent)
{
    setObjectName(QStringLiteral("pbHexRuler"));
    setFont(HexFont());
    setFixedHeight(fontMetrics().height() + 4);
}

void THexRuler::paintEvent(QPaintEvent *)
{
    QPainter Painter(this);
    const int nChar = fontMetrics().horizontalAdvance(u'0');
    const int nAscent = fontMetrics().ascent() + 2;
    const QColor Alternate = AlternateByteColor(palette().window().color());
    for (int n = 0; n < TBlobHexModel::BytesPerRow; ++n) {
        Painter.setPen((n / 4) % 2 == 0 ? palette().windowText().color() : Alternate);
        // Columns start at character 11, three apart, with three more before the second half: byte
        // 7 is at 32 and byte 8 at 38. The captions line up with the cells only while this agrees
        // with ByteColumnChars, which places the cells in THexRowView.
        Painter.drawText((11 + 3 * n + (n >= 8 ? 3 : 0)) * nChar, nAscent, QStringLiteral("0%1").arg(n, 1, 16).toUpper());
    }
}

// ---- The window

TfrmBlobEditor *TfrmBlobEditor::Instance()
{
    // Null until Create has run or after the window was deleted; it never builds one itself.
    return TheBlobEditor();
}

// Returns the existing window or builds one, so callers share a single editor.
TfrmBlobEditor &TfrmBlobEditor::Create()
{
    QPointer<TfrmBlobEditor> &pEditor = TheBlobEditor();
    if (!pEditor) {
        // Owned by the application: freed as it ends.
        pEditor = new TfrmBlobEditor();
        // The window must go while the application object still exists. The editor is also the
        // context of the connection, which therefore ends with it.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, pEditor.data(), [] { delete TheBlobEditor().data(); });
    }
    return *pEditor;
}

TfrmBlobEditor::TfrmBlobEditor(QWidget *pParent)
    : QWidget(pParent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmBlobEditor"));
    setWindowTitle(QStringLiteral("[] - BLOB エディタ"));
    resize(720, 480);
    // Builds a button whose click runs through Guarded. It starts as a child of the window and
    // moves to its page when the button bar joins the layout of that page.
    auto button = [this](const QString &sName, const QString &sCaption, const QString &sHint, auto Slot) {
        auto *pButton = new QPushButton(sCaption, this);
        pButton->setObjectName(sName);
        pButton->setToolTip(sHint);
        connect(pButton, &QPushButton::clicked, this, [this, Slot] { Guarded(Slot); });
        return pButton;
    };
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));

    // Text
    auto *pText = new QWidget(PageControl);
    btTextCut = button(QStringLiteral("btTextCut"), QStringLiteral("カット"), QStringLiteral("カット"), [this] { memoText->cut(); });
    btTextCopy = button(QStringLiteral("btTextCopy"), QStringLiteral("コピー"), QStringLiteral("コピー"), [this] { memoText->copy(); });
    btTextPaste = button(QStringLiteral("btTextPaste"), QStringLiteral("ペースト"), QStringLiteral("ペースト"), [this] { memoText->paste(); });
    btTextApply = button(QStringLiteral("btTextApply"), QStringLiteral("適用(&A)"), QString(), [this] { ApplyText(); });
    cmbLineBreak = new QComboBox(pText);
    cmbLineBreak->setObjectName(QStringLiteral("cmbLineBreak"));
    // The order must match TBlobLineBreak: ShowTextPage sets the index from that type and
    // ApplyText casts it back.
    cmbLineBreak->addItems({ QStringLiteral("CRLF"), QStringLiteral("LF"), QStringLiteral("CR") });
    cmbLineBreak->setToolTip(QStringLiteral("改行コード"));
    cmbEncoding = new QComboBox(pText);
    cmbEncoding->setObjectName(QStringLiteral("cmbEncoding"));
    cmbEncoding->addItems(GetEncodingDisplayNames());
    cmbEncoding->setCurrentIndex(0);
    cmbEncoding->setToolTip(QStringLiteral("エンコーディング"));
    // Connected after the list is filled, because ShowValue touches controls that are created
    // further down. A change of encoding reads the field again and decodes it anew.
    connect(cmbEncoding, &QComboBox::currentIndexChanged, this, [this] { ShowValue(); });
    connect(cmbLineBreak, &QComboBox::currentIndexChanged, this, [this](int nIndex) {
        // Sets the break that newly typed lines get; breaks already in the text stay until
        // ApplyText rewrites them.
        memoText->setEolMode(nIndex == blbLf ? QsciScintilla::EolUnix
                                             : nIndex == blbCr ? QsciScintilla::EolMac : QsciScintilla::EolWindows);
    });
    memoText = new TCodeAssistEditor(pText);
    memoText->setObjectName(QStringLiteral("memoText"));
    memoText->setMarginWidth(0, 0);
    memoText->setMarginWidth(1, 0);
    memoText->setContextMenuPolicy(Qt::ActionsContextMenu);
    const auto popupItem = [this](const char *pszName, const QString &sCaption, QKeyCombination Keys, std::function<void()> Do) {
        auto *pAction = new QAction(sCaption, memoText);
        pAction->setObjectName(QLatin1String(pszName));
        pAction->setShortcut(Keys);
        // The shortcut works only while memoText itself has the focus, so the same keys stay free
        // for the other pages.
        pAction->setShortcutContext(Qt::WidgetShortcut);
        connect(pAction, &QAction::triggered, this, [this, Do] { Guarded(Do); });
        memoText->addAction(pAction);
    };
    popupItem("popmenuTextUndo", QStringLiteral("元に戻す"), Qt::CTRL | Qt::Key_Z, [this] { memoText->undo(); });
    popupItem("popmenuTextRedo", QStringLiteral("やり直し"), Qt::CTRL | Qt::Key_Y, [this] { memoText->redo(); });
    popupItem("popmenuTextCut", QStringLiteral("切り取り"), Qt::CTRL | Qt::Key_X, [this] { memoText->cut(); });
    popupItem("popmenuTextCopy", QStringLiteral("コピー"), Qt::CTRL | Qt::Key_C, [this] { memoText->copy(); });
    popupItem("popmenuTextPaste", QStringLiteral("貼り付け"), Qt::CTRL | Qt::Key_V, [this] { memoText->paste(); });
    popupItem("popmenuTextSelectAll", QStringLiteral("すべて選択"), Qt::CTRL | Qt::Key_A, [this] { memoText->selectAll(); });
    auto *pTextBar = new QHBoxLayout;
    for (QWidget *pWidget : std::initializer_list<QWidget *> { btTextCut, btTextCopy, btTextPaste, btTextApply, cmbLineBreak, cmbEncoding })
        pTextBar->addWidget(pWidget);
    pTextBar->addStretch();
    auto *pTextLayout = new QVBoxLayout(pText);
    pTextLayout->addLayout(pTextBar);
    pTextLayout->addWidget(memoText);
    // The tabs are added in the order of TPage, since ActivePage and SetActivePage cast between
    // the two. FieldShowType stores the same index.
    PageControl->addTab(pText, QStringLiteral("テキスト表示"));

    // Bitmap and pictures
    auto pictureBox = [this](QWidget *pPage, const QString &sName, QLabel *&pImage) {
        auto *pBox = new QScrollArea(pPage);
        pBox->setObjectName(sName);
        pImage = new QLabel(pBox);
        // The label stretches its pixmap to its own size, so zooming only has to resize the label.
        pImage->setScaledContents(true);
        // Sends the mouse events of the label through eventFilter, which drags the picture.
        pImage->installEventFilter(this);
        pBox->setWidget(pImage);
        return pBox;
    };
    auto *pBitmap = new QWidget(PageControl);
    btBmpCut = button(QStringLiteral("btBmpCut"), QStringLiteral("カット"), QStringLiteral("カット"), [this] {
        QApplication::clipboard()->setImage(m_Image);
        m_Image = WhiteImage(std::max(1, m_Image.width()));
        SetPicture(imgBitmap, m_Image);
    });
    btBmpCopy = button(QStringLiteral("btBmpCopy"), QStringLiteral("コピー"), QStringLiteral("コピー"),
        [this] { QApplication::clipboard()->setImage(m_Image); });
    btBmpPaste = button(QStringLiteral("btBmpPaste"), QStringLiteral("ペースト"), QStringLiteral("ペースト"), [this] {
        const QImage Image = QApplication::clipboard()->image();
        // A clipboard without an image leaves the present picture and the zoom alone.
        if (Image.isNull())
            return;
        // The pasted picture is first shown at its real size.
        tbZoom->setValue(100);
        m_Image = Image;
        SetPicture(imgBitmap, m_Image);
        btBmpApply->setEnabled(true);
    });
    btBmpApply = button(QStringLiteral("btBmpApply"), QStringLiteral("適用"), QString(), [this] { ApplyBitmap(); });
    auto *pBitmapBar = new QHBoxLayout;
    for (QWidget *pWidget : std::initializer_list<QWidget *> { btBmpCut, btBmpCopy, btBmpPaste, btBmpApply })
        pBitmapBar->addWidget(pWidget);
    pBitmapBar->addWidget(new QLabel(QStringLiteral("縮尺"), pBitmap));
    pBitmapBar->addStretch();
    sbBitmap = pictureBox(pBitmap, QStringLiteral("sbBitmap"), imgBitmap);
    auto *pBitmapLayout = new QVBoxLayout(pBitmap);
    pBitmapLayout->addLayout(pBitmapBar);
    pBitmapLayout->addWidget(sbBitmap);
    PageControl->addTab(pBitmap, QStringLiteral("BMP 表示"));

    auto *pPicture = new QWidget(PageControl);
    btPicCopy = button(QStringLiteral("btPicCopy"), QStringLiteral("コピー"), QStringLiteral("コピー"),
        [this] { QApplication::clipboard()->setImage(m_Image); });
    sbPicture = pictureBox(pPicture, QStringLiteral("sbPicture"), imgPicture);
    auto *pPictureLayout = new QVBoxLayout(pPicture);
    auto *pPictureBar = new QHBoxLayout;
    pPictureBar->addWidget(btPicCopy);
    pPictureBar->addStretch();
    pPictureLayout->addLayout(pPictureBar);
    pPictureLayout->addWidget(sbPicture);
    PageControl->addTab(pPicture, QStringLiteral("Jpeg/GIF/PNG表示"));

    // Hex
    auto *pHex = new QWidget(PageControl);
    pbHexRuler = new THexRuler(pHex);
    // The view shares m_Hex with the editor by reference; ShowValue calls ModelChanged after
    // refilling it.
    lstHex = new THexRowView(m_Hex, pHex);
    // The buttons imitate a key stroke, so they take the same path as the keyboard, including the
    // repaint and the release. sendEvent delivers at once, which is why events on the stack are
    // enough.
    auto sendKey = [this](int nKey) {
        QKeyEvent Press(QEvent::KeyPress, nKey, Qt::NoModifier);
        QKeyEvent Release(QEvent::KeyRelease, nKey, Qt::NoModifier);
        QApplication::sendEvent(lstHex, &Press);
        QApplication::sendEvent(lstHex, &Release);
    };
    btHexPlus = button(QStringLiteral("btHexPlus"), QStringLiteral("+"), QStringLiteral("キャレット位置に1バイト追加します"),
        [sendKey] { sendKey(Qt::Key_Insert); });
    btHexMinus = button(QStringLiteral("btHexMinus"), QStringLiteral("-"), QStringLiteral("キャレット位置から1バイト　削除します"),
        [sendKey] { sendKey(Qt::Key_Delete); });
    btHexApply = button(QStringLiteral("btHexApply"), QStringLiteral("適用(&A)"), QString(), [this] { ApplyHex(); });
    auto *pHexBar = new QHBoxLayout;
    for (QWidget *pWidget : std::initializer_list<QWidget *> { btHexPlus, btHexMinus, btHexApply })
        pHexBar->addWidget(pWidget);
    pHexBar->addStretch();
    auto *pHexLayout = new QVBoxLayout(pHex);
    pHexLayout->addLayout(pHexBar);
    pHexLayout->addWidget(pbHexRuler);
    pHexLayout->addWidget(lstHex);
    PageControl->addTab(pHex, QStringLiteral("16進数"));
    // Connected after the tabs exist, as adding the first one already changes the current page and
    // would call PageChanged too early.
    connect(PageControl, &QTabWidget::currentChanged, this, [this](int nIndex) { Guarded([this, nIndex] { PageChanged(nIndex); }); });

    // Always present
    tbAlpha = new QSlider(Qt::Horizontal, this);
    tbAlpha->setObjectName(QStringLiteral("tbAlpha"));
    // The lower bound keeps the window visible: 128 of 255 is about half opaque.
    tbAlpha->setRange(128, 255);
    tbAlpha->setValue(255);
    connect(tbAlpha, &QSlider::valueChanged, this, [this](int nValue) { setWindowOpacity(nValue / 255.0); });
    btLoadFromFile = button(QStringLiteral("btLoadFromFile"), QStringLiteral("ファイル→BLOB"), QString(), [this] { LoadClick(); });
    btSaveToFile = button(QStringLiteral("btSaveToFile"), QStringLiteral("BLOB→ファイル"), QString(), [this] { SaveClick(); });
    tbZoom = new QSlider(Qt::Horizontal, this);
    tbZoom->setObjectName(QStringLiteral("tbZoom"));
    tbZoom->setRange(0, 200);
    tbZoom->setSingleStep(20);
    tbZoom->setPageStep(20);
    tbZoom->setTickInterval(20);
    tbZoom->setTickPosition(QSlider::TicksBelow);
    tbZoom->setValue(100);
    // Connected after the start value is set, so building the slider does not call ZoomChanged.
    connect(tbZoom, &QSlider::valueChanged, this, [this](int nValue) { ZoomChanged(nValue); });
    StatusBar = new QLabel(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    auto *pBottom = new QHBoxLayout;
    pBottom->addWidget(new QLabel(QStringLiteral("不透明度 : "), this));
    pBottom->addWidget(tbAlpha);
    pBottom->addWidget(btLoadFromFile);
    pBottom->addWidget(btSaveToFile);
    pBottom->addWidget(tbZoom);
    auto *pLayout = new QVBoxLayout(this);
    pLayout->addWidget(PageControl, 1);
    pLayout->addLayout(pBottom);
    pLayout->addWidget(StatusBar);

    for (const auto &[pButton, pItem] : { std::pair { btTextApply, "ok" }, { btBmpApply, "ok" }, { btHexApply, "ok" },
             { btTextCut, "editcut" }, { btBmpCut, "editcut" }, { btTextCopy, "editcopy" }, { btBmpCopy, "editcopy" },
             { btPicCopy, "editcopy" }, { btTextPaste, "editpaste" }, { btBmpPaste, "editpaste" }, { btHexPlus, "plus" },
             { btHexMinus, "minus" } })
        ShellServices().MainWindow().LoadPicture(pButton, QStringLiteral("Common"), QLatin1String(pItem));
    // Puts the controls into the unbound state. It must come last, because it reaches the controls
    // of all pages.
    SetDataField(QString());
}

TfrmBlobEditor::~TfrmBlobEditor() = default;

void TfrmBlobEditor::Guarded(const std::function<void()> &Action)
{
    GuardHandler(Action);
}

// A closed data set counts as none, so Field and the apply methods treat both cases alike.
TDataSet *TfrmBlobEditor::BoundDataSet() const
{
    TDataSet *pDataSet = m_DataSource ? m_DataSource->DataSet() : nullptr;
    return pDataSet && pDataSet->Active() ? pDataSet : nullptr;
}

// Looks the field up by name on every call instead of keeping a pointer, so reopening the data set
// leaves nothing stale here. Null when unbound or when the name is empty or unknown.
TField *TfrmBlobEditor::Field() const
{
    TDataSet *pDataSet = BoundDataSet();
    return pDataSet && !m_sDataField.isEmpty() ? pDataSet->FindField(m_sDataField) : nullptr;
}

const TEncoding *TfrmBlobEditor::SelectedEncoding() const
{
    const TEncoding *pEncoding = GetEncodingByIndex(cmbEncoding->currentIndex());
    // Falls back to the default encoding when the index of the list yields none.
    return pEncoding ? pEncoding : GetDefaultEncoding();
}

TfrmBlobEditor::TPage TfrmBlobEditor::ActivePage() const
{
    return TPage(PageControl->currentIndex());
}

void TfrmBlobEditor::SetActivePage(TPage Page)
{
    PageControl->setCurrentIndex(int(Page));
}

void TfrmBlobEditor::SetDataField(const QString &sValue)
{
    m_sDataField = sValue;
    // A column the data-access layer reports read-only stays read-only,
    // whatever the data set allows.
    const TField *pField = Field();
    // Settled before Refresh, because ShowValue already uses it for the load button. Without a
    // field it is false, which locks an unbound editor.
    m_bCanModify = pField && pField->DataSet()->CanModify() && !pField->ReadOnly();
    m_Hex.SetCanModify(m_bCanModify);
    Refresh();
    setWindowTitle(QStringLiteral("[") + sValue + QStringLiteral("] - BLOB エディタ"));
    // Follows Refresh because both calls depend on its outcome: SetModifyState on the chosen page,
    // ApplyDisplayOptions on the loaded text.
    SetModifyState();
    ApplyDisplayOptions();
}

// Clears the source first, so that the SetDataField call finds no field and empties the display.
void TfrmBlobEditor::Detach()
{
    m_DataSource = nullptr;
    SetDataField(QString());
}

void TfrmBlobEditor::Refresh()
{
    if (TField *pField = Field())
        ChoosePage(*pField);
    ShowValue();
}

// A page remembered for this field comes first, then the bitmap page for ftGraphic and the text
// page for a value that is not binary. Other binary fields stay on whichever page is open.
void TfrmBlobEditor::ChoosePage(const TField &Field)
{
    std::optional<int> Page = m_FieldShowType.Find(m_DataSource, m_sDataField);
    if (!Page) {
        if (Field.DataType() == ftGraphic)
            Page = pgBitmap;
        else if (!IsBinaryField(Field))
            Page = pgText;
    }
    if (Page && *Page != PageControl->currentIndex()) {
        // The flag makes PageChanged ignore this switch. Otherwise the automatic choice would be
        // stored as the user's own, and the value would be loaded twice, as Refresh shows it next.
        m_bSwitchingPage = true;
        PageControl->setCurrentIndex(*Page);
        m_bSwitchingPage = false;
    }
}

void TfrmBlobEditor::PageChanged(int nIndex)
{
    if (m_bSwitchingPage)
        return;
    // Remembers the page picked by the user for this field; ChoosePage finds it there later. An
    // unbound editor has nothing to remember it for.
    if (m_DataSource && !m_sDataField.isEmpty())
        m_FieldShowType.Add(m_DataSource, m_sDataField, nIndex);
    ShowValue();
}

// Empties the controls of all pages before it fills the active one, so no page keeps the value of
// an earlier record or field. Edits not yet applied are dropped with it.
void TfrmBlobEditor::ShowValue()
{
    memoText->setText(QString());
    memoText->setModified(false);
    m_Image = WhiteImage(100);
    m_nImageSizeX = m_nImageSizeY = 0;
    imgBitmap->setPixmap(QPixmap::fromImage(m_Image));
    imgBitmap->resize(m_Image.size());
    imgPicture->clear();
    m_Hex.SetBytes(QByteArray());
    const TPage Page = ActivePage();
    tbZoom->setVisible(Page == pgBitmap || Page == pgPicture);
    cmbLineBreak->setVisible(Page == pgText);
    StatusBar->clear();
    // Defaults that ShowTextPage may take back for a value that is not binary.
    btSaveToFile->setEnabled(true);
    btLoadFromFile->setEnabled(m_bCanModify);
    TField *pField = Field();
    if (!pField) {
        // The model was emptied above, and the hex view has to learn of it on this early exit too.
        lstHex->ModelChanged();
        return;
    }
    // A value the page cannot show leaves it as cleared.
    try {
        switch (Page) {
        case pgText:
            ShowTextPage(*pField);
            break;
        case pgBitmap:
            ShowBitmapPage(*pField);
            break;
        case pgPicture:
            ShowPicturePage(*pField);
            break;
        case pgHex:
            ShowHexPage(*pField);
            break;
        }
    } catch (const std::exception &e) {
        // Only logged: this also runs when the editor follows the grid to another field, and the
        // caller goes on normally.
        GlobalLogger().Write(QStringLiteral("BLOB editor: the value of %1 was not shown: %2").arg(m_sDataField, QString::fromUtf8(e.what())));
    }
    lstHex->ModelChanged();
}

// A binary value is decoded with the chosen encoding, another one is taken as text. The visibility
// of cmbEncoding records which case applies, and ApplyText reads it to write the value back the
// same way.
void TfrmBlobEditor::ShowTextPage(const TField &Field)
{
    QString sText;
    if (IsBinaryField(Field)) {
        const QByteArray Bytes = Field.AsBytes();
        sText = SelectedEncoding()->GetString(Bytes);
        cmbEncoding->setVisible(true);
        btSaveToFile->setEnabled(true);
        btLoadFromFile->setEnabled(m_bCanModify);
        StatusBar->setText(QString::number(Bytes.size()) + QStringLiteral(" Bytes"));
    } else {
        sText = Field.AsString();
        cmbEncoding->setVisible(false);
        btSaveToFile->setEnabled(false);
        btLoadFromFile->setEnabled(false);
        StatusBar->setText(QStringLiteral("BLOBではありません"));
    }
    const TBlobLineBreak LineBreak = DetectBlobLineBreak(sText);
    cmbLineBreak->setCurrentIndex(int(LineBreak));
    memoText->setText(sText);
    // setText marks the document as modified, so the mark is cleared after it.
    memoText->setModified(false);
}

void TfrmBlobEditor::SetPicture(QLabel *pLabel, const QImage &Image)
{
    // Keeps the unscaled size, from which each zoom step is computed afresh, so rounding does not
    // add up.
    m_nImageSizeX = Image.width();
    m_nImageSizeY = Image.height();
    pLabel->setPixmap(QPixmap::fromImage(Image));
    ResizePicture();
}

void TfrmBlobEditor::ResizePicture()
{
    // Resizes the label of the active page, so a picture has to be set while its own page is open.
    QLabel *pLabel = ActivePage() == pgPicture ? imgPicture : imgBitmap;
    // At 50 percent a picture of 150x75 becomes 75x38. The lower bound of 1 keeps the label from
    // vanishing at zoom 0.
    pLabel->resize(std::max(1, int(std::lround(m_nImageSizeX * m_nImageSizeZoom / 100.0))),
        std::max(1, int(std::lround(m_nImageSizeY * m_nImageSizeZoom / 100.0))));
}

void TfrmBlobEditor::ShowBitmapPage(const TField &Field)
{
    const QByteArray Bytes = Field.AsBytes();
    QImage Image;
    // Only BMP data counts here. Anything else gives one white pixel, no zoom and the empty status
    // line ShowValue left.
    if (!Image.loadFromData(Bytes, "BMP")) {
        m_Image = WhiteImage(1);
        SetPicture(imgBitmap, m_Image);
        tbZoom->setEnabled(false);
        return;
    }
    m_Image = Image;
    SetPicture(imgBitmap, m_Image);
    StatusBar->setText(QStringLiteral("Bitmap %1x%2 %3 Bytes").arg(Image.width()).arg(Image.height()).arg(Bytes.size()));
    tbZoom->setEnabled(true);
}

void TfrmBlobEditor::ShowPicturePage(const TField &Field)
{
    const QByteArray Bytes = Field.AsBytes();
    const TBlobPictureKind Kind = BlobPictureKind(Bytes);
    // Bytes of no known picture kind leave the label as ShowValue cleared it.
    if (Kind == bpkNone)
        return;
    QImage Image;
    // The decoder is named by the kind found in the bytes, not left to be guessed by Qt.
    if (!Image.loadFromData(Bytes, BlobPictureKindName(Kind).toLatin1().constData())) {
        m_Image = WhiteImage(1);
        SetPicture(imgPicture, m_Image);
        tbZoom->setEnabled(false);
        return;
    }
    m_Image = Image;
    SetPicture(imgPicture, m_Image);
    StatusBar->setText(QStringLiteral("%1 : %2x%3  %4")
                           .arg(BlobPictureKindName(Kind))
                           .arg(Image.width())
                           .arg(Image.height())
                           .arg(ByteCountText(Bytes.size())));
    tbZoom->setEnabled(true);
}

void TfrmBlobEditor::ShowHexPage(const TField &Field)
{
    // The model then stays empty, as ShowValue left it; ApplyHex makes the same test before
    // writing.
    if (!IsBinaryField(Field))
        return;
    m_Hex.SetBytes(Field.AsBytes());
    StatusBar->setText(ByteCountText(m_Hex.Bytes().size()));
}

QString TfrmBlobEditor::StatusText() const
{
    return StatusBar->text();
}

void TfrmBlobEditor::SetModifyState()
{
    const TField *pField = Field();
    for (QPushButton *pButton : { btTextApply, btHexApply, btLoadFromFile, btTextCut, btTextPaste, btBmpCut, btBmpPaste })
        pButton->setEnabled(m_bCanModify);
    // Takes back the enabling above: ShowTextPage had switched loading off for a value that is not
    // binary, and this method runs after it.
    if (pField && ActivePage() == pgText && !IsBinaryField(*pField))
        btLoadFromFile->setEnabled(false);
    memoText->setReadOnly(!m_bCanModify);
}

void TfrmBlobEditor::ApplyDisplayOptions()
{
    // The highlighter follows the text before the options colour it.
    QsciLexer *pLexer = nullptr;
    switch (BlobTextKind(memoText->text())) {
    case btkXml:
        // Each lexer is made on first use and kept, with the window as its parent.
        if (!m_XmlLexer)
            m_XmlLexer = new QsciLexerXML(this);
        pLexer = m_XmlLexer;
        break;
    case btkJson:
        if (!m_JsonLexer)
            m_JsonLexer = new QsciLexerJSON(this);
        pLexer = m_JsonLexer;
        break;
    case btkPlain:
        break;
    }
    // Plain text sets a null lexer, which removes the highlighting. An unchanged lexer is not set
    // again.
    if (memoText->lexer() != pLexer)
        memoText->setLexer(pLexer);
    ShellServices().FormAppearance().ApplyForm(this);
    ShellServices().FormAppearance().ApplyEditor(memoText);
    // Repeated after ApplyEditor, so that the text page stays without margins whatever the options
    // set.
    memoText->setMarginWidth(0, 0);
    memoText->setMarginWidth(1, 0);
    lstHex->setFont(HexFont());
    pbHexRuler->setFont(HexFont());
}

void TfrmBlobEditor::ZoomChanged(int nPosition)
{
    const int nZoom = SnapBlobZoom(nPosition);
    if (nZoom != nPosition) {
        // Setting the snapped value calls this method again, and that inner call does the work. It
        // ends there because the value then equals its own snap.
        tbZoom->setValue(nZoom);
        return;
    }
    m_nImageSizeZoom = nZoom;
    tbZoom->setToolTip(QStringLiteral("%1%").arg(nZoom));
    ResizePicture();
}

void TfrmBlobEditor::ApplyText()
{
    TDataSet *pDataSet = BoundDataSet();
    TField *pField = Field();
    if (!pDataSet || !pField) {
        QApplication::beep();
        return;
    }
    pDataSet->Edit();
    QString sText = memoText->text();
    // Brings mixed breaks to LF before the chosen one is put in. CRLF has to go first, or its CR
    // would count as a break of its own: "a", CRLF, "b", CR, "c" becomes three lines, not four.
    sText.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    sText.replace(u'\n', BlobLineBreakText(TBlobLineBreak(cmbLineBreak->currentIndex())));
    // isVisibleTo asks whether the list would show within this window, so the answer does not
    // depend on the window itself being shown.
    if (cmbEncoding->isVisibleTo(this))
        pField->SetAsBytes(SelectedEncoding()->GetBytes(sText));
    else {
        pField->SetAsString(sText);
        ApplyDisplayOptions();
    }
    pDataSet->Post();
}

void TfrmBlobEditor::ApplyHex()
{
    TDataSet *pDataSet = BoundDataSet();
    TField *pField = Field();
    if (!pDataSet || !pField) {
        QApplication::beep();
        return;
    }
    // For a field that is not binary the hex model is empty, and applying it would wipe the value.
    if (!IsBinaryField(*pField))
        return;
    pDataSet->Edit();
    // A value that could not be stored is not posted: the error reaches the
    // user and the record stays in edit.
    pField->SetAsBytes(m_Hex.Bytes());
    pDataSet->Post();
    // The status line and the working copy show what is now stored.
    ShowValue();
}

void TfrmBlobEditor::ApplyBitmap()
{
    TDataSet *pDataSet = BoundDataSet();
    TField *pField = Field();
    if (!pDataSet || !pField) {
        QApplication::beep();
        return;
    }
    QByteArray Bytes;
    QBuffer Buffer(&Bytes);
    Buffer.open(QIODevice::WriteOnly);
    // The picture is encoded as BMP whatever its source, so a pasted image of another format is
    // stored as a bitmap too.
    m_Image.save(&Buffer, "BMP");
    pDataSet->Edit();
    pField->SetAsBytes(Bytes);
    pDataSet->Post();
}

void TfrmBlobEditor::LoadClick()
{
    TOpenTextFileDialog Dialog(this);
    Dialog.Title = QStringLiteral("ローカルファイルからBLOB項目へデータを読み込みます。");
    Dialog.Filter = kFileFilter;
    Dialog.ShowEncodingList = false;
    if (ExecuteOpenDialog(this, Dialog))
        LoadFromFile(Dialog.FileName);
}

void TfrmBlobEditor::SaveClick()
{
    TSaveTextFileDialog Dialog(this);
    Dialog.Title = QStringLiteral("データベースのBlob項目をローカルファイルに保存します。");
    Dialog.Filter = kFileFilter;
    Dialog.ShowEncodingList = false;
    Dialog.Options |= ofOverwritePrompt;
    if (ExecuteClassicSaveDialog(this, Dialog))
        SaveToFile(Dialog.FileName);
}

void TfrmBlobEditor::LoadFromFile(const QString &sFileName)
{
    TDataSet *pDataSet = BoundDataSet();
    TField *pField = Field();
    if (!pDataSet || !pField) {
        QApplication::beep();
        return;
    }
    // Read first: an unreadable file, or text that would be cut, leaves the
    // value as it was.
    const QByteArray Bytes = ReadWholeFile(sFileName);
    const bool bBinary = IsBinaryField(*pField);
    if (!bBinary && Bytes.contains('\0'))
        throw EVelqError(QStringLiteral("ファイル %1 にはNUL文字が含まれるため、列 %2 には読み込めません。")
                             .arg(sFileName, m_sDataField));
    // A pending edit is posted first, so that the loaded value goes into an edit of its own.
    if (pDataSet->State() == dsEdit || pDataSet->State() == dsInsert)
        pDataSet->Post();
    pDataSet->Edit();
    const QString sField = m_sDataField;
    // The editor lets go of the field while the value is written. pField was fetched before and
    // stays usable, because only the editor's field name is cleared, not the data set.
    SetDataField(QString());
    if (bBinary)
        pField->SetAsBytes(Bytes);
    else
        pField->SetAsString(GetDefaultEncoding()->GetString(Bytes));
    // Binding again reads the field anew, so the window shows the loaded value before the post.
    SetDataField(sField);
    // A failing post is reported; the record stays in edit.
    pDataSet->Post();
}

void TfrmBlobEditor::SaveToFile(const QString &sFileName)
{
    const TField *pField = Field();
    if (!pField) {
        QApplication::beep();
        return;
    }
    // Text goes out in the default encoding, the one LoadFromFile reads with, so a saved file can
    // be loaded back. The encoding list of the text page plays no part here.
    WriteWholeFile(sFileName, IsBinaryField(*pField) ? pField->AsBytes() : GetDefaultEncoding()->GetBytes(pField->AsString()));
}

void TfrmBlobEditor::closeEvent(QCloseEvent *pEvent)
{
    // A closed window is only hidden and may be shown again, so it gives up its data source now.
    Detach();
    QWidget::closeEvent(pEvent);
}

void TfrmBlobEditor::showEvent(QShowEvent *pEvent)
{
    QWidget::showEvent(pEvent);
    // The first showing puts the window, now laid out, in the middle of the
    // screen; later ones keep where the user moved it.
    if (!m_bPlaced) {
        m_bPlaced = true;
        if (const QScreen *pScreen = screen())
            move(pScreen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    }
    QPalette Pal = palette();
    Pal.setColor(QPalette::Window, ColorToQColor(ShellServices().FormAppearance().GetThemeColor()));
    setPalette(Pal);
    // Options may have changed while the window was hidden, so they are applied at each showing.
    ApplyDisplayOptions();
    memoText->setFocus();
}

void TfrmBlobEditor::keyPressEvent(QKeyEvent *pEvent)
{
    // Arrives here when the focused control did not use the key itself.
    if (pEvent->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(pEvent);
}

bool TfrmBlobEditor::eventFilter(QObject *pObject, QEvent *pEvent)
{
    // Dragging a picture scrolls its box.
    auto *pLabel = qobject_cast<QLabel *>(pObject);
    if (!pLabel || (pLabel != imgBitmap && pLabel != imgPicture))
        return QWidget::eventFilter(pObject, pEvent);
    QScrollArea *pBox = pLabel == imgBitmap ? sbBitmap : sbPicture;
    if (pEvent->type() == QEvent::MouseButtonPress)
        m_MouseDown = static_cast<QMouseEvent *>(pEvent)->globalPosition().toPoint();
    else if (pEvent->type() == QEvent::MouseButtonRelease)
        m_MouseDown = { -1, -1 };
    else if (pEvent->type() == QEvent::MouseMove && m_MouseDown.x() >= 0) {
        // Global positions are needed because the label moves under the mouse while its box
        // scrolls.
        const QPoint Pos = static_cast<QMouseEvent *>(pEvent)->globalPosition().toPoint();
        const QPoint Delta = Pos - m_MouseDown;
        // Subtracting makes the picture follow the hand: 10 pixels to the right lower the scroll
        // value by 10. The start point then moves along, so each event scrolls by its own distance
        // only.
        pBox->horizontalScrollBar()->setValue(pBox->horizontalScrollBar()->value() - Delta.x());
        pBox->verticalScrollBar()->setValue(pBox->verticalScrollBar()->value() - Delta.y());
        m_MouseDown = Pos;
    }
    // The event is passed on in any case, so dragging does not take it away from the label.
    return QWidget::eventFilter(pObject, pEvent);
}

// ---- Registration

void RegisterTableValueDialogs(IMainWindowService &MainWindow)
{
    // The main window receives callbacks instead of the editor itself, so the editor is first
    // built when ShowBlobEditor is called.
    IMainWindowService::TTableValueDialogs Dialogs;
    Dialogs.ShowBlobEditor = [](TDataSource *pDataSource, const QString &sFieldName) {
        TfrmBlobEditor &Editor = TfrmBlobEditor::Create();
        // The source goes first, because SetDataField looks up the field and loads the value
        // through it at once.
        Editor.SetDataSource(pDataSource);
        Editor.SetDataField(sFieldName);
        Editor.show();
        Editor.raise();
        Editor.activateWindow();
    };
    Dialogs.FollowBlobEditor = [](TDataSource *pDataSource, const QString &sFieldName) {
        TfrmBlobEditor *pEditor = TfrmBlobEditor::Instance();
        // Following neither creates nor shows the editor; it only moves one that is already on the
        // screen.
        if (!pEditor || !pEditor->isVisible())
            return;
        pEditor->SetDataSource(pDataSource);
        pEditor->SetDataField(sFieldName);
    };
    // A hidden editor is unbound too, so it never keeps a data source that
    // is about to go.
    Dialogs.DetachBlobEditor = [] {
        if (TfrmBlobEditor *pEditor = TfrmBlobEditor::Instance()) {
            pEditor->SetDevartLibMemoFieldBugFix(false);
            pEditor->Detach();
        }
    };
    Dialogs.ShowFieldChoiceColor = [](QWidget *pOwner, TDataSet &DataSet, QString &sFields) {
        TfrmFieldChoice_Color Dialog(pOwner);
        // True only when the dialog was accepted, so the caller can tell a choice from a cancel.
        return Dialog.ShowModalEx(DataSet, sFields) == QDialog::Accepted;
    };
    MainWindow.RegisterTableValueDialogs(std::move(Dialogs));
}
