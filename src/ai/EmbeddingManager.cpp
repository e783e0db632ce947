/*
 * Supplies embedding vectors for texts and keeps them in a cache per model, in memory and in a
 * binary file. GetInstance picks the manager for the default embedding setting; GetEmbedding and
 * CalcEmbeddings then ask the provider for texts the cache lacks. Entries carry a time of last
 * use, which decides the order in the file and which ones are dropped when there are too many. The
 * file also holds vectors of fixed probe sentences, and LoadCache compares them with fresh ones to
 * notice that a model behind the same name has changed.
 */
#include "ai/EmbeddingManager.h"

#include "core/Logger.h"
#include "settings/AiPersona.h"
#include "settings/KqOption.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cmath>
#include <map>

namespace {

constexpr char kMagic[4] = { 'E', 'M', 'B', 'C' };
// A file with another version is ignored on load, not deleted; the next SaveCache replaces it.
constexpr qint32 kVersion = 1;
// Times in this cache are day counts, so one second is 1/86400.
constexpr double kSecond = 1.0 / 86400.0;
// Spacing of successive "now" values: far below a second, far above the
// rounding of a day count in a double.
constexpr double kTick = 1e-9;
// Probe vectors at or below this cosine similarity count as coming from a different model.
constexpr double kSameModel = 0.9999;

// Managers by model hash. The function-local static is created on first use.
std::map<QString, std::unique_ptr<TEmbeddingManager>> &Registry()
{
    static std::map<QString, std::unique_ptr<TEmbeddingManager>> registry;
    return registry;
}

// Thrown inside LoadCache for a file that does not hold what its lengths say.
struct TDamagedCache
{
};

// Reads the cache file front to back and checks sizes before it reads, so a wrong length ends in
// TDamagedCache. It keeps a reference, so the file must outlive it.
class TCacheReader
{
public:
    explicit TCacheReader(QFile &File)
        : m_File(File)
    {
    }

    qint64 BytesLeft() const { return m_File.size() - m_File.pos(); }
    QByteArray Bytes(qint64 nCount)
    {
        // Checked before the read, so that a corrupt count does not lead to a huge allocation.
        if (nCount < 0 || nCount > BytesLeft())
            throw TDamagedCache();
        QByteArray data = m_File.read(nCount);
        if (data.size() != nCount)
            throw TDamagedCache();
        return data;
    }
    qint32 Int32() { return qFromLittleEndian<qint32>(Bytes(4).constData()); }
    // A length field, at most nMax and at most what the file still holds
    // (nUnit bytes per counted item).
    qint32 Length(qint32 nMax, qint64 nUnit)
    {
        const qint32 n = Int32();
        // The product is computed in 64 bits because a large count times the unit could overflow
        // 32 bits.
        if (n < 0 || n > nMax || qint64(n) * nUnit > BytesLeft())
            throw TDamagedCache();
        return n;
    }

private:
    QFile &m_File;
};

// Writes the little-endian form that TCacheReader::Int32 reads, whatever the byte order of the
// machine.
void AppendInt32(QByteArray &Out, qint32 n)
{
    char buf[4];
    qToLittleEndian<qint32>(n, buf);
    Out.append(buf, 4);
}

} // namespace

// The list owns the item through a pointer, so the returned reference stays valid when later
// additions make the vector grow.
TEmbeddingData &TEmbeddingDataList::Add(const QString &sData, const QString &sRagData, const QString &sTag)
{
    auto item = std::make_unique<TEmbeddingData>();
    item->Data = sData;
    item->RagData = sRagData;
    item->Tag = sTag;
    m_lstItems.push_back(std::move(item));
    return *m_lstItems.back();
}

void TEmbeddingDataList::SortEmbedding()
{
    // Highest similarity first; the stable sort keeps the order of insertion among equal values.
    std::stable_sort(m_lstItems.begin(), m_lstItems.end(),
        [](const auto &a, const auto &b) { return a->CosineSimilarity > b->CosineSimilarity; });
}

TEmbeddingManager::TEmbeddingManager(TAiPersona *pSetting, const QString &sModelHash)
    : m_AiSelectedEmbedding(pSetting)
    , m_sModelHash(sModelHash)
{
}

