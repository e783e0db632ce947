#pragma once

#include "ui/components/SmallDialog.h"

#include <functional>

class QLineEdit;
class TBitBtn;
class TKqExConnection;
class TValueListEditor;

// The modal dialog that edits one table's comment and its columns'
// comments through the vendor's comment statements.
class TfrmEditComment : public TSmallDialog
{
    Q_OBJECT
public:
    explicit TfrmEditComment(QWidget *pOwner = nullptr);

    // Reads the comments (a failing read raises before the dialog shows),
    // shows the dialog; OK writes every comment. The modal result.
    int ShowModalEx(TKqExConnection &Connection, const QString &sFullTableName);
    // Writes the table's and every column's comment, then closes; a failing
    // write closes too and passes on, the earlier writes kept.
    void btOkClick();
    // The first line of a comment, as the database tree shows it.
    static QString TreeComment(const QString &sComment);

    // Told the written table comment (the main window updates its tree).
    std::function<void(TKqExConnection &, const QString &sFullTableName, const QString &sComment)> OnWritten;

    QLineEdit *txTableName;
    QLineEdit *txTableComment;
    TValueListEditor *vleColumnComment;
    TBitBtn *btTbML;
    TBitBtn *btColML;
    TBitBtn *btOk;
    TBitBtn *btCancel;

private:
    void PlaceColumnButton();

    TKqExConnection *m_Connection = nullptr;
    QString m_sFullTableName;
};

// The modal dialog that edits the comments of all tables of one schema.
class TfrmEditTableComments : public TSmallDialog
{
    Q_OBJECT
public:
    explicit TfrmEditTableComments(QWidget *pOwner = nullptr);

    int ShowModalEx(TKqExConnection &Connection, const QString &sSchemaName);
    // Writes every row's comment; a table that fails gets its own warning
    // and the others are still written.
    void btOkClick();

    QLineEdit *txSchemaName;
    TValueListEditor *vleTableComment;
    TBitBtn *btOk;
    TBitBtn *btCancel;

private:
    TKqExConnection *m_Connection = nullptr;
    QString m_sSchemaName;
};
