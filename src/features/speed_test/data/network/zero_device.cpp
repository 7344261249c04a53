/*
 * Supplies zeros on demand, limited by the read position.
 */
#include "features/speed_test/data/network/zero_device.h"

#include <algorithm>
#include <cstring>

ZeroDevice::ZeroDevice(qint64 size, QObject *parent)
    : QIODevice(parent)
    , m_size(size)
{
}

qint64 ZeroDevice::readData(char *data, qint64 maxSize)
{
    const qint64 left = m_size - pos();
    // With size 10 and position 8, a read of 16 gives 2 bytes; at 10 it gives -1.
    if (left <= 0)
        return -1;
    const qint64 count = std::min(left, maxSize);
    std::memset(data, 0, size_t(count));
    return count;
}

qint64 ZeroDevice::writeData(const char *, qint64) { return -1; }
