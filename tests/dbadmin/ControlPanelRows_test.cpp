/*
 * Opens a canned result holding a byte column beside a text column, and checks the texts
 * ReadPanelRows makes of the bytes and how Value finds a cell.
 */
#include "core/DataSet.h"
#include "dbadmin/panel/ControlPanelRows.h"
#include "support/FakeVendorConnection.h"

#include <QLocale>

#include <gtest/gtest.h>

TEST(ControlPanelRows, BinaryValuesReadAsUtf8ThenTheLegacyCodePageElseEmpty)
{
    const QLocale Previous;
    // The second case's bytes are 日本 in Shift_JIS and not valid UTF-8; they need the Japanese
    // locale to be readable.
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    TCannedResult Result;
    Result.Column(QStringLiteral("Bytes"), ftVarBytes, 20).Column(QStringLiteral("Text"));
    const struct
    {
        QByteArray Bytes;
        QString sExpected;
    } cases[] = {
        { QStringLiteral("日本").toUtf8(), QStringLiteral("日本") },
        { QByteArray("\x93\xFA\x96\x7B"), QStringLiteral("日本") },
        { QByteArray("\xFF\xFF"), QString() },
    };
    for (const auto &c : cases)
        Result.Row({ c.Bytes, QStringLiteral("plain") });
    const std::unique_ptr<TDataSet> DataSet = Result.Open();
    const TPanelRows Rows = ReadPanelRows(*DataSet);
    // Restored before the first assertion, as a failing ASSERT would leave the process-wide
    // default changed.
    QLocale::setDefault(Previous);

    EXPECT_EQ(Rows.ssColumns, (QStringList { QStringLiteral("Bytes"), QStringLiteral("Text") }));
    ASSERT_EQ(Rows.Rows.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(Rows.Rows.at(i).at(0), cases[i].sExpected) << i;
        // "text" finds the column "Text".
        EXPECT_EQ(Rows.Value(int(i), QStringLiteral("text")), QStringLiteral("plain"));
        EXPECT_EQ(Rows.Value(int(i), QStringLiteral("missing")), QString());
    }
}
