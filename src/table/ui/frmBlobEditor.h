#pragma once

#include "table/BlobEditorModel.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QWidget>

class IMainWindowService;
class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QSlider;
class QTabWidget;
class TCodeAssistEditor;
class QsciLexer;
class TDataSet;
class TDataSource;
class TEncoding;
class TField;

// The rows of the hex page: offset, 16 bytes in two groups of eight and
// their text in the system ANSI code page; only the visible rows are drawn,
// so a large value costs no more than a small one.
class THexRowView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    THexRowView(TBlobHexModel &Model, QWidget *pParent);

    // Fits the scroll range to the rows and keeps the caret's row in view.
    void ModelChanged();
    // The width of one character of the font.
    int CharWidth() const;

protected:
    void paintEvent(QPaintEvent *pEvent) override;
    void keyPressEvent(QKeyEvent *pEvent) override;
    void keyReleaseEvent(QKeyEvent *pEvent) override;
    void mousePressEvent(QMouseEvent *pEvent) override;
    void resizeEvent(QResizeEvent *pEvent) override;

private:
    int RowHeight() const;
    // The x of byte column n (0 to 15) in character widths.
    static int ByteColumnChars(int n) { return 11 + 3 * n + (n >= 8 ? 3 : 0); }

    TBlobHexModel &m_Model;
};

// The ruler above the hex rows: 00 to 0F over the byte columns.
class THexRuler : public QWidget
{
    Q_OBJECT
public:
    explicit THexRuler(QWidget *pParent);

protected:
    void paintEvent(QPaintEvent *pEvent) override;
};

// The program's one BLOB editor: a tool window over one column of the
// current record of a data source, as text, bitmap, picture or hex dump,
// with loading from and saving to files. Edits stay in the window until an
// apply button writes them into the record and posts it.
class TfrmBlobEditor : public QWidget
{
    Q_OBJECT
public:
    enum TPage
    {
        pgText,
        pgBitmap,
        pgPicture,
        pgHex
    };

    explicit TfrmBlobEditor(QWidget *pParent = nullptr);
    ~TfrmBlobEditor() override;

    // The one instance, made on first use (none until then).
    static TfrmBlobEditor *Instance();
    static TfrmBlobEditor &Create();

    TDataSource *DataSource() const { return m_DataSource; }
    void SetDataSource(TDataSource *pValue) { m_DataSource = pValue; }
    const QString &DataField() const { return m_sDataField; }
    // Binds the column (empty: detached) and shows its value.
    void SetDataField(const QString &sValue);
    bool DevartLibMemoFieldBugFix() const { return m_bDevartLibMemoFieldBugFix; }
    void SetDevartLibMemoFieldBugFix(bool bValue) { m_bDevartLibMemoFieldBugFix = bValue; }
    // Unbinds the data source and the column.
    void Detach();

    TPage ActivePage() const;
    void SetActivePage(TPage Page);

    // "ファイル→BLOB" and "BLOB→ファイル" once the file is chosen.
    void LoadFromFile(const QString &sFileName);
    void SaveToFile(const QString &sFileName);
    // The apply buttons of the text, hex and bitmap pages.
    void ApplyText();
    void ApplyHex();
    void ApplyBitmap();

    QString StatusText() const;
    bool CanModifyValue() const { return m_bCanModify; }
    TBlobHexModel &HexModel() { return m_Hex; }

    // The controls, for the program's tests and the display options.
    QTabWidget *PageControl = nullptr;
    TCodeAssistEditor *memoText = nullptr;
    QComboBox *cmbLineBreak = nullptr;
    QComboBox *cmbEncoding = nullptr;
    QPushButton *btTextCut = nullptr;
    QPushButton *btTextCopy = nullptr;
    QPushButton *btTextPaste = nullptr;
    QPushButton *btTextApply = nullptr;
    QPushButton *btBmpCut = nullptr;
    QPushButton *btBmpCopy = nullptr;
    QPushButton *btBmpPaste = nullptr;
    QPushButton *btBmpApply = nullptr;
    QLabel *imgBitmap = nullptr;
    QScrollArea *sbBitmap = nullptr;
    QPushButton *btPicCopy = nullptr;
    QLabel *imgPicture = nullptr;
    QScrollArea *sbPicture = nullptr;
    THexRuler *pbHexRuler = nullptr;
    THexRowView *lstHex = nullptr;
    QPushButton *btHexPlus = nullptr;
    QPushButton *btHexMinus = nullptr;
    QPushButton *btHexApply = nullptr;
    QSlider *tbAlpha = nullptr;
    QPushButton *btLoadFromFile = nullptr;
    QPushButton *btSaveToFile = nullptr;
    QSlider *tbZoom = nullptr;
    QLabel *StatusBar = nullptr;

protected:
    void closeEvent(QCloseEvent *pEvent) override;
    void showEvent(QShowEvent *pEvent) override;
    void keyPressEvent(QKeyEvent *pEvent) override;
    bool eventFilter(QObject *pObject, QEvent *pEvent) override;

private:
    TField *Field() const;
    TDataSet *BoundDataSet() const;
    const TEncoding *SelectedEncoding() const;
    void Refresh();
    void ChoosePage(const TField &Field);
    void ShowValue();
    void ShowTextPage(const TField &Field);
    void ShowBitmapPage(const TField &Field);
    void ShowPicturePage(const TField &Field);
    void ShowHexPage(const TField &Field);
    void SetPicture(QLabel *pLabel, const QImage &Image);
    void ResizePicture();
    void SetModifyState();
    void ApplyDisplayOptions();
    void ZoomChanged(int nPosition);
    void PageChanged(int nIndex);
    void LoadClick();
    void SaveClick();
    void Guarded(const std::function<void()> &Action);

    TDataSource *m_DataSource = nullptr;
    QString m_sDataField;
    TBlobPageMemory m_FieldShowType;
    TBlobHexModel m_Hex;
    QImage m_Image;
    int m_nImageSizeX = 0;
    int m_nImageSizeY = 0;
    int m_nImageSizeZoom = 100;
    bool m_bCanModify = false;
    bool m_bDevartLibMemoFieldBugFix = false;
    bool m_bSwitchingPage = false;
    bool m_bPlaced = false;
    // The text page's highlighters, made when first needed.
    QsciLexer *m_XmlLexer = nullptr;
    QsciLexer *m_JsonLexer = nullptr;
    QPoint m_MouseDown { -1, -1 };
};

// Registers the BLOB editor and the row colour dialog with the main window.
void RegisterTableValueDialogs(IMainWindowService &MainWindow);
