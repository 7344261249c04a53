// Device identity (installation id, description) and registration against the fake panel.

#include "core/constants/store_keys.h"
#include "core/helpers/toast_model.h"
#include "core/network/api_client.h"
#include "core/network/logger_interceptor.h"
#include "core/registry/service_locator.h"
#include "core/services/device/device_info_service.h"
#include "core/services/device/device_service.h"
#include "core/store/session_store.h"
#include "core/utils/wait_for.h"
#include "support/json_compare.h"
#include "support/panel_fixture.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Checks how an installation id is created and kept, how the device payload is built, and how
// devices are registered, listed and removed against a scripted panel. A DeviceInfoService usually
// gets its version, build and kernel text from callables with fixed values, so most results do not
// depend on the machine; one test reads the running kernel's description instead. The registration
// tests that need a session save it in the SessionStore singleton first, script the panel's reply,
// call DeviceService, and then compare the returned id, the stored id and the recorded request.
DeviceInfoService::PackageInfoSource package(QString version, QString build)
{
    // Captures by value, because the callable is run after this function's parameters are gone.
    return [=] { return PackageInfo{version, build}; };
}

} // namespace

class TestDeviceServices : public QObject
{
    Q_OBJECT

    std::unique_ptr<PanelFixture> m_fixture;
    // Both pointers borrow from m_fixture, so they hold only between init() and cleanup().
    ScratchStore *m_store = nullptr;
    FakePanel *m_panel = nullptr;

    // Waits until the session is saved, so a call made right after it already counts as signed in.
    // The token "tok" is the one registerSignedIn() expects back as "Bearer tok".
    void signIn()
    {
        waitForTask(
            SessionStore::instance().saveSession(u"tok"_s, QDateTime::currentDateTimeUtc().addDays(1)));
    }

private Q_SLOTS:
    // Qt Test runs this before each test function and before each data row, so replies scripted
    // for one row do not reach the next. The two pointers must be taken again each time because
    // the fixture is a new object.
    void init()
    {
        m_fixture = std::make_unique<PanelFixture>();
        m_store = &m_fixture->store();
        m_panel = &m_fixture->panel();
    }
    void cleanup() { m_fixture.reset(); }

    void installationIdFormat()
    {
        const QRegularExpression format(u"^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[0-9a-f]{4}-[0-9a-f]{12}$"_s);
        QSet<QString> ids;
        QSet<QChar> fourthGroupLead;
        for (int i = 0; i < 5000; ++i) {
            const QString id = DeviceInfoService::generateUuid();
            QVERIFY2(format.match(id).hasMatch(), qPrintable(id));
            ids.insert(id);
            // Index 19 is the first digit of the fourth group: 8 + 1 + 4 + 1 + 4 + 1 characters
            // come before it.
            fourthGroupLead.insert(id.at(19));
        }
        // The set drops duplicates, so a size of 5000 means that no id came up twice.
        QCOMPARE(ids.size(), 5000);
        // The fourth group's first digit is not limited to 8–b.
        QCOMPARE(fourthGroupLead.size(), 16);
    }

    void initializeCreatesTheIdOnce()
    {
        DeviceInfoService info(package(u"2.3.4"_s, u"57"_s));
        // Until initialize() has run, the service answers with placeholders: build 1, version
        // 0.0.0 and an empty id.
        QCOMPARE(info.appBuild(), 1);
        QCOMPARE(info.appVersion(), u"0.0.0"_s);
        QCOMPARE(info.installationId(), QString());

        waitForTask(info.initialize());
        const QString id = info.installationId();
        // 32 hex digits and 4 hyphens.
        QCOMPARE(id.size(), 36);
        QCOMPARE(info.appBuild(), 57);
        QCOMPARE(info.appVersion(), u"2.3.4"_s);

        // Kept across restarts; an empty stored id is replaced.
        m_store->reopen();
        // A second object has no memory of the first, so an equal id can only have come from the
        // reopened store.
        DeviceInfoService again(package(u"2.3.4"_s, u"57"_s));
        waitForTask(again.initialize());
        QCOMPARE(again.installationId(), id);
        waitForTask(m_store->box().put(QString::fromLatin1(StoreKeys::InstallationId), QString()));
        // Initializing the same object again must look at the store anew: had it kept the id it
        // holds in memory, the last check would fail.
        waitForTask(again.initialize());
        QCOMPARE(again.installationId().size(), 36);
        QVERIFY(again.installationId() != id);
    }

