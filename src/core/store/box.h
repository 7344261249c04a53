#pragma once

#include "core/store/frame_codec.h"
#include "core/store/store_value.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <atomic>
#include <coroutine>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class BoxWriter;

/// One open key-value box: an append-only log of frames on disk and an index of the latest value of
/// every key in memory.
///
/// Reads (`get`, `containsKey`, `keys`) are served from memory and never touch the disk. A write
/// (`put`, `putAll`, `remove`, `removeAll`) changes memory at once, so every read made afterwards sees
/// it, and hands the encoded frames to the background writer; the returned task completes once the
/// bytes are durable (fdatasync) and throws `StoreError` if they could not be written, in which case
/// the keys the write touched get their earlier values back. Writes reach the file in call order.
///
/// A box lives on the thread that opened it (the UI thread) and is not thread-safe. An exclusive lock
/// on "<name>.lock" keeps a second process from opening the same box.
class Box : public QObject
{
    Q_OBJECT

public:
    /// The data file's extension; the compaction file appends "c".
    static constexpr const char *DataExtension = ".box";

    /// Opens (creating when needed) the box `name` in `directory`, recovering an interrupted compaction
    /// and a damaged tail. Throws `StoreError` when the directory cannot be used, the box is locked by
    /// another process, or a checksummed frame cannot be decoded.
    static std::unique_ptr<Box> open(const QString &name, const QString &directory);
    ~Box() override;

    const StoreValue *get(const QString &key) const;
    const StoreValue *get(const StoreKey &key) const;
    bool containsKey(const QString &key) const;
    /// Number of live keys.
    int length() const { return int(m_index.size()); }
    /// Live keys in key order (integer keys first).
    std::vector<StoreKey> keys() const;

    QCoro::Task<> put(const QString &key, StoreValue value);
    QCoro::Task<> putAll(std::vector<std::pair<QString, StoreValue>> entries);
    /// Deleting an absent key writes nothing.
    QCoro::Task<> remove(const QString &key);
    QCoro::Task<> removeAll(const QStringList &keys);

    /// Completes when every write and compaction submitted so far has finished.
    QCoro::Task<> flush();
    /// Rewrites the data file with the live entries only, whatever the share of dead frames, so that
    /// nothing deleted or superseded stays on disk (a secret moved elsewhere, say). Completes once the
    /// new file is in place; a failed compaction is logged and leaves the old file, as a background one.
    QCoro::Task<> compact();
    /// Waits for pending writes, stops the writer and releases the lock. Further writes throw.
    void close();

    /// Superseded or deleted frames still in the data file.
    int deletedEntries() const { return m_deleted; }
    /// Length of the data file as far as completed writes know it.
    qint64 fileLength() const { return m_fileLength; }
    QString dataPath() const { return m_dataPath; }

Q_SIGNALS:
    /// A compaction finished and the data file was replaced.
    void compacted();

private:
    struct Entry
    {
        StoreValue value;
        std::int64_t offset = -1; ///< -1 while the frame that set it is still on its way to disk
        std::uint32_t length = 0;
        std::uint64_t batch = 0; ///< the write that set it (0 = read at open)
    };
    struct Undo
    {
        StoreKey key;
        std::optional<Entry> previous;
        bool countedDeleted = false;
    };
    struct Completion
    {
        bool done = false;
        QString error;
        std::coroutine_handle<> waiter;
    };
    struct Pending
    {
        std::uint64_t id = 0;
        std::vector<Undo> undo;
        struct FrameInfo
        {
            StoreKey key;
            std::uint32_t length;
            bool tombstone;
        };
        std::vector<FrameInfo> frames; ///< in file order
        std::shared_ptr<Completion> completion;
    };
    struct Awaiter
    {
        std::shared_ptr<Completion> completion;
        bool await_ready() const noexcept { return completion->done; }
        void await_suspend(std::coroutine_handle<> h) noexcept { completion->waiter = h; }
        void await_resume() const
        {
            if (!completion->error.isEmpty())
                throw StoreError(completion->error);
        }
    };

    Box(QString dataPath, QString compactPath, int lockFd);
    /// Reads the log from `fd`; syncs `directory` too when it is given (its entries changed).
    void load(int fd, QString directory);
    std::shared_ptr<Completion> write(std::vector<std::pair<StoreKey, std::optional<StoreValue>>> ops);
    void processResults();
    void finishAppend(Pending &pending, std::int64_t offset, const QString &error);
    void finishCompaction(std::uint64_t id, const std::vector<std::int64_t> &offsets, const QString &error);
    void maybeCompact();
    void startCompaction();

    std::map<StoreKey, Entry> m_index;
    int m_deleted = 0;
    qint64 m_fileLength = 0;
    QString m_dataPath;
    QString m_compactPath;
    int m_lockFd = -1;
    std::unique_ptr<BoxWriter> m_writer;
    std::uint64_t m_nextId = 1;
    std::deque<Pending> m_pending; ///< appends in flight, oldest first
    std::map<std::uint64_t, std::shared_ptr<Completion>> m_barriers;
    struct Compaction
    {
        std::uint64_t id = 0;
        std::map<std::int64_t, std::size_t> slot; ///< old offset → index in the job
        int deletedAtStart = 0;
    };
    std::optional<Compaction> m_compaction;
    std::atomic<bool> m_notifyQueued{false};
    bool m_closed = false;
};
