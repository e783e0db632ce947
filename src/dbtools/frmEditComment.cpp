/*
 * Edits database comments in two modal dialogs: one for a single table with its columns, one for
 * the tables of a schema. In both, ShowModalEx reads the catalog inside WaitForCatalogWork, fills
 * a value list and runs the dialog; OK turns the list back into rows and writes them through the
 * connection's vendor object. The connection and name that ShowModalEx stores are what btOkClick
 * works on, so without that call OK does nothing. The catalog closures get copies of names and
 * texts and hand results back through shared pointers; widgets are touched only outside them.
 */
#include "dbtools/frmEditComment.h"

#include "core/AppMessageBox.h"
#include "core/HandlerGuard.h"
#include "core/MessageBoxFlags.h"
#include "db/connection/ColumnList.h"
#include "db/connection/CommentDictionary.h"
#include "db/connection/DBVendorOp.h"
#include "db/connection/KqDBException.h"
#include "db/connection/KqExConnection.h"
#include "db/connection/TableList.h"
#include "shell/CatalogWait.h"
#include "ui/components/GradationBox.h"
#include "ui/components/ImageControls.h"
#include "ui/components/ModalResult.h"
#include "ui/components/ValueListEditor.h"
#include "ui/components/frmMultiLineInput.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <memory>

namespace {

TBitBtn *NewEllipsis(QWidget *pParent, const char *pName, const QString &sHint)
{
    auto *pButton = new TBitBtn(pParent);
    pButton->setObjectName(QLatin1String(pName));
    pButton->setText(QStringLiteral("..."));
    pButton->setToolTip(sHint);
    pButton->setFixedWidth(28);
    return pButton;
}

// Read-only rather than disabled, so the user can still select and copy the name.
QLineEdit *NewReadOnlyEdit(QWidget *pParent, const char *pName)
{
    auto *pEdit = new QLineEdit(pParent);
    pEdit->setObjectName(QLatin1String(pName));
    pEdit->setReadOnly(true);
    return pEdit;
}

// The rows of a value list: key and value.
QList<std::pair<QString, QString>> Rows(const TValueListEditor &List)
{
    QList<std::pair<QString, QString>> rows;
    for (const QString &sLine : List.Strings()) {
        const qsizetype nAt = sLine.indexOf(u'=');
        // Only the first "=" separates, so "NOTE=a=b" gives the key "NOTE" and the comment "a=b".
        // A line without "=" or with an empty key is dropped.
        if (nAt > 0)
            rows.append({ sLine.left(nAt), sLine.mid(nAt + 1) });
    }
    return rows;
}

// Replaces the whole list with "key=value" lines, the form Rows splits again. An empty comment
// gives "NAME=", which Rows still accepts as a row, so clearing a comment reaches the database
// too.
void FillRows(TValueListEditor &List, const QList<std::pair<QString, QString>> &Rows)
{
    QStringList ssLines;
    for (const auto &[sKey, sValue] : Rows)
        ssLines << sKey + u'=' + sValue;
    List.SetStrings(ssLines);
}

} // namespace

// ---- One table

