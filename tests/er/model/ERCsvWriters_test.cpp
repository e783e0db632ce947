/*
 * Builds one document full of awkward cases, has it write its five CSV exports and compares the
 * files line by line. The fixture's document and temporary directory are shared by both tests. The
 * files are read back as raw bytes, so the byte-order mark and the CRLF line ends are checked too.
 * The second test covers the choice of encoding and a path that can't be opened.
 */
#include "ERTestSupport.h"

#include "core/Encoding.h"
#include "er/model/ERView.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace ERTest;

QByteArray ReadFile(const QString &sPath)
{
    QFile file(sPath);
    // A file that can't be opened reads as empty, so a missing export shows up as a failed
    // comparison and not as an error here.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList Lines(const QString &sPath)
{
    QStringList lines = QString::fromUtf8(ReadFile(sPath)).split(QStringLiteral("\r\n"));
    // Each record ends with CRLF, so the split leaves one empty piece at the end. Only that one is
    // dropped; an extra blank line would still show in the comparison.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

class ERCsvWritersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Doc.SetProjectName(QStringLiteral("Proj"));
        TEREntity *Orders = AddEntity(Doc, "a.b.c", {{"ID", 0, true}, {"NOTE"}});
        Orders->SetLName(QStringLiteral("Orders"));
        // The quotes, the comma and the line break each need CSV quoting, all in one field.
        Orders->Comment = QStringLiteral("say \"hi\",\r\nbye");
        // A disabled attribute gets no row in the column export, though the index below still
        // names NOTE and is written with it.
        Orders->GetAttribute(1)->Enable = false;
        Orders->AddIndex(QStringLiteral("UX"), 2, QStringLiteral("ID,NOTE DESC"), QString());
        Doc.Add(std::make_unique<TERView>(&Doc, QStringLiteral("V"), QString()));
        TEREntity *Hidden = AddEntity(Doc, "HIDDEN", {{"X"}});
        // With NoDDL set, HIDDEN stays out of the table list even when chosen by name.
        Hidden->NoDDL = true;
        auto Common = std::make_unique<TERAttribute>();
        // The entity already has ID, so this common attribute is a duplicate in another case. The
        // column export lists ID once and gives STAMP position 2.
        Common->PName = QStringLiteral("id");
        Doc.CommonAttributes().AddAttribute(std::move(Common));
        auto Stamp = std::make_unique<TERAttribute>();
        Stamp->PName = QStringLiteral("STAMP");
        Doc.CommonAttributes().AddAttribute(std::move(Stamp));
        TERRelation *ToHidden = AddRelation(Doc, "a.b.c", "HIDDEN", "ID", "X");
        ToHidden->PName = QStringLiteral("dbo.FK1");
        ToHidden->RelationType1 = rtOne;
        ToHidden->RelationType2 = rtFixedN;
        ToHidden->Cardinarity2 = QStringLiteral("3");
        ToHidden->FkOnDeleteOption = QStringLiteral("CASCADE");
        // Neither name belongs to an entity, and this relation must not appear in the relation
        // export.
        AddRelation(Doc, "OTHER", "ELSE");
        Doc.AddDomain(std::make_unique<TERDomain>(TERDomain{QStringLiteral("MONEY"), QStringLiteral("PRICE"), QStringLiteral("@DECIMAL(12,2)"), QString()}));
    }
    QString File(const char *pszName) const { return Dir.filePath(QLatin1String(pszName)); }

    QTemporaryDir Dir;
    TERDocument Doc;
    // Names are matched without regard to case, and "none" matches nothing, which must be passed
    // over silently.
    const QStringList Chosen = {QStringLiteral("A.B.C"), QStringLiteral("v"), QStringLiteral("hidden"), QStringLiteral("none")};
};

