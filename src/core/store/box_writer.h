#pragma once

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

/// The one background thread that touches the box's data file after it has been opened.
///
/// Jobs run strictly in submission order, so the file sees appends in the order the UI thread made them.
/// Consecutive appends are written with one `pwrite` and made durable with one `fdatasync` (group commit).
/// A failed append truncates the file back to its last known length, so the next append starts on a
/// clean frame boundary. Results are collected and the owner is told through `notify` (called on the
/// writer thread); the owner then takes them with `takeResults` on its own thread.
class BoxWriter
{
public:
    enum class JobType { Append, Compact, Barrier };

    struct FrameLocation
    {
        std::int64_t offset;
        std::uint32_t length;
    };

    struct Job
    {
        JobType type = JobType::Append;
        std::uint64_t id = 0;
        QByteArray bytes;                  ///< Append: the encoded frames of one batch
        std::vector<FrameLocation> frames; ///< Compact: the live frames, sorted by offset
    };

    struct Result
    {
        JobType type = JobType::Append;
        std::uint64_t id = 0;
        QString error;                     ///< empty on success
        std::int64_t offset = 0;           ///< Append: where the batch landed
        std::int64_t fileLength = 0;       ///< the file's length after the job
        std::vector<std::int64_t> offsets; ///< Compact: new offset of each frame, in job order
    };

    /// Takes ownership of `fd`, the data file opened read-write, whose valid length is `length`.
    BoxWriter(int fd, std::int64_t length, QString dataPath, QString compactPath,
              std::function<void()> notify);
    ~BoxWriter();

    void submit(Job job);
    std::vector<Result> takeResults();
    /// Runs every submitted job, then ends the thread and closes the file.
    void stop();

private:
    void run();
    std::vector<Result> append(const std::vector<Job> &jobs);
    Result compact(const Job &job);
    bool writeAll(const char *data, std::size_t size, std::int64_t offset, QString &error);

    int m_fd;
    std::int64_t m_length;
    QString m_dataPath;
    QString m_compactPath;
    std::function<void()> m_notify;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    std::vector<Result> m_results;
    bool m_stopping = false;
    std::thread m_thread;
};
