/*
 * Runs file work on one background thread: appending frame blocks, rewriting the file with a given
 * set of frames, and answering barriers. Jobs enter a queue under the mutex, the thread takes them
 * in order, and the outcomes collect in a second queue until the owner fetches them. Those two
 * queues and the stop flag are shared under the lock, while the descriptor and the known length
 * belong to the thread until it has been joined. Submit has to come before stop, because
 * afterwards no thread remains to take a job.
 */
#include "core/store/box_writer.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// A threshold rather than a cap: the compaction buffer is written out once it reaches this size,
// so it can exceed it by up to one frame.
constexpr std::size_t CompactionFlushBytes = 64000;

QString systemError(const char *what, int err)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(err)));
}

} // namespace

// The thread starts inside the initializer list and uses the mutex, queues and descriptor at once,
// so m_thread must stay the last member declared in the class.
BoxWriter::BoxWriter(int fd, std::int64_t length, QString dataPath, QString compactPath,
                     std::function<void()> notify)
    : m_fd(fd)
    , m_length(length)
    , m_dataPath(std::move(dataPath))
    , m_compactPath(std::move(compactPath))
    , m_notify(std::move(notify))
    , m_thread([this] { run(); })
{
}

BoxWriter::~BoxWriter() { stop(); }

void BoxWriter::submit(Job job)
{
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

// Swaps in an empty list under the lock, so a result is handed over once and a call with nothing
// new returns an empty vector.
std::vector<BoxWriter::Result> BoxWriter::takeResults()
{
    std::lock_guard lock(m_mutex);
    return std::exchange(m_results, {});
}

// May be called again, as the destructor does after an explicit stop. The descriptor is closed
// after the join, since queued jobs still write through it until the thread ends.
void BoxWriter::stop()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping && !m_thread.joinable())
            return;
        // Set under the mutex so the thread cannot check its wait condition, miss the change and
        // then sleep through the notification.
        m_stopping = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable())
        m_thread.join();
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

void BoxWriter::run()
{
    for (;;) {
        std::vector<Job> batch;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            // The stop flag alone does not end the loop: it wakes the wait, and jobs still queued
            // are run first.
            if (m_jobs.empty())
                return; // stopping, and nothing left to do
            // Take every append in a row: they share one write and one fdatasync.
            if (m_jobs.front().type == JobType::Append) {
                // Stops at the first job of another type to keep the order. Append, append,
                // compact, append becomes three rounds: two appends together, the compaction, then
                // the last append.
                while (!m_jobs.empty() && m_jobs.front().type == JobType::Append) {
                    batch.push_back(std::move(m_jobs.front()));
                    m_jobs.pop_front();
                }
            } else {
                batch.push_back(std::move(m_jobs.front()));
                m_jobs.pop_front();
            }
        }

        std::vector<Result> results;
        switch (batch.front().type) {
        case JobType::Append:
            results = append(batch);
            break;
        case JobType::Compact:
            results.push_back(compact(batch.front()));
            break;
        case JobType::Barrier:
            // Needs no file access: reaching this job means the ones submitted before it have run.
            results.push_back(Result{JobType::Barrier, batch.front().id, {}, 0, m_length, {}});
            break;
        }

        {
            std::lock_guard lock(m_mutex);
            for (auto &r : results)
                m_results.push_back(std::move(r));
        }
        // Called after the results are stored and the lock is released, so the owner finds them
        // there and does not have to wait for this thread.
        m_notify();
    }
}

// Writes the appends of `jobs` as one block; all of them land or none does.
std::vector<BoxWriter::Result> BoxWriter::append(const std::vector<Job> &jobs)
{
    QByteArray block;
    if (jobs.size() == 1) {
        block = jobs.front().bytes;
    } else {
        qsizetype total = 0;
        for (const auto &job : jobs)
            total += job.bytes.size();
        block.reserve(total);
        for (const auto &job : jobs)
            block.append(job.bytes);
    }

    const std::int64_t start = m_length;
    QString error;
    bool ok = writeAll(block.constData(), std::size_t(block.size()), start, error);
    if (ok && ::fdatasync(m_fd) != 0) {
        error = systemError("Could not sync the box file", errno);
        ok = false;
    }
    if (!ok) {
        // Drop whatever part of the block reached the file, so the log ends on the last good frame. Should
        // even that fail, the next open stops at the torn frame and truncates there.
        [[maybe_unused]] const int ignored = ::ftruncate(m_fd, start);
    } else {
        // Moves forward after a successful sync alone, so after a failure the next block is
        // written at the same start.
        m_length = start + block.size();
    }

    std::vector<Result> results;
    results.reserve(jobs.size());
    // Splits the shared block back into one position per job. With start 100 and jobs of 30 and 20
    // bytes, the offsets are 100 and 130 and the new length is 150. After a failure every job
    // carries the same error.
    std::int64_t offset = start;
    for (const auto &job : jobs) {
        results.push_back(Result{JobType::Append, job.id, error, offset, m_length, {}});
        offset += job.bytes.size();
    }
    return results;
}

