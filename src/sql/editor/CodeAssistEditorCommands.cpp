// The editing commands of TCodeAssistEditor beyond QScintilla's own: whole-
// line clipboard, block indentation, text conversions, tabs and spaces,
// closing brackets, and the key macro.
#include "core/VelqError.h"
#include "sql/editor/CodeAssistEditor.h"
#include "sql/editor/EditorLineData.h"
#include "sql/editor/EditorTextOps.h"
#include "sql/editor/KeyMacro.h"
#include "sql/editor/TextConvert.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QThread>

#include <optional>

namespace {

// Clipboard commands of a played macro that keep failing are tried this many
// times more, a millisecond apart, before the failure ends the playback.
constexpr int kClipboardRetries = 50;

} // namespace

// Text built here for insertion takes its line breaks from this, so that it matches the document's
// end-of-line mode instead of mixing two kinds.
QString TCodeAssistEditor::EolString() const
{
    switch (eolMode()) {
    case EolWindows:
        return QStringLiteral("\r\n");
    case EolMac:
        return QStringLiteral("\r");
    default:
        return QStringLiteral("\n");
    }
}

// Makes the character at the caret the selection, so that the conversions can treat it like one
// the user made. The answer is the length really selected, in UTF-16 units.
int TCodeAssistEditor::SelectCharAtCaret()
{
    const QString sLine = LineText(Row());
    const int nCol = Col();
    // A surrogate pair is two units and must not be split: a high surrogate at column 3 of a
    // five-unit line gives 3 + 1 < 5 and so a count of 2. The bounds test also keeps the index
    // valid at the line end.
    const int nCount = (nCol + 1 < sLine.size() && sLine[nCol].isHighSurrogate()) ? 2 : 1;
    const int nStart = IndexFromSciPos(int(SendScintilla(SCI_GETCURRENTPOS)));
    const int nLength = IndexFromSciPos(int(SendScintilla(SCI_GETLENGTH)));
    // At the end of the text nLength - nStart is 0, which leaves the selection empty.
    SetSelection(nStart, qMin(nCount, nLength - nStart));
    return SelLength();
}

// ---- clipboard -------------------------------------------------------------

void TCodeAssistEditor::CopyToClipboard()
{
    if (Selected())
        copy();
    else
        CopyCurrentLine();
}

void TCodeAssistEditor::CutToClipboard()
{
    if (Selected())
        cut();
    else
        CutCurrentLine();
}

void TCodeAssistEditor::CopyCurrentLine()
{
    // The break is CRLF whatever the document's mode; PasteFromClipboard converts it to the mode
    // of the editor it pastes into.
    CopyLine(LineText(Row()) + QStringLiteral("\r\n"));
}

// Offers the line in two formats: the editor's own, by which PasteFromClipboard recognises a whole
// line, and plain text for other programs. The clipboard takes ownership of the data object, hence
// the release().
void TCodeAssistEditor::CopyLine(const QString &sLine)
{
    auto mime = std::make_unique<QMimeData>();
    mime->setData(QString::fromLatin1(kEditorLineDataMime), EncodeEditorLineData(sLine));
    mime->setText(sLine);
    QApplication::clipboard()->setMimeData(mime.release());
}

void TCodeAssistEditor::CutCurrentLine()
{
    const int nRow = Row();
    const int nStart = int(SendScintilla(SCI_POSITIONFROMLINE, nRow));
    // The range runs to the start of the next line, so the break goes with the line. The last line
    // has no next one and ends at its own end position.
    const int nEnd = nRow + 1 < LineCount() ? int(SendScintilla(SCI_POSITIONFROMLINE, nRow + 1))
                                            : int(SendScintilla(SCI_GETLINEENDPOSITION, nRow));
    SendScintilla(SCI_SETSEL, nStart, nEnd);
    QApplication::clipboard()->setText(selectedText());
    InsertText(QString());
}

