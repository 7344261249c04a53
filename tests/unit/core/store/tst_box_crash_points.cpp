// The store's crash promise, checked over many crash points: a box cut anywhere reads back exactly the
// frames before the cut, and a writer killed at any moment keeps every write it had seen acknowledged.
//
// The second test starts this same program as the writer ("--writer DIR FIRST"): it appends, overwrites
// and deletes through the library (so the box compacts itself every few dozen writes) and prints "ack N"
// once write N is durable.

#include "core/store/box.h"
#include "core/store/frame_codec.h"
#include "core/utils/wait_for.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <map>
#include <set>

using namespace Qt::StringLiterals;

namespace {

/// One write as the library is asked to make it: entries with a value are puts, the others deletes.
using Operation = std::vector<std::pair<QString, std::optional<StoreValue>>>;
/// What a box holds, key by key.
using Contents = std::map<QString, StoreValue>;

Operation single(const std::pair<QString, std::optional<StoreValue>> &frame) { return Operation(1, frame); }

/// The writer's N-th write, the same on both sides of the pipe. Few live keys and many overwrites make
/// the box compact itself often; the long texts make those compactions move real amounts of data.
Operation writerOperation(std::int64_t n)
{
    const auto key = [](const char *prefix, std::int64_t i) {
        return QString::fromLatin1(prefix) + QString::number(i);
    };
    switch (n % 10) {
    case 6:
        return {{key("k", (n + 1) % 23), StoreValue(n)},
                {key("b", n % 5), StoreValue(QString(int(n * 37 % 3000), QLatin1Char('x')))},
                {key("k", (n + 2) % 23), StoreValue(n)}};
    case 7:
        return {{key("b", (n / 10) % 5), std::nullopt}};
    case 8:
        return {{u"m"_s, StoreValue(StoreValue::Map{{u"seq"_s, StoreValue(n)},
                                                    {u"list"_s, StoreValue::List{n, u"x"_s}}})}};
    case 9:
        return {{key("k", (n + 5) % 23), std::nullopt}, {u"absent"_s, std::nullopt}};
    default:
        return {{key("k", n % 23), StoreValue(n)}};
    }
}

/// The frames `operation` appends to a box holding `contents` (a delete of an absent key writes none).
Operation framesOf(const Operation &operation, Contents contents)
{
    Operation frames;
    for (const auto &[key, value] : operation) {
        if (!value && !contents.contains(key))
            continue;
        frames.emplace_back(key, value);
        if (value)
            contents[key] = *value;
        else
            contents.erase(key);
    }
    return frames;
}

void replay(Contents &contents, const Operation &frames)
{
    for (const auto &[key, value] : frames) {
        if (value)
            contents[key] = *value;
        else
            contents.erase(key);
    }
}

Contents contentsOf(const Box &box)
{
    Contents out;
    for (const StoreKey &key : box.keys())
        out.emplace(std::get<QString>(key), *box.get(key));
    return out;
}

std::uint32_t encodedLength(const QString &key, const std::optional<StoreValue> &value)
{
    QByteArray scratch;
    return FrameCodec::encode(scratch, StoreKey(key), value);
}

/// Makes `operation` through the library and waits until it is durable. Each writer operation is all
/// puts or all deletes, so this is one library call.
void writeThrough(Box &box, const Operation &operation)
{
    std::vector<std::pair<QString, StoreValue>> puts;
    QStringList deletes;
    for (const auto &[key, value] : operation) {
        if (value)
            puts.emplace_back(key, *value);
        else
            deletes << key;
    }
    if (!puts.empty())
        waitForTask(box.putAll(std::move(puts)));
    if (!deletes.isEmpty())
        waitForTask(box.removeAll(deletes));
}

/// The writer child: writes until it is killed, or stops by itself after `WriterLimit` writes.
constexpr qint64 WriterLimit = 200000;

int runWriter(const QString &directory, qint64 first)
{
    auto box = Box::open(u"Quorvel"_s, directory);
    QObject::connect(box.get(), &Box::compacted, [] {
        std::fputs("compacted\n", stdout);
        std::fflush(stdout);
    });
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    for (qint64 n = first; n < first + WriterLimit; ++n) {
        writeThrough(*box, writerOperation(n));
        std::printf("ack %lld\n", static_cast<long long>(n));
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

class TestBoxCrashPoints : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Every cut with a torn tail logs its repair; thousands of those lines would hide the verdict.
        QLoggingCategory::setFilterRules(u"quorvel.store.info=false"_s);
    }

    // A real box, written through the library, cut at every frame boundary, next to each one and at
    // random offsets: the frames entirely before the cut come back, in their last state, and nothing else.
    void everyCutKeepsExactlyTheFramesBeforeIt()
    {
        QTemporaryDir dir;
        const QString dataPath = dir.filePath(u"quorvel.box"_s);
        std::vector<Operation> frames; // one entry per frame, in file order
        {
            auto box = Box::open(u"Quorvel"_s, dir.path());
            Contents contents;
            // Fewer than 60 superseded frames: no compaction, so the file is the log as written.
            for (qint64 n = 0; n < 200 && box->deletedEntries() < 55; ++n) {
                const Operation operation = framesOf(writerOperation(n), contents);
                for (const auto &frame : operation)
                    frames.push_back(single(frame));
                replay(contents, operation);
                writeThrough(*box, operation);
            }
            // Then new keys only, which supersede nothing: a longer log to cut.
            for (int i = 0; i < 60; ++i) {
                const QString key = u"fresh"_s + QString::number(i);
                const StoreValue value(QString(i * 7, QLatin1Char('y')));
                frames.push_back(single({key, value}));
                replay(contents, frames.back());
                waitForTask(box->put(key, value));
            }
            QCOMPARE(contentsOf(*box), contents);
        }
        QFile file(dataPath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray whole = file.readAll();
        file.close();

        // Frame boundaries from the encoding alone, independent of the reader under test.
        std::vector<qint64> ends{0};
        for (const auto &frame : frames)
            ends.push_back(ends.back() + encodedLength(frame.front().first, frame.front().second));
        QCOMPARE(ends.back(), qint64(whole.size()));
        QVERIFY(frames.size() > 100);

        std::set<qint64> cuts;
        for (qint64 end : ends)
            for (qint64 at : {end - 1, end, end + 1})
                if (at >= 0 && at <= whole.size())
                    cuts.insert(at);
        QRandomGenerator random(19);
        while (cuts.size() < 1500)
            cuts.insert(qint64(random.bounded(quint64(whole.size()) + 1)));

        for (qint64 cut : cuts) {
            QFile damaged(dataPath);
            QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(damaged.write(whole.left(cut)), cut);
            damaged.close();

            // The frames that end at or before the cut, replayed.
            const auto kept = std::upper_bound(ends.begin(), ends.end(), cut) - ends.begin() - 1;
            Contents expected;
            for (qsizetype i = 0; i < kept; ++i)
                replay(expected, frames[std::size_t(i)]);

            auto box = Box::open(u"Quorvel"_s, dir.path());
            const auto where = qPrintable(u"cut at %1 of %2"_s.arg(cut).arg(whole.size()));
            QVERIFY2(contentsOf(*box) == expected, where);
            QVERIFY2(box->fileLength() == ends[std::size_t(kept)], where);
            QVERIFY2(QFileInfo(dataPath).size() == ends[std::size_t(kept)], where);
        }
        qInfo("%zu cuts over %lld bytes and %zu frames", cuts.size(), qint64(whole.size()), frames.size());
    }

    // A writer killed at random moments, over and over on the same box: after each kill the box opens
    // with every acknowledged write, plus at most a prefix of the one write that was in flight.
    void killedWriterKeepsEveryAcknowledgedWrite()
    {
        QTemporaryDir dir;
        const QString compactPath = dir.filePath(u"quorvel.boxc"_s);
        const quint32 seed = QRandomGenerator::global()->generate();
        qInfo("kill moments from seed %u", seed);
        QRandomGenerator random(seed);

        Contents durable; // what the box held when it was last reopened
        qint64 next = 0;  // the writer's next write
        int kills = 0, compactions = 0, leftoverCompactionFiles = 0, inFlightLanded = 0;
        QElapsedTimer clock;
        clock.start();
        for (; kills < 200; ++kills) {
            QVERIFY2(clock.elapsed() < 240000, "the kills take far longer than they should");
            QProcess writer;
            writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            writer.start(QCoreApplication::applicationFilePath(),
                         {u"--writer"_s, dir.path(), QString::number(next)});
            QVERIFY(writer.waitForStarted(10000));
            QVERIFY(writer.waitForReadyRead(20000));
            QVERIFY(writer.canReadLine() || writer.waitForReadyRead(5000));
            QCOMPARE(writer.readLine().trimmed(), "ready");
            QTest::qWait(int(random.bounded(1, 120)));
            writer.kill(); // SIGKILL
            QVERIFY(writer.waitForFinished(10000));

            qint64 acknowledged = next - 1;
            for (const QByteArray &line : writer.readAllStandardOutput().split('\n')) {
                if (line.startsWith("ack "))
                    acknowledged = line.mid(4).toLongLong();
                else if (line == "compacted")
                    ++compactions;
            }
            leftoverCompactionFiles += QFileInfo::exists(compactPath) ? 1 : 0;

            // Every acknowledged write, in order; then any prefix of the frames of the next one.
            Contents expected = durable;
            for (qint64 n = next; n <= acknowledged; ++n)
                replay(expected, framesOf(writerOperation(n), expected));
            const Operation inFlight = framesOf(writerOperation(acknowledged + 1), expected);

            auto box = Box::open(u"Quorvel"_s, dir.path());
            const Contents found = contentsOf(*box);
            box.reset();
            bool matched = found == expected;
            Contents partial = expected;
            for (std::size_t i = 0; !matched && i < inFlight.size(); ++i) {
                replay(partial, single(inFlight[i]));
                matched = found == partial;
                inFlightLanded += matched ? 1 : 0;
            }
            QVERIFY2(matched,
                     qPrintable(u"after kill %1 (writes %2..%3 acknowledged)"_s.arg(kills).arg(next).arg(
                         acknowledged)));

            durable = found;
            next = acknowledged + 2; // the in-flight write is settled either way; never reuse its number
        }
        qInfo("%d kills, %lld writes, %d compactions, %d kills left a compaction file, %d in-flight writes "
              "landed",
              kills, next, compactions, leftoverCompactionFiles, inFlightLanded);
        QCOMPARE(kills, 200);
        QVERIFY2(compactions > 0, "the writer never compacted: the kills did not reach a compaction");
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && qstrcmp(argv[1], "--writer") == 0)
        return runWriter(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toLongLong());
    TestBoxCrashPoints test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_box_crash_points.moc"
