#pragma once

#include "ai/AiAssistant.h"

#include <QHash>
#include <QString>

#include <memory>
#include <vector>

class QFile;
class TAiPersona;

// One cached vector and when it was last used (days, fractional).
struct TCacheData
{
    TAiEmbeddingVector Embedding;
    double UsedAt = 0;
};

// One text whose vector the ranking needs. RagData, when not empty, is what
// gets embedded; Data is what goes into the prompt.
class TEmbeddingData
{
public:
    QString Data;
    QString RagData;
    TAiEmbeddingVector Embedding;
    double CosineSimilarity = 0;
    QString Tag; // for the log
};

// The entries of one ranking; the list owns them.
class TEmbeddingDataList
{
public:
    TEmbeddingData &Add(const QString &sData, const QString &sRagData, const QString &sTag);
    qsizetype Count() const { return qsizetype(m_lstItems.size()); }
    TEmbeddingData &Item(qsizetype nIdx) { return *m_lstItems.at(size_t(nIdx)); }
    const TEmbeddingData &Item(qsizetype nIdx) const { return *m_lstItems.at(size_t(nIdx)); }
    // Greatest CosineSimilarity first.
    void SortEmbedding();

private:
    std::vector<std::unique_ptr<TEmbeddingData>> m_lstItems;
};

// The embedding vectors of one embedding setting (identified by the digest of
// service, URL and model, so a changed API key keeps the cache), kept in
// memory and in the cache file "<folder>/<model hash>.cache" between
// sessions. Main thread only; the cache has no lock.
class TEmbeddingManager
{
public:
    // The manager of the options' default embedding setting, made on first
    // request for its model hash; the setting becomes the manager's (so an
    // edited key takes effect). Raises EVelqError when there is no default
    // setting.
    static TEmbeddingManager &GetInstance();
    // Frees every manager (program end).
    static void FreeInstances();

    // Lower-case hex SHA-256 of the text's UTF-8 bytes.
    static QString TextKey(const QString &sText);
    static QString ModelHash(const TAiPersona &Setting);
    // 0 for empty input, different lengths or a zero vector.
    static double CosineSimilarity(const TAiEmbeddingVector &a, const TAiEmbeddingVector &b);
    // The sentences whose vectors tell whether the model behind the setting
    // changed; they are always saved.
    static const QStringList &ProbeSentences();

    const QString &ModelHashText() const { return m_sModelHash; }
    QString CacheFileName(const QString &sFolder) const;

    // From the cache (refreshing its use) or from the provider; a provider
    // error passes on and nothing is cached.
    TAiEmbeddingVector GetEmbedding(const QString &sText);
    // Fills every item's Embedding; texts not cached go to the provider in
    // one batch call, which reports through ProgressEvent.
    void CalcEmbeddings(TEmbeddingDataList &List, const TAiEmbeddingProgressEvent &ProgressEvent);
    bool ContainsCache(const QString &sText) const;
    qsizetype CacheCount() const { return m_Cache.size(); }

    // Replaces the cache with the file's entries. A missing, foreign,
    // damaged file or a failing model check leaves the cache empty (the file
    // stays); a changed model deletes the file. A file that cannot be opened
    // raises EFileError.
    void LoadCache(const QString &sFolder);
    // Writes the newest 10,000 entries (the probe sentences first), atomically.
    void SaveCache(const QString &sFolder);
    void ClearCache(const QString &sFolder);

    static constexpr qint32 kMaxEntries = 10000;
    static constexpr qint32 kMaxKeyBytes = 4096;
    static constexpr qint32 kMaxVectorLength = 65536;

private:
    TEmbeddingManager(TAiPersona *pSetting, const QString &sModelHash);

    TAiService &Service() const;
    TAiParam Param() const;
    // Now in days; strictly increasing, so recency never ties.
    double Now();
    // False when the file is damaged; the cache then holds what was read.
    bool ReadEntries(QFile &File, double dNow);

    QHash<QString, TCacheData> m_Cache;
    TAiPersona *m_AiSelectedEmbedding;
    QString m_sModelHash;
    double m_dLastNow = 0;
};