void TCodeAssistEditor::PasteFromClipboard()
{
    const QMimeData *mime = QApplication::clipboard()->mimeData();
    const QString sFormat = QString::fromLatin1(kEditorLineDataMime);
    // A selection is to be replaced, and other clipboard content has no whole line to place, so
    // both take the ordinary paste.
    if (Selected() || !mime || !mime->hasFormat(sFormat)) {
        paste();
        return;
    }
    QString sText = DecodeEditorLineData(mime->data(sFormat));
    // CRLF has to be replaced before a lone CR, or each CRLF would become two breaks. With one
    // kind of break left, the count below is the number of lines added.
    sText.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    const int nBreaks = int(sText.count(u'\n'));
    sText.replace(QLatin1String("\n"), EolString());
    const int nRow = Row();
    const int nCol = Col();
    // Inserting at column 0 pushes the caret line down whole. With the caret at row 4, column 6,
    // pasting "SELECT 1" and its break gives nBreaks 1, and the caret ends at row 5, column 6.
    SetCaret(nRow, 0);
    InsertText(sText);
    // The pasted lines stand above; the caret stays on its own text.
    SetCaret(nRow + nBreaks, nCol);
}

// ---- blocks ----------------------------------------------------------------

void TCodeAssistEditor::IndentBlock(QChar ch)
{
    if (!Selected())
        return;
    const QString sResult = IndentLines(SelText(), ch, EolString());
    // Read before InsertText replaces the selection. The result is then selected again by its new
    // length, so the command can be repeated on the same block.
    const int nStart = SelStart();
    InsertText(sResult);
    SetSelection(nStart, int(sResult.size()));
}

void TCodeAssistEditor::UnindentBlock()
{
    if (!Selected())
        return;
    TUpdateBracket bracket(*this);
    const QString sResult = UnindentLines(SelText(), tabWidth(), EolString());
    const int nStart = SelStart();
    InsertText(sResult);
    SetSelection(nStart, int(sResult.size()));
}

void TCodeAssistEditor::BlockIndent()
{
    // Whole lines from the selection's first to its last; a selection that
    // ends at a line start leaves that line alone.
    const int nAnchor = int(SendScintilla(SCI_GETANCHOR));
    const int nCaret = int(SendScintilla(SCI_GETCURRENTPOS));
    const int nFirst = int(SendScintilla(SCI_LINEFROMPOSITION, qMin(nAnchor, nCaret)));
    const int nEndPos = qMax(nAnchor, nCaret);
    int nLast = int(SendScintilla(SCI_LINEFROMPOSITION, nEndPos));
    if (nLast > nFirst && SendScintilla(SCI_POSITIONFROMLINE, nLast) == nEndPos)
        --nLast;
    const QByteArray indent = indentationsUseTabs() ? QByteArray("\t") : QByteArray(tabWidth(), ' ');
    int nStartShift = 0;
    int nEndShift = 0;
    // Groups the insertions, so that one undo takes back the indentation of the whole block.
    SendScintilla(SCI_BEGINUNDOACTION);
    for (int nLine = nFirst; nLine <= nLast; ++nLine) {
        // Looked up afresh on each pass, because the indents already inserted have moved the lines
        // below them.
        const long pos = SendScintilla(SCI_POSITIONFROMLINE, nLine);
        SendScintilla(SCI_INSERTTEXT, pos, indent.constData());
        // The start moves only if the indent went in before it. A selection from column 3 over two
        // lines with four-space indents moves its start by 4 and its end by 8; one that starts at
        // column 0 keeps its start and takes in the new indent.
        if (pos < qMin(nAnchor, nCaret))
            nStartShift += int(indent.size());
        nEndShift += int(indent.size());
    }
    SendScintilla(SCI_ENDUNDOACTION);
    const int nSelStart = qMin(nAnchor, nCaret) + nStartShift;
    const int nSelEnd = nEndPos + nEndShift;
    // SCI_SETSEL takes the anchor first and the caret second; swapping them keeps the caret at the
    // end where the user had it.
    if (nAnchor <= nCaret)
        SendScintilla(SCI_SETSEL, nSelStart, nSelEnd);
    else
        SendScintilla(SCI_SETSEL, nSelEnd, nSelStart);
}

