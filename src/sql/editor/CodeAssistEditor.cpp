/*
 * Turns a QScintilla widget into an editor whose edits run as numbered commands, with a pulldown
 * that completes the word before the caret. A key press goes through KeyDown to the open pulldown,
 * the block indent, the binding table or character input; a command then passes from
 * CommandProcessor to ExecuteCommand, which records it, and to DoExecute, which carries it out.
 * PulldownList has a callback fill m_CodeList from the words before the caret, ShowPulldown places
 * the window, and ListItemCommit puts the chosen item in place of the prefix. Rows, columns and
 * indexes count from zero in UTF-16 units like QString, while Scintilla counts UTF-8 bytes, so
 * positions must be converted between them.
 */
#include "sql/editor/CodeAssistEditor.h"

#include "core/HandlerGuard.h"
#include "core/VelqError.h"
#include "sql/editor/CodeAssistImageList.h"
#include "sql/editor/CodeAssistListWindow.h"
#include "sql/editor/KeyMacro.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScopeGuard>
#include <QScreen>
#include <QStyleFactory>
#include <QTimer>

#include <utility>

namespace {

// One key with its exact modifiers. They are compared for equality, so a caller has to strip flags
// such as the keypad one before a lookup.
struct TKeyBinding
{
    int nKey;
    Qt::KeyboardModifiers mods;
    int nCommand;
};

constexpr Qt::KeyboardModifiers kNone = Qt::NoModifier;
constexpr Qt::KeyboardModifiers kShift = Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers kCtrlShift = Qt::ControlModifier | Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers kAlt = Qt::AltModifier;

// The editor's own key bindings; QScintilla's are cleared so that every key
// edit becomes a command of our layer.
const TKeyBinding kKeyBindings[] = {
    { Qt::Key_Left, kNone, ecLeft },
    { Qt::Key_Right, kNone, ecRight },
    { Qt::Key_Up, kNone, ecUp },
    { Qt::Key_Down, kNone, ecDown },
    { Qt::Key_Left, kCtrl, ecWordLeft },
    { Qt::Key_Right, kCtrl, ecWordRight },
    { Qt::Key_Home, kNone, ecLineStart },
    { Qt::Key_End, kNone, ecLineEnd },
    { Qt::Key_PageUp, kNone, ecPageUp },
    { Qt::Key_PageDown, kNone, ecPageDown },
    { Qt::Key_Home, kCtrl, ecEditorTop },
    { Qt::Key_End, kCtrl, ecEditorBottom },
    { Qt::Key_Left, kShift, ecSelLeft },
    { Qt::Key_Right, kShift, ecSelRight },
    { Qt::Key_Up, kShift, ecSelUp },
    { Qt::Key_Down, kShift, ecSelDown },
    { Qt::Key_Left, kCtrlShift, ecSelWordLeft },
    { Qt::Key_Right, kCtrlShift, ecSelWordRight },
    { Qt::Key_Home, kShift, ecSelLineStart },
    { Qt::Key_End, kShift, ecSelLineEnd },
    { Qt::Key_PageUp, kShift, ecSelPageUp },
    { Qt::Key_PageDown, kShift, ecSelPageDown },
    { Qt::Key_Home, kCtrlShift, ecSelEditorTop },
    { Qt::Key_End, kCtrlShift, ecSelEditorBottom },
    { Qt::Key_Up, kCtrl, ecScrollUp },
    { Qt::Key_Down, kCtrl, ecScrollDown },
    { Qt::Key_Backspace, kNone, ecDeleteLastChar },
    { Qt::Key_Backspace, kShift, ecDeleteLastChar },
    { Qt::Key_Delete, kNone, ecDeleteChar },
    { Qt::Key_Delete, kCtrl, ecDeleteWord },
    { Qt::Key_Backspace, kCtrl, ecDeleteLastWord },
    { Qt::Key_Return, kNone, ecLineBreak },
    { Qt::Key_Enter, kNone, ecLineBreak },
    { Qt::Key_Return, kShift, ecLineBreak },
    { Qt::Key_Tab, kNone, ecTab },
    { Qt::Key_Backtab, kShift, ecShiftTab },
    { Qt::Key_Z, kCtrl, ecUndo },
    { Qt::Key_Backspace, kAlt, ecUndo },
    { Qt::Key_Z, kCtrlShift, ecRedo },
    { Qt::Key_Y, kCtrl, ecRedo },
    { Qt::Key_C, kCtrl, ecCopy },
    { Qt::Key_Insert, kCtrl, ecCopy },
    { Qt::Key_X, kCtrl, ecCut },
    { Qt::Key_Delete, kShift, ecCut },
    { Qt::Key_V, kCtrl, ecPaste },
    { Qt::Key_Insert, kShift, ecPaste },
    { Qt::Key_A, kCtrl, ecSelectAll },
    { Qt::Key_Insert, kNone, ecToggleMode },
};

// Searches the table in order and takes the first exact match. Ctrl+C gives ecCopy, but
// Ctrl+Shift+C matches no row and gives ecNone, which callers take as "not bound" and go on to
// other handling.
int KeyToCommand(int nKey, Qt::KeyboardModifiers mods)
{
    for (const TKeyBinding &binding : kKeyBindings) {
        if (binding.nKey == nKey && binding.mods == mods)
            return binding.nCommand;
    }
    return ecNone;
}

// Commands that are one Scintilla keyboard message.
struct TSciCommand
{
    int nCommand;
    unsigned nMessage;
};

// DoExecute searches this table before its switch, so a command listed here never reaches the
// switch. Rows such as ecDeleteLine have no key in kKeyBindings and run only when a caller issues
// the command itself.
const TSciCommand kSciCommands[] = {
    { ecLeft, QsciScintillaBase::SCI_CHARLEFT },
    { ecRight, QsciScintillaBase::SCI_CHARRIGHT },
    { ecUp, QsciScintillaBase::SCI_LINEUP },
    { ecDown, QsciScintillaBase::SCI_LINEDOWN },
    { ecWordLeft, QsciScintillaBase::SCI_WORDLEFT },
    { ecWordRight, QsciScintillaBase::SCI_WORDRIGHT },
    { ecLineStart, QsciScintillaBase::SCI_VCHOME },
    { ecLineEnd, QsciScintillaBase::SCI_LINEEND },
    { ecPageUp, QsciScintillaBase::SCI_PAGEUP },
    { ecPageDown, QsciScintillaBase::SCI_PAGEDOWN },
    { ecEditorTop, QsciScintillaBase::SCI_DOCUMENTSTART },
    { ecEditorBottom, QsciScintillaBase::SCI_DOCUMENTEND },
    { ecSelLeft, QsciScintillaBase::SCI_CHARLEFTEXTEND },
    { ecSelRight, QsciScintillaBase::SCI_CHARRIGHTEXTEND },
    { ecSelUp, QsciScintillaBase::SCI_LINEUPEXTEND },
    { ecSelDown, QsciScintillaBase::SCI_LINEDOWNEXTEND },
    { ecSelWordLeft, QsciScintillaBase::SCI_WORDLEFTEXTEND },
    { ecSelWordRight, QsciScintillaBase::SCI_WORDRIGHTEXTEND },
    { ecSelLineStart, QsciScintillaBase::SCI_VCHOMEEXTEND },
    { ecSelLineEnd, QsciScintillaBase::SCI_LINEENDEXTEND },
    { ecSelPageUp, QsciScintillaBase::SCI_PAGEUPEXTEND },
    { ecSelPageDown, QsciScintillaBase::SCI_PAGEDOWNEXTEND },
    { ecSelEditorTop, QsciScintillaBase::SCI_DOCUMENTSTARTEXTEND },
    { ecSelEditorBottom, QsciScintillaBase::SCI_DOCUMENTENDEXTEND },
    { ecScrollUp, QsciScintillaBase::SCI_LINESCROLLUP },
    { ecScrollDown, QsciScintillaBase::SCI_LINESCROLLDOWN },
    { ecDeleteLastChar, QsciScintillaBase::SCI_DELETEBACK },
    { ecDeleteChar, QsciScintillaBase::SCI_CLEAR },
    { ecDeleteWord, QsciScintillaBase::SCI_DELWORDRIGHT },
    { ecDeleteLastWord, QsciScintillaBase::SCI_DELWORDLEFT },
    { ecDeleteBOL, QsciScintillaBase::SCI_DELLINELEFT },
    { ecDeleteEOL, QsciScintillaBase::SCI_DELLINERIGHT },
    { ecDeleteLine, QsciScintillaBase::SCI_LINEDELETE },
    { ecLineBreak, QsciScintillaBase::SCI_NEWLINE },
    { ecUndo, QsciScintillaBase::SCI_UNDO },
    { ecRedo, QsciScintillaBase::SCI_REDO },
    { ecSelectAll, QsciScintillaBase::SCI_SELECTALL },
    { ecToggleMode, QsciScintillaBase::SCI_EDITTOGGLEOVERTYPE },
    { ecTab, QsciScintillaBase::SCI_TAB },
    { ecShiftTab, QsciScintillaBase::SCI_BACKTAB },
};

// Spaces other than ASCII's that get the non-ASCII space glyph.
const char16_t kNonAsciiSpaces[] = { 0x00A0, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008,
    0x2009, 0x200A, 0x202F, 0x205F, 0x3000 };

// Tells CharInput whether a typed character can shorten the open list instead of rebuilding it.
// Digits are left out: "_" narrows, "1" rebuilds. Surrogate halves lie above 0x7F, so testing the
// first unit of a pair is enough.
bool IsNarrowingChar(QChar c)
{
    const char16_t u = c.unicode();
    return u > 0x7F || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '$' || u == '_';
}

// Takes off line feeds and carriage returns in a loop, so "ab\r\n" loses the line feed first and
// then the carriage return.
QString StripLineEnd(QString s)
{
    while (s.endsWith(u'\n') || s.endsWith(u'\r'))
        s.chop(1);
    return s;
}

// Whether an assistive technology listens. The platform tells activation
// observers of each change; QAccessible::isActive() holds the platform's
// state at start-up only on platforms that have an accessibility bridge.
bool &AssistiveTechnologyActive()
{
    // Initialised at the first call only; later changes arrive through the returned reference,
    // which the observer below writes.
    static bool bActive = QAccessible::isActive();
    return bActive;
}

// QScintilla's accessibility object follows the caret by counting the
// characters from the start of the document at every repaint, milliseconds
// far down a long script. With no assistive technology active nobody reads
// it, so the editor then gets Qt's plain widget interface; when one becomes
// active the plain ones are dropped and QScintilla's take their place.
QAccessibleInterface *PlainEditorAccessible(const QString &sClassName, QObject *object)
{
    // A null answer lets Qt try other factories, QScintilla's among them. The class name test also
    // makes the cast to QWidget below valid.
    if (AssistiveTechnologyActive() || sClassName != QLatin1String(TCodeAssistEditor::staticMetaObject.className()))
        return nullptr;
    // Owned by Qt's accessibility cache, which deletes it with the widget.
    return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::EditableText);
}