bool BoxWriter::writeAll(const char *data, std::size_t size, std::int64_t offset, QString &error)
{
    std::size_t done = 0;
    while (done < size) {
        // The explicit position makes the handle's own file position irrelevant, and a short write
        // resumes at the first byte not yet written.
        const ssize_t n = ::pwrite(m_fd, data + done, size - done, off_t(offset + std::int64_t(done)));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = systemError("Could not write to the box file", errno);
            return false;
        }
        // Zero progress counts as failure, otherwise the loop could spin forever.
        if (n == 0) {
            error = QStringLiteral("Could not write to the box file: no space left.");
            return false;
        }
        done += std::size_t(n);
    }
    return true;
}

BoxWriter::Result BoxWriter::compact(const Job &job)
{
    // Starts with the present length, so a failed compaction reports the old file's length and no
    // offsets.
    Result result{JobType::Compact, job.id, {}, 0, m_length, {}};
    const QByteArray compactPath = QFile::encodeName(m_compactPath);
    // Opened read-write: after the rename this same handle is the data file's append handle.
    const int out = ::open(compactPath.constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0) {
        result.error = systemError("Could not compact box", errno);
        return result;
    }

    QByteArray buffer;
    buffer.reserve(qsizetype(CompactionFlushBytes) + 4096);
    std::int64_t written = 0;
    std::vector<std::int64_t> offsets;
    offsets.reserve(job.frames.size());
    // Discards the partial file and leaves m_fd and m_length alone, so appends go on in the old
    // file. Callers build the message before the call, which reads errno before close and unlink
    // can change it.
    auto fail = [&](QString message) {
        ::close(out);
        ::unlink(compactPath.constData());
        result.error = std::move(message);
        return result;
    };
    auto flush = [&]() -> bool {
        std::size_t done = 0;
        while (done < std::size_t(buffer.size())) {
            const ssize_t n = ::write(out, buffer.constData() + done, std::size_t(buffer.size()) - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += std::size_t(n);
        }
        buffer.clear();
        return true;
    };

    for (const FrameLocation &frame : job.frames) {
        const qsizetype at = buffer.size();
        buffer.resize(at + frame.length);
        std::size_t got = 0;
        while (got < frame.length) {
            const ssize_t n = ::pread(m_fd, buffer.data() + at + got, frame.length - got,
                                      off_t(frame.offset + std::int64_t(got)));
            if (n < 0 && errno == EINTR)
                continue;
            // End of file and a read error are treated alike: a live frame that cannot be read in
            // full aborts the compaction.
            if (n <= 0)
                return fail(QStringLiteral("Could not compact box: Unexpected EOF."));
            got += std::size_t(n);
        }
        // Offsets count bytes already buffered as well as written. Frames of 20 bytes at 0 and 30
        // bytes at 50 move to 0 and 20, and the new length is 50.
        offsets.push_back(written);
        written += frame.length;
        if (std::size_t(buffer.size()) >= CompactionFlushBytes && !flush())
            return fail(systemError("Could not compact box", errno));
    }
    if (!flush())
        return fail(systemError("Could not compact box", errno));
    // The contents must be durable before the rename, or a crash could leave the data file's name
    // on incomplete data.
    if (::fdatasync(out) != 0)
        return fail(systemError("Could not compact box", errno));

    const QByteArray dataPath = QFile::encodeName(m_dataPath);
    if (::rename(compactPath.constData(), dataPath.constData()) != 0)
        return fail(systemError("Could not compact box", errno));
    ::close(m_fd);
    // From here appends go to the new file. Its length must be replaced together with the handle,
    // as the old value would place the next block past the end.
    m_fd = out;
    m_length = written;
    result.fileLength = written;
    result.offsets = std::move(offsets);
    return result;
}