TEmbeddingManager &TEmbeddingManager::GetInstance()
{
    TAiPersona *pSetting = GlobalOption().AiDefaultEmbedding();
    if (!pSetting)
        throw EVelqError(
            QStringLiteral("オプションダイアログの AI 設定で デフォルトEmbedding モデル設定されていません。"));
    const QString sHash = ModelHash(*pSetting);
    auto &registry = Registry();
    auto it = registry.find(sHash);
    if (it == registry.end())
        it = registry.emplace(sHash, std::unique_ptr<TEmbeddingManager>(new TEmbeddingManager(pSetting, sHash))).first;
    // Refreshed on each call because the API key is not part of the hash: a setting with a new key
    // finds the same manager and must replace the old pointer.
    it->second->m_AiSelectedEmbedding = pSetting;
    return *it->second;
}

void TEmbeddingManager::FreeInstances()
{
    // Destroys the managers, so references obtained from GetInstance are invalid afterwards.
    Registry().clear();
}

QString TEmbeddingManager::TextKey(const QString &sText)
{
    return QString::fromLatin1(QCryptographicHash::hash(sText.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString TEmbeddingManager::ModelHash(const TAiPersona &Setting)
{
    // Service, URL and model identify the cache. Changing one of them leads to another manager and
    // another file.
    return TextKey(Setting.Service + QLatin1Char(':') + Setting.Url + QLatin1Char(':') + Setting.Model);
}

double TEmbeddingManager::CosineSimilarity(const TAiEmbeddingVector &a, const TAiEmbeddingVector &b)
{
    // Vectors of different lengths cannot be compared and count as unrelated.
    if (a.isEmpty() || a.size() != b.size())
        return 0;
    double dot = 0;
    double a2 = 0;
    double b2 = 0;
    for (qsizetype i = 0; i < a.size(); ++i) {
        dot += double(a[i]) * double(b[i]);
        a2 += double(a[i]) * double(a[i]);
        b2 += double(b[i]) * double(b[i]);
    }
    // A zero vector has no direction, and dividing by its length would fail. As a normal case,
    // (3,4) and (4,3) give 24 / (5 * 5) = 0.96.
    if (a2 == 0 || b2 == 0)
        return 0;
    return dot / (std::sqrt(a2) * std::sqrt(b2));
}

const QStringList &TEmbeddingManager::ProbeSentences()
{
    // These texts are cache keys, down to the trailing space. After an edit, an existing file
    // lacks the new text, so the load would compare two vectors that are both fresh and learn
    // nothing about the file's model.
    static const QStringList sentences {
        QStringLiteral("LLM is a deep learning AI model that learns from vast amounts of text data and understands "
                       "and generates natural language."),
        QStringLiteral("SQL is a language used to access databases."),
        QStringLiteral("Cats are the cutest animals in the universe. "),
    };
    return sentences;
}

QString TEmbeddingManager::CacheFileName(const QString &sFolder) const
{
    QString sName = sFolder;
    if (!sName.endsWith(QLatin1Char('/')))
        sName += QLatin1Char('/');
    return sName + m_sModelHash + QStringLiteral(".cache");
}

TAiService &TEmbeddingManager::Service() const
{
    const std::shared_ptr<TAiService> service = TAiServiceManager::Get(m_AiSelectedEmbedding->Service);
    if (!service)
        throw EAiError(QStringLiteral("AI service not found: %1").arg(m_AiSelectedEmbedding->Service));
    // Providers stay registered for the program's life.
    return *service;
}

TAiParam TEmbeddingManager::Param() const
{
    TAiParam param;
    param.m_sApiKey = m_AiSelectedEmbedding->ApiKey;
    param.m_sUrl = m_AiSelectedEmbedding->Url;
    param.m_sModel = m_AiSelectedEmbedding->Model;
    return param;
}

double TEmbeddingManager::Now()
{
    const double dWall = double(QDateTime::currentMSecsSinceEpoch()) / 86400000.0;
    // Makes the values strictly increase even within one millisecond or after the clock is set
    // back, so the sort by last use has no ties between calls.
    m_dLastNow = std::max(dWall, m_dLastNow + kTick);
    return m_dLastNow;
}

TAiEmbeddingVector TEmbeddingManager::GetEmbedding(const QString &sText)
{
    const QString sKey = TextKey(sText);
    const auto it = m_Cache.find(sKey);
    if (it != m_Cache.end()) {
        // A hit counts as use and moves the entry ahead when SaveCache trims the cache.
        it->UsedAt = Now();
        return it->Embedding;
    }
    // The provider is asked before the insert, so an exception leaves no entry behind.
    TAiEmbeddingVector vector = Service().Embedding(sText, Param());
    m_Cache.insert(sKey, TCacheData { vector, Now() });
    return vector;
}

void TEmbeddingManager::CalcEmbeddings(TEmbeddingDataList &List, const TAiEmbeddingProgressEvent &ProgressEvent)
{
    // Resolved before the loop, so an unknown service raises its error even when all texts are
    // cached.
    TAiService &service = Service();
    QStringList ssBatch;
    std::vector<TEmbeddingData *> lstMissing;
    for (qsizetype i = 0; i < List.Count(); ++i) {
        TEmbeddingData &item = List.Item(i);
        // RagData, when set, is the text that gets embedded and serves as the cache key.
        const QString &sText = item.RagData.isEmpty() ? item.Data : item.RagData;
        // An item for which the provider returns no vector stays empty, and CosineSimilarity then
        // rates it 0.
        item.Embedding.clear();
        if (ContainsCache(sText)) {
            item.Embedding = GetEmbedding(sText);
        } else {
            // Both lists grow together, so index i means the same item in each. With A cached and
            // B and C missing, vectors[0] belongs to B and vectors[1] to C.
            ssBatch << sText;
            lstMissing.push_back(&item);
        }
    }
    const TAiEmbeddingVectors vectors = service.Embedding(ssBatch, Param(), ProgressEvent);
    // Bounded by both sizes, so a shorter result fills just the first missing items.
    for (qsizetype i = 0; i < vectors.size() && size_t(i) < lstMissing.size(); ++i) {
        lstMissing[size_t(i)]->Embedding = vectors[i];
        m_Cache.insert(TextKey(ssBatch[i]), TCacheData { vectors[i], Now() });
    }
}

bool TEmbeddingManager::ContainsCache(const QString &sText) const
{
    return m_Cache.contains(TextKey(sText));
}

// Answers false only when the probe vectors show a changed model. A foreign, damaged or unusable
// file gives true with an empty cache, and the file stays in place.
bool TEmbeddingManager::ReadEntries(QFile &File, double dNow)
{
    TCacheReader reader(File);
    try {
        if (reader.Bytes(4) != QByteArray(kMagic, 4) || reader.Int32() != kVersion)
            return true;
        // Every entry takes at least its two length fields.
        const qint32 nCount = reader.Length(kMaxEntries, 8);
        // Entries are collected aside first: damage found halfway leaves no partial cache, and
        // m_Cache stays empty for the probe requests below.
        std::vector<std::pair<QString, TAiEmbeddingVector>> entries;
        entries.reserve(size_t(nCount));
        for (qint32 i = 0; i < nCount; ++i) {
            const QByteArray key = reader.Bytes(reader.Length(kMaxKeyBytes, 1));
            QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            const QString sKey = decoder(key);
            if (decoder.hasError())
                throw TDamagedCache();
            const qint32 nFloats = reader.Length(kMaxVectorLength, 4);
            const QByteArray raw = reader.Bytes(qint64(nFloats) * 4);
            TAiEmbeddingVector vector(nFloats);
            for (qint32 f = 0; f < nFloats; ++f)
                vector[f] = std::bit_cast<float>(qFromLittleEndian<quint32>(raw.constData() + f * 4));
            entries.emplace_back(sKey, std::move(vector));
        }
        // The vectors of the probe sentences come fresh from the provider
        // while the cache is still empty.
        TAiEmbeddingVectors fresh;
        for (const QString &sProbe : ProbeSentences())
            fresh << GetEmbedding(sProbe);
        // Drops the fresh probe vectors; otherwise the comparison below could find them instead of
        // those from the file.
        m_Cache.clear();
        // The file lists the most recently used entry first. Dating entry i back by i seconds
        // keeps that order: entry 0 gets dNow, entry 2 two seconds less.
        for (size_t i = 0; i < entries.size(); ++i)
            m_Cache.insert(entries[i].first, TCacheData { entries[i].second, dNow - double(i) * kSecond });
        // Closed before a possible false result, because LoadCache then deletes the file, which
        // Windows refuses while it is open.
        File.close();
        for (qsizetype i = 0; i < fresh.size(); ++i) {
            // A model that now returns vectors of another length gives similarity 0 and is caught
            // here too.
            if (CosineSimilarity(GetEmbedding(ProbeSentences().at(i)), fresh[i]) <= kSameModel)
                return false;
        }
        return true;
    } catch (const TDamagedCache &) {
        GlobalLogger().Write(QStringLiteral("Embedding cache damaged: ") + File.fileName());
    } catch (const EVelqError &e) {
        GlobalLogger().Write(QStringLiteral("Embedding cache not loaded: ") + e.Message());
    }
    // Reached after either error; removes what was stored so far, including probe vectors already
    // fetched.
    m_Cache.clear();
    return true;
}

void TEmbeddingManager::LoadCache(const QString &sFolder)
{
    // Loading replaces the memory cache. When there is no file, the cache simply stays empty.
    m_Cache.clear();
    const QString sFileName = CacheFileName(sFolder);
    if (!QFileInfo::exists(sFileName))
        return;
    QFile file(sFileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("Cannot open file \"%1\": %2").arg(sFileName, file.errorString()));
    // The first "now" of the load; the entries are dated back from it.
    const double dNow = Now();
    if (!ReadEntries(file, dNow)) {
        GlobalLogger().Write(QStringLiteral("Embedding model changed; cache cleared: ") + sFileName);
        ClearCache(sFolder);
    }
}

void TEmbeddingManager::SaveCache(const QString &sFolder)
{
    // Puts the probes into the cache if they are missing and marks them as just used, so they sort
    // to the front and are the last to be trimmed. A provider error here leaves the existing file
    // untouched.
    for (const QString &sProbe : ProbeSentences())
        GetEmbedding(sProbe);
    // Points into m_Cache to avoid copying vectors; the cache must not change until the output is
    // built.
    std::vector<std::pair<const QString *, const TCacheData *>> entries;
    entries.reserve(size_t(m_Cache.size()));
    for (auto it = m_Cache.cbegin(); it != m_Cache.cend(); ++it)
        entries.emplace_back(&it.key(), &it.value());
    std::sort(entries.begin(), entries.end(),
        [](const auto &a, const auto &b) { return a.second->UsedAt > b.second->UsedAt; });
    // Entries beyond the limit, those unused for longest, are left out of the file but remain in
    // memory.
    const qint32 nCount = qint32(std::min<size_t>(entries.size(), kMaxEntries));

    // Layout: magic, version, count, then per entry the key length, key bytes, float count and
    // floats. ReadEntries must follow the same order. An entry with a 64-byte key and 3 floats
    // takes 4 + 64 + 4 + 12 = 84 bytes.
    QByteArray out(kMagic, 4);
    AppendInt32(out, kVersion);
    AppendInt32(out, nCount);
    for (qint32 i = 0; i < nCount; ++i) {
        const QByteArray key = entries[size_t(i)].first->toUtf8();
        const TAiEmbeddingVector &vector = entries[size_t(i)].second->Embedding;
        AppendInt32(out, qint32(key.size()));
        out.append(key);
        AppendInt32(out, qint32(vector.size()));
        for (float f : vector) {
            char buf[4];
            // The float's bits are stored as an integer, so the value comes back exactly.
            qToLittleEndian<quint32>(std::bit_cast<quint32>(f), buf);
            out.append(buf, 4);
        }
    }

    if (!QDir().mkpath(sFolder))
        throw EFileError(QStringLiteral("Cannot create folder \"%1\"").arg(sFolder));
    const QString sFileName = CacheFileName(sFolder);
    // QSaveFile writes to a temporary file and replaces the target on commit, so a failed write
    // keeps the previous cache.
    QSaveFile file(sFileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size() || !file.commit())
        throw EFileError(QStringLiteral("Cannot write file \"%1\": %2").arg(sFileName, file.errorString()));
}

void TEmbeddingManager::ClearCache(const QString &sFolder)
{
    m_Cache.clear();
    const QString sFileName = CacheFileName(sFolder);
    // A file that does not exist is no error. If deletion fails, the memory cache has already been
    // emptied.
    if (QFileInfo::exists(sFileName) && !QFile::remove(sFileName))
        throw EFileError(QStringLiteral("Cannot delete file \"%1\"").arg(sFileName));
}