// Keeps the flag current and swaps the accessibility objects of existing editors when an assistive
// technology starts. When it stops, objects already made stay; just those made afterwards are
// plain.
class TEditorAccessibilityObserver : public QAccessible::ActivationObserver
{
public:
    void accessibilityActiveChanged(bool bActive) override
    {
        // Set before the loop, because the query there can run PlainEditorAccessible, which with
        // the old value would make another plain object.
        AssistiveTechnologyActive() = bActive;
        if (!bActive)
            return;
        for (QWidget *pWidget : QApplication::allWidgets()) {
            if (!qobject_cast<TCodeAssistEditor *>(pWidget))
                continue;
            QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(pWidget);
            // A plain QAccessibleWidget has no text interface, which tells it from QScintilla's.
            // Once it is deleted from Qt's cache, the next query goes through the factories again.
            if (iface && !iface->textInterface())
                QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
        }
    }
};

void InstallPlainEditorAccessible()
{
    // The initialiser of a local static runs once per process, so the second and later editors
    // install nothing. The observer is static too, because Qt keeps the pointer to it.
    static const bool bInstalled = [] {
        static TEditorAccessibilityObserver observer;
        QAccessible::installFactory(PlainEditorAccessible);
        QAccessible::installActivationObserver(&observer);
        return true;
    }();
    Q_UNUSED(bInstalled);
}

} // namespace

// Sets up Scintilla first, then the pulldown with its timer and signals, then the change
// notifications. SetMatchMode writes to the pulldown's label, so it has to come after m_ListWin is
// created.
TCodeAssistEditor::TCodeAssistEditor(QWidget *pParent)
    : QsciScintilla(pParent)
    , m_ListWin(nullptr)
    , m_ListTimer(new QTimer(this))
    , m_CodeList(std::make_unique<TCodeListupList>(this))
{
    InstallPlainEditorAccessible();
    setUtf8(true);
    // Has Scintilla keep the UTF-16 index of each line's start, which IndexFromSciPos and
    // SciPosFromIndex ask for. Scintilla supports this index for UTF-8 documents, so setUtf8 comes
    // first.
    SendScintilla(SCI_ALLOCATELINECHARACTERINDEX, SC_LINECHARACTERINDEX_UTF16);
    SendScintilla(SCI_CLEARALLCMDKEYS);
    // These characters steer Scintilla's word messages, such as those behind ecWordLeft and
    // ecDeleteWord. SelectWord does not use them; it goes by IsIdentChar.
    SendScintilla(SCI_SETWORDCHARS, 0UL, "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_");

    // 500 pixels at 96 dpi, scaled with the screen: 144 dpi gives 750.
    m_nPulldownWidth = logicalDpiX() * 500 / 96;
    // Not a single-shot timer: once started it fires every 300 ms until PulldownClose stops it.
    m_ListTimer->setInterval(300);
    connect(m_ListTimer, &QTimer::timeout, this, [this] { Guarded([this] { ListTimerTimer(); }); });

    m_ListWin = new TCodeAssistListWindow([this](QPainter *painter, int nIndex, const QRect &rect,
                                              bool bSelected) { ListBoxDrawItem(painter, nIndex, rect, bSelected); },
        this);
    m_ListWin->resize(m_nPulldownWidth, m_ListWin->height());
    // A starting value; ShowPulldown sets the panel to the item height each time.
    m_ListWin->SetPanelHeight(int(qAbs(FontPixelHeight()) * 1.6));
    m_ListWin->Label()->setFont(font());
    connect(m_ListWin, &TCodeAssistListWindow::Resized, this, [this] { ListWinResize(); });
    connect(m_ListWin->ListBox(), &QAbstractItemView::doubleClicked, this,
        [this] { Guarded([this] { ListItemCommit(); }); });
    // The grip's mouse events come to eventFilter, which hands them to GripEvent to resize the
    // pulldown.
    m_ListWin->Grip()->installEventFilter(this);

    SetMatchMode(cammPrefixMatch);
    ApplyRepresentations();

    // Queued, so the handler runs after the current event is finished, when the command is
    // complete and the caret is in its final place. With this object as context, the call is
    // dropped if the editor is destroyed first.
    connect(this, &QsciScintilla::textChanged, this, [this] {
        QMetaObject::invokeMethod(
            this, [this] { Guarded([this] { DeferredTextChanged(); }); }, Qt::QueuedConnection);
    });
    connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
        [this](int, int nType, const char *, int, int, int, int, int, int, int) {
            // WithBatchedChanges masks the notifications sent after a change, so inside a batch
            // these earlier ones are the sign that the text changes. Outside a batch they are
            // ignored.
            if (m_nBatchDepth > 0 && (nType & (SC_MOD_BEFOREINSERT | SC_MOD_BEFOREDELETE)))
                m_bBatchTextChanged = true;
        });
    connect(this, &QsciScintilla::cursorPositionChanged, this, [this] {
        if (m_CaretPosChanged)
            Guarded([this] { m_CaretPosChanged(this, CaretXY()); });
    });
}

