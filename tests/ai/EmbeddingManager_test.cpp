/*
 * Checks the embedding cache of TEmbeddingManager: which texts reach the service, how entries are
 * laid out in the cache file, and when a stored file is refused or deleted. A fake server records
 * the requests, so a cache hit shows as a request that was not sent. The file tests build and
 * parse the bytes with helpers of their own, so the manager's reading and writing are held against
 * a fixed layout and not merely against each other.
 */
#include "AiTestSupport.h"
#include "EmbeddingTestSupport.h"
#include "core/VelqError.h"

#include <QFile>
#include <QtEndian>

#include <bit>
#include <cmath>
#include <optional>

using velqtest::AiErrorOf;

namespace {

// The key is held as raw bytes, not as a string, so that a test can also store bytes that are not
// valid UTF-8.
struct TFileEntry
{
    QByteArray Key;
    TAiEmbeddingVector Vector;
};

// Fixes the byte order whatever the machine, so 1 becomes 01 00 00 00. The length is passed
// because the buffer has no terminator and may hold zero bytes.
QByteArray Int32Bytes(qint32 n)
{
    char buf[4];
    qToLittleEndian<qint32>(n, buf);
    return QByteArray(buf, 4);
}

// Magic, version and entry count make 12 bytes; each entry then has its key length, key, vector
// length and floats. A 3-byte key with 2 floats gives 12 + 4 + 3 + 4 + 8 = 31 bytes. nCount
// replaces only the count in the header, which makes files whose header does not match their
// content.
QByteArray CacheBytes(const QList<TFileEntry> &Entries, qint32 nVersion = 1, std::optional<qint32> nCount = {})
{
    QByteArray out = "EMBC" + Int32Bytes(nVersion) + Int32Bytes(nCount.value_or(qint32(Entries.size())));
    for (const TFileEntry &entry : Entries) {
        out += Int32Bytes(qint32(entry.Key.size())) + entry.Key + Int32Bytes(qint32(entry.Vector.size()));
        // The bit pattern is written, not the value converted to an integer: 1.0f goes out as
        // 0x3f800000 and can be read back exactly.
        for (float f : entry.Vector)
            out += Int32Bytes(std::bit_cast<qint32>(f));
    }
    return out;
}

// The keys of a cache file in stored order.
QStringList FileKeys(const QByteArray &Data)
{
    // No length is checked on the way, so the data must be a well-formed file with its full
    // 12-byte header.
    QStringList keys;
    qsizetype nPos = 12;
    const auto int32At = [&](qsizetype n) {
        return qFromLittleEndian<qint32>(Data.constData() + n);
    };
    for (qint32 i = 0; i < int32At(8); ++i) {
        const qint32 nKey = int32At(nPos);
        keys << QString::fromUtf8(Data.mid(nPos + 4, nKey));
        nPos += 4 + nKey;
        // The vector length counts floats, not bytes, hence the factor 4. For a first entry with a
        // 3-byte key and 2 floats it stands at 19, and the next entry starts at 19 + 4 + 8 = 31.
        nPos += 4 + 4 * qsizetype(int32At(nPos));
    }
    return keys;
}

QByteArray ReadFile(const QString &sName)
{
    QFile file(sName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the folder first, as a test may write before the manager has saved anything there. A
// failed assertion leaves only this helper, not the calling test.
void WriteFile(const QString &sName, const QByteArray &Data)
{
    QDir().mkpath(QFileInfo(sName).path());
    QFile file(sName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Data);
}

// Keeps the order of ProbeSentences, so an index means the same sentence in both lists.
QStringList ProbeKeys()
{
    QStringList keys;
    for (const QString &sProbe : TEmbeddingManager::ProbeSentences())
        keys << TEmbeddingManager::TextKey(sProbe);
    return keys;
}

// GoogleTest builds a new fixture for each test, so none sees the cache, folder or requests of
// another.
class EmbeddingManagerTest : public velqtest::EmbeddingServiceTest
{
};

} // namespace

TEST(EmbeddingCosine, Similarity)
{
    // Vectors that are empty, of different lengths or all zero have no usable angle and must give
    // 0, not NaN. For (1, 2) and (2, 4) the result is 10 / (sqrt(5) * sqrt(20)) = 1, so the length
    // of a vector does not matter.
    const struct
    {
        TAiEmbeddingVector a;
        TAiEmbeddingVector b;
        double dExpected;
    } cases[] = {
        { {}, {}, 0 },
        { { 1, 2 }, { 1, 2, 3 }, 0 },
        { { 0, 0 }, { 1, 2 }, 0 },
        { { 1, 2 }, { 0, 0 }, 0 },
        { { 1, 2 }, { 2, 4 }, 1 },
        { { 1, 0 }, { -3, 0 }, -1 },
        { { 1, 0 }, { 0, 5 }, 0 },
    };
    for (const auto &c : cases)
        EXPECT_NEAR(TEmbeddingManager::CosineSimilarity(c.a, c.b), c.dExpected, 1e-12);
}

TEST_F(EmbeddingManagerTest, CachedTextsAreAskedForOnceAndRagDataIsEmbedded)
{
    TEmbeddingManager &manager = TEmbeddingManager::GetInstance();
    SetVector(QStringLiteral("a"), { 1, 2 });
    EXPECT_EQ(manager.GetEmbedding(QStringLiteral("a")), (TAiEmbeddingVector { 1, 2 }));
    EXPECT_EQ(manager.GetEmbedding(QStringLiteral("a")), (TAiEmbeddingVector { 1, 2 }));
    EXPECT_EQ(EmbeddedTexts(), QStringList { QStringLiteral("a") });
    EXPECT_EQ(m_Server.Requests().front().Header("Authorization"), QByteArray("Bearer sk-test"));

    TEmbeddingDataList list;
    // The second argument, when not empty, is embedded in place of the first. Since "a" is already
    // cached, the batch that is sent holds only "rag" and "b".
    list.Add(QStringLiteral("data"), QStringLiteral("rag"), QStringLiteral("t1"));
    list.Add(QStringLiteral("a"), QString(), QStringLiteral("t2"));
    list.Add(QStringLiteral("b"), QString(), QStringLiteral("t3"));
    manager.CalcEmbeddings(list, {});
    EXPECT_EQ(EmbeddedTexts(), (QStringList { "a", "rag", "b" }));
    EXPECT_EQ(list.Item(0).Embedding, DerivedVector(QStringLiteral("rag")));
    EXPECT_EQ(list.Item(1).Embedding, (TAiEmbeddingVector { 1, 2 }));
    // An entry is keyed by the text that was embedded, so "rag" is found and "data" is not.
    EXPECT_TRUE(manager.ContainsCache(QStringLiteral("rag")));
    EXPECT_FALSE(manager.ContainsCache(QStringLiteral("data")));

    // Everything cached: the batch is empty and nothing is sent.
    manager.CalcEmbeddings(list, {});
    EXPECT_EQ(m_Server.Requests().size(), 2);

    // Sorting is by descending similarity: 0.9 (t2), 0.2 (t1), -0.5 (t3).
    list.Item(0).CosineSimilarity = 0.2;
    list.Item(1).CosineSimilarity = 0.9;
    list.Item(2).CosineSimilarity = -0.5;
    list.SortEmbedding();
    EXPECT_EQ(list.Item(0).Tag, QStringLiteral("t2"));
    EXPECT_EQ(list.Item(2).Tag, QStringLiteral("t3"));
}

// The file name is a hash of service, URL and model. A new API key therefore keeps the manager and
// its file, while another model or URL leads to another file.
TEST_F(EmbeddingManagerTest, TheModelHashLeavesTheKeyOut)
{
    TEmbeddingManager &first = TEmbeddingManager::GetInstance();
    const QString sFile = first.CacheFileName(Folder());
    EXPECT_EQ(QFileInfo(sFile).fileName(), TEmbeddingManager::ModelHash(Setting()) + QStringLiteral(".cache"));
    EXPECT_EQ(TEmbeddingManager::ModelHash(Setting()),
        TEmbeddingManager::TextKey(QStringLiteral("OpenAI:") + Setting().Url + QStringLiteral(":e1")));

    Setting().ApiKey = QStringLiteral("sk-other");
    TEmbeddingManager &again = TEmbeddingManager::GetInstance();
    EXPECT_EQ(&again, &first);
    again.GetEmbedding(QStringLiteral("x"));
    EXPECT_EQ(m_Server.Requests().back().Header("Authorization"), QByteArray("Bearer sk-other"));

    Setting().Model = QStringLiteral("e2");
    EXPECT_NE(TEmbeddingManager::GetInstance().CacheFileName(Folder()), sFile);
    // The model is set back first, so that the URL alone makes the difference in the next check.
    Setting().Model = QStringLiteral("e1");
    Setting().Url += QStringLiteral("x/");
    EXPECT_NE(TEmbeddingManager::GetInstance().CacheFileName(Folder()), sFile);
}

// Getting the manager works even with an unknown service; the error comes from the first call that
// needs a vector, for a single text and for a batch alike.
TEST_F(EmbeddingManagerTest, AnUnknownServiceFailsBeforeAnyRequest)
{
    Setting().Service = QStringLiteral("NoSuchService");
    TEmbeddingManager &manager = TEmbeddingManager::GetInstance();
    EXPECT_EQ(AiErrorOf([&] { manager.GetEmbedding(QStringLiteral("a")); }),
        QStringLiteral("AI service not found: NoSuchService"));
    TEmbeddingDataList list;
    list.Add(QStringLiteral("a"), QString(), QString());
    EXPECT_EQ(
        AiErrorOf([&] { manager.CalcEmbeddings(list, {}); }), QStringLiteral("AI service not found: NoSuchService"));
    EXPECT_TRUE(m_Server.Requests().isEmpty());

    // The list holds one setting, at index 0, so index 1 selects nothing and GetInstance itself
    // has to fail.
    GlobalOption().AiDefaultEmbeddingIdx = 1;
    EXPECT_NE(AiErrorOf([] { TEmbeddingManager::GetInstance(); }), QStringLiteral("(no error)"));
}

TEST_F(EmbeddingManagerTest, SavedFileKeepsRecencyWithTheProbesFirst)
{
    TEmbeddingManager &manager = TEmbeddingManager::GetInstance();
    for (const char *pText : { "one", "two", "three" })
        manager.GetEmbedding(QString::fromLatin1(pText));
    manager.SaveCache(Folder());
    const QString sFile = manager.CacheFileName(Folder());
    const QByteArray data = ReadFile(sFile);
    EXPECT_EQ(data.left(12).toHex(' '), QByteArray("45 4d 42 43 01 00 00 00 06 00 00 00"));
    // Entries are stored from the most to the least recently used. Saving uses the probes in the
    // order 0, 1, 2, so they end up in front as 2, 1, 0.
    const QStringList expected = QStringList { ProbeKeys().at(2), ProbeKeys().at(1), ProbeKeys().at(0),
        TEmbeddingManager::TextKey("three"), TEmbeddingManager::TextKey("two"), TEmbeddingManager::TextKey("one") };
    EXPECT_EQ(FileKeys(data), expected);

    // Loaded and saved again the order survives; the probes are refreshed.
    manager.GetEmbedding(QStringLiteral("one"));
    // The call above moved "one" to the front in memory. Loading replaces the memory content with
    // the file's, so that move must not show in the next save.
    manager.LoadCache(Folder());
    EXPECT_EQ(manager.CacheCount(), 6);
    // Counted after the load, which may ask the service for probes to check the model; the save
    // must then find them all cached.
    const qsizetype nRequests = m_Server.Requests().size();
    manager.SaveCache(Folder());
    EXPECT_EQ(m_Server.Requests().size(), nRequests);
    EXPECT_EQ(FileKeys(ReadFile(sFile)), expected);
}

TEST_F(EmbeddingManagerTest, TheLeastRecentlyUsedEntryBeyondTenThousandIsDropped)
{
    TEmbeddingManager &manager = TEmbeddingManager::GetInstance();
    QList<TFileEntry> entries;
    // The probes get the vectors the fake service would return, so the model check during the load
    // passes and the entries are kept.
    for (const QString &sProbe : TEmbeddingManager::ProbeSentences())
        entries << TFileEntry { TEmbeddingManager::TextKey(sProbe).toUtf8(), DerivedVector(sProbe) };
    // With three probes in front, the remaining keys run from k3 to k9999, and the last one counts
    // as the least recently used.
    for (int i = entries.size(); i < TEmbeddingManager::kMaxEntries; ++i)
        entries << TFileEntry { "k" + QByteArray::number(i), { 1.0f } };
    WriteFile(manager.CacheFileName(Folder()), CacheBytes(entries));
    manager.LoadCache(Folder());
    ASSERT_EQ(manager.CacheCount(), TEmbeddingManager::kMaxEntries);
    manager.GetEmbedding(QStringLiteral("new"));
    manager.SaveCache(Folder());

    const QStringList keys = FileKeys(ReadFile(manager.CacheFileName(Folder())));
    ASSERT_EQ(keys.size(), TEmbeddingManager::kMaxEntries);
    // The save refreshed the probes: they come first, then the newest entry.
    const QStringList probes = ProbeKeys();
    EXPECT_EQ(keys.mid(0, 4), (QStringList { probes[2], probes[1], probes[0], TEmbeddingManager::TextKey("new") }));
    // k9999 made room for the new entry. k3 to k9998 are 9996 entries, which with the four in
    // front make 10000 again.
    EXPECT_EQ(keys.back(), QStringLiteral("k9998"));
}

TEST_F(EmbeddingManagerTest, ForeignAndDamagedFilesLoadEmptyAndStay)
{
    TEmbeddingManager &manager = TEmbeddingManager::GetInstance();
    const QString sFile = manager.CacheFileName(Folder());
    // Every field that counts something is checked against its limit and
    // the bytes left.
    const TFileEntry good { "key", { 1.0f, 2.0f } };
    QByteArray badUtf8 = CacheBytes({ TFileEntry { "\xff\xfe", { 1.0f } } });
    QByteArray hugeKey = CacheBytes({ good });
    // Offset 12 is the key length of the first entry, directly after the header.
    hugeKey.replace(12, 4, Int32Bytes(TEmbeddingManager::kMaxKeyBytes + 1));
    QByteArray hugeVector = CacheBytes({ good });
    // The vector length follows the header, the key length and the three key bytes: 12 + 4 + 3 =
    // 19.
    hugeVector.replace(19, 4, Int32Bytes(0x7fffffff));
    const struct
    {
        const char *pName;
        QByteArray Data;
    } cases[] = {
        { "foreign magic", "EMBX" + CacheBytes({ good }).mid(4) },
        { "version 2", CacheBytes({ good }, 2) },
        { "short header", QByteArray("EMB") },
        { "count beyond the limit", CacheBytes({ good }, 1, TEmbeddingManager::kMaxEntries + 1) },
        { "count beyond the file", CacheBytes({ good }, 1, 1000) },
        { "negative count", CacheBytes({ good }, 1, -1 - 0x10000) },
        { "key length beyond the limit", hugeKey },
        { "vector length beyond the file", hugeVector },
        { "truncated vector", CacheBytes({ good }).chopped(2) },
        { "bad UTF-8 key", badUtf8 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pName);
        // Puts an entry in memory, so that a count of 0 after the load proves the old content was
        // cleared. This call sends a request itself, which is why the requests are counted after
        // it.
        manager.GetEmbedding(QStringLiteral("before"));
        WriteFile(sFile, c.Data);
        const qsizetype nRequests = m_Server.Requests().size();
        manager.LoadCache(Folder());
        EXPECT_EQ(manager.CacheCount(), 0);
        EXPECT_EQ(ReadFile(sFile), c.Data);
        // No model check is paid for a file that is not read.
        EXPECT_EQ(m_Server.Requests().size(), nRequests);
    }

    // A version-2 file is replaced by a version-1 file at the next save.
    WriteFile(sFile, CacheBytes({ good }, 2));
    manager.LoadCache(Folder());
    manager.SaveCache(Folder());
    EXPECT_EQ(ReadFile(sFile).mid(4, 4), Int32Bytes(1));
}

// Damaged content only gives an empty cache, but a path that cannot be opened is reported as an
// error, by the load and by the save.
TEST_F(EmbeddingManagerTest, AFileThatCannotBeOpenedFailsTheLoad)
{
    TEmbeddingManager &manager = TEmbeddingManager::GetInstance();
    // A folder under the file's name cannot be opened, even by root.
    ASSERT_TRUE(QDir().mkpath(manager.CacheFileName(Folder())));
    EXPECT_TRUE(AiErrorOf([&] { manager.LoadCache(Folder()); }).startsWith(QStringLiteral("Cannot open file")));
    EXPECT_TRUE(AiErrorOf([&] { manager.SaveCache(Folder()); }).startsWith(QStringLiteral("Cannot write file")));
}

TEST_F(EmbeddingManagerTest, AChangedModelDeletesTheFile)
{
    const QString sProbe = TEmbeddingManager::ProbeSentences().at(1);
    // Stored vector (1, 0); the fresh one (c, s) has cosine similarity c.
    const auto freshAt = [](double dCos) {
        return TAiEmbeddingVector { float(dCos), float(std::sqrt(1 - dCos * dCos)) };
    };
    SetVector(sProbe, { 1.0f, 0.0f });
    TEmbeddingManager &manager = TEmbeddingManager::GetInstance();
    manager.GetEmbedding(QStringLiteral("kept"));
    manager.SaveCache(Folder());
    const QString sFile = manager.CacheFileName(Folder());

    const TAiEmbeddingVector kept = freshAt(0.99991);
    ASSERT_GT(TEmbeddingManager::CosineSimilarity(kept, { 1.0f, 0.0f }), 0.9999);
    SetVector(sProbe, kept);
    manager.LoadCache(Folder());
    EXPECT_TRUE(QFileInfo::exists(sFile));
    EXPECT_TRUE(manager.ContainsCache(QStringLiteral("kept")));
    // The stored vector stays in use; the fresh one served only for the comparison.
    EXPECT_EQ(manager.GetEmbedding(sProbe), (TAiEmbeddingVector { 1.0f, 0.0f }));

    TAiEmbeddingVector changed = freshAt(0.9999);
    // The float rounding must not lift it above the limit.
    while (TEmbeddingManager::CosineSimilarity(changed, { 1.0f, 0.0f }) > 0.9999)
        changed[1] = std::nextafter(changed[1], 1.0f);
    // Each step of the loop turns the vector slightly further from (1, 0). This check makes sure
    // it stopped close to the limit, so that the deletion below tests the limit and not a gross
    // difference.
    ASSERT_GT(TEmbeddingManager::CosineSimilarity(changed, { 1.0f, 0.0f }), 0.99989);
    SetVector(sProbe, changed);
    manager.LoadCache(Folder());
    EXPECT_FALSE(QFileInfo::exists(sFile));
    EXPECT_EQ(manager.CacheCount(), 0);
}

// A failing service says nothing about whether the model changed, so the load raises no error and
// leaves the cache empty, but keeps the file for a later load.
TEST_F(EmbeddingManagerTest, AProviderFailureDuringTheModelCheckGivesAnEmptyCache)
{
    TEmbeddingManager &manager = TEmbeddingManager::GetInstance();
    manager.GetEmbedding(QStringLiteral("a"));
    manager.SaveCache(Folder());
    m_Server.SetHandler([](const velqtest::TFakeHttpRequest &) { return velqtest::TFakeHttpReply::Body("no", 500); });
    manager.LoadCache(Folder());
    EXPECT_EQ(manager.CacheCount(), 0);
    EXPECT_TRUE(QFileInfo::exists(manager.CacheFileName(Folder())));
}