// ---- conversions -----------------------------------------------------------

void TCodeAssistEditor::ConvertMapString(unsigned nMap)
{
    // Has to be read before SelectCharAtCaret, which makes a selection of its own. The flag later
    // decides between selecting the text again and stepping past the character.
    const bool bSelected = Selected();
    const int nStart = SelStart();
    const int nLength = bSelected ? SelLength() : SelectCharAtCaret();
    // A failing mapping raises here, before the text is touched.
    const QString sResult = MapEditorText(SelText(), nMap);
    InsertText(sResult);
    if (bSelected)
        SetSelection(nStart, nLength);
    else
        SetSelection(nStart + nLength, 0);
}

void TCodeAssistEditor::ConvertUpperCase()
{
    ConvertMapString(LCMAP_UPPERCASE);
}

void TCodeAssistEditor::ConvertLowerCase()
{
    ConvertMapString(LCMAP_LOWERCASE);
}

void TCodeAssistEditor::ConvertToFull()
{
    ConvertMapString(LCMAP_FULLWIDTH);
}

void TCodeAssistEditor::ConvertToHalf()
{
    ConvertMapString(LCMAP_HALFWIDTH);
}

void TCodeAssistEditor::ConvertToHiragana()
{
    ConvertMapString(LCMAP_HIRAGANA);
}

void TCodeAssistEditor::ConvertToKatakana()
{
    ConvertMapString(LCMAP_KATAKANA);
}

void TCodeAssistEditor::ConvertToSimplifiedChinese()
{
    ConvertMapString(LCMAP_SIMPLIFIED_CHINESE);
}

void TCodeAssistEditor::ConvertToTraditionalChinese()
{
    ConvertMapString(LCMAP_TRADITIONAL_CHINESE);
}

int TCodeAssistEditor::_TabColCount(int nCol) const
{
    return TabColCount(nCol, tabWidth());
}

int TCodeAssistEditor::_ColToColPos(int nCol, const QString &sLine) const
{
    return ColToColPos(nCol, sLine, tabWidth());
}

// Tabs make the display column differ from the text index, and the width of a tab depends on where
// it stands. The tab conversions therefore need the column at which their text begins.
int TCodeAssistEditor::SelStartDisplayColumn() const
{
    int nRow = 0;
    int nCol = 0;
    RowColFromSciPos(int(SendScintilla(SCI_GETSELECTIONSTART)), nRow, nCol);
    return _ColToColPos(nCol + 1, LineText(nRow));
}

void TCodeAssistEditor::ConvertToSpace()
{
    TUpdateBracket bracket(*this);
    if (!Selected())
        SelectCharAtCaret();
    // At tab width 4 a tab after one character covers three columns, not four, so the text alone
    // would not be enough to expand it.
    InsertText(TabsToSpaces(SelText(), SelStartDisplayColumn(), tabWidth()));
}

void TCodeAssistEditor::ConvertToTab()
{
    TUpdateBracket bracket(*this);
    if (!Selected()) {
        const QString sLine = LineText(Row());
        const int nCol = Col();
        // n is the number of columns to fill up to the tab stop. The comparison demands that many
        // spaces: if n is 3 and just two spaces remain on the line, mid() returns two characters,
        // the test fails and the single character is taken instead.
        const int n = _TabColCount(_ColToColPos(nCol + 1, sLine));
        if (sLine.mid(nCol, n) == QString(n, u' '))
            SetSelection(SelStart(), n);
        else
            SelectCharAtCaret();
    }
    InsertText(SpacesToTabs(SelText(), SelStartDisplayColumn(), tabWidth()));
}

