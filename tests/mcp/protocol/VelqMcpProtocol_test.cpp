/*
 * Covers both halves of the line protocol: building and reading the JSON messages, and carrying
 * them as lines over a local socket. The message tests compare complete texts, so member order and
 * the treatment of absent values are part of what is fixed. The stream tests run on a connected
 * socket pair, where the test plays the peer with plain reads and writes and decides when data
 * arrives, stalls or ends.
 */
#include "mcp/protocol/VelqMcpProtocol.h"

#include <QElapsedTimer>
#include <QLocalSocket>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <thread>
#include <unistd.h>

TEST(VelqMcpMessage, RequestLinesAreExact)
{
    TMcpJson params = TMcpJson::Object();
    params.Insert(QStringLiteral("connection"), QStringLiteral("pg"));
    params.Insert(QStringLiteral("schema"), QStringLiteral("public"));
    // A timeout of 0 leaves the member out altogether, and null parameters are sent as an empty
    // object, as the second request shows.
    EXPECT_EQ(TVelqMcpMessage::CreateRequestJson(1, QStringLiteral("listTables"), params, 30000).ToJson(),
              QStringLiteral(R"({"id":1,"method":"listTables","timeout":30000,"params":{"connection":"pg","schema":"public"}})"));
    EXPECT_EQ(TVelqMcpMessage::CreateRequestJson(2, QStringLiteral("ping"), TMcpJson(), 0).ToJson(),
              QStringLiteral(R"({"id":2,"method":"ping","params":{}})"));
    EXPECT_EQ(TVelqMcpMessage::GetErrorText(0, QStringLiteral("x")), QStringLiteral(R"({"id":0,"error":{"message":"x"}})"));
    EXPECT_EQ(TVelqMcpMessage::GetResultText(3, TVelqMcpMessage::CreateStringJson(QStringLiteral("k"), QString::fromUtf8("社員"))),
              QStringLiteral(R"({"id":3,"result":{"k":"\u793e\u54e1"}})"));
}

TEST(VelqMcpMessage, ParameterGettersFallBackToDefaults)
{
    // Each row gives a request and what the getters must return for it. A value of the wrong type
    // counts as absent: 7 is no string, "9" and 2.5 are no integers, 1 is no boolean. 99999999999
    // does not fit an int and also yields the default 5. A valid string keeps its surrounding
    // blanks.
    const struct
    {
        const char *szRequest;
        const char *szString;
        int nPreview;
        bool bOrdered;
    } cases[] = {
        { R"({"id":1})", "", 5, false },
        { R"({"id":1,"params":[1]})", "", 5, false },
        { R"({"id":1,"params":{"connection":7,"previewRows":"9","ordered":1}})", "", 5, false },
        { R"({"id":1,"params":{"connection":null,"previewRows":2.5,"ordered":null}})", "", 5, false },
        { R"({"id":1,"params":{"connection":" pg ","previewRows":9,"ordered":true}})", " pg ", 9, true },
        { R"({"id":1,"params":{"previewRows":99999999999}})", "", 5, false },
    };
    for (const auto &c : cases) {
        const TMcpJson req = TMcpJson::Parse(c.szRequest);
        EXPECT_EQ(TVelqMcpMessage::GetParamString(req, QStringLiteral("connection")), QString::fromUtf8(c.szString)) << c.szRequest;
        EXPECT_EQ(TVelqMcpMessage::GetParamInteger(req, QStringLiteral("previewRows"), 5), c.nPreview) << c.szRequest;
        // None of the rows contains this name, so the default must come back whatever the shape of
        // the request.
        EXPECT_EQ(TVelqMcpMessage::GetParamInteger(req, QStringLiteral("repeat"), 1), 1);
        EXPECT_EQ(TVelqMcpMessage::GetParamBoolean(req, QStringLiteral("ordered"), false), c.bOrdered) << c.szRequest;
    }
}