TCodeAssistEditor::~TCodeAssistEditor()
{
    // The pulldown draws through this object: it goes first. Its grip must
    // stop reporting here before the pulldown starts destroying itself, or
    // the filter would call into a half-destroyed window.
    std::unique_ptr<TCodeAssistListWindow> listWin(m_ListWin);
    // From here on IsPulldown and eventFilter see no window, also while listWin is being destroyed
    // at the end of this body.
    m_ListWin = nullptr;
    if (listWin)
        listWin->Grip()->removeEventFilter(this);
}

QString TCodeAssistEditor::CodeAssistText() const
{
    return text();
}

int TCodeAssistEditor::CodeAssistSelStart() const
{
    return SelStart();
}

// Stores the mode for the next PulldownList and updates the label at once; a pulldown that is
// already open is not refilled.
void TCodeAssistEditor::SetMatchMode(TCodeAssistMatchMode mode)
{
    m_MatchMode = mode;
    // Indexed by the enum value, so the order must follow TCodeAssistMatchMode. The texts say
    // prefix match, partial match, and partial match with prefixes first.
    static const char *const kLabels[] = { "前方一致", "部分一致", "部分一致（前方一致優先）" };
    m_ListWin->Label()->setText(QString::fromUtf8(kLabels[mode]));
}

// ---- positions -------------------------------------------------------------

int TCodeAssistEditor::LineCount() const
{
    return int(SendScintilla(SCI_GETLINECOUNT));
}

// A row outside the document gives an empty string, just as an empty line does, so callers need no
// range check of their own.
QString TCodeAssistEditor::LineText(int nRow) const
{
    if (nRow < 0 || nRow >= LineCount())
        return QString();
    return StripLineEnd(text(nRow));
}

// Converts a row and a UTF-16 column to a byte position, forcing both into range. If a line starts
// at byte 10 and holds "あb", column 1 gives 13, because the first character takes three bytes, and
// column 9 gives the line end, 14.
int TCodeAssistEditor::SciPosFromRowCol(int nRow, int nCol) const
{
    nRow = qBound(0, nRow, LineCount() - 1);
    const long start = SendScintilla(SCI_POSITIONFROMLINE, nRow);
    const long end = SendScintilla(SCI_GETLINEENDPOSITION, nRow);
    // Column 0 must leave here: its relative position equals start, which the test below would
    // take for a column past the end.
    if (nCol <= 0)
        return int(start);
    // Scintilla answers 0 when the count runs past the end of the document, hence the test against
    // start; a count that runs into the next line shows up as a position beyond end.
    const long pos = SendScintilla(SCI_POSITIONRELATIVECODEUNITS, start, nCol);
    return int(pos <= start || pos > end ? end : pos);
}

// The reverse of SciPosFromRowCol. The column counts the UTF-16 units between the line start and
// nPos, so after "あb" it is 2 although four bytes lie between.
void TCodeAssistEditor::RowColFromSciPos(int nPos, int &nRow, int &nCol) const
{
    nRow = int(SendScintilla(SCI_LINEFROMPOSITION, nPos));
    nCol = int(SendScintilla(SCI_COUNTCODEUNITS, SendScintilla(SCI_POSITIONFROMLINE, nRow), nPos));
}

// Gives the offset in the QString that text() returns: the index of the line's start plus the
// column in that line.
int TCodeAssistEditor::IndexFromSciPos(int nPos) const
{
    int nRow = 0;
    int nCol = 0;
    RowColFromSciPos(nPos, nRow, nCol);
    return int(SendScintilla(SCI_INDEXPOSITIONFROMLINE, nRow, SC_LINECHARACTERINDEX_UTF16)) + nCol;
}

// Finds the line that holds the index, then counts the rest from its start. In "ab\ncd", index 4
// lies in row 1, which starts at index 3, so one more unit is counted and the result is byte 4.
int TCodeAssistEditor::SciPosFromIndex(int nIndex) const
{
    if (nIndex <= 0)
        return 0;
    const long nRow = SendScintilla(SCI_LINEFROMINDEXPOSITION, nIndex, SC_LINECHARACTERINDEX_UTF16);
    const long nLineIndex = SendScintilla(SCI_INDEXPOSITIONFROMLINE, nRow, SC_LINECHARACTERINDEX_UTF16);
    const long start = SendScintilla(SCI_POSITIONFROMLINE, nRow);
    // Treated apart because a position equal to start means "past the end" in the last line of
    // this function.
    if (nIndex == nLineIndex)
        return int(start);
    const long pos = SendScintilla(SCI_POSITIONRELATIVECODEUNITS, start, nIndex - nLineIndex);
    // Past the end of the document Scintilla answers 0.
    return int(pos <= start ? SendScintilla(SCI_GETLENGTH) : pos);
}

int TCodeAssistEditor::Row() const
{
    return int(SendScintilla(SCI_LINEFROMPOSITION, SendScintilla(SCI_GETCURRENTPOS)));
}

int TCodeAssistEditor::Col() const
{
    int nRow = 0;
    int nCol = 0;
    RowColFromSciPos(int(SendScintilla(SCI_GETCURRENTPOS)), nRow, nCol);
    return nCol;
}

// Out-of-range values are clamped by SciPosFromRowCol. SCI_GOTOPOS also drops the selection and
// scrolls the caret into view.
void TCodeAssistEditor::SetCaret(int nRow, int nCol)
{
    SendScintilla(SCI_GOTOPOS, SciPosFromRowCol(nRow, nCol));
    // Up and down keep the column the caret was put at.
    SendScintilla(SCI_CHOOSECARETX);
}

// Keeps the column as far as the target line allows: from column 10 to a line of 4 characters the
// caret lands at column 4.
void TCodeAssistEditor::SetRow(int nRow)
{
    SetCaret(nRow, Col());
}

void TCodeAssistEditor::SetCol(int nCol)
{
    SetCaret(Row(), nCol);
}

// Column and row counted from 1, x being the column. ecGotoXY takes the same form, and DoExecute
// subtracts the 1 again.
QPoint TCodeAssistEditor::CaretXY() const
{
    return QPoint(Col() + 1, Row() + 1);
}

int TCodeAssistEditor::SelStart() const
{
    return IndexFromSciPos(int(SendScintilla(SCI_GETSELECTIONSTART)));
}

// Counted in UTF-16 units with line ends included, so a selected "\r\n" adds 2.
int TCodeAssistEditor::SelLength() const
{
    return IndexFromSciPos(int(SendScintilla(SCI_GETSELECTIONEND))) - SelStart();
}

// The caret ends up at nStart + nLength, as SCI_SETSEL takes the anchor first and the caret
// second. SciPosFromIndex turns negative values into 0 and values past the end into the document
// length.
void TCodeAssistEditor::SetSelection(int nStart, int nLength)
{
    SendScintilla(SCI_SETSEL, SciPosFromIndex(nStart), SciPosFromIndex(nStart + nLength));
}

QString TCodeAssistEditor::SelText() const
{
    return selectedText();
}

bool TCodeAssistEditor::Selected() const
{
    return SendScintilla(SCI_GETSELECTIONSTART) != SendScintilla(SCI_GETSELECTIONEND);
}

// Replaces the selection; when there is none, the text goes in at the caret.
void TCodeAssistEditor::InsertText(const QString &sText)
{
    replaceSelectedText(sText);
}

// Decides where SelectWord stops. From U+0100 up everything but white space belongs to a word, so
// "あ" does and so do both halves of a surrogate pair, while U+0080 to U+00FF, such as "é", ends
// one.
bool TCodeAssistEditor::IsIdentChar(QChar ch) const
{
    const char16_t u = ch.unicode();
    if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_')
        return true;
    if (u < 0x100)
        return false;
    return !ch.isSpace();
}