TfrmEditComment::TfrmEditComment(QWidget *pOwner)
    : TSmallDialog(pOwner)
{
    setObjectName(QStringLiteral("frmEditComment"));
    setWindowTitle(QStringLiteral("コメントの編集"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    TGradationBox *pBox = CreateDialogBackground(*this);
    txTableName = NewReadOnlyEdit(pBox, "txTableName");
    txTableComment = new QLineEdit(pBox);
    txTableComment->setObjectName(QStringLiteral("txTableComment"));
    btTbML = NewEllipsis(pBox, "btTbML", QStringLiteral("テーブルコメントの複数行編集"));
    vleColumnComment = new TValueListEditor(pBox);
    vleColumnComment->setObjectName(QStringLiteral("vleColumnComment"));
    vleColumnComment->SetTitleCaptions({ QStringLiteral("カラム名"), QStringLiteral("コメント") });
    vleColumnComment->SetOptions(vleColumnComment->Options() | goEditing);
    vleColumnComment->SetColWidths(0, 180);
    vleColumnComment->SetColWidths(1, 360);
    // The button is a child of the viewport, so it lies over the cells and PlaceColumnButton can
    // use a cell rectangle as its geometry.
    btColML = NewEllipsis(vleColumnComment->viewport(), "btColML", QStringLiteral("カラムコメントの複数行編集"));
    CreateOkCancelButtons(*this, pBox, btOk, btCancel);
    // OK writes first; it closes the dialog itself.
    disconnect(btOk, &QPushButton::clicked, nullptr, nullptr);
    // btOkClick passes on what a failed write raises, and no exception may leave a Qt slot, hence
    // the guard.
    connect(btOk, &QPushButton::clicked, this, [this] { GuardHandler([this] { btOkClick(); }); });

    auto *pGrid = new QGridLayout(pBox);
    pGrid->addWidget(new QLabel(QStringLiteral("テーブル名"), pBox), 0, 0);
    pGrid->addWidget(txTableName, 0, 1, 1, 2);
    pGrid->addWidget(new QLabel(QStringLiteral("テーブルコメント"), pBox), 1, 0);
    pGrid->addWidget(txTableComment, 1, 1);
    pGrid->addWidget(btTbML, 1, 2);
    pGrid->addWidget(vleColumnComment, 2, 0, 1, 3);
    auto *pButtons = new QHBoxLayout;
    pButtons->addStretch(1);
    pButtons->addWidget(btOk);
    pButtons->addWidget(btCancel);
    pGrid->addLayout(pButtons, 3, 0, 1, 3);
    // The value list in row 2 takes the extra height when the dialog grows, the edits in column 1
    // the extra width.
    pGrid->setRowStretch(2, 1);
    pGrid->setColumnStretch(1, 1);
    resize(620, 460);
    SetupOkCancelButtons(*btOk, *btCancel);

    connect(btTbML, &QPushButton::clicked, this, [this] {
        // InputMultiLine edits sText in place; the edit field changes only when it returns true.
        QString sText = txTableComment->text();
        if (InputMultiLine(sText, QStringLiteral("テーブルコメント - ") + m_sFullTableName, this))
            txTableComment->setText(sText);
    });
    connect(btColML, &QPushButton::clicked, this, [this] {
        const int nRow = vleColumnComment->Row();
        // Row 0 holds the titles, and a row without a key names no column whose comment could be
        // edited.
        if (nRow < 1 || vleColumnComment->Keys(nRow).isEmpty())
            return;
        QString sText = vleColumnComment->Cells(1, nRow);
        if (InputMultiLine(sText, QStringLiteral("カラムコメント - ") + vleColumnComment->Keys(nRow), this))
            vleColumnComment->SetCells(1, nRow, sText);
    });
    vleColumnComment->OnSelectCell = [this](TCustomGrid *, int, int, bool &) {
        // The placement waits for the next turn of the event loop, so Row() and the cell rectangle
        // are read after the selection call has returned.
        QTimer::singleShot(0, this, [this] { PlaceColumnButton(); });
    };
}

// Cuts at whichever of tab, CR or LF comes first: each pass can only shorten the text, so the
// order of the three does not matter. "Orders\r\nold" becomes "Orders" at the CR, and the LF is
// then no longer found. A comment that starts with a break gives an empty string.
QString TfrmEditComment::TreeComment(const QString &sComment)
{
    QString s = sComment;
    for (const QChar c : { QChar(u'\t'), QChar(u'\r'), QChar(u'\n') })
        if (const qsizetype n = s.indexOf(c); n >= 0)
            s.truncate(n);
    return s;
}

// Puts the button at the right end of the current row's comment cell and as high as the cell; an
// empty rectangle hides it. QRect::right() is the last pixel inside, hence the + 1: with right()
// 359 and width 28 the button starts at 332 and covers 332 to 359.
void TfrmEditComment::PlaceColumnButton()
{
    const QRect cell = vleColumnComment->CellRect(1, vleColumnComment->Row());
    btColML->setVisible(!cell.isEmpty());
    if (!cell.isEmpty())
        btColML->setGeometry(cell.right() - btColML->width() + 1, cell.top(), btColML->width(), cell.height());
}

int TfrmEditComment::ShowModalEx(TKqExConnection &Connection, const QString &sFullTableName)
{
    m_Connection = &Connection;
    m_sFullTableName = sFullTableName;
    QString sSchema;
    QString sTable;
    // The schema is needed because table comments are read as a list for a whole schema.
    Connection.SepalateFullObjectName(sFullTableName, sSchema, sTable);
    auto sTableComment = std::make_shared<QString>();
    auto rows = std::make_shared<QList<std::pair<QString, QString>>>();
    WaitForCatalogWork(Connection, [&Connection, sSchema, sFullTableName, sTableComment, rows] {
        TDBVendorOp &vendor = *Connection.VendorOp();
        *sTableComment = vendor.CreateTableCommentList(Connection, sSchema)->Get(sFullTableName);
        const std::unique_ptr<TCommentDictionary> comments
            = vendor.CreateTableColumnComment(Connection, sFullTableName);
        const std::unique_ptr<TColumnList> columns = Connection.CreateTableColumnList(sFullTableName);
        // The column list decides which rows appear and in what order; the dictionary is only
        // asked by name.
        for (qsizetype i = 0; i < columns->Count(); ++i) {
            const QString sName = columns->GetColumnInfo(i)->Name();
            rows->append({ sName, comments->Get(sName) });
        }
    });
    txTableName->setText(sFullTableName);
    txTableComment->setText(*sTableComment);
    FillRows(*vleColumnComment, *rows);
    // A read-only connection may not be written to.
    btOk->setEnabled(!Connection.IsReadOnly());
    txTableComment->setFocus();
    // The timer fires once exec() runs its event loop; before the dialog is shown the list has no
    // final layout to take a cell rectangle from.
    QTimer::singleShot(0, this, [this] { PlaceColumnButton(); });
    return exec();
}

void TfrmEditComment::btOkClick()
{
    if (!m_Connection)
        return;
    TKqExConnection &connection = *m_Connection;
    const QString sFullTableName = m_sFullTableName;
    const QString sComment = txTableComment->text();
    // The rows are copied out of the widget here, so the closure below needs no access to it.
    const QList<std::pair<QString, QString>> rows = Rows(*vleColumnComment);
    try {
        WaitForCatalogWork(connection, [&connection, sFullTableName, sComment, rows] {
            TDBVendorOp &vendor = *connection.VendorOp();
            // The table comment goes first, then the columns in list order. The first exception
            // ends the closure, and the columns after it stay unwritten.
            vendor.SetTableComment(connection, sFullTableName, sComment);
            for (const auto &[sColumn, sColumnComment] : rows)
                vendor.SetTableColumnComment(connection, sFullTableName, sColumn, sColumnComment);
        });
    } catch (...) {
        // done() sets the result and hides the dialog but returns here, so the rethrow still
        // reaches the guard around the slot. OnWritten is not called on this path.
        done(mrOk);
        throw;
    }
    // The callback gets the shortened text for display, while the database got the full one. It is
    // left out for a connection that has an ER document.
    if (OnWritten && !connection.ERDocument())
        OnWritten(connection, sFullTableName, TreeComment(sComment));
    done(mrOk);
}

// ---- All tables of a schema

TfrmEditTableComments::TfrmEditTableComments(QWidget *pOwner)
    : TSmallDialog(pOwner)
{
    setObjectName(QStringLiteral("frmEditTableComments"));
    setWindowTitle(QStringLiteral("一覧でテーブルコメントの編集"));
    TGradationBox *pBox = CreateDialogBackground(*this);
    txSchemaName = NewReadOnlyEdit(pBox, "txSchemaName");
    vleTableComment = new TValueListEditor(pBox);
    vleTableComment->setObjectName(QStringLiteral("vleTableComment"));
    vleTableComment->SetTitleCaptions({ QStringLiteral("テーブル名"), QStringLiteral("コメント") });
    vleTableComment->SetOptions(vleTableComment->Options() | goEditing);
    vleTableComment->SetColWidths(0, 200);
    vleTableComment->SetColWidths(1, 360);
    CreateOkCancelButtons(*this, pBox, btOk, btCancel);
    // Drops the button's existing connections, so a click cannot close the dialog before btOkClick
    // has written.
    disconnect(btOk, &QPushButton::clicked, nullptr, nullptr);
    connect(btOk, &QPushButton::clicked, this, [this] { GuardHandler([this] { btOkClick(); }); });
    auto *pGrid = new QGridLayout(pBox);
    pGrid->addWidget(new QLabel(QStringLiteral("スキーマ名"), pBox), 0, 0);
    pGrid->addWidget(txSchemaName, 0, 1);
    pGrid->addWidget(vleTableComment, 1, 0, 1, 2);
    auto *pButtons = new QHBoxLayout;
    pButtons->addStretch(1);
    pButtons->addWidget(btOk);
    pButtons->addWidget(btCancel);
    pGrid->addLayout(pButtons, 2, 0, 1, 2);
    pGrid->setRowStretch(1, 1);
    resize(620, 460);
    SetupOkCancelButtons(*btOk, *btCancel);
}

int TfrmEditTableComments::ShowModalEx(TKqExConnection &Connection, const QString &sSchemaName)
{
    m_Connection = &Connection;
    m_sSchemaName = sSchemaName;
    txSchemaName->setText(sSchemaName);
    auto rows = std::make_shared<QList<std::pair<QString, QString>>>();
    WaitForCatalogWork(Connection, [&Connection, sSchemaName, rows] {
        const std::unique_ptr<TTableList> tables = Connection.CreateTableList(sSchemaName, true, true);
        const std::unique_ptr<TCommentDictionary> comments
            = Connection.VendorOp()->CreateTableCommentList(Connection, sSchemaName);
        for (qsizetype i = 0; i < tables->Count(); ++i) {
            // A synonym gets no row, so the list does not offer it for editing.
            if (tables->GetTableInfo(i)->IsSynonym())
                continue;
            // The full name finds the comment, but the row shows the bare table name; btOkClick
            // builds the full name again from the stored schema.
            const QString sFull = tables->TableList().Strings(i);
            QString sSchema;
            QString sTable;
            Connection.SepalateFullObjectName(sFull, sSchema, sTable);
            rows->append({ sTable, comments->Get(sFull) });
        }
    });
    FillRows(*vleTableComment, *rows);
    // On a read-only connection the comments can still be looked at, but OK stays off.
    btOk->setEnabled(!Connection.IsReadOnly());
    return exec();
}

void TfrmEditTableComments::btOkClick()
{
    if (!m_Connection)
        return;
    TKqExConnection &connection = *m_Connection;
    // Rows are written whether or not they were changed, each in its own catalog call, so one
    // failure can be caught without ending the loop.
    for (const auto &[sTable, sComment] : Rows(*vleTableComment)) {
        const QString sFull = connection.SafedFullObjectName(m_sSchemaName, sTable);
        try {
            WaitForCatalogWork(connection, [&connection, sFull, sComment] {
                connection.VendorOp()->SetTableComment(connection, sFull, sComment);
            });
        } catch (const EVelqAbort &) {
            // This handler stands before the general one, so an abort is not shown as a warning.
            // It leaves the loop: the remaining rows are not written, and done() is not reached,
            // so the dialog stays open.
            throw;
        } catch (const std::exception &e) {
            AppMessageBox(ExceptionMessage(e), MB_OK | MB_ICONWARNING);
        }
    }
    // Reached even if some tables failed; their warnings have been shown by then.
    done(mrOk);
}