TEST(VelqMcpMessage, RecordsKeepTheirMemberOrders)
{
    TVelqMcpForeignKeyInfoList fks;
    // The list owns the record and hands out a pointer to fill in. The pointer is used again after
    // a second record was added, so adding must not move existing ones.
    TVelqMcpForeignKeyInfo *fk = fks.CreateForeignKey();
    fk->Name = QStringLiteral("fk1");
    fk->PkTableName = QStringLiteral("p");
    fk->PkColumns = QStringLiteral("A, B");
    fk->FkTableName = QStringLiteral("c");
    // The column text is split at commas with quoting respected: "x,y" stays one column and z is
    // the second, while the blank in "A, B" is dropped.
    fk->FkColumns = QStringLiteral(R"("x,y",z)");
    TVelqMcpForeignKeyInfo *fk2 = fks.CreateForeignKey();
    EXPECT_EQ(TVelqMcpMessage::GetItemsText(TVelqMcpMessage::CreateForeignKeyArrayJson(fks)),
              QStringLiteral(R"([{"name":"fk1","pkSchemaName":"","pkTableName":"p","pkColumns":["A","B"],"fkSchemaName":"","fkTableName":"c","fkColumns":["x,y","z"],"deleteRule":"","updateRule":""},)"
                             R"({"name":"","pkSchemaName":"","pkTableName":"","pkColumns":[],"fkSchemaName":"","fkTableName":"","fkColumns":[],"deleteRule":"","updateRule":""}])"));
    // The lookup goes by the composed key, not by the name alone, so "fk1" is not found.
    EXPECT_TRUE(fks.ContainsKey(fk->GetKey()));
    EXPECT_FALSE(fks.ContainsKey(QStringLiteral("fk1")));
    EXPECT_NE(fk->GetKey(), fk2->GetKey());

    TVelqMcpIndexInfoList indexes;
    TVelqMcpIndexInfo *ix = indexes.CreateIndex();
    ix->Name = QStringLiteral("ix");
    ix->IsUnique = true;
    ix->CreateIndexColumn()->Name = QStringLiteral("a");
    // This call adds a second column instead of changing the first; it therefore has an empty name
    // and only the descending flag.
    ix->CreateIndexColumn()->Descending = true;
    EXPECT_EQ(TVelqMcpMessage::CreateIndexArrayJson(indexes).ToJson(),
              QStringLiteral(R"({"items":[{"name":"ix","isPrimaryKey":false,"isUnique":true,"isUniqueConstraint":false,"option":"","columns":[{"name":"a","descending":false,"isInclude":false},{"name":"","descending":true,"isInclude":false}]}]})"));

    TVelqMcpExplainNodeList nodes;
    TVelqMcpExplainNode *root = nodes.CreateNode();
    root->Text = QStringLiteral("Hash Join");
    root->CreateChild()->Text = QStringLiteral("Seq Scan");
    // A node without children is written without the member, not with an empty array.
    EXPECT_EQ(TVelqMcpMessage::GetItemsText(TVelqMcpMessage::CreateExplainArrayJson(nodes)),
              QStringLiteral(R"([{"text":"Hash Join","children":[{"text":"Seq Scan"}]}])"));

    TVelqMcpColumnInfoList columns;
    columns.CreateColumn()->Name = QStringLiteral("id");
    EXPECT_EQ(TVelqMcpMessage::GetItemsText(TVelqMcpMessage::CreateColumnArrayJson(columns)),
              QStringLiteral(R"([{"name":"id","dataType":"","notNull":false,"defaultValue":"","isVirtualColumn":false,"virtualColumnDef":"","isPrimaryKey":false,"comment":""}])"));
    TVelqMcpTableInfoList tables;
    tables.CreateTable()->ObjectType = QStringLiteral("VIEW");
    EXPECT_EQ(TVelqMcpMessage::GetItemsText(TVelqMcpMessage::CreateTableArrayJson(tables)),
              QStringLiteral(R"([{"name":"","schemaName":"","objectType":"VIEW","comment":""}])"));
    // The two lists are paired by position; where the second is shorter, the connection string is
    // empty.
    EXPECT_EQ(TVelqMcpMessage::CreateConnectionArrayJson({ QStringLiteral("a"), QStringLiteral("b") }, { QStringLiteral("s") }).ToJson(),
              QStringLiteral(R"({"items":[{"name":"a","connectionString":"s"},{"name":"b","connectionString":""}]})"));
    EXPECT_EQ(TVelqMcpMessage::CreateConnectionInfoJson({ QStringLiteral("pg"), QStringLiteral("PostgreSQL"), QStringLiteral("15"), QStringLiteral("public") }).ToJson(),
              QStringLiteral(R"({"name":"pg","dbms":"PostgreSQL","version":"15","currentSchema":"public"})"));
    EXPECT_EQ(TVelqMcpMessage::CreateSqlErrorJson({ true, QStringLiteral("e"), QStringLiteral("s"), QStringLiteral("c") }).ToJson(),
              QStringLiteral(R"({"hasError":true,"errorMessage":"e","sql":"s","caption":"c"})"));

    // An object without items still gives a valid empty array, and below, a null member reads as
    // an empty string.
    EXPECT_EQ(TVelqMcpMessage::GetItemsText(TMcpJson::Object()), QStringLiteral("[]"));
    EXPECT_EQ(TVelqMcpMessage::GetStringValue(TMcpJson::Parse(R"({"a":null,"b":"x"})"), QStringLiteral("a")), QString());
    EXPECT_EQ(TVelqMcpMessage::GetStringValue(TMcpJson::Parse(R"({"a":null,"b":"x"})"), QStringLiteral("b")), QStringLiteral("x"));
}

namespace {

// A connected pair: the stream's side as a QLocalSocket, the peer as a raw
// descriptor that the test writes to and closes.
class PipeStreamTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        int fds[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        // From here the QLocalSocket owns the first descriptor and closes it; the second one
        // remains the fixture's to close.
        ASSERT_TRUE(m_Socket.setSocketDescriptor(fds[0]));
        m_nPeer = fds[1];
    }
    void TearDown() override
    {
        ClosePeer();
    }
    void Send(const QByteArray &data) const
    {
        // Demands that the whole block is accepted in one write, so a test never continues with
        // half its data sent.
        ASSERT_EQ(::write(m_nPeer, data.constData(), static_cast<size_t>(data.size())), data.size());
    }
    void ClosePeer()
    {
        // The -1 marks a closed peer, so a test may close it early and TearDown will not close the
        // number again, which might by then belong to another file.
        if (m_nPeer >= 0)
            ::close(m_nPeer);
        m_nPeer = -1;
    }