// Grows from the caret in both directions over identifier characters. In "select foo_1 from" with
// the caret at column 9 it selects columns 7 to 12. With no such character on either side the
// selection is empty.
void TCodeAssistEditor::SelectWord()
{
    const QString sLine = LineText(Row());
    int nStart = qMin(Col(), int(sLine.size()));
    int nEnd = nStart;
    while (nStart > 0 && IsIdentChar(sLine[nStart - 1]))
        --nStart;
    while (nEnd < sLine.size() && IsIdentChar(sLine[nEnd]))
        ++nEnd;
    SendScintilla(SCI_SETSEL, SciPosFromRowCol(Row(), nStart), SciPosFromRowCol(Row(), nEnd));
}

// ---- fonts and placement ---------------------------------------------------

QFont TCodeAssistEditor::EditorFont() const
{
    return font();
}

// Asks QFontInfo because a font set in points reports -1 as its own pixel size.
int TCodeAssistEditor::FontPixelHeight() const
{
    return QFontInfo(EditorFont()).pixelSize();
}

int TCodeAssistEditor::ItemHeight() const
{
    return m_ListWin->Delegate()->ItemHeight();
}

// Gives the top of the caret's line in screen coordinates, so ShowPulldown has to add the font
// height to get below the text.
QPoint TCodeAssistEditor::CaretScreenPoint() const
{
    const long pos = SendScintilla(SCI_GETCURRENTPOS);
    const int x = int(SendScintilla(SCI_POINTXFROMPOSITION, 0UL, pos));
    const int y = int(SendScintilla(SCI_POINTYFROMPOSITION, 0UL, pos));
    return viewport()->mapToGlobal(QPoint(x, y));
}

// ---- the pulldown ----------------------------------------------------------

QWidget *TCodeAssistEditor::ListWindow() const
{
    return m_ListWin;
}

QWidget *TCodeAssistEditor::ListWindowPanel() const
{
    return m_ListWin->Panel();
}

QLabel *TCodeAssistEditor::ListWindowLabel() const
{
    return m_ListWin->Label();
}

TCodeAssistListBox *TCodeAssistEditor::ListBox() const
{
    return m_ListWin->ListBox();
}

// The null test covers the time before the constructor creates the window and after the destructor
// has let go of it.
bool TCodeAssistEditor::IsPulldown() const
{
    return m_ListWin && m_ListWin->isVisible();
}

// Just hides the window and stops the focus timer; m_CodeList keeps its items.
void TCodeAssistEditor::PulldownClose()
{
    m_ListWin->hide();
    m_ListTimer->stop();
}

// Copies the code list into the view and selects the first row. The row number serves as the index
// into m_CodeList in ListBoxDrawItem and ListItemCommit.
void TCodeAssistEditor::FillListBox()
{
    m_ListWin->Model()->SetStrings(m_CodeList->Strings());
    m_ListWin->ListBox()->SetItemIndex(0);
}

// Opens the pulldown, or refreshes it if it is already open. It works out the prefix before the
// caret, lets the callback list the candidates, and shows or closes the window depending on how
// many there are.
void TCodeAssistEditor::PulldownList()
{
    TCodeAssistListBox *box = m_ListWin->ListBox();
    // Taken before the refill. An open pulldown that runs empty stays on screen for that refill
    // and closes at the next one that finds nothing either.
    const bool bWasOpenEmpty = IsPulldown() && box->Count() == 0;
    const int nRow = Row();
    if (nRow > LineCount() && nRow != 0)
        return;
    QPoint point = CaretScreenPoint();
    const QString sLine = nRow < LineCount() ? LineText(nRow) : QString();

    // Font, colours and width are taken from the editor on opening only, so a refresh keeps the
    // width the user gave by the grip. m_nPulldownCol keeps the column of opening, which
    // keyReleaseEvent compares with the caret.
    if (!IsPulldown()) {
        m_nPulldownCol = Col();
        const QFont editorFont = EditorFont();
        box->setFont(editorFont);
        QPalette pal = box->palette();
        pal.setColor(QPalette::Text, color());
        pal.setColor(QPalette::Base, paper());
        box->setPalette(pal);
        const int nItemHeight = QFontMetrics(editorFont).height();
        m_ListWin->Delegate()->SetItemHeight(nItemHeight);
        // A stored width below 1 stands for 32 item heights: 512 pixels for items 16 high.
        const int nWidth = m_nPulldownWidth < 1 ? 32 * nItemHeight : m_nPulldownWidth;
        m_ListWin->resize(nWidth, m_ListWin->height());
    }
    // Moves the window left by the width of the image cell ListBoxDrawItem paints, plus 3 pixels.
    // Items 16 high give 19 + 3 = 22.
    point.rx() -= int(ItemHeight() * 1.2) + 3;

    if (sLine.size() < Col())
        SetCol(int(sLine.size()));
    const int nCol = Col();
    QString sPrefix;
    QStringList ssPrefixes;
    // Only the text left of the caret is scanned, so the rest of a word to its right is no part of
    // the prefix.
    ScanCodeAssistWords(QStringView(sLine).left(nCol), sPrefix, ssPrefixes);
    // The column where the prefix starts, kept for ListItemCommit. With the caret at column 11 and
    // the prefix "na" it is 9.
    m_nPrefixPos = nCol - int(sPrefix.size());

    // Without a callback the items already in m_CodeList are left as they are.
    if (m_CodeListup) {
        m_CodeList->Clear();
        m_CodeList->SetPrefix(sPrefix);
        m_CodeListup(this, *m_CodeList, nCol, nRow, sPrefix, ssPrefixes);
        // A closed pulldown does not open for an empty result, whereas an open one is refilled
        // even with nothing.
        if (IsPulldown() || m_CodeList->Count() > 0) {
            FillListBox();
        } else {
            PulldownClose();
            return;
        }
    }
    if (bWasOpenEmpty && box->Count() == 0) {
        PulldownClose();
        return;
    }
    if (m_MatchMode == cammPartialMatch_PrefixPriority)
        m_CodeList->Sort();
    ShowPulldown(point);
}

// Sizes and places the window for the current number of rows. It is called for every refresh too,
// so the height follows the list while the left edge stays.
void TCodeAssistEditor::ShowPulldown(QPoint point)
{
    // The focus stays in the editor, so that further typing still arrives at keyPressEvent.
    setFocus();
    // No screen is found when the caret point lies outside all of them; the editor's own screen is
    // used then.
    const QScreen *screen = QGuiApplication::screenAt(point);
    if (!screen)
        screen = this->screen();
    const QRect desktop = screen->availableGeometry();
    int nLeft = m_ListWin->x();
    // The left edge is worked out only on opening, and pulled in so that the window does not pass
    // the right edge of the screen. Later calls keep x, so the list does not wander along with the
    // caret.
    if (!IsPulldown())
        nLeft = qMin(point.x(), desktop.x() + desktop.width() - m_ListWin->width());

    const int nItemHeight = ItemHeight();
    const int nPanelHeight = nItemHeight;
    const int nCount = m_ListWin->ListBox()->Count();
    // The count is kept between m_nPulldownRowsMin and m_nPulldownRows; longer lists have to be
    // scrolled.
    int nRows = nCount;
    if (nCount > m_nPulldownRows)
        nRows = m_nPulldownRows;
    else if (nCount < m_nPulldownRowsMin)
        nRows = m_nPulldownRowsMin;
    // Rows, 4 pixels and the panel: 8 rows of 16 pixels make 128 + 4 + 16 = 148.
    const int nTotal = nItemHeight * nRows + 4 + nPanelHeight;
    int nTop = point.y() + qAbs(FontPixelHeight()) + 2;
    // If the window would pass the bottom of the screen it goes above the caret's line. With the
    // bottom at 1080, a top of 1000 and a height of 148 reach 1148, so it flips.
    if (nTop + nTotal > desktop.y() + desktop.height())
        nTop = point.y() - nTotal;
    m_ListWin->SetPanelHeight(nPanelHeight);
    m_ListWin->setGeometry(nLeft, nTop, m_ListWin->width(), nTotal);
    if (!m_ListWin->isVisible())
        m_ListWin->show();
    m_ListWin->Grip()->SetColors(palette().color(QPalette::Base), 4 * logicalDpiX() / 96);
}