// ---- closing brackets and quotes -------------------------------------------

bool TCodeAssistEditor::InEncloseCaret() const
{
    // The leading :: reaches the free function, which the member of the same name would otherwise
    // hide.
    return ::InEncloseCaret(LineText(Row()), Col());
}

void TCodeAssistEditor::Enclose(const QString &sPrefix)
{
    if (!Selected() || sPrefix.isEmpty())
        return;
    InsertText(sPrefix + SelText() + EnclosePartner(sPrefix[0]));
}

void TCodeAssistEditor::AssistEnclose(const QString &sPrefix)
{
    if (sPrefix.isEmpty())
        return;
    const QString sPartner(EnclosePartner(sPrefix[0]));
    // The insertion may move the caret, so its position is kept and restored: typing goes on in
    // front of the partner.
    const int nPos = int(SendScintilla(SCI_GETCURRENTPOS));
    InsertText(sPartner);
    SendScintilla(SCI_GOTOPOS, nPos);
    m_sAssistEncloseSuffix += sPartner;
}

// Answers true when the character is dealt with here, by typing over a partner or enclosing the
// selection, and must not be entered again. On false it is still to be entered, and bAutoClose
// tells whether a closing partner should follow it.
bool TCodeAssistEditor::AutoBracketBeforeChar(const QString &sChar, bool &bAutoClose)
{
    bAutoClose = false;
    if (!m_bUseAutoBrackets || sChar.size() != 1)
        return false;
    const QString sLine = LineText(Row());
    const int nCol = Col();
    // Tested before the openers, because a quote is its own partner and the closing one would
    // otherwise count as a new opening. With ")]" remembered, typing "]" in front of a "]" steps
    // over it and leaves ")" for the outer pair.
    if (!m_sAssistEncloseSuffix.isEmpty() && sChar[0] == m_sAssistEncloseSuffix.back() && nCol < sLine.size()
        && sLine[nCol] == sChar[0]) {
        SetCaret(Row(), nCol + 1);
        m_sAssistEncloseSuffix.chop(1);
        return true;
    }
    static const QString kOpeners = QStringLiteral("([{'\"`");
    if (!kOpeners.contains(sChar[0]))
        return false;
    if (Selected()) {
        Enclose(sChar);
        return true;
    }
    bAutoClose = !InEncloseCaret();
    return false;
}

// Keys for caret movement, line breaks and deletion answer true, as do the system keys listed.
// Shift falls to the default and answers false, so pressing it to reach a closing bracket does not
// count.
bool TCodeAssistEditor::IsEncloseForgetKey(int nKey)
{
    switch (nKey) {
    case Qt::Key_Backspace:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Alt:
    case Qt::Key_Escape:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Print:
    case Qt::Key_Insert:
    case Qt::Key_Delete:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Meta:
    case Qt::Key_Menu:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
        return true;
    default:
        // Relies on Qt numbering F1 to F24 without gaps.
        return nKey >= Qt::Key_F1 && nKey <= Qt::Key_F24;
    }
}

// ---- key macro -------------------------------------------------------------

void TCodeAssistEditor::StartRecKeyMacro()
{
    KeyMacro().Start();
}

void TCodeAssistEditor::StopRecKeyMacro()
{
    KeyMacro().Stop();
}

bool TCodeAssistEditor::IsKeyMacroRecoding() const
{
    return KeyMacro().IsRecording();
}

void TCodeAssistEditor::AddKeyMacroCommand(int nCommand, const QString &sText)
{
    KeyMacro().Add(nCommand, sText);
}