    QLocalSocket m_Socket;
    int m_nPeer = -1;
};

} // namespace

TEST_F(PipeStreamTest, SplitsLinesAndStripsCarriageReturns)
{
    TVelqMcpPipeStream stream(m_Socket);
    // All four lines arrive in one write, so the stream must hold what follows the first line for
    // later calls. Every carriage return directly before the line feed is stripped, two in
    // "third", but one inside a line stays.
    Send("first\nsecond\r\nthird\r\r\nin\rner\n");
    QString s;
    ASSERT_TRUE(stream.ReadLine(s, 1000));
    EXPECT_EQ(s, QStringLiteral("first"));
    ASSERT_TRUE(stream.ReadLine(s, 1000));
    EXPECT_EQ(s, QStringLiteral("second"));
    ASSERT_TRUE(stream.ReadLine(s, 1000));
    EXPECT_EQ(s, QStringLiteral("third"));
    ASSERT_TRUE(stream.ReadLine(s, 1000));
    EXPECT_EQ(s, QStringLiteral("in\rner"));
}

TEST_F(PipeStreamTest, ReadsLongAndSlowLinesWhole)
{
    TVelqMcpPipeStream stream(m_Socket);
    // Writes from a second thread because a block of 70000 bytes may not fit the socket buffer
    // until the reader drains it. The second line comes in ten pieces 300 ms apart, about 3 s in
    // total.
    std::thread writer([this] {
        Send(QByteArray(70000, 'x') + "\n");
        for (int i = 0; i < 10; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            Send(i == 9 ? QByteArray("9\n") : QByteArray::number(i));
        }
    });
    QString s;
    // These checks do not abort the test: returning early would destroy a thread that is still
    // joinable and terminate the program.
    EXPECT_TRUE(stream.ReadLine(s, 1000));
    EXPECT_EQ(s.size(), 70000);
    // Succeeds although the line takes three times the 1000 ms limit, so the limit applies to the
    // silence between pieces and not to the line as a whole.
    EXPECT_TRUE(stream.ReadLine(s, 1000));
    EXPECT_EQ(s, QStringLiteral("0123456789"));
    writer.join();
}

TEST_F(PipeStreamTest, FailsOnSilenceClosedPeerAndOverlongLine)
{
    TVelqMcpPipeStream stream(m_Socket, 1000);
    QString s = QStringLiteral("old");
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(stream.ReadLine(s, 300));
    // Allows 10 ms for timer granularity below the requested 300 ms.
    EXPECT_GE(timer.elapsed(), 290);
    EXPECT_LT(timer.elapsed(), 1500);
    // A failed read clears the caller's string, so no earlier line can be mistaken for a new one.
    EXPECT_TRUE(s.isEmpty());

    // One character above the limit of 1000 passed to the constructor. LineTooLong then tells this
    // failure apart from a timeout or a closed peer.
    Send(QByteArray(1001, 'y') + "\n");
    EXPECT_FALSE(stream.ReadLine(s, 1000));
    EXPECT_TRUE(stream.LineTooLong());

    QLocalSocket other;
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    ASSERT_TRUE(other.setSocketDescriptor(fds[0]));
    TVelqMcpPipeStream half(other);
    // The peer leaves in the middle of a line. The unfinished text is not delivered as a line, and
    // the failure must come well before the 5 s limit, since no more data can arrive.
    ASSERT_EQ(::write(fds[1], "partial", 7), 7);
    ::close(fds[1]);
    timer.restart();
    EXPECT_FALSE(half.ReadLine(s, 5000));
    EXPECT_LT(timer.elapsed(), 2000);
    EXPECT_FALSE(half.LineTooLong());
}

TEST_F(PipeStreamTest, WritesOneAsciiLineAndFailsOnClosedPeer)
{
    TVelqMcpPipeStream stream(m_Socket);
    stream.WriteLine(TVelqMcpMessage::GetErrorText(1, QString::fromUtf8("é\n")));
    char buf[100] = {};
    // No event loop runs here, so WriteLine must have passed the bytes to the kernel before
    // returning, or this read would block.
    const ssize_t n = ::read(m_nPeer, buf, sizeof buf);
    // The line feed inside the message is escaped, so the only real one is the terminator that
    // WriteLine appends.
    EXPECT_EQ(QByteArray(buf, static_cast<qsizetype>(n)), QByteArray(R"({"id":1,"error":{"message":"\u00e9\u000a"}})" "\n"));
    ClosePeer();
    EXPECT_THROW(stream.WriteLine(QStringLiteral("x")), EVelqMcpPipeError);
}
