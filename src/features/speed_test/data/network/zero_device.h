#pragma once

#include <QIODevice>

/// A read-only device of `size` zero bytes that holds no buffer of that size: the upload body is
/// produced as it is sent.
class ZeroDevice : public QIODevice
{
public:
    explicit ZeroDevice(qint64 size, QObject *parent = nullptr);

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_size; }
    bool atEnd() const override { return pos() >= m_size; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 maxSize) override;

private:
    qint64 m_size;
};