// Paints one row from left to right: background, image cell, code, comment. The part that matches
// the prefix is set off by bold type or a yellow ground. x is the pen position, which drawRun
// moves on after each piece.
void TCodeAssistEditor::ListBoxDrawItem(QPainter *painter, int nIndex, const QRect &rect, bool bSelected)
{
    if (nIndex < 0 || nIndex >= m_CodeList->Count())
        return;
    const TCodeListupItem &item = m_CodeList->Item(nIndex);
    const QPalette pal = m_ListWin->ListBox()->palette();
    painter->save();
    painter->fillRect(rect, bSelected ? pal.color(QPalette::Highlight) : pal.color(QPalette::Base));
    const QColor textColor = bSelected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text);
    const QFont baseFont = m_ListWin->ListBox()->font();
    const QString &sPrefix = m_CodeList->Prefix();
    const int h = rect.height();
    int x = rect.left() + 1;

    if (m_Images) {
        const int nCell = int(h * 1.2);
        painter->fillRect(QRect(rect.left(), rect.top(), nCell, h), paper());
        // An image index out of range leaves the cell blank, but x still advances, so the codes of
        // all rows start at the same place.
        if (item.ImageIdx >= 0 && item.ImageIdx < m_Images->Count())
            painter->drawPixmap(x, rect.top(), m_Images->Image(item.ImageIdx));
        x += nCell;
    }

    // Draws a run and answers its width; the text is never clipped.
    auto drawRun = [&](const QString &s, const QFont &f, const QColor &c, const QColor &bg) {
        const int w = QFontMetrics(f).horizontalAdvance(s);
        if (bg.isValid())
            painter->fillRect(QRect(x, rect.top(), w, h), bg);
        painter->setFont(f);
        painter->setPen(c);
        painter->drawText(QRect(x, rect.top(), w + 1, h), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, s);
        x += w;
    };
    const QColor grey(102, 102, 102);
    const QColor black(0, 0, 0);
    const QColor yellow(255, 255, 0);
    QFont boldFont = baseFont;
    boldFont.setBold(true);

    // An empty prefix must not count as a match at position 0, hence the -1.
    const int nCodeMatch = sPrefix.isEmpty() ? -1 : IndexOfAsciiCI(item.Code, sPrefix);
    if (nCodeMatch >= 0) {
        // A match at the start keeps the normal colour; one further in greys the rest. For the
        // prefix "na", "name" stays normal around the bold "na", while "user_name" matches at 5
        // and shows "user_" and "me" in grey.
        const QColor codeColor = (nCodeMatch > 0 && !bSelected) ? grey : textColor;
        drawRun(item.Code.left(nCodeMatch), baseFont, codeColor, QColor());
        drawRun(item.Code.mid(nCodeMatch, sPrefix.size()), boldFont, bSelected ? codeColor : black,
            bSelected ? QColor() : yellow);
        drawRun(item.Code.mid(nCodeMatch + sPrefix.size()) + u' ', baseFont, codeColor, QColor());
    } else {
        drawRun(item.Code + u' ', baseFont, textColor, QColor());
    }

    if (!item.Comment.isEmpty()) {
        QFont commentFont = baseFont;
        commentFont.setBold(m_CodeAssistCommentStyle & cafsBold);
        commentFont.setItalic(m_CodeAssistCommentStyle & cafsItalic);
        commentFont.setUnderline(m_CodeAssistCommentStyle & cafsUnderline);
        commentFont.setStrikeOut(m_CodeAssistCommentStyle & cafsStrikeOut);
        const QColor commentColor = bSelected ? textColor : m_CodeAssistCommentColor;
        const int nMatch = sPrefix.isEmpty() ? -1 : IndexOfAsciiCI(item.Comment, sPrefix);
        if (nMatch >= 0) {
            const QColor runColor = (nMatch > 0 && !bSelected) ? grey : commentColor;
            drawRun(item.Comment.left(nMatch), commentFont, runColor, QColor());
            const QString sMatch = item.Comment.mid(nMatch, sPrefix.size());
            // Bold marks the match unless the comment is bold already; then the yellow ground does
            // it, or in a selected row nothing more than the row's own colours.
            if (!(m_CodeAssistCommentStyle & cafsBold)) {
                QFont matchFont = commentFont;
                matchFont.setBold(true);
                drawRun(sMatch, matchFont, runColor, QColor());
            } else {
                drawRun(sMatch, commentFont, bSelected ? runColor : black, bSelected ? QColor() : yellow);
            }
            drawRun(item.Comment.mid(nMatch + sPrefix.size()), commentFont, runColor, QColor());
        } else {
            drawRun(item.Comment, commentFont, commentColor, QColor());
        }
    }
    painter->restore();
}

// Replaces the prefix by the selected item, puts the caret behind the inserted text and closes the
// pulldown. With no valid selection it returns and leaves the pulldown open.
void TCodeAssistEditor::ListItemCommit()
{
    const int nIndex = m_ListWin->ListBox()->ItemIndex();
    if (nIndex < 0 || nIndex >= m_CodeList->Count())
        return;
    // A copy, because the edit below raises signals whose handlers could change the list.
    const TCodeListupItem item = m_CodeList->Item(nIndex);
    const int nRow = Row();
    const int nCol = Col();
    // InsertCode is what goes into the text when the item has one; otherwise the displayed Code
    // does.
    const QString sText = item.InsertCode.isEmpty() ? item.Code : item.InsertCode;
    const QString sHead = LineText(nRow).left(m_nPrefixPos);
    // Kept and set again after the edit, which may scroll the view sideways to follow the caret.
    const long nXOffset = SendScintilla(SCI_GETXOFFSET);
    {
        TUpdateBracket bracket(*this);
        // If the caret has moved left of the prefix start, qMin makes the range empty, so nothing
        // is replaced and the text goes in at the caret.
        SendScintilla(SCI_SETSEL, SciPosFromRowCol(nRow, qMin(m_nPrefixPos, nCol)), SciPosFromRowCol(nRow, nCol));
        InsertText(sText);
    }
    SendScintilla(SCI_SETXOFFSET, nXOffset);
    // Line ends are made uniform so that a carriage return does not count as a column. "a\nbc"
    // inserted in row 3 puts the caret at row 4, column 2; a single line of 4 characters after a
    // head of 9 puts it at column 13.
    const QStringList ssLines = QString(sText).replace(QLatin1String("\r\n"), QLatin1String("\n")).split(u'\n');
    if (ssLines.size() <= 1)
        SetCaret(nRow, int(sHead.size() + sText.size()));
    else
        SetCaret(nRow + int(ssLines.size()) - 1, int(ssLines.last().size()));
    m_sLastSelected = item.Code;
    PulldownClose();
}

// The focus goes to the parent, then the window is shown and activated, and the editor takes the
// focus last, so it is the one that ends up with it. An editor that is its own window skips the
// activation.
void TCodeAssistEditor::SetFormFocus()
{
    if (QWidget *pParent = parentWidget())
        pParent->setFocus();
    if (QWidget *pWindow = window(); pWindow != this) {
        pWindow->show();
        pWindow->activateWindow();
    }
    setFocus();
}

// Lets the event loop turn nRounds more times before taking the focus: 0 acts at the next queued
// call, 2 at the third. Each round is posted anew, so calls already queued run before it.
void TCodeAssistEditor::PostSetFormFocus(int nRounds)
{
    QMetaObject::invokeMethod(
        this,
        [this, nRounds] {
            if (nRounds <= 0)
                SetFormFocus();
            else
                PostSetFormFocus(nRounds - 1);
        },
        Qt::QueuedConnection);
}