// Must run before the command does, since a caret target is stored relative to the present caret.
void TCodeAssistEditor::RecordCommand(int nCommand, QChar ch, const QVariant &data)
{
    if (!KeyMacro().IsRecording())
        return;
    QString sText;
    if (nCommand == ecGotoXY) {
        const QPoint target = data.toPoint();
        const QPoint caret = CaretXY();
        // From caret (5,3) to target (1,7) the entry is "-4,4"; played back at (10,20) it leads to
        // (6,24). The macro thus works wherever it is started.
        sText = QStringLiteral("%1,%2").arg(target.x() - caret.x()).arg(target.y() - caret.y());
    } else if (nCommand == ecChar) {
        sText = QString(ch);
    } else if (nCommand == ecString) {
        sText = data.toString();
    }
    KeyMacro().Add(nCommand, sText);
}

// Makes one attempt and up to kClipboardRetries more, 51 in all, blocking the thread for a
// millisecond between them. The last failure goes on to the caller unchanged.
void TCodeAssistEditor::ExecuteRetried(int nCommand, const QString &sText)
{
    for (int nTry = 0;; ++nTry) {
        try {
            ExecuteCommand(nCommand, QChar(), sText);
            return;
        } catch (const EVelqAbort &) {
            // An abort is a wish to stop, not a passing failure, so it is not retried.
            throw;
        } catch (const std::exception &) {
            if (nTry >= kClipboardRetries)
                throw;
            QThread::msleep(1);
        }
    }
}

void TCodeAssistEditor::PlayKeyMacro()
{
    // Recording ends first, so that the commands played are not added to the macro they come from.
    if (KeyMacro().IsRecording())
        StopRecKeyMacro();
    // Playback runs on its own list, so the loop is unaffected if an owner's handler changes the
    // macro meanwhile.
    const QList<TKeyMacroEntry> entries = KeyMacro().Entries();
    // A single undo or redo entry makes the whole macro run without the update bracket, not just
    // that entry.
    const bool bUndo = std::any_of(entries.begin(), entries.end(),
        [](const TKeyMacroEntry &e) { return e.nCommand == ecUndo || e.nCommand == ecRedo; });
    std::optional<TUpdateBracket> bracket;
    if (!bUndo)
        bracket.emplace(*this);
    WithBatchedChanges([this, &entries] { PlayEntries(entries); });
    // Ends the update before the repaint is requested. If an entry raises, the optional's
    // destructor ends it instead.
    bracket.reset();
    viewport()->update();
}

void TCodeAssistEditor::PlayEntries(const QList<TKeyMacroEntry> &entries)
{
    for (const TKeyMacroEntry &entry : entries) {
        // The owner is asked first for each entry, with bHandled starting as false, so an entry it
        // leaves alone runs below.
        if (m_OnUserKeyMacroCommand) {
            bool bHandled = false;
            m_OnUserKeyMacroCommand(this, entry.nCommand, entry.sText, bHandled);
            if (bHandled)
                continue;
        }
        switch (entry.nCommand) {
        case ecGotoXY: {
            const qsizetype comma = entry.sText.indexOf(u',');
            bool bOkX = false;
            bool bOkY = false;
            const int dx = entry.sText.left(comma < 0 ? entry.sText.size() : comma).trimmed().toInt(&bOkX);
            const int dy = comma < 0 ? 0 : entry.sText.mid(comma + 1).trimmed().toInt(&bOkY);
            // Both offsets must parse before the caret moves: "5" and "5,x" both raise. That ends
            // the playback, and nothing here takes back the entries already played.
            if (!bOkX || !bOkY)
                throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(entry.sText));
            ExecuteCommand(ecGotoXY, QChar(), CaretXY() + QPoint(dx, dy));
            break;
        }
        case ecCopy:
        case ecCut:
        case ecPaste:
            // Another program may hold the clipboard for a moment, so these three are retried
            // where the other commands fail at once.
            ExecuteRetried(entry.nCommand, entry.sText);
            break;
        case ecChar:
            ExecuteCommand(ecChar, entry.sText.isEmpty() ? QChar() : entry.sText[0], entry.sText);
            break;
        case ecString:
            InsertText(entry.sText);
            break;
        default:
            ExecuteCommand(entry.nCommand);
            break;
        }
    }
}
