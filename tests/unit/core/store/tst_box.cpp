// The box file format and the store engine, tested through real files.

#include "core/store/box.h"
#include "core/store/frame_codec.h"
#include "core/store/store.h"
#include "core/utils/wait_for.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>

#include <csignal>

using namespace Qt::StringLiterals;

// Registers StoreValue with Qt's meta-type system, since the data tables carry it as a column type
// through addColumn and QFETCH.
Q_DECLARE_METATYPE(StoreValue)

namespace {

// Encodes one frame in memory with no box involved. The tests use the bytes in two ways: to lay
// out a file by hand before a box opens it, and to predict how large a file should be after a cut
// or a compaction.
QByteArray frameBytes(const StoreKey &key, const std::optional<StoreValue> &value)
{
    QByteArray out;
    FrameCodec::encode(out, key, value);
    return out;
}

// Replaces the whole content of the file. The local QFile flushes and closes on return, so the
// bytes are on disk before a test opens a box over them.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

// Each test works on real files in its own temporary directory and plays a restart by destroying
// the box and opening it again. Writes are coroutines, so a test passes them to waitForTask when
// it needs the result on disk, and leaves them pending when it wants to see what memory shows
// before that.
class TestBox : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // A box opened under the name "Quorvel" keeps its data in a lower-case file. Tests add "c" to
    // this path to get the file that compaction writes.
    QString dataPath() const { return m_dir->filePath(u"quorvel.box"_s); }
    // The caller owns the box, and with it the lock on the directory: a second call throws
    // StoreError until the first box is destroyed.
    std::unique_ptr<Box> openBox() { return Box::open(u"Quorvel"_s, m_dir->path()); }

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row, so no row sees
    // the files of the one before.
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }
    void cleanup() { m_dir.reset(); }

    void valueRoundTrips_data()
    {
        QTest::addColumn<StoreValue>("written");
        QTest::addColumn<StoreValue>("expected");
        const StoreValue map(StoreValue::Map{{u"number"_s, u"Q-1"_s},
                                             {u"startedAt"_s, std::int64_t(1765000000000)},
                                             {u"nested"_s, StoreValue::Map{{u"ok"_s, true}}}});
        QTest::newRow("null") << StoreValue() << StoreValue();
        QTest::newRow("integer") << StoreValue(3) << StoreValue(3);
        QTest::newRow("negative integer") << StoreValue(-42) << StoreValue(-42);
        // Numbers are stored as doubles, and 2^53 + 1 = 9007199254740993 has no double of its own.
        // It comes back as the even neighbour 9007199254740992, still with the integer kind.
        QTest::newRow("integer beyond 2^53 loses precision")
            << StoreValue(std::int64_t(9007199254740993)) << StoreValue(std::int64_t(9007199254740992));
        QTest::newRow("real") << StoreValue(2.5) << StoreValue(2.5);
        QTest::newRow("boolean") << StoreValue(true) << StoreValue(true);
        QTest::newRow("text") << StoreValue(u"héllo ✓"_s) << StoreValue(u"héllo ✓"_s);
        QTest::newRow("empty text") << StoreValue(QString()) << StoreValue(QString());
        // The length is passed explicitly because the first byte is zero, which would otherwise
        // end the literal and leave an empty array.
        QTest::newRow("bytes") << StoreValue(QByteArray("\x00\xff\x10", 3))
                               << StoreValue(QByteArray("\x00\xff\x10", 3));
        QTest::newRow("integer list")
            << StoreValue(StoreValue::IntegerList{1, -2, 3}) << StoreValue(StoreValue::IntegerList{1, -2, 3});
        QTest::newRow("real list") << StoreValue(StoreValue::RealList{0.5, 1.25})
                                   << StoreValue(StoreValue::RealList{0.5, 1.25});
        QTest::newRow("boolean list") << StoreValue(StoreValue::BooleanList{true, false})
                                      << StoreValue(StoreValue::BooleanList{true, false});
        QTest::newRow("text list") << StoreValue(QStringList{u"a"_s, u""_s})
                                   << StoreValue(QStringList{u"a"_s, u""_s});
        // An integer, a text and a null share no specific list kind, so this row covers elements
        // that each carry their own type, null included.
        QTest::newRow("generic list") << StoreValue(StoreValue::List{1, u"two"_s, StoreValue()})
                                      << StoreValue(StoreValue::List{1, u"two"_s, StoreValue()});
        QTest::newRow("map") << map << map;
    }

    // Every kind survives a write, a close and a fresh read from disk.
    void valueRoundTrips()
    {
        QFETCH(StoreValue, written);
        QFETCH(StoreValue, expected);
        {
            // The inner scope ends the first box and so releases its lock. The box opened after it
            // starts with nothing in memory and has to take the value from the file.
            auto box = openBox();
            waitForTask(box->put(u"k"_s, written));
            QCOMPARE(*box->get(u"k"_s), written); // memory holds what was put, before any reload
        }
        auto box = openBox();
        // get returns a pointer that is null for an absent key, so this check has to come before
        // the dereferences below.
        QVERIFY(box->get(u"k"_s));
        // The kind is compared apart from the value, so that a number or list that changed its
        // type on the way is reported as such.
        QCOMPARE(box->get(u"k"_s)->kind(), expected.kind());
        QCOMPARE(*box->get(u"k"_s), expected);
    }

    // A specific list kind needs items that are all of that one type. Integers are not widened to
    // join a real, so {1, 2.5} becomes a generic list and not a real list, and a single null has
    // the same effect.
    void listsTakeTheMostSpecificKind()
    {
        QCOMPARE(StoreValue::fromItems({1, 2}).kind(), StoreValue::Kind::IntegerList);
        QCOMPARE(StoreValue::fromItems({u"a"_s}).kind(), StoreValue::Kind::TextList);
        QCOMPARE(StoreValue::fromItems({1, 2.5}).kind(), StoreValue::Kind::List);
        QCOMPARE(StoreValue::fromItems({1, StoreValue()}).kind(), StoreValue::Kind::List);
    }

    void frameLayoutIsTheDocumentedOne()
    {
        // length | key type 1, u8 count, "a" | value type 3, 1 | crc
        const QByteArray frame = frameBytes(u"a"_s, StoreValue(true));
        // The length field counts the whole frame, itself and the checksum included: 4 + 3 + 2 + 4
        // = 13, which is the 0x0d below, stored with the low byte first.
        QCOMPARE(frame.size(), 4 + 3 + 2 + 4);
        QCOMPARE(frame.left(4), QByteArray("\x0d\x00\x00\x00", 4));
        // The literal is split around "a" because a is a hex digit: written in one piece, \x01a
        // would be read as the single byte 0x1a.
        QCOMPARE(frame.mid(4, 5), QByteArray("\x01\x01"
                                             "a"
                                             "\x03\x01",
                                             5));
        // The checksum covers the 4 length bytes and the 5 key and value bytes, but not itself.
        const std::uint32_t crc = FrameCodec::crc32(frame.constData(), 9);
        QCOMPARE(frame.right(4), QByteArray(reinterpret_cast<const char *>(&crc), 4));
        QCOMPARE(FrameCodec::crc32("123456789", 9), 0xCBF43926u); // the standard CRC-32 check value
    }

    void undecodableFramesFailWithTheirMessage_data()
    {
        QTest::addColumn<QByteArray>("body"); // key and value bytes between length and checksum
        QTest::addColumn<QString>("message");
        // The body starts with key type 1, a count of 1 and "k". The next byte is the value type,
        // and 0x0c is the 12 named in the message.
        QTest::newRow("unknown value type")
            << QByteArray("\x01\x01k\x0c", 4)
            << u"Cannot read, unknown typeId: 12. Did you forget to register an adapter?"_s;
        QTest::newRow("record adapter type")
            << QByteArray("\x01\x01k\x10", 4)
            << u"Cannot read, unknown typeId: 16. Did you forget to register an adapter?"_s;
        QTest::newRow("unknown key type")
            << QByteArray("\x07\x01k", 3) << u"Unsupported key type. Frame might be corrupted."_s;
        // Value type 4 is text with a four-byte count, here 2. The byte 0xc3 opens a two-byte
        // UTF-8 sequence, but 0x28 cannot continue one.
        QTest::newRow("malformed UTF-8") << QByteArray("\x01\x01k\x04\x02\x00\x00\x00\xc3\x28", 10)
                                         << u"Cannot read text: malformed UTF-8."_s;
    }

    // A frame whose checksum holds but whose contents are nonsense is reported, not silently dropped.
    void undecodableFramesFailWithTheirMessage()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        QByteArray frame;
        // The 8 stands for the length field and the checksum, 4 bytes each, so a body of 4 bytes
        // gives a length of 12.
        const std::uint32_t length = std::uint32_t(body.size() + 8);
        frame.append(reinterpret_cast<const char *>(&length), 4).append(body);
        // Computed over length and body before it is appended. With a wrong checksum the box would
        // cut the frame off as damage and open normally, and the decoder's message would never be
        // seen.
        const std::uint32_t crc = FrameCodec::crc32(frame.constData(), std::size_t(frame.size()));
        frame.append(reinterpret_cast<const char *>(&crc), 4);
        writeFile(dataPath(), frame);
        try {
            openBox();
            QFAIL("open should have failed");
        } catch (const StoreError &e) {
            QCOMPARE(QString::fromUtf8(e.what()), message);
        }
    }

    void damagedTailIsCutOff_data()
    {
        QTest::addColumn<int>("damage"); // 0: torn last frame, 1: bad checksum in the middle
        QTest::newRow("file ends inside a frame") << 0;
        QTest::newRow("bad checksum hides valid frames after it") << 1;
    }

    // Recovery keeps the frames up to the first bad one and truncates the file there. What follows
    // is given up even if it is intact.
    void damagedTailIsCutOff()
    {
        QFETCH(int, damage);
        const QByteArray a = frameBytes(u"a"_s, StoreValue(1));
        QByteArray b = frameBytes(u"b"_s, StoreValue(2));
        const QByteArray c = frameBytes(u"c"_s, StoreValue(3));
        QByteArray file;
        if (damage == 0) {
            // Three bytes short means that c ends inside its own 4-byte checksum, while a and b
            // are whole.
            file = a + b + c.left(c.size() - 3);
        } else {
            // Flips bits in the last byte of b's checksum. Its length stays right, so c still
            // begins where a reader would expect it, and it is lost only because reading stops at
            // b.
            b[b.size() - 1] = char(b[b.size() - 1] ^ 0x5a);
            file = a + b + c;
        }
        writeFile(dataPath(), file);

        // Must be set before the open that logs it. Qt Test also fails the test if the message
        // never comes, so this line checks that a repair was reported.
        QTest::ignoreMessage(QtInfoMsg, "Recovering corrupted box.");
        auto box = openBox();
        QVERIFY(box->get(u"a"_s));
        QCOMPARE(box->get(u"b"_s) != nullptr, damage == 0);
        QVERIFY(!box->get(u"c"_s));
        const qsizetype good = damage == 0 ? a.size() + b.size() : a.size();
        QCOMPARE(QFileInfo(dataPath()).size(), good);

        // Appending continues from the cut, so the new frame is readable after a restart.
        waitForTask(box->put(u"d"_s, StoreValue(4)));
        // The reset cannot be left out: in the assignment below openBox runs before the old box is
        // destroyed, and would find the directory still locked.
        box.reset();
        box = openBox();
        QCOMPARE(*box->get(u"d"_s), StoreValue(4));
        QVERIFY(!box->get(u"c"_s));
    }

    void tombstonesAndTheDeletedCount()
    {
        {
            auto box = openBox();
            waitForTask(box->put(u"k"_s, StoreValue(1)));
            waitForTask(box->put(u"k"_s, StoreValue(2)));
            // Counts frames that no longer matter: the second put made the first one dead.
            QCOMPARE(box->deletedEntries(), 1);
            waitForTask(box->remove(u"k"_s));
            QVERIFY(!box->containsKey(u"k"_s));
            // The delete made the second put dead as well. The tombstone it wrote is not counted,
            // and reopening the file below arrives at the same 2.
            QCOMPARE(box->deletedEntries(), 2);
            // Deleting an absent key writes nothing.
            const qint64 before = box->fileLength();
            waitForTask(box->remove(u"k"_s));
            QCOMPARE(box->fileLength(), before);
            QCOMPARE(box->deletedEntries(), 2);
        }
        auto box = openBox();
        QVERIFY(!box->containsKey(u"k"_s));
        QCOMPARE(box->deletedEntries(), 2);
    }

    // Two conditions must both hold: more than 60 dead frames, and more than 15 % dead measured
    // against the live keys. 70 over 500 is 14 % and 80 over 500 is 16 %. Measured against all
    // frames the last row would be 80 / 580, under 14 %, and would not compact.
    void compactionThreshold_data()
    {
        QTest::addColumn<int>("liveKeys");
        QTest::addColumn<int>("overwrites");
        QTest::addColumn<bool>("compacts");
        QTest::newRow("60 dead frames: not yet") << 1 << 60 << false;
        QTest::newRow("61 dead frames over one live key") << 1 << 61 << true;
        QTest::newRow("70 dead over 500 live is under 15 %") << 500 << 70 << false;
        QTest::newRow("80 dead over 500 live is over 15 %") << 500 << 80 << true;
    }

    void compactionThreshold()
    {
        QFETCH(int, liveKeys);
        QFETCH(int, overwrites);
        QFETCH(bool, compacts);
        auto box = openBox();
        QSignalSpy spy(box.get(), &Box::compacted);
        std::vector<std::pair<QString, StoreValue>> initial;
        for (int i = 0; i < liveKeys; ++i)
            initial.emplace_back(u"key%1"_s.arg(i), StoreValue(i));
        // The keys are distinct, so this batch leaves no dead frames. After it each put to key0
        // adds exactly one, which makes the number of overwrites the dead count.
        waitForTask(box->putAll(initial));
        for (int i = 0; i < overwrites; ++i)
            waitForTask(box->put(u"key0"_s, StoreValue(1000 + i)));
        waitForTask(box->flush());

        // With 500 live keys the limit is passed before the last overwrite, at 76 (15.2 %), and
        // later ones leave dead frames again. That row is therefore checked by the signal and the
        // values, not by an exact count.
        QCOMPARE(spy.count() > 0, compacts);
        if (!compacts) {
            QCOMPARE(box->deletedEntries(), overwrites);
        } else if (liveKeys == 1) {
            // Compacted by the very last write: only the one live frame is left.
            QCOMPARE(box->deletedEntries(), 0);
            QCOMPARE(QFileInfo(dataPath()).size(),
                     frameBytes(u"key0"_s, StoreValue(1000 + overwrites - 1)).size());
        }
        QVERIFY(!QFileInfo::exists(dataPath() + u"c"_s));

        // Offsets were rewritten: a further compaction and a restart still find every value.
        box.reset();
        box = openBox();
        QCOMPARE(box->length(), liveKeys);
        QCOMPARE(*box->get(u"key0"_s), StoreValue(1000 + overwrites - 1));
        // The last key is key0 itself when there is one live key and so holds the last overwrite.
        // Otherwise it is key499, untouched since the batch, holding 499.
        QCOMPARE(*box->get(u"key%1"_s.arg(liveKeys - 1)),
                 StoreValue(liveKeys == 1 ? 1000 + overwrites - 1 : liveKeys - 1));
    }

    void compactionKeepsWorkingAfterwards()
    {
        auto box = openBox();
        for (int round = 0; round < 3; ++round) {
            // The first round alone leaves 69 dead frames, past the limit of 60, so later writes
            // have to use the offsets that a compaction left behind.
            for (int i = 0; i < 70; ++i)
                waitForTask(box->put(u"hot"_s, StoreValue(round * 100 + i)));
            waitForTask(box->put(u"cold%1"_s.arg(round), StoreValue(round)));
            waitForTask(box->flush());
        }
        box.reset();
        box = openBox();
        // The last round is 2 and its last i is 69, so 2 * 100 + 69 = 269. The length of 4 below
        // is "hot" plus three "cold" keys.
        QCOMPARE(*box->get(u"hot"_s), StoreValue(269));
        QCOMPARE(*box->get(u"cold2"_s), StoreValue(2));
        QCOMPARE(box->length(), 4);
    }

    void interruptedCompactionIsRecovered_data()
    {
        QTest::addColumn<bool>("dataFileSurvived");
        QTest::newRow("both files: keep the data file") << true;
        QTest::newRow("only the compaction file: restore it") << false;
    }

    // Both files use the same key with different values, so the value read tells which file won. A
    // surviving data file takes precedence and the compaction file is deleted; without one, the
    // compaction file takes its place.
    void interruptedCompactionIsRecovered()
    {
        QFETCH(bool, dataFileSurvived);
        const QString compactPath = dataPath() + u"c"_s;
        writeFile(compactPath, frameBytes(u"from"_s, StoreValue(u"compaction"_s)));
        if (dataFileSurvived) {
            writeFile(dataPath(), frameBytes(u"from"_s, StoreValue(u"data"_s)));
        } else {
            QTest::ignoreMessage(QtInfoMsg, "Restoring compacted file.");
        }
        auto box = openBox();
        QCOMPARE(*box->get(u"from"_s), StoreValue(dataFileSurvived ? u"data"_s : u"compaction"_s));
        QVERIFY(!QFileInfo::exists(compactPath));
        QVERIFY(QFileInfo::exists(dataPath()));
    }

    // A file system that refuses the append: memory returns to what it was and the file stays clean.
    void failedAppendIsRolledBack()
    {
        auto box = openBox();
        waitForTask(box->put(u"kept"_s, StoreValue(u"before"_s)));
        const qint64 length = box->fileLength();

        struct rlimit saved
        {};
        getrlimit(RLIMIT_FSIZE, &saved);
        // Going over the file size limit raises SIGXFSZ, which ends the process by default.
        // Ignored, it lets the write call fail with an error that the box can handle.
        auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit is lowered in this copy. The hard limit stays, so the process may
        // raise the soft one again afterwards.
        struct rlimit limited = saved;
        limited.rlim_cur = rlim_t(length + 10); // room for part of a frame, not all of it
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);

        // One batch that overwrites a key and adds another, so the rollback has to bring back an
        // old value as well as remove a new key. The task is held, not awaited, to look at memory
        // first.
        auto write = box->putAll({{u"kept"_s, StoreValue(QString(200, u'x'))}, {u"new"_s, StoreValue(1)}});
        QCOMPARE(*box->get(u"kept"_s), StoreValue(QString(200, u'x'))); // visible before it is durable
        bool threw = false;
        try {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^Store: write failed"_s));
            waitForTask(std::move(write));
        } catch (const StoreError &) {
            threw = true;
        }
        // The limit and the handler belong to the whole process. They are restored before the
        // checks because a failing check returns from the function at once.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);

        QVERIFY(threw);
        QCOMPARE(*box->get(u"kept"_s), StoreValue(u"before"_s));
        QVERIFY(!box->containsKey(u"new"_s));
        // Both the box's own length and the size on disk must be back at the old end, so the part
        // of the frame that did fit is gone.
        QCOMPARE(box->fileLength(), length);
        QCOMPARE(QFileInfo(dataPath()).size(), length);

        // The next write lands right after the last good frame.
        waitForTask(box->put(u"after"_s, StoreValue(2)));
        box.reset();
        box = openBox();
        QCOMPARE(*box->get(u"kept"_s), StoreValue(u"before"_s));
        QCOMPARE(*box->get(u"after"_s), StoreValue(2));
        QVERIFY(!box->containsKey(u"new"_s));
    }

    // The lock also holds within one process, where the second open gets the same "another
    // process" message.
    void secondOpenIsRefusedWhileLocked()
    {
        auto box = openBox();
        try {
            openBox();
            QFAIL("a second open of the same box must fail");
        } catch (const StoreError &e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(u"in use by another process"_s), e.what());
        }
        box.reset();
        QVERIFY(openBox()); // released on close
    }

    void filesArePrivate()
    {
        auto box = openBox();
        // Qt reports the owner's rights and the current user's rights as separate flags. For a
        // file of one's own both are set, so mode 0600 reads as these four.
        const auto privateMode = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
        QCOMPARE(QFileInfo(dataPath()).permissions(), privateMode);
        QCOMPARE(QFileInfo(m_dir->filePath(u"quorvel.lock"_s)).permissions(), privateMode);
    }

    // Starts 200 writes without awaiting any of them, then flushes. Each of the seven keys must
    // end with the value of its latest call.
    void writesLandInCallOrder()
    {
        auto box = openBox();
        std::vector<QCoro::Task<>> writes;
        for (int i = 0; i < 200; ++i)
            writes.push_back(box->put(u"k%1"_s.arg(i % 7), StoreValue(i)));
        waitForTask(box->flush());
        box.reset();
        box = openBox();
        for (int k = 0; k < 7; ++k) {
            // The largest i up to 199 with i % 7 == k. For k = 0, 199 % 7 is 3, giving 196; for k
            // = 3 the remainder of 196 is 0, giving 199.
            const int last = 199 - ((199 - k) % 7);
            QCOMPARE(*box->get(u"k%1"_s.arg(k)), StoreValue(last));
        }
    }

    void documentsDirectoryComesFromXdgUserDir_data()
    {
        QTest::addColumn<QString>("script");   // body of a fake xdg-user-dir; empty: no tool at all
        QTest::addColumn<QString>("expected"); // empty: the documented error
        // Covers two rules at once: only the first output line counts, and its closing slash is
        // removed.
        QTest::newRow("trailing slash dropped") << u"echo /tmp/docs/; echo second-line"_s << u"/tmp/docs"_s;
        QTest::newRow("prints nothing") << u"exit 0"_s << QString();
        QTest::newRow("fails") << u"exit 1"_s << QString();
        QTest::newRow("tool missing") << QString() << QString();
    }

    void documentsDirectoryComesFromXdgUserDir()
    {
        QFETCH(QString, script);
        QFETCH(QString, expected);
        const QString bin = m_dir->filePath(u"bin"_s);
        QDir().mkpath(bin);
        if (!script.isEmpty()) {
            QFile tool(bin + u"/xdg-user-dir"_s);
            QVERIFY(tool.open(QIODevice::WriteOnly));
            // The script exits with 9 unless its first argument is DOCUMENTS, so asking for
            // another directory would show up as an error.
            tool.write(("#!/bin/sh\n[ \"$1\" = DOCUMENTS ] || exit 9\n" + script + "\n").toUtf8());
            // Closed before it is run, since Linux refuses to execute a file that is still open
            // for writing.
            tool.close();
            tool.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        const QByteArray savedPath = qgetenv("PATH");
        // PATH is replaced and not extended, so a real xdg-user-dir on the machine cannot answer
        // in the "tool missing" row. The script still works: /bin/sh is an absolute path, and
        // echo, exit and [ are shell builtins.
        qputenv("PATH", QFile::encodeName(bin));
        QString got;
        QString error;
        try {
            got = Store::documentsDirectory();
        } catch (const StoreError &e) {
            // The message is kept for later instead of being checked here, so that PATH is
            // restored before a failing check can leave the function.
            error = QString::fromUtf8(e.what());
        }
        qputenv("PATH", savedPath);
        if (expected.isEmpty())
            QCOMPARE(error, u"Unable to get application documents directory"_s);
        else
            QCOMPARE(got, expected);
    }
};

QTEST_GUILESS_MAIN(TestBox)
#include "tst_box.moc"
