#include "core/AESDecryptStream.h"
#include "core/AESEncryptStream.h"
#include "core/SecureRandom.h"

#include <QBuffer>

#include <benchmark/benchmark.h>
#include <cryptopp/aes.h>
#include <cryptopp/hmac.h>
#include <cryptopp/modes.h>
#include <cryptopp/sha.h>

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

// AES-256-CTR and HMAC-SHA-256 called directly over the same bytes. With
// Fresh, the output goes to a newly allocated buffer each time, as it must
// when a file is encrypted or decrypted; without, one buffer is reused (the
// cipher's and MAC's raw speed).
void BM_DirectCtrHmac(benchmark::State &state)
{
    const bool fresh = state.range(0) != 0;
    const CryptoPP::byte key[32] = { 1 }, macKey[32] = { 2 }, nonce[16] = { 3 };
    const auto *in = reinterpret_cast<const CryptoPP::byte *>(Plain().constData());
    std::unique_ptr<CryptoPP::byte[]> reused(new CryptoPP::byte[kSize]);
    for (auto _ : state) {
        std::unique_ptr<CryptoPP::byte[]> out(fresh ? new CryptoPP::byte[kSize] : nullptr);
        CryptoPP::byte *dst = fresh ? out.get() : reused.get();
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
    state.SetBytesProcessed(state.iterations() * kSize);
}

} // namespace

BENCHMARK(BM_StreamEncryptV2)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_StreamDecryptV2)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_DirectCtrHmac)->ArgName("fresh")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(2);
