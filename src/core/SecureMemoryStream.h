#pragma once

#include <QIODevice>

// A random-access memory device whose storage is wiped whenever it is
// released or moved, for plain data that must not linger in freed memory.
// It is open for reading and writing from construction, without Qt's read
// buffer (which would keep another copy of the data).
class TSecureMemoryStream : public QIODevice
{
public:
    TSecureMemoryStream();
    ~TSecureMemoryStream() override;

    qint64 size() const override { return m_nSize; }
    bool isSequential() const override { return false; }

    // The content, valid until the next write or resize.
    const char *Memory() const { return m_Block.Data; }
    char *Memory() { return m_Block.Data; }

    // Sets the content length; new bytes are zero, dropped bytes are wiped.
    void SetSize(qint64 nSize);
    // Wipes and drops the whole content.
    void Clear();

protected:
    // Sets a larger content length without clearing the new bytes, for a
    // caller that fills them at once.
    char *ExtendUninitialized(qint64 nSize);

    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 maxSize) override;

private:
    // Heap memory for small contents; whole, aligned huge pages for large ones,
    // which the system fills page by page far more slowly.
    struct TBlock
    {
        char *Data = nullptr;
        qint64 Capacity = 0;
        bool bMapped = false;
    };
    static TBlock Allocate(qint64 nCapacity);
    // Wipes the first nUsed bytes (every byte beyond the content is either
    // untouched or wiped already) and frees the block.
    static void Release(TBlock &Block, qint64 nUsed);

    void Reserve(qint64 nCapacity);

    TBlock m_Block;
    qint64 m_nSize = 0;
};