// Starting a running timer begins its interval again, so the focus check waits until 300 ms after
// the last resize.
void TCodeAssistEditor::ListWinResize()
{
    m_ListTimer->start();
}

// Brings the focus back if the list box took it, for example by a click, so that typing reaches
// the editor again.
void TCodeAssistEditor::ListTimerTimer()
{
    if (m_ListWin->ListBox()->hasFocus())
        SetFormFocus();
}

// Resizes the pulldown while the grip is dragged. Returning true stops the event here; false lets
// the grip handle it, as for moves without a button pressed on it first.
bool TCodeAssistEditor::GripEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        // Global coordinates are needed: the grip moves with the window's corner, so local ones
        // would shift during the drag.
        const QPoint p = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
        m_nCodeAssistResize_LastX = p.x();
        m_nCodeAssistResize_LastY = p.y();
        m_bCodeAssistResize_DownFlag = true;
        return true;
    }
    case QEvent::MouseMove: {
        if (!m_bCodeAssistResize_DownFlag)
            return false;
        const QPoint p = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
        // Adds the distance since the last event: from (100, 50) to (110, 45) the window gets 10
        // wider and 5 lower. The last point must be updated after each move, or the distance would
        // be added again.
        m_ListWin->resize(m_ListWin->width() + p.x() - m_nCodeAssistResize_LastX,
            m_ListWin->height() + p.y() - m_nCodeAssistResize_LastY);
        m_nCodeAssistResize_LastX = p.x();
        m_nCodeAssistResize_LastY = p.y();
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (!m_bCodeAssistResize_DownFlag)
            return false;
        setFocus();
        m_bCodeAssistResize_DownFlag = false;
        return true;
    default:
        return false;
    }
}

bool TCodeAssistEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (m_ListWin && watched == m_ListWin->Grip())
        return GripEvent(event);
    return QsciScintilla::eventFilter(watched, event);
}

// ---- white space glyphs ----------------------------------------------------

void TCodeAssistEditor::SetSpecialCharsLineBreak(QChar ch)
{
    // paintEvent draws this glyph itself, so a repaint is enough, whereas the non-ASCII space
    // glyph is held by Scintilla and has to be set anew there.
    m_chSpecialCharsLineBreak = ch;
    viewport()->update();
}

void TCodeAssistEditor::SetSpecialCharsNoAsciiSpace(QChar ch)
{
    m_chSpecialCharsNoAsciiSpace = ch;
    ApplyRepresentations();
}

// Switches three things: Scintilla's own display of blanks, the representations of non-ASCII
// spaces, and the line-end glyphs drawn by paintEvent.
void TCodeAssistEditor::SetShowSpecialChars(bool bShow)
{
    m_bShowSpecialChars = bShow;
    setWhitespaceVisibility(bShow ? WsVisible : WsInvisible);
    ApplyRepresentations();
    viewport()->update();
}

void TCodeAssistEditor::paintEvent(QPaintEvent *event)
{
    QsciScintilla::paintEvent(event);
    if (!m_bShowSpecialChars)
        return;
    // Scintilla shows line ends only as boxed names; the glyph is drawn after
    // the last character of each visible line that has a line end.
    QPainter painter(viewport());
    painter.setFont(EditorFont());
    painter.setPen(QColor(160, 160, 160));
    const int nLineHeight = int(SendScintilla(SCI_TEXTHEIGHT, 0UL));
    // Scintilla counts the first line on display, which differs from the document line when lines
    // are folded or wrapped, so it is converted.
    const int nFirst = int(SendScintilla(SCI_DOCLINEFROMVISIBLE, SendScintilla(SCI_GETFIRSTVISIBLELINE)));
    // Every line but the last ends with a line break.
    const int nLast = qMin(LineCount() - 2, nFirst + int(SendScintilla(SCI_LINESONSCREEN)) + 1);
    const QString sGlyph(m_chSpecialCharsLineBreak);
    for (int nLine = nFirst; nLine <= nLast; ++nLine) {
        // Lines hidden by folding lie within the range but have no place on screen.
        if (!SendScintilla(SCI_GETLINEVISIBLE, nLine))
            continue;
        const long pos = SendScintilla(SCI_GETLINEENDPOSITION, nLine);
        const int x = int(SendScintilla(SCI_POINTXFROMPOSITION, 0UL, pos));
        const int y = int(SendScintilla(SCI_POINTYFROMPOSITION, 0UL, pos));
        painter.drawText(QRect(x + 1, y, nLineHeight * 2, nLineHeight), Qt::AlignLeft | Qt::AlignVCenter, sGlyph);
    }
}

void TCodeAssistEditor::ApplyRepresentations()
{
    // Representations show whether white space is shown or not, so the
    // non-ASCII spaces get theirs only while it is.
    const QByteArray space = QString(m_chSpecialCharsNoAsciiSpace).toUtf8();
    for (char16_t u : kNonAsciiSpaces) {
        const QByteArray key = QString(QChar(u)).toUtf8();
        if (m_bShowSpecialChars)
            SendScintilla(SCI_SETREPRESENTATION, key.constData(), space.constData());
        else
            SendScintilla(SCI_CLEARREPRESENTATION, reinterpret_cast<unsigned long>(key.constData()));
    }
}

// ---- the command layer -----------------------------------------------------

void TCodeAssistEditor::BeginUpdate()
{
    // Calls may nest; just the outermost one turns painting off. Each needs its EndUpdate, or the
    // text stops being repainted.
    if (m_nUpdateCount++ == 0)
        viewport()->setUpdatesEnabled(false);
}

void TCodeAssistEditor::EndUpdate()
{
    // An EndUpdate without a BeginUpdate is ignored, so the count never falls below zero.
    if (m_nUpdateCount > 0 && --m_nUpdateCount == 0) {
        viewport()->setUpdatesEnabled(true);
        viewport()->update();
    }
}

// The entry for commands from keys and input methods. It feeds the key macro, asks the
// m_OnProcessCommand handler, then executes.
void TCodeAssistEditor::CommandProcessor(int nCommand, QChar ch, const QVariant &data)
{
    if (nCommand == ecCopy || nCommand == ecCut)
        KeyMacro().Add(nCommand, data.toString());
    else if (nCommand == ecImeStr)
        KeyMacro().Add(ecString, data.toString());
    if (m_OnProcessCommand) {
        m_OnProcessCommand(this, nCommand, ch, data);
        // A command that the handler has turned into ecNone is neither recorded nor run.
        if (nCommand == ecNone)
            return;
    }
    ExecuteCommand(nCommand, ch, data);
}

// Records and runs a command without asking the handler; a mouse click comes in here directly.
void TCodeAssistEditor::ExecuteCommand(int nCommand, QChar ch, const QVariant &data)
{
    if (m_bWineMode && nCommand == ecOverwriteMode)
        return;
    // Recorded before it runs, while caret and selection still stand where the command found them.
    RecordCommand(nCommand, ch, data);
    DoExecute(nCommand, ch, data);
}

void TCodeAssistEditor::SendKeyCommand(unsigned nMessage)
{
    SendScintilla(nMessage);
}

// Types one UTF-16 unit. Characters made of a surrogate pair do not come here; CharInput sends
// them as ecString.
void TCodeAssistEditor::InsertChar(QChar ch)
{
    if (overwriteMode() && !Selected()) {
        const long pos = SendScintilla(SCI_GETCURRENTPOS);
        // In overwrite mode the next character is selected, and the code below then replaces it.
        // At the line end nothing is selected, so the line break survives and the character is
        // added. SCI_POSITIONAFTER steps over all bytes of a character.
        if (pos < SendScintilla(SCI_GETLINEENDPOSITION, SendScintilla(SCI_LINEFROMPOSITION, pos)))
            SendScintilla(SCI_SETSEL, pos, SendScintilla(SCI_POSITIONAFTER, pos));
    }
    if (Selected()) {
        InsertText(QString(ch));
        return;
    }
    // Added as typing, so that a typed run undoes as one step.
    const QByteArray bytes = QString(ch).toUtf8();
    SendScintilla(SCI_ADDTEXT, bytes.size(), bytes.constData());
}