    // Text that does not parse as an int gives build 1, the same value as before initialize().
    void appBuild_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("build");
        QTest::newRow("number") << u"1042"_s << 1042;
        QTest::newRow("not a number") << u"nightly"_s << 1;
        QTest::newRow("empty") << QString() << 1;
        // Larger than 2147483647, so it must fall back to 1 rather than wrap to some other number.
        QTest::newRow("beyond int") << u"99999999999"_s << 1;
    }

    void appBuild()
    {
        QFETCH(QString, text);
        QFETCH(int, build);
        DeviceInfoService info(package(u"1.0.0"_s, text));
        waitForTask(info.initialize());
        QCOMPARE(info.appBuild(), build);
        // The payload must carry the build as a JSON number; get<int>() throws on a string.
        QCOMPARE(info.devicePayload()["appBuild"].get<int>(), build);
    }

    // The rows pin down three rules: outer whitespace goes, the text ends before " #", and at most
    // 64 characters remain.
    void osVersion_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("expected");
        QTest::newRow("kernel with build description")
            << u"  Linux 6.1.0-13-amd64 #1 SMP PREEMPT_DYNAMIC Debian 6.1.55-1 (2023-09-29)\n"_s
            << u"Linux 6.1.0-13-amd64"_s;
        // 70 + 2 + 8 = 80 characters, of which the first 64 are all "a".
        QTest::newRow("80 characters without mark")
            << QString(70, u'a') + u"  bbbbbbbb"_s << QString(64, u'a');
        // The 64th character is the space, so the cut text ends in it and trimming leaves 63. This
        // needs a trim after the cut, not only before it.
        QTest::newRow("cut leaves trailing space trimmed")
            << QString(63, u'a') + u" bcdefghijklmnop"_s << QString(63, u'a');
        // Cutting at this mark would leave nothing, so the text is kept and loses just its leading
        // space.
        QTest::newRow("mark at the start is not a cut") << u" #1 SMP"_s << u"#1 SMP"_s;
        QTest::newRow("short") << u"Linux 6.1"_s << u"Linux 6.1"_s;
        QTest::newRow("empty") << QString() << QString();
    }

    void osVersion()
    {
        QFETCH(QString, description);
        QFETCH(QString, expected);
        QCOMPARE(DeviceInfoService::cutOsVersion(description), expected);
        // initialize() is not called: osVersion() has to work from the description callable alone.
        DeviceInfoService info(package(u"1"_s, u"1"_s), [=] { return description; });
        QCOMPARE(info.osVersion(), expected);
    }

    void realKernelDescription()
    {
        const QString text = DeviceInfoService::cutOsVersion(DeviceInfoService::kernelDescription());
        QVERIFY(text.startsWith(u"Linux "_s));
        QVERIFY(!text.contains(u" #"_s));
        QVERIFY(text.size() <= 64);
    }

    void payloadShape()
    {
        DeviceInfoService info(package(u"3.1.0"_s, u"12"_s), [] { return u"Linux 6.5 #2"_s; });
        waitForTask(info.initialize());
        // Filled in the order devicePayload() uses; moving one of these assignments makes the
        // comparison fail.
        Json expected = Json::object();
        expected["installationId"] = info.installationId().toStdString();
        expected["platform"] = "DESKTOP";
        expected["model"] = "linux";
        expected["osVersion"] = "Linux 6.5";
        expected["appVersion"] = "3.1.0";
        expected["appBuild"] = 12;
        QCOMPARE_JSON(info.devicePayload(), expected); // member order included
    }

    // Without signIn() there is no session, and the empty request list shows that the call gives
    // up before it reaches the network.
    void registerWhileSignedOut()
    {
        DeviceInfoService info(package(u"1"_s, u"1"_s));
        DeviceService devices(sl<ApiClient>(), SessionStore::instance(), info);
        QCOMPARE(waitForTask(devices.registerDevice()), std::nullopt);
        QVERIFY(m_panel->requests().isEmpty());
    }

    void registerSignedIn_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("answer"); // "-" for nothing
        // registerSignedIn() stores "old" beforehand, so "old" here means that the call left the
        // stored id alone.
        QTest::addColumn<QString>("storedAfter");
        QTest::newRow("enveloped id")
            << 201 << uR"({"data":{"id":"dev-9","name":"x"}})"_s << u"dev-9"_s << u"dev-9"_s;
        // Covers two things at once: an id outside the "data" envelope, and a number that is
        // returned and stored as text.
        QTest::newRow("numeric id") << 200 << uR"({"id":77})"_s << u"77"_s << u"77"_s;
        QTest::newRow("no id keeps the stored one")
            << 200 << uR"({"data":{"name":"x"}})"_s << u"-"_s << u"old"_s;
        QTest::newRow("null id") << 200 << uR"({"id":null})"_s << u"-"_s << u"old"_s;
        QTest::newRow("panel error") << 500 << uR"({"message":"boom"})"_s << u"-"_s << u"old"_s;
        QTest::newRow("not JSON") << 200 << u"<html>"_s << u"-"_s << u"old"_s;
    }

    void registerSignedIn()
    {
        QFETCH(int, status);
        QFETCH(QString, body);
        QFETCH(QString, answer);
        QFETCH(QString, storedAfter);
        signIn();
        waitForTask(SessionStore::instance().saveDeviceId(u"old"_s));
        DeviceInfoService info(package(u"1.2.3"_s, u"5"_s));
        waitForTask(info.initialize());
        DeviceService devices(sl<ApiClient>(), SessionStore::instance(), info);
        // The reply is built by hand because one row's body is not JSON, although the header says
        // it is.
        m_panel->on(u"POST"_s, u"/api/v1/devices"_s,
                    FakeReply{status, {{"Content-Type", "application/json"}}, body.toUtf8(), 0});
        // The toast model is shared by the whole process, so it is emptied for the final count to
        // cover this call alone.
        ToastModel::instance().clear();

        const auto id = waitForTask(devices.registerDevice());
        QCOMPARE(id.value_or(u"-"_s), answer);
        QCOMPARE(SessionStore::instance().deviceId(), std::optional<QString>(storedAfter));
        const auto sent = m_panel->requests(u"POST"_s, u"/api/v1/devices"_s);
        // One request in every row, so the 500 reply is not followed by a second attempt.
        QCOMPARE(sent.size(), 1);
        QCOMPARE_JSON(sent.first().json(), info.devicePayload());
        QCOMPARE(sent.first().header("Authorization"), std::optional<QByteArray>("Bearer tok"));
        QCOMPARE(ToastModel::instance().count(), 0); // registration is silent
    }

    void listAndRemove()
    {
        signIn();
        DeviceService devices(sl<ApiClient>(), SessionStore::instance(), DeviceInfoService::instance());
        // The bare 3 is not an object and is left out of the list, which is why two entries are
        // expected from three.
        m_panel->on(
            u"GET"_s, u"/api/v1/devices"_s,
            FakeReply::json(200, Json::parse(R"({"data":[{"id":"a","model":"linux"},3,{"id":"b"}]})")));
        m_panel->on(u"DELETE"_s, u"/api/v1/devices/b"_s, FakeReply::json(204, Json::object()));
        m_panel->on(u"DELETE"_s, u"/api/v1/devices/gone"_s,
                    FakeReply::json(404, Json{{"message", "Device not found"}}));
        ToastModel::instance().clear();

        const QList<Json> list = waitForTask(devices.list());
        QCOMPARE(list.size(), 2);
        QCOMPARE_JSON(list[0], Json::parse(R"({"id":"a","model":"linux"})"));
        waitForTask(devices.remove(u"b"_s));
        QCOMPARE(m_panel->count(u"DELETE"_s, u"/api/v1/devices/b"_s), 1);

        try {
            waitForTask(devices.remove(u"gone"_s));
            // Reached only if remove() returns normally; QFAIL then records the failure and leaves
            // the test.
            QFAIL("a panel error must reach the caller");
        } catch (const Failure &failure) {
            QCOMPARE(failure.statusCode(), 404);
        }
        // The one toast comes from the 404: unlike registration, a failed removal is shown to the
        // user as well as thrown.
        QCOMPARE(ToastModel::instance().count(), 1);

        // An id from elsewhere names one path segment only.
        m_panel->on(u"DELETE"_s, u"/api/v1/devices/..%2Fme"_s, FakeReply::json(204, Json::object()));
        // With the slash unescaped, the path /api/v1/devices/../me would resolve to /api/v1/me, a
        // different resource. Encoded as %2F it stays inside the id's segment.
        waitForTask(devices.remove(u"../me"_s));
        QCOMPARE(m_panel->count(u"DELETE"_s, u"/api/v1/devices/..%2Fme"_s), 1);
    }
};

QTEST_MAIN(TestDeviceServices)
#include "tst_device_services.moc"
