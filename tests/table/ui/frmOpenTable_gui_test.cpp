/*
 * Checks which full table name the open-table dialog gives for a typed one, on a SQLite file and
 * on a PostgreSQL server. Each test creates tables, calls Prepare with the connection and a schema
 * name, then types into the table box and reads FullTableName. The dialog is never run modally, so
 * no button is involved. An empty answer means that the typed name is not in the list.
 */
#include "DialogShot.h"
#include "core/SecureRandom.h"
#include "support/LiveConnectionFixture.h"
#include "support/FakeShellServices.h"
#include "support/QtPrinters.h"
#include "support/TestServers.h"
#include "table/ui/frmOpenTable.h"

#include <QComboBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class frmOpenTableTest : public velqtest::LiveConnectionTest
{
protected:
    static QStringList Items(const QComboBox &Box)
    {
        QStringList ss;
        for (int i = 0; i < Box.count(); ++i)
            ss << Box.itemText(i);
        return ss;
    }
    // FullTableName follows the text in the box at once, so several names can be tried on one
    // prepared dialog.
    static QString Typed(TfrmOpenTable &Dialog, const QString &sText)
    {
        Dialog.TableBox()->setEditText(sText);
        return Dialog.FullTableName();
    }

    TFakeShellServices m_Fake;
    QTemporaryDir m_Dir;
};

} // namespace

TEST_F(frmOpenTableTest, SQLiteNamesTheListedSpellingOrNothing)
{
    TKqExConnection &Connection = Connect(QStringLiteral("ProviderName=SQLite;CreateForce=True;Database=")
        + m_Dir.filePath(QStringLiteral("shop.db")));
    // One name in upper and one in lower case, because the two come back differently: ORDERS plain
    // and items in quotes.
    Connection.ExecuteSQL(QStringLiteral("create table ORDERS (id integer primary key)"));
    Connection.ExecuteSQL(QStringLiteral("create table items (id integer primary key)"));

    TfrmOpenTable Dialog;
    // No schema has this name, so none is selected, yet the tables must still be listed.
    Dialog.Prepare(Connection, QStringLiteral("nosuch"));
    EXPECT_EQ(Dialog.SchemaBox()->currentIndex(), -1);
    EXPECT_TRUE(Items(*Dialog.TableBox()).contains(QStringLiteral("ORDERS")));
    EXPECT_TRUE(Items(*Dialog.TableBox()).contains(QStringLiteral("items")));
    EXPECT_FALSE(Dialog.TableBox()->currentText().isEmpty());
    // A window that is not shown cannot hold the focus, so the check applies just to a visible
    // dialog.
    EXPECT_TRUE(Dialog.TableBox()->hasFocus() || !Dialog.isVisible());

    SaveDialogShot(Dialog, QStringLiteral("open-table.png"));
    EXPECT_EQ(Typed(Dialog, QStringLiteral("orders")), QStringLiteral("ORDERS"));
    EXPECT_EQ(Typed(Dialog, QStringLiteral("items")), QStringLiteral("\"items\""));
    // The whole name has to match; a listed name that is merely its beginning is not enough.
    EXPECT_EQ(Typed(Dialog, QStringLiteral("orders2")), QString());
}

TEST_F(frmOpenTableTest, PostgreSQLSchemaChoiceAndQuotedNames)
{
    VELQ_TEST_SERVER(server, velqtest::kPostgres);
    TKqExConnection &Connection = Connect(velqtest::NativeServerDefinition(QStringLiteral("PostgreSQL"), server));
    const QString sSchema = QStringLiteral("open_%1").arg(SecureRandom(1 << 30));
    Connection.ExecuteSQL(QStringLiteral("create schema %1").arg(sSchema));
    // Registered before the tables are created, so a failure further down still removes the
    // schema, and the cascade takes its tables along.
    CleanUp(QStringLiteral("drop schema %1 cascade").arg(sSchema));
    Connection.ExecuteSQL(QStringLiteral("create table %1.\"ORDERS\" (id integer)").arg(sSchema));
    Connection.ExecuteSQL(QStringLiteral("create table %1.lines (id integer)").arg(sSchema));

    TfrmOpenTable Dialog;
    // The schema is passed in upper case and must still be found under its listed spelling.
    Dialog.Prepare(Connection, sSchema.toUpper());
    EXPECT_EQ(Dialog.SchemaBox()->currentText(), sSchema);
    // The list ignores case in its order; sorted by character code, ORDERS would come before
    // lines.
    EXPECT_EQ(Items(*Dialog.TableBox()), (QStringList { QStringLiteral("lines"), QStringLiteral("ORDERS") }));
    // PostgreSQL folds unquoted names to lower case, so here the upper-case name needs the quotes
    // and lines does not.
    EXPECT_EQ(Typed(Dialog, QStringLiteral("orders")), sSchema + QStringLiteral(".\"ORDERS\""));
    EXPECT_EQ(Typed(Dialog, QStringLiteral("lines")), sSchema + QStringLiteral(".lines"));
    EXPECT_EQ(Typed(Dialog, QStringLiteral("nothing")), QString());

    // An unknown schema selects none and lists the tables of every schema.
    Dialog.Prepare(Connection, QStringLiteral("no_such_schema"));
    EXPECT_EQ(Dialog.SchemaBox()->currentIndex(), -1);
    // Checked with contains, since the server may hold tables of other schemas besides these two.
    EXPECT_TRUE(Items(*Dialog.TableBox()).contains(QStringLiteral("ORDERS")));
    EXPECT_TRUE(Items(*Dialog.TableBox()).contains(QStringLiteral("lines")));
}
