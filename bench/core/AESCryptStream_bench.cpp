#include "core/AESDecryptStream.h"
#include "core/AESEncryptStream.h"
#include "core/SecureRandom.h"

#include <QBuffer>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>
#include <cryptopp/aes.h>
#include <cryptopp/hmac.h>
#include <cryptopp/modes.h>
#include <cryptopp/sha.h>

#include <algorithm>
#include <memory>

// A 100 MB stream through the version-2 format, beside the same cipher and
// MAC called directly, so the format's own overhead shows.
namespace {

constexpr qsizetype kSize = 100 * 1000 * 1000;

const QByteArray &Plain()
{
    static const QByteArray plain = SecureRandomBytes(kSize);
    return plain;
}

// The output device is the caller's (usually a file); one buffer is reused
// so that only the stream's own work is measured.
void EncryptInto(QByteArray &file)
{
    QBuffer out(&file);
    out.open(QIODevice::WriteOnly);
    TAESEncryptStream stream(&out, 2);
    stream.write(Plain());
    stream.Init(QStringLiteral("bench password"));
    stream.Flash();
}

void BM_StreamEncryptV2(benchmark::State &state)
{
    QByteArray file;
    EncryptInto(file);
    for (auto _ : state)
        EncryptInto(file);
    state.SetBytesProcessed(state.iterations() * kSize);
}

void BM_StreamDecryptV2(benchmark::State &state)
{
    QByteArray file;
    EncryptInto(file);
    for (auto _ : state) {
        QBuffer in(&file);
        in.open(QIODevice::ReadOnly);
        TAESDecryptStream stream(&in, QStringLiteral("bench password"));
        benchmark::DoNotOptimize(stream.Memory());
    }
    state.SetBytesProcessed(state.iterations() * kSize);
}

// AES-256-CTR and HMAC-SHA-256 called directly over the same bytes, into one
// output buffer that every run reuses, as the stream's output buffer is: the
// cipher's and MAC's raw speed.
class TDirectCtrHmac
{
public:
    TDirectCtrHmac()
        : m_Out(new CryptoPP::byte[kSize])
    {
    }

    void Run()
    {
        const CryptoPP::byte key[32] = { 1 }, macKey[32] = { 2 }, nonce[16] = { 3 };
        const auto *in = reinterpret_cast<const CryptoPP::byte *>(Plain().constData());
        CryptoPP::byte *dst = m_Out.get();
        CryptoPP::CTR_Mode<CryptoPP::AES>::Encryption ctr(key, sizeof key, nonce);
        CryptoPP::HMAC<CryptoPP::SHA256> mac(macKey, sizeof macKey);
        for (qsizetype done = 0; done < kSize; done += 65536) {
            const std::size_t n = std::size_t(std::min<qsizetype>(65536, kSize - done));
            ctr.ProcessData(dst + done, in + done, n);
            mac.Update(dst + done, n);
        }
        CryptoPP::byte tag[32];
        mac.Final(tag);
        benchmark::DoNotOptimize(tag);
        benchmark::DoNotOptimize(dst);
    }

private:
    std::unique_ptr<CryptoPP::byte[]> m_Out;
};

void BM_DirectCtrHmac(benchmark::State &state)
{
    TDirectCtrHmac direct;
    direct.Run();
    for (auto _ : state)
        direct.Run();
    state.SetBytesProcessed(state.iterations() * kSize);
}

// The stream and the direct calls in turns, so that both see the same load;
// "x direct" is the stream's speed as a fraction of the direct calls' (the
// goal is at least 0.8).
void BM_StreamVersusDirect(benchmark::State &state)
{
    QByteArray file;
    EncryptInto(file);
    TDirectCtrHmac direct;
    direct.Run();
    qint64 nStreamNs = 0;
    qint64 nDirectNs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        EncryptInto(file);
        nStreamNs += timer.nsecsElapsed();
        timer.restart();
        direct.Run();
        nDirectNs += timer.nsecsElapsed();
    }
    state.SetBytesProcessed(state.iterations() * kSize);
    state.counters["x direct"] = double(nDirectNs) / double(std::max<qint64>(1, nStreamNs));
}

} // namespace

BENCHMARK(BM_StreamEncryptV2)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_StreamDecryptV2)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_DirectCtrHmac)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_StreamVersusDirect)->Unit(benchmark::kMillisecond)->MinTime(4);