// Tries the message table, then the switch, then the bookmark ranges; an unknown command does
// nothing. The ten marker commands must have consecutive values, since the bookmark number is the
// distance from the first: ecGotoMarker0 + 3 goes to bookmark 3.
void TCodeAssistEditor::DoExecute(int nCommand, QChar ch, const QVariant &data)
{
    for (const TSciCommand &sci : kSciCommands) {
        if (sci.nCommand == nCommand) {
            SendKeyCommand(sci.nMessage);
            return;
        }
    }
    switch (nCommand) {
    case ecGotoXY: {
        const QPoint target = data.toPoint();
        SetCaret(target.y() - 1, target.x() - 1);
        break;
    }
    case ecChar:
        InsertChar(ch);
        break;
    case ecString:
    case ecImeStr:
        InsertText(data.toString());
        break;
    case ecCopy:
        copy();
        break;
    case ecCut:
        cut();
        break;
    case ecPaste:
        PasteFromClipboard();
        break;
    case ecInsertMode:
        setOverwriteMode(false);
        break;
    case ecOverwriteMode:
        setOverwriteMode(true);
        break;
    default:
        if (nCommand >= ecGotoMarker0 && nCommand <= ecGotoMarker9)
            GotoBookMark(nCommand - ecGotoMarker0);
        else if (nCommand >= ecSetMarker0 && nCommand <= ecSetMarker9)
            SetBookMark(nCommand - ecSetMarker0);
        break;
    }
}

// ---- keys, characters, mouse -----------------------------------------------

void TCodeAssistEditor::Guarded(const std::function<void()> &fn)
{
    GuardHandler(fn);
}

