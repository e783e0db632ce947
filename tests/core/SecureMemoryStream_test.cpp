#include "core/SecureMemoryStream.h"

#include <QByteArray>

#include <gtest/gtest.h>

namespace {

// Opens the protected fill-in-place growth, as the decryptor uses it.
class TExposedStream : public TSecureMemoryStream
{
public:
    using TSecureMemoryStream::ExtendUninitialized;
};

constexpr qint64 kMiB = 1024 * 1024;

QByteArray Pattern(qint64 nSize, int nSeed)
{
    QByteArray bytes(nSize, Qt::Uninitialized);
    for (qint64 i = 0; i < nSize; ++i)
        bytes[i] = char((i * 31 + nSeed) % 251);
    return bytes;
}

bool AllZero(const char *p, qint64 n)
{
    for (qint64 i = 0; i < n; ++i) {
        if (p[i] != 0)
            return false;
    }
    return true;
}

// Writes in pieces that move the content from small heap blocks to a large
// mapped one and back, keeping every byte.
TEST(SecureMemoryStreamTest, KeepsTheContentWhileItGrowsAndShrinks)
{
    const struct
    {
        const char *name;
        QList<qint64> pieces;
    } cases[] = {
        { "small writes", { 1, 255, 1, 4096 } },
        { "one write past the mapped size", { 20 * kMiB } },
        { "heap then mapped", { 100, 9 * kMiB, 3 } },
        { "mapped then growing again", { 9 * kMiB, 9 * kMiB, 1 } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TSecureMemoryStream stream;
        QByteArray expected;
        int seed = 0;
        for (const qint64 n : c.pieces) {
            const QByteArray piece = Pattern(n, ++seed);
            ASSERT_EQ(stream.write(piece), n);
            expected += piece;
        }
        ASSERT_EQ(stream.size(), expected.size());
        EXPECT_EQ(QByteArray(stream.Memory(), stream.size()), expected);
        ASSERT_TRUE(stream.seek(0));
        EXPECT_EQ(stream.readAll(), expected);

        const qint64 half = expected.size() / 2;
        stream.SetSize(half);
        stream.SetSize(expected.size());
        EXPECT_EQ(QByteArray(stream.Memory(), half), expected.left(half));
        EXPECT_TRUE(AllZero(stream.Memory() + half, expected.size() - half)) << "dropped bytes came back";

        stream.Clear();
        EXPECT_EQ(stream.size(), 0);
        EXPECT_EQ(stream.pos(), 0);
    }
}

// Whether the memory holds a run of the byte long enough to be left-over
// content rather than the allocator's own bookkeeping.
bool HoldsRunOf(const char *p, qint64 n, char c)
{
    qint64 run = 0;
    for (qint64 i = 0; i < n; ++i) {
        run = p[i] == c ? run + 1 : 0;
        if (run == 16)
            return true;
    }
    return false;
}

// Released memory is reused by later streams; what an earlier one held must
// never show through, neither after destruction nor after Clear.
TEST(SecureMemoryStreamTest, LaterStreamsNeverSeeEarlierContent)
{
    for (const qint64 size : { qint64(1000), 12 * kMiB, 40 * kMiB }) {
        SCOPED_TRACE(size);
        {
            TSecureMemoryStream secret;
            secret.write(QByteArray(size, '\xAB'));
        }
        TExposedStream next;
        EXPECT_FALSE(HoldsRunOf(next.ExtendUninitialized(size), size, '\xAB')) << "after destruction";

        next.SetSize(0);
        next.write(QByteArray(size, '\xCD'));
        next.Clear();
        TExposedStream after;
        EXPECT_FALSE(HoldsRunOf(after.ExtendUninitialized(size), size, '\xCD')) << "after Clear";
    }
}

} // namespace
