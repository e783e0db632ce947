/*
 * Draws random bytes from the kernel and shapes them into integers and doubles. The integer and
 * floating-point functions rest on RandomUInt64, which rests on the byte-filling function, so a
 * failing getrandom surfaces from any of them as an ESecureRandomError and no partly random value
 * is returned.
 */
#include "core/SecureRandom.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

void SecureRandomBytes(void *Buffer, std::size_t Count)
{
    auto *p = static_cast<unsigned char *>(Buffer);
    while (Count > 0) {
        // Large requests may come back short; a signal may interrupt a read.
        const ssize_t got = getrandom(p, Count, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            if (errno == ENOSYS)
                throw ESecureRandomError(
                    QStringLiteral("この環境では安全な乱数生成 API (getrandom) が利用できません。"));
            throw ESecureRandomError(QStringLiteral("乱数の生成に失敗しました。(getrandom: %1)")
                                         .arg(QString::fromLocal8Bit(std::strerror(errno))));
        }
        // After a short read, the loop goes on with just the part of the buffer still unfilled.
        p += got;
        Count -= static_cast<std::size_t>(got);
    }
}

QByteArray SecureRandomBytes(qsizetype Count)
{
    QByteArray result(Count, Qt::Uninitialized);
    SecureRandomBytes(result.data(), static_cast<std::size_t>(Count));
    return result;
}

static std::uint64_t RandomUInt64()
{
    unsigned char b[8];
    SecureRandomBytes(b, sizeof b);
    std::uint64_t r = 0;
    // Puts the bytes together with b[0] lowest, whatever the byte order of the machine.
    for (int i = 7; i >= 0; --i)
        r = (r << 8) | b[i];
    return r;
}

std::uint64_t SecureRandomBelow(std::uint64_t n)
{
    // Draws below t = 2^64 mod n would make the low residues more likely.
    const std::uint64_t t = (0 - n) % n;
    std::uint64_t r;
    // For n = 10, t is 6: draws 0 to 5 are thrown away, and the number of values left is a
    // multiple of 10. Since t is less than half of the 64-bit range, fewer than two draws are
    // needed on average.
    do {
        r = RandomUInt64();
    } while (r < t);
    return r % n;
}

std::int64_t SecureRandom(std::int64_t n)
{
    if (n > 0)
        return static_cast<std::int64_t>(SecureRandomBelow(static_cast<std::uint64_t>(n)));
    if (n == 0)
        return 0;
    // -(n + 1) + 1 cannot overflow, even for the most negative value.
    const std::uint64_t magnitude = static_cast<std::uint64_t>(-(n + 1)) + 1;
    // For n = -5 the magnitude is 5, and draws 0 to 4 become 0 to -4. A draw is at most 2^63 - 1,
    // so the cast and the negation fit even for the lowest n.
    return -static_cast<std::int64_t>(SecureRandomBelow(magnitude));
}

std::int32_t SecureRandom(std::int32_t n)
{
    return static_cast<std::int32_t>(SecureRandom(static_cast<std::int64_t>(n)));
}

double SecureRandomFloat()
{
    // Dropping 11 bits leaves 53, which a double holds exactly; the largest result is (2^53 - 1) /
    // 2^53, so rounding never yields 1.0.
    return static_cast<double>(RandomUInt64() >> 11) / 9007199254740992.0;
}
