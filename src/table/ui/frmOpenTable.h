#pragma once

#include <QDialog>
#include <QStringList>

class QComboBox;
class QPushButton;
class TKqExConnection;

// Names a table of a connection by schema and table and gives its quoted
// full name, from which the main window opens a table window.
class TfrmOpenTable : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmOpenTable(QWidget *pParent = nullptr);

    // Lists the connection's schemas (the first equal to sSchemaName, in any
    // case, selected; none when no entry is) and the tables of the schema
    // shown, then shows the dialog modally; its result.
    int ShowModalEx(TKqExConnection &Connection, const QString &sSchemaName);
    // Lists lays the lists out without showing the dialog (ShowModalEx's
    // first part).
    void Prepare(TKqExConnection &Connection, const QString &sSchemaName);
    // The quoted schema-qualified name of the table typed or chosen: a listed
    // name equal to the text, else one equal ignoring case (its spelling
    // wins); empty when none is.
    QString FullTableName() const;
    // Refills the table list for the schema shown (all schemas when empty).
    void EnumTableList();

    QComboBox *SchemaBox() const { return cbSchema; }
    QComboBox *TableBox() const { return cbTableList; }

private:
    TKqExConnection *m_Connection = nullptr;
    QStringList m_ssTables;
    QComboBox *cbSchema = nullptr;
    QComboBox *cbTableList = nullptr;
    QPushButton *btOk = nullptr;
    QPushButton *btCancel = nullptr;
};
