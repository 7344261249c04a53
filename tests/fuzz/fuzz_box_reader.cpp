// The store file reader: any bytes on disk open into a box or fail with StoreError, never worse. A box
// that opened has repaired its file, so opening it again must succeed and find the same entries.

#include "core/store/box.h"
#include "fuzz_check.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

QTemporaryDir *directory = nullptr;

void writeFile(const QString &path, const char *data, qsizetype size)
{
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_CHECK(file.write(data, size) == size);
}

/// Every entry, read through the box's public interface in key order, as frames: comparing encodings
/// keeps a NaN equal to itself.
QByteArray entries(const Box &box)
{
    QByteArray out;
    for (const StoreKey &key : box.keys()) {
        const StoreValue *value = box.get(key);
        FUZZ_CHECK(value != nullptr);
        FrameCodec::encode(out, key, *value);
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // "Recovering corrupted box." on every other input would drown the fuzzer's own output.
    QLoggingCategory::setFilterRules(QStringLiteral("quorvel.*=false"));
    // A memory-backed directory where there is one: the box syncs its directory, and a disk would set
    // the pace of the whole run.
    const QString shm = QStringLiteral("/dev/shm");
    const QString base = QFileInfo(shm).isDir() && QFileInfo(shm).isWritable() ? shm : QDir::tempPath();
    directory = new QTemporaryDir(base + QStringLiteral("/quorvel-fuzz-box-XXXXXX"));
    FUZZ_CHECK(directory->isValid());
    // libFuzzer leaves through exit(): remove the directory there.
    std::atexit([] { delete directory; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // The first byte picks which files exist: the data file, an interrupted compaction's file, or both.
    const int layout = size > 0 ? data[0] % 3 : 0;
    const char *bytes = reinterpret_cast<const char *>(data) + (size > 0 ? 1 : 0);
    const qsizetype length = qsizetype(size > 0 ? size - 1 : 0);

    const QString dataPath = directory->filePath(QStringLiteral("fuzz.box"));
    const QString compactPath = dataPath + QLatin1Char('c');
    QFile::remove(dataPath);
    QFile::remove(compactPath);
    if (layout != 1)
        writeFile(dataPath, bytes, length);
    if (layout != 0)
        writeFile(compactPath, bytes, length / 2); // a shorter, different compaction file

    QByteArray first;
    qint64 repairedLength = 0;
    try {
        auto box = Box::open(QStringLiteral("Fuzz"), directory->path());
        first = entries(*box);
        repairedLength = box->fileLength();
        FUZZ_CHECK(QFileInfo(dataPath).size() == repairedLength);
        FUZZ_CHECK(!QFileInfo::exists(compactPath));
    } catch (const StoreError &) {
        return 0; // a clear error, the documented outcome for a frame that cannot be decoded
    }

    auto again = Box::open(QStringLiteral("Fuzz"), directory->path());
    FUZZ_CHECK(again->fileLength() == repairedLength);
    FUZZ_CHECK(entries(*again) == first);
    return 0;
}