// Runs fn and reports its changes as one textChanged, plus one linesChanged if the line count
// differs, instead of a signal for each insertion and deletion.
void TCodeAssistEditor::WithBatchedChanges(const std::function<void()> &fn)
{
    // A nested call leaves reporting to the outermost one. With an assistive technology active
    // nothing is held back, so each change is reported as it happens.
    if (m_nBatchDepth > 0 || AssistiveTechnologyActive()) {
        ++m_nBatchDepth;
        const auto leave = qScopeGuard([this] { --m_nBatchDepth; });
        fn();
        return;
    }
    // Every flag an insertion or deletion carries is dropped from the mask;
    // the notifications sent before them stay and tell that the text changes.
    constexpr long kChangeFlags = SC_MOD_INSERTTEXT | SC_MOD_DELETETEXT | SC_PERFORMED_USER | SC_PERFORMED_UNDO
        | SC_PERFORMED_REDO | SC_MULTISTEPUNDOREDO | SC_LASTSTEPINUNDOREDO | SC_MULTILINEUNDOREDO | SC_STARTACTION;
    const long nMask = SendScintilla(SCI_GETMODEVENTMASK);
    const int nLines = LineCount();
    // May still be set by a call that took the branch above, which does not clear it.
    m_bBatchTextChanged = false;
    ++m_nBatchDepth;
    SendScintilla(SCI_SETMODEVENTMASK, (nMask & ~kChangeFlags) | SC_MOD_BEFOREINSERT | SC_MOD_BEFOREDELETE);
    const auto finish = [this, nMask, nLines] {
        // Depth and mask are restored before the signals go out, so a slot that edits the text
        // gets its notifications as usual.
        --m_nBatchDepth;
        SendScintilla(SCI_SETMODEVENTMASK, nMask);
        if (!std::exchange(m_bBatchTextChanged, false))
            return;
        emit textChanged();
        if (LineCount() != nLines)
            emit linesChanged();
    };
    // Without this, an exception would leave the mask reduced, and later edits would go
    // unreported. The changes made so far are still announced before it is passed on.
    try {
        fn();
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

bool TCodeAssistEditor::focusNextPrevChild(bool next)
{
    // With m_bWantTabs QScintilla decides, which keeps Tab as a key in an editable text; otherwise
    // QWidget moves the focus to the next widget.
    return m_bWantTabs ? QsciScintilla::focusNextPrevChild(next) : QWidget::focusNextPrevChild(next);
}

bool TCodeAssistEditor::event(QEvent *event)
{
    // Keys of our own bindings and of the pulldown win over window shortcuts.
    if (event->type() == QEvent::ShortcutOverride) {
        auto *keyEvent = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers mods = keyEvent->modifiers() & ~Qt::KeypadModifier;
        const bool bCtrlSpace = keyEvent->key() == Qt::Key_Space && (mods & Qt::ControlModifier);
        // Esc is claimed only while it has a use here; at other times a window shortcut on it
        // still works.
        const bool bEscape = keyEvent->key() == Qt::Key_Escape && (IsPulldown() || m_bVimKeyEnable);
        if (bCtrlSpace || KeyToCommand(keyEvent->key(), mods) != ecNone || bEscape) {
            event->accept();
            return true;
        }
    }
    return QsciScintilla::event(event);
}

// Handles a key while the pulldown is open and returns false for those it does not know, which
// KeyDown then treats as ordinary input. The single-step moves stop at the first and last row
// instead of wrapping round.
bool TCodeAssistEditor::PulldownKey(int nKey, Qt::KeyboardModifiers mods)
{
    TCodeAssistListBox *box = m_ListWin->ListBox();
    const int nCount = box->Count();
    const int nIndex = box->ItemIndex();
    const int nLast = nCount - 1;
    if (nKey == Qt::Key_Space && mods == kCtrl) {
        box->SetItemIndex(qMin(nIndex + 1, nLast));
    } else if (nKey == Qt::Key_Space && mods == kCtrlShift) {
        box->SetItemIndex(qMax(nIndex - 1, 0));
    } else if ((nKey == Qt::Key_Home) && (mods == kCtrl || mods == kNone)) {
        box->SetItemIndex(0);
    } else if ((nKey == Qt::Key_End) && (mods == kCtrl || mods == kNone)) {
        box->SetItemIndex(nLast);
    } else if (nKey == Qt::Key_Up && mods == kNone) {
        box->SetItemIndex(qMax(nIndex - 1, 0));
    } else if (nKey == Qt::Key_Down && mods == kNone) {
        box->SetItemIndex(qMin(nIndex + 1, nLast));
    } else if ((nKey == Qt::Key_PageUp || nKey == Qt::Key_PageDown) && mods == kNone) {
        // Moves by half the visible rows, and not at all if that would leave the list: with 8 rows
        // the step is 4, so PageUp at index 2 stays there.
        const int nStep = m_nPulldownRows / 2;
        const int nTarget = nKey == Qt::Key_PageUp ? nIndex - nStep : nIndex + nStep;
        if (nTarget >= 0 && nTarget < nCount)
            box->SetItemIndex(nTarget);
    } else if ((nKey == Qt::Key_Return || nKey == Qt::Key_Enter || nKey == Qt::Key_Tab) && mods == kNone) {
        ListItemCommit();
        // Needed because ListItemCommit returns without closing when no item is selected.
        PulldownClose();
    } else if (nKey == Qt::Key_Escape && mods == kNone) {
        PulldownClose();
    } else {
        return false;
    }
    return true;
}

void TCodeAssistEditor::keyPressEvent(QKeyEvent *event)
{
    // Accepted in advance; KeyDown takes it back with ignore() for a key it has no use for, so
    // that the parent widget gets it.
    event->accept();
    Guarded([this, event] { WithBatchedChanges([this, event] { KeyDown(event); }); });
}

// Offers the key to each taker in turn and stops at the first that uses it. The order matters: the
// pulldown must see Return, Tab and the arrows before the binding table turns them into edits or
// caret moves.
void TCodeAssistEditor::KeyDown(QKeyEvent *event)
{
    const int nKey = event->key();
    // Leaves out the keypad flag, so that the arrows of the number pad match the table too.
    const Qt::KeyboardModifiers mods
        = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);

    bool bConsumed = false;
    if (m_bVimKeyEnable) {
        // The pulldown's keys are plain keys here; Esc leaves the mode.
        if (nKey == Qt::Key_Escape && mods == kNone)
            VimEscape();
    } else if (IsPulldown()) {
        bConsumed = PulldownKey(nKey, mods);
    } else if (nKey == Qt::Key_Space && mods == kCtrl) {
        bConsumed = true;
        m_nCaptureKey = nKey;
        PulldownList();
    }
    if (bConsumed) {
        // Remembers the key, so that keyReleaseEvent swallows its release as well.
        m_nCaptureKey = nKey;
        return;
    }
    if (IsEncloseForgetKey(nKey))
        m_sAssistEncloseSuffix.clear();
    // Tab on a selection works on whole lines, outside the command layer.
    if (Selected() && nKey == Qt::Key_Tab && mods == kNone) {
        BlockIndent();
        return;
    }
    // Shift+Tab arrives as Key_Backtab, so the modifiers need no test.
    if (Selected() && nKey == Qt::Key_Backtab) {
        UnindentBlock();
        return;
    }

    if (const int nCommand = KeyToCommand(nKey, mods); nCommand != ecNone) {
        VimBeforeKeyCommand(nCommand);
        CommandProcessor(nCommand);
        VimKeyDownSelection();
        return;
    }
    // A visual-mode operator typed next finds the selection ready.
    VimKeyDownSelection();

    const QString sText = event->text();
    // Text that comes with Ctrl, Alt or Meta belongs to a shortcut and is not typed; Shift is
    // allowed.
    if (!sText.isEmpty() && !(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        for (qsizetype i = 0; i < sText.size(); ++i) {
            const QChar c = sText[i];
            // Keys such as Esc carry a control character as their text, which must not get into
            // the document.
            if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                continue;
            // A surrogate pair has to stay together as one string. It bypasses m_OnKeyPress, which
            // takes a single QChar.
            if (c.isHighSurrogate() && i + 1 < sText.size()) {
                if (!VimCharInput(sText.mid(i, 2)))
                    CharInput(sText.mid(i, 2));
                ++i;
            } else if (!VimCharInput(QString(c))) {
                QChar key = c;
                if (m_OnKeyPress)
                    m_OnKeyPress(this, key);
                // A handler that leaves the key null drops the character.
                if (!key.isNull())
                    CharInput(QString(key));
            }
        }
        return;
    }
    event->ignore();
}

// Inserts one typed character through the command layer, then brings an open pulldown up to date,
// and last adds the closing part if automatic enclosing applies.
void TCodeAssistEditor::CharInput(const QString &sChar)
{
    bool bAutoClose = false;
    // True means the character has been dealt with already, so it is not inserted again.
    if (AutoBracketBeforeChar(sChar, bAutoClose))
        return;
    if (sChar.size() == 1)
        CommandProcessor(ecChar, sChar[0]);
    else
        CommandProcessor(ecString, QChar(), sChar);

    if (IsPulldown()) {
        if (IsNarrowingChar(sChar[0])) {
            // Narrows the items at hand by the longer prefix, without asking the callback again.
            m_CodeList->AddPrefix(sChar);
            if (m_CodeList->Count() > 0) {
                FillListBox();
                ShowPulldown(CaretScreenPoint());
                // The insertion also leads to a queued DeferredTextChanged, which would rebuild
                // the list just narrowed; the flag makes it skip once.
                m_bNextTextChangedEventCancel = true;
            } else {
                PulldownClose();
            }
        } else {
            // Any other character, such as a digit or a dot, may start a new context, so the
            // prefix and the candidates are worked out afresh.
            PulldownList();
        }
    }
    if (bAutoClose)
        AssistEnclose(sChar);
}

void TCodeAssistEditor::keyReleaseEvent(QKeyEvent *event)
{
    if (m_nCaptureKey != 0 && event->key() == m_nCaptureKey) {
        // Releases sent by auto-repeat keep the key captured until it is really let go.
        if (!event->isAutoRepeat())
            m_nCaptureKey = 0;
        event->accept();
        return;
    }
    const Qt::KeyboardModifiers mods
        = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (mods == kNone && IsPulldown()) {
        Guarded([this, event] {
            if (event->key() == Qt::Key_Left) {
                // The caret has moved with the key press already. For a pulldown opened at column
                // 8, reaching column 7 closes it, while column 8 or more refreshes it.
                if (Col() < m_nPulldownCol)
                    PulldownClose();
                else
                    PulldownList();
            } else if (event->key() == Qt::Key_Right) {
                PulldownList();
            }
        });
    }
    QsciScintilla::keyReleaseEvent(event);
}

void TCodeAssistEditor::mousePressEvent(QMouseEvent *event)
{
    PulldownClose();
    // A click in the text moves the caret as a command, so the key macro
    // replays it as a move relative to the caret.
    int nMargins = 0;
    // The margins lie left of the text, so their total width is the x where the text begins.
    for (int i = 0; i < 5; ++i)
        nMargins += int(SendScintilla(SCI_GETMARGINWIDTHN, i));
    const QPoint at = event->position().toPoint();
    // Clicks in a margin, other buttons and Shift clicks, which extend the selection, are left to
    // QScintilla alone.
    if (event->button() == Qt::LeftButton && !(event->modifiers() & Qt::ShiftModifier) && at.x() >= nMargins) {
        int nRow = 0;
        int nCol = 0;
        RowColFromSciPos(int(SendScintilla(SCI_POSITIONFROMPOINT, at.x(), at.y())), nRow, nCol);
        Guarded([this, nRow, nCol] { ExecuteCommand(ecGotoXY, QChar(), QPoint(nCol + 1, nRow + 1)); });
    }
    // QScintilla still gets the click after the caret command, so that selecting by dragging works
    // as usual.
    QsciScintilla::mousePressEvent(event);
}

void TCodeAssistEditor::inputMethodEvent(QInputMethodEvent *event)
{
    const QString sCommit = event->commitString();
    // Nothing is committed yet, so the event just changes the composition shown, which QScintilla
    // does itself.
    if (sCommit.isEmpty()) {
        QsciScintilla::inputMethodEvent(event);
        return;
    }
    // Drop the shown composition, insert the result through the command
    // layer, then show what is still being composed.
    QInputMethodEvent clear;
    // An empty event ends the composition on display; without it the composed text would still be
    // there when the result is inserted.
    QsciScintilla::inputMethodEvent(&clear);
    Guarded(
        [this, &sCommit] { WithBatchedChanges([this, &sCommit] { CommandProcessor(ecImeStr, QChar(), sCommit); }); });
    if (!event->preeditString().isEmpty()) {
        QInputMethodEvent preedit(event->preeditString(), event->attributes());
        QsciScintilla::inputMethodEvent(&preedit);
    }
    event->accept();
}

void TCodeAssistEditor::hideEvent(QHideEvent *event)
{
    // The pulldown is placed in screen coordinates, apart from the editor, so it is closed
    // explicitly when the editor disappears.
    PulldownClose();
    QsciScintilla::hideEvent(event);
}

// Runs once the event that changed the text is over. It rebuilds an open pulldown after edits that
// CharInput does not handle, such as Backspace.
void TCodeAssistEditor::DeferredTextChanged()
{
    // Line-end glyphs are drawn outside Scintilla's knowledge, so its partial repaints could leave
    // old ones behind.
    viewport()->update();
    if (m_bNextTextChangedEventCancel) {
        m_bNextTextChangedEventCancel = false;
        return;
    }
    if (IsPulldown())
        PulldownList();
}