TEST_F(ERCsvWritersTest, FiveFiles)
{
    Doc.OutputEntityListCSV(Chosen, File("t.csv"), TEncoding::UTF8());
    Doc.OutputEntityAttributeCSV(Chosen, File("c.csv"), TEncoding::UTF8(), true);
    Doc.OutputEntityIndexCSV(Chosen, File("i.csv"), TEncoding::UTF8());
    // Relations are picked by the entity at the referencing end. HIDDEN gets its row here although
    // its NoDDL flag keeps it out of the table list.
    Doc.OutputEntityRelationCSV({QStringLiteral("hidden")}, File("f.csv"), TEncoding::UTF8());
    Doc.OutputEntityDomainCSV({}, File("d.csv"), TEncoding::UTF8());

    EXPECT_TRUE(ReadFile(File("t.csv")).startsWith("\xEF\xBB\xBFTABLE_CATALOG,"));
    const QString sBom = QString::fromUtf8("\xEF\xBB\xBF");
    // The line break inside the quoted description also splits in Lines, so one record takes two
    // list items. The name a.b.c is cut at its first dot, into a and b.c.
    EXPECT_EQ(Lines(File("t.csv")),
        QStringList({sBom + "TABLE_CATALOG,TABLE_SCHEMA,TABLE_NAME,LOGICAL_NAME,TABLE_TYPE,DESCRIPTION,TAG",
            "Proj,a,b.c,Orders,BASE TABLE,\"say \"\"hi\"\",", "bye\",", "Proj,,V,,VIEW,,"}));
    EXPECT_EQ(Lines(File("c.csv")),
        QStringList({sBom + "TABLE_CATALOG,TABLE_SCHEMA,TABLE_NAME,COLUMN_NAME,LOGICAL_NAME,ORDINAL_POSITION,"
                            "COLUMN_DEFAULT,IS_NULLABLE,DATA_TYPE,KEY_POSITION,DESCRIPTION",
            "Proj,a,b.c,ID,,1,,NO,,1,", "Proj,a,b.c,STAMP,,2,,YES,,," }));
    EXPECT_EQ(Lines(File("i.csv")),
        QStringList({sBom + "TABLE_CATALOG,TABLE_SCHEMA,TABLE_NAME,INDEX_NAME,COLUMNS,IS_PRIMARY_KEY,UNIQUE,CREATE_OPTION",
            "Proj,a,b.c,UX,\"ID,NOTE DESC\",,Constraint,"}));
    EXPECT_EQ(Lines(File("f.csv")),
        QStringList({sBom + "CONSTRAINT_CATALOG,CONSTRAINT_SCHEMA,CONSTRAINT_NAME,TABLE_SCHEMA,TABLE_NAME,COLUMNS,"
                            "CARDINARITY,REFERENCED_TABLE_SCHEMA,REFERENCED_TABLE_NAME,REFERENCED_COLUMNS,"
                            "REFERENCED_CARDINARITY,CAPTION,UPDATE_RULE,DELETE_RULE",
            "Proj,dbo,FK1,,HIDDEN,X,FIXED(3),a,b.c,ID,1,,,CASCADE"}));
    EXPECT_EQ(Lines(File("d.csv")),
        QStringList({sBom + "DOMAIN_CATALOG,DOMAIN_SCHEMA,DOMAIN_NAME,COLUMN_NAME,DATA_TYPE,DESCRIPTION",
            "Proj,,MONEY,PRICE,\"@DECIMAL(12,2)\","}));
}

TEST_F(ERCsvWritersTest, EncodingsAndFileErrors)
{
    // Code page 1252 has no byte-order mark, so the file begins directly with the header.
    Doc.OutputEntityDomainCSV({}, File("plain.csv"), TEncoding::GetEncoding(1252).get());
    EXPECT_TRUE(ReadFile(File("plain.csv")).startsWith("DOMAIN_CATALOG,"));
    Doc.OutputEntityDomainCSV({}, File("wide.csv"), TEncoding::Unicode());
    EXPECT_TRUE(ReadFile(File("wide.csv")).startsWith("\xFF\xFE"));

    Doc.OutputEntityListCSV(Chosen, File("t.csv"), nullptr);
    const QByteArray before = ReadFile(File("t.csv"));
    // The directory doesn't exist, so the writer must throw, and the export written before it must
    // keep its bytes.
    EXPECT_THROW(Doc.OutputEntityIndexCSV(Chosen, File("missing/dir/i.csv"), nullptr), EVelqError);
    EXPECT_EQ(ReadFile(File("t.csv")), before);
}

} // namespace
