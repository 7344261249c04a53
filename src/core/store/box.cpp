/*
 * Keeps a key-value store whole in memory, backed by a file that grows by appended frames. Opening
 * takes a lock, then replays the frames into an index, which alone answers reads. A write encodes
 * its batch, changes the index at once and hands the bytes to a BoxWriter; processResults later
 * takes the outcome, fills in file offsets or undoes the batch, and resumes the waiting coroutine.
 * Overwritten and deleted entries are counted until compaction drops their frames and moves the
 * index to the new offsets. The index and counters have no mutex, so calls belong on the box's own
 * thread.
 */
#include "core/store/box.h"

#include "core/store/box_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

Q_LOGGING_CATEGORY(lcStore, "quorvel.store")

namespace {

/// Compaction starts once more than this many frames are dead...
constexpr int CompactionMinDeleted = 60;
/// ...and they make up more than this share of the live entries.
constexpr double CompactionMinRatio = 0.15;
// Only a starting size; a larger batch makes the buffer grow.
constexpr qsizetype BatchInitialCapacity = 4096;

// Takes the code as an argument so that a caller can save errno before a call that may overwrite
// it, as open does around close.
QString describeErrno(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

QByteArray readWholeFile(int fd, const QString &path)
{
    struct stat st
    {};
    if (::fstat(fd, &st) != 0)
        throw StoreError(QStringLiteral("Cannot read %1: %2").arg(path, describeErrno(errno)));
    QByteArray data(qsizetype(st.st_size), Qt::Uninitialized);
    // pread may return fewer bytes than asked for, so the loop goes on from what has arrived. A
    // signal only causes a retry.
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::pread(fd, data.data() + done, std::size_t(data.size() - done), off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw StoreError(QStringLiteral("Cannot read %1: %2").arg(path, describeErrno(errno)));
        // The file ended before the size fstat gave; what was read so far is kept.
        if (n == 0)
            break;
        done += n;
    }
    // The buffer was allocated uninitialised, so the part that was never filled has to be cut off.
    data.truncate(done);
    return data;
}

} // namespace

// Takes over the lock descriptor, which close gives up. There is no writer until load has run.
Box::Box(QString dataPath, QString compactPath, int lockFd)
    : m_dataPath(std::move(dataPath))
    , m_compactPath(std::move(compactPath))
    , m_lockFd(lockFd)
{
}

// A box whose load threw is destroyed here too, which releases its lock.
Box::~Box() { close(); }

std::unique_ptr<Box> Box::open(const QString &name, const QString &directory)
{
    QString dir = directory;
    // Drops trailing slashes but leaves the root directory: "/a/b//" becomes "/a/b" and "/" stays
    // as it is.
    while (dir.size() > 1 && dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    if (dir.isEmpty() || !QDir().mkpath(dir))
        throw StoreError(QStringLiteral("Cannot create the store directory \"%1\".").arg(directory));

    // The name is lowercased, so "Prefs" and "prefs" are the same box and share one lock.
    const QString base = dir + QLatin1Char('/') + name.toLower();
    const QString dataPath = base + QLatin1String(DataExtension);
    const QString compactPath = dataPath + QLatin1Char('c');
    const QString lockPath = base + QStringLiteral(".lock");

    // Lock before touching the data files, so a second process can never delete or rename the files of a
    // box that is open (for example a compaction file being written).
    const int lockFd = ::open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd < 0)
        throw StoreError(
            QStringLiteral("Cannot open the store lock file \"%1\": %2").arg(lockPath, describeErrno(errno)));
    if (::flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, because close may overwrite errno.
        const int err = errno;
        ::close(lockFd);
        if (err == EWOULDBLOCK)
            throw StoreError(
                QStringLiteral("The store \"%1\" is in use by another process (is Quorvel already running?).")
                    .arg(dataPath));
        throw StoreError(
            QStringLiteral("Cannot lock the store \"%1\": %2").arg(lockPath, describeErrno(err)));
    }

    // From here the box owns the lock, so each throw below releases it through the destructor.
    std::unique_ptr<Box> box(new Box(dataPath, compactPath, lockFd));

    const QByteArray dataFile = QFile::encodeName(dataPath);
    const QByteArray compactFile = QFile::encodeName(compactPath);
    const bool haveData = QFileInfo::exists(dataPath);
    const bool haveCompact = QFileInfo::exists(compactPath);
    if (haveData && haveCompact) {
        // A compaction was interrupted before its rename: the data file is still whole.
        ::unlink(compactFile.constData());
    } else if (!haveData && haveCompact) {
        // Interrupted after the old file was gone but before the rename finished.
        qCInfo(lcStore, "Restoring compacted file.");
        if (::rename(compactFile.constData(), dataFile.constData()) != 0)
            throw StoreError(
                QStringLiteral("Cannot restore \"%1\": %2").arg(compactPath, describeErrno(errno)));
    }

    const int fd = ::open(dataFile.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    const bool directoryChanged = !haveData; // a new or renamed data file
    if (fd < 0)
        throw StoreError(
            QStringLiteral("Cannot open the store file \"%1\": %2").arg(dataPath, describeErrno(errno)));
    // The box does not own fd until load hands it to the writer as its last step, so a throw
    // before that has to close it here.
    try {
        box->load(fd, directoryChanged ? dir : QString());
    } catch (...) {
        ::close(fd);
        throw;
    }
    return box;
}

// Rebuilds the index by replaying the frames from the start, the last frame of a key deciding its
// value. Each frame that replaces or deletes a present key adds one to m_deleted: put a, put a,
// delete a gives 2 and no entry. The directory is empty when the data file already existed, and
// then needs no sync.
void Box::load(int fd, QString directory)
{
    const QByteArray data = readWholeFile(fd, m_dataPath);
    const char *bytes = data.constData();
    const std::size_t size = std::size_t(data.size());

    std::size_t offset = 0;
    Frame frame;
    while (offset < size && FrameCodec::decode(bytes, size, offset, frame) == FrameCodec::ReadStatus::Ok) {
        auto it = m_index.find(frame.key);
        if (it != m_index.end())
            ++m_deleted;
        if (frame.value) {
            // The frame's own position and length are kept so that compaction can find it later.
            // Batch 0 marks an entry that came from the file and not from a write.
            Entry entry{std::move(*frame.value), std::int64_t(offset), frame.length, 0};
            if (it != m_index.end())
                it->second = std::move(entry);
            else
                m_index.emplace(std::move(frame.key), std::move(entry));
        } else if (it != m_index.end()) {
            m_index.erase(it);
        }
        offset += frame.length;
    }
    // Decoding stopped at a frame that is incomplete or damaged. Everything from there on is cut
    // off, so that new frames follow directly after the last good one and the next replay can
    // reach them.
    if (offset < size) {
        qCInfo(lcStore, "Recovering corrupted box.");
        if (::ftruncate(fd, off_t(offset)) != 0)
            throw StoreError(
                QStringLiteral("Cannot repair \"%1\": %2").arg(m_dataPath, describeErrno(errno)));
    }
    m_fileLength = qint64(offset);

    // A new or renamed data file is only durable once its directory entry is.
    const int dirFd = directory.isEmpty() ? -1
                                          : ::open(QFile::encodeName(directory).constData(),
                                                   O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }

    // The callback only queues processResults onto the box's thread, and the flag folds several
    // notifications into one queued call. Awaited writes therefore finish only while that thread
    // runs its event loop, or when close collects the results.
    m_writer = std::make_unique<BoxWriter>(fd, m_fileLength, m_dataPath, m_compactPath, [this] {
        if (!m_notifyQueued.exchange(true))
            QMetaObject::invokeMethod(this, &Box::processResults, Qt::QueuedConnection);
    });
}

// The pointer leads into the index and is null for an absent key. A later write, removal or
// rollback of that key changes or invalidates it, so it should not be kept across a co_await.
const StoreValue *Box::get(const StoreKey &key) const
{
    auto it = m_index.find(key);
    return it == m_index.end() ? nullptr : &it->second.value;
}

const StoreValue *Box::get(const QString &key) const { return get(StoreKey(key)); }

bool Box::containsKey(const QString &key) const { return m_index.contains(StoreKey(key)); }

// Returns copies, so a caller may remove entries while walking the list.
std::vector<StoreKey> Box::keys() const
{
    std::vector<StoreKey> out;
    out.reserve(m_index.size());
    for (const auto &[key, entry] : m_index)
        out.push_back(key);
    return out;
}

// The index changes before the first suspension, so get sees the new value while the append is
// still under way. The key is read only in that first part and need not outlive the call.
QCoro::Task<> Box::put(const QString &key, StoreValue value)
{
    std::vector<std::pair<StoreKey, std::optional<StoreValue>>> ops;
    ops.emplace_back(key, std::move(value));
    auto completion = write(std::move(ops));
    // Awaited as a named variable: g++ 12 destroys a temporary in a co_await expression twice, which
    // released the shared completion twice (a use after free once the write finished).
    Awaiter durable{std::move(completion)};
    co_await durable;
}

// All entries form one batch: they go to the writer as a single append and are rolled back
// together if it fails. When a key occurs twice, the later value wins.
QCoro::Task<> Box::putAll(std::vector<std::pair<QString, StoreValue>> entries)
{
    std::vector<std::pair<StoreKey, std::optional<StoreValue>>> ops;
    ops.reserve(entries.size());
    for (auto &[key, value] : entries)
        ops.emplace_back(key, std::move(value));
    auto completion = write(std::move(ops));
    Awaiter durable{std::move(completion)};
    co_await durable;
}

QCoro::Task<> Box::remove(const QString &key)
{
    std::vector<std::pair<StoreKey, std::optional<StoreValue>>> ops;
    // An empty optional stands for a deletion throughout the write path.
    ops.emplace_back(key, std::nullopt);
    auto completion = write(std::move(ops));
    Awaiter durable{std::move(completion)};
    co_await durable;
}

QCoro::Task<> Box::removeAll(const QStringList &keys)
{
    std::vector<std::pair<StoreKey, std::optional<StoreValue>>> ops;
    ops.reserve(std::size_t(keys.size()));
    for (const QString &key : keys)
        ops.emplace_back(key, std::nullopt);
    auto completion = write(std::move(ops));
    Awaiter durable{std::move(completion)};
    co_await durable;
}

// Sends a barrier behind the jobs submitted so far and waits for its result. The barrier completes
// without an error even if an earlier append failed; that error goes to the append's own
// completion. On a closed box it returns at once.
QCoro::Task<> Box::flush()
{
    if (m_closed)
        co_return;
    auto completion = std::make_shared<Completion>();
    const std::uint64_t id = m_nextId++;
    m_barriers.emplace(id, completion);
    m_writer->submit(BoxWriter::Job{BoxWriter::JobType::Barrier, id, {}, {}});
    Awaiter durable{std::move(completion)};
    co_await durable;
}

// Turns a batch into one append job and applies it to the index, returning the completion that
// processResults will mark done. Throws on a closed box.
std::shared_ptr<Box::Completion> Box::write(std::vector<std::pair<StoreKey, std::optional<StoreValue>>> ops)
{
    if (m_closed)
        throw StoreError(QStringLiteral("The store \"%1\" is closed.").arg(m_dataPath));

    // Encode first: a key that cannot be encoded must leave memory untouched.
    QByteArray buffer;
    buffer.reserve(BatchInitialCapacity);
    Pending pending;
    {
        std::map<StoreKey, bool> present; // presence as earlier operations of this batch leave it
        for (const auto &[key, value] : ops) {
            if (!value) {
                auto known = present.find(key);
                // Earlier operations of the batch are not in the index yet, so they are looked up
                // first. With a absent, put a, delete a, delete a encodes two frames: the second
                // delete finds a already gone.
                const bool exists = known != present.end() ? known->second : m_index.contains(key);
                if (!exists)
                    continue; // deleting an absent key adds no frame
            }
            const std::uint32_t length = FrameCodec::encode(buffer, key, value);
            pending.frames.push_back({key, length, !value.has_value()});
            present[key] = value.has_value();
        }
    }
    auto completion = std::make_shared<Completion>();
    // Nothing to write, as when every key to delete was absent: the caller gets a finished
    // completion and no job is submitted.
    if (pending.frames.empty()) {
        completion->done = true;
        return completion;
    }

    // Apply to memory at once, as one transaction that a failed append undoes.
    pending.id = m_nextId++;
    for (auto &[key, value] : ops) {
        auto it = m_index.find(key);
        // Skips the same deletions as the encoding pass, because the index now reflects the
        // earlier operations of the batch.
        if (!value && it == m_index.end())
            continue;
        // The last field records that an existing entry was displaced and its frame counted as
        // dead, so a rollback knows to take that count back.
        Undo undo{key, std::nullopt, it != m_index.end()};
        if (it != m_index.end())
            undo.previous = it->second;
        if (undo.countedDeleted)
            ++m_deleted;
        if (value) {
            // Offset -1 means the position in the file is not known until the append has finished.
            // The batch id lets later steps tell whether the entry still belongs to this write.
            Entry entry{std::move(*value), -1, 0, pending.id};
            if (it != m_index.end())
                it->second = std::move(entry);
            else
                m_index.emplace(key, std::move(entry));
        } else {
            m_index.erase(it);
        }
        pending.undo.push_back(std::move(undo));
    }
    // Frames run in batch order, so a key put twice, with frames of 40 and then 55 bytes, ends
    // with length 55, that of the value it holds.
    for (const auto &frame : pending.frames) {
        if (!frame.tombstone) {
            auto it = m_index.find(frame.key);
            if (it != m_index.end() && it->second.batch == pending.id)
                it->second.length = frame.length;
        }
    }

    pending.completion = completion;
    m_writer->submit(BoxWriter::Job{BoxWriter::JobType::Append, pending.id, std::move(buffer), {}});
    // The order of m_pending must match the order of submission, because processResults pairs each
    // append result with the front batch.
    m_pending.push_back(std::move(pending));
    return completion;
}

void Box::processResults()
{
    // Cleared before the results are taken, so that a notification arriving during the loop queues
    // another call and is not lost.
    m_notifyQueued = false;
    // A call queued earlier can still arrive after close has dropped the writer.
    if (!m_writer)
        return;
    // Waiters are collected and resumed last, because a resumed coroutine may call straight back
    // into the box and must find the index, queues and counters settled.
    std::vector<std::coroutine_handle<>> resume;
    auto complete = [&resume](Completion &c, QString error) {
        c.done = true;
        c.error = std::move(error);
        if (c.waiter)
            resume.push_back(std::exchange(c.waiter, {}));
    };

    for (const BoxWriter::Result &result : m_writer->takeResults()) {
        m_fileLength = result.fileLength;
        switch (result.type) {
        case BoxWriter::JobType::Append: {
            Q_ASSERT(!m_pending.empty() && m_pending.front().id == result.id);
            Pending pending = std::move(m_pending.front());
            m_pending.pop_front();
            finishAppend(pending, result.offset, result.error);
            complete(*pending.completion, result.error);
            break;
        }
        case BoxWriter::JobType::Compact:
            finishCompaction(result.id, result.offsets, result.error);
            break;
        case BoxWriter::JobType::Barrier:
            if (auto it = m_barriers.find(result.id); it != m_barriers.end()) {
                complete(*it->second, {});
                m_barriers.erase(it);
            }
            break;
        }
    }
    maybeCompact();
    for (auto handle : resume)
        handle.resume();
}

// On success gives the batch's entries their place in the file; on failure restores the index from
// the undo list.
void Box::finishAppend(Pending &pending, std::int64_t offset, const QString &error)
{
    if (error.isEmpty()) {
        std::int64_t at = offset;
        // Walks the frames from the start of the append. With offset 1000 and lengths 40, 20 (a
        // deletion) and 55, the puts land at 1000 and 1060: a deletion has no entry but still
        // takes up space. An entry that a later batch has replaced is left for that batch to
        // place.
        for (const auto &frame : pending.frames) {
            if (!frame.tombstone) {
                auto it = m_index.find(frame.key);
                if (it != m_index.end() && it->second.batch == pending.id)
                    it->second.offset = at;
            }
            at += frame.length;
        }
        return;
    }

    qCWarning(lcStore).noquote() << "Store: write failed, rolling back:" << error;
    // Undo newest first; a key that a later write has changed since keeps that later value.
    for (auto it = pending.undo.rbegin(); it != pending.undo.rend(); ++it) {
        auto current = m_index.find(it->key);
        const bool stillOurs = current != m_index.end() ? current->second.batch == pending.id : true;
        if (!stillOurs)
            continue;
        // With k absent before a batch that puts it twice, the second undo brings back the first
        // put's entry and the first undo then erases it. In the opposite order the first put's
        // value would remain.
        if (it->previous)
            m_index.insert_or_assign(it->key, *it->previous);
        else if (current != m_index.end())
            m_index.erase(current);
        if (it->countedDeleted && m_deleted > 0)
            --m_deleted;
    }
}

void Box::maybeCompact()
{
    // Waits for pending appends because their entries have no offset to copy from yet, and lets
    // only one compaction run at a time.
    if (m_closed || m_compaction || !m_pending.empty() || m_deleted <= CompactionMinDeleted)
        return;
    // With 61 dead frames, 400 live entries give 0.1525 and compaction starts, while 500 give
    // 0.122 and it waits. An empty index skips the division and needs only the minimum count.
    if (!m_index.empty() && double(m_deleted) / double(m_index.size()) <= CompactionMinRatio)
        return;
    startCompaction();
}

// The first flush settles earlier writes, so that their offsets are known; the second waits for
// the compaction, whether started here or already running. A failed compaction is logged and not
// reported to the caller.
QCoro::Task<> Box::compact()
{
    co_await flush();
    // Writes that arrived meanwhile compact with the next one; the frames dead by now go at once.
    if (!m_closed && !m_compaction && m_pending.empty() && m_deleted > 0)
        startCompaction();
    co_await flush();
}

void Box::startCompaction()
{
    Compaction compaction;
    compaction.id = m_nextId++;
    // Remembered so that frames that die while the compaction runs still count afterwards.
    compaction.deletedAtStart = m_deleted;
    BoxWriter::Job job{BoxWriter::JobType::Compact, compaction.id, {}, {}};
    job.frames.reserve(m_index.size());
    for (const auto &[key, entry] : m_index)
        job.frames.push_back({entry.offset, entry.length});
    std::sort(job.frames.begin(), job.frames.end(),
              [](const auto &a, const auto &b) { return a.offset < b.offset; });
    // Built after sorting, since the new offsets come back in the order of job.frames. Old offsets
    // 300, 0 and 120 sort to 0, 120, 300, so the entry at 300 reads its new place from offsets[2].
    for (std::size_t i = 0; i < job.frames.size(); ++i)
        compaction.slot.emplace(job.frames[i].offset, i);
    m_compaction = std::move(compaction);
    m_writer->submit(std::move(job));
}

void Box::finishCompaction(std::uint64_t id, const std::vector<std::int64_t> &offsets, const QString &error)
{
    if (!m_compaction || m_compaction->id != id)
        return;
    const Compaction compaction = std::move(*m_compaction);
    // Cleared on failure too, so that another compaction can start. In that case the index keeps
    // its old offsets and m_deleted its count.
    m_compaction.reset();
    if (!error.isEmpty()) {
        qCWarning(lcStore).noquote() << "Store: compaction failed:" << error;
        return;
    }
    auto relocate = [&](Entry &entry) {
        // An entry still waiting for its append has no old position to translate.
        if (entry.offset < 0)
            return;
        if (auto slot = compaction.slot.find(entry.offset); slot != compaction.slot.end())
            entry.offset = offsets[slot->second];
    };
    for (auto &[key, entry] : m_index)
        relocate(entry);
    // A pending batch may still be rolled back, and the entries it would restore must then carry
    // offsets into the new file.
    for (Pending &pending : m_pending)
        for (Undo &undo : pending.undo)
            if (undo.previous)
                relocate(*undo.previous);
    // With 70 dead frames at the start and 74 now, 4 remain to be counted.
    m_deleted = std::max(0, m_deleted - compaction.deletedAtStart);
    Q_EMIT compacted();
}

// Can be called repeatedly. Coroutines waiting on finished jobs are resumed inside this call and
// find the box already closed.
void Box::close()
{
    if (m_closed)
        return;
    // Set before the results are processed, so that resumed coroutines cannot write again and
    // maybeCompact starts nothing new.
    m_closed = true;
    if (m_writer) {
        m_writer->stop();
        // Takes the remaining results directly, since the queued call would find no writer any
        // more.
        processResults();
        m_writer.reset();
    }
    // Released last, so that another process cannot open the files while this box still has a
    // writer on them.
    if (m_lockFd >= 0) {
        ::close(m_lockFd); // closing the descriptor releases the lock
        m_lockFd = -1;
    }
}
