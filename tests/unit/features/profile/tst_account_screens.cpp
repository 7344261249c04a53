// The profile and account screens' controllers against the fake panel over real HTTP: the texts that
// follow rules (initials, the plan card, device lines), the confirmations, the requests sent, the
// toasts and where each outcome leads.

#include "core/helpers/toast_model.h"
#include "core/services/auth/user_record.h"
#include "core/services/bootstrap/bootstrap_service.h"
#include "core/services/desktop/tunnel_control.h"
#include "core/store/session_end.h"
#include "core/store/session_store.h"
#include "core/utils/wait_for.h"
#include "features/profile/presentation/delete_account_form.h"
#include "features/profile/presentation/devices_screen.h"
#include "features/profile/presentation/edit_profile_form.h"
#include "features/profile/presentation/plan_card.h"
#include "features/profile/presentation/profile_screen.h"
#include "features/profile/presentation/profile_texts.h"
#include "support/panel_fixture.h"
#include "support/recording_navigator.h"
#include "support/toast_lines.h"
#include "widgets/confirmation.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Drives the profile, edit, devices and account-deletion controllers as a user would: sign in,
// act, answer the confirmation, then look at what came out. Results are read from the requests the
// fake panel counted, the toast model and the calls the navigator recorded. The session store,
// bootstrap service, toast model and sign-out teardown are process-wide, so init and cleanup reset
// them around each test. Replies must be registered before the action that needs them. Work runs
// on the event loop, so tests poll with QTRY macros for what should happen and wait briefly before
// asserting that something did not.
Q_DECLARE_METATYPE(FakeReply)
Q_DECLARE_METATYPE(Json)

namespace {

// Local times below are New York's; set before anything reads the zone.
const bool zoneSet = [] {
    // Runs during static initialisation, before main, so the zone is in place before Qt first
    // converts a time. With it 21:07 UTC on 5 March 2025 becomes 4:07 PM, and the expected texts
    // do not depend on the machine's own zone.
    qputenv("TZ", "America/New_York");
    return true;
}();

const QString Me = u"/api/v1/me"_s;
const QString Entitlements = u"/api/v1/me/entitlements"_s;
const QString Devices = u"/api/v1/devices"_s;

// Flattens the card to one string such as "Ads=Shown | Devices=1", so a single comparison covers
// the labels, the values, their order and the absence of further rows.
QString rows(const PlanCard &card)
{
    QStringList parts;
    for (const PlanCard::Row &row : card.rows)
        parts << row.label + u"="_s + row.value;
    return parts.join(u" | "_s);
}

/// Takes the tunnel down on request, recording the moment, or fails.
class FakeTunnel : public TunnelControl
{
public:
    QCoro::Task<bool> isConnected() override { co_return true; }
    QCoro::Task<> disconnect() override
    {
        // Counted before the throw, so a failed attempt shows up in disconnects as well. The
        // deletion test relies on this to expect 1 in the row whose tunnel fails.
        ++disconnects;
        if (fails)
            throw std::runtime_error("wg-quick down failed");
        co_return;
    }
    int disconnects = 0;
    bool fails = false;
};

} // namespace

class TestAccountScreens : public QObject
{
    Q_OBJECT

    std::unique_ptr<PanelFixture> m_fixture;
    std::unique_ptr<RecordingNavigator> m_navigator;

    // Valid between init and cleanup, while the fixture exists.
    FakePanel &panel() { return m_fixture->panel(); }
    QStringList &navigation() { return m_navigator->calls; }

    std::shared_ptr<FakeTunnel> m_tunnel;
    /// How many `method path` requests the panel had seen when the sign-out's teardown ran.
    int m_requestsAtTeardown = -1;

    /// A connected tunnel that a sign-out must take down before it tells the panel `method path`.
    void watchTeardown(const QString &method, const QString &path)
    {
        // The count is taken before the tunnel is touched. Afterwards m_requestsAtTeardown tells
        // three cases apart: -1 means the teardown did not run, 0 that it ran before the request,
        // and 1 or more that the request got there first.
        SessionEnd::installTeardown([this, method, path]() -> QCoro::Task<> {
            m_requestsAtTeardown = panel().count(method, path);
            co_await takeTunnelDownWithin(m_tunnel, std::chrono::seconds(1), u"Test: disconnect"_s);
        });
    }

    // Returns once the save has finished, so a screen created next finds the session in place.
    // Calling it again replaces the record under screens that are already open. The optional
    // device is the one this session belongs to, which the devices screen compares with the
    // panel's list.
    void signIn(Json user, std::optional<Json> device = std::nullopt)
    {
        waitForTask(
            SessionStore::instance().saveSession(u"tok"_s, std::nullopt, std::move(user), std::move(device)));
    }
    void setMonetization(const char *mode)
    {
        // The reply has to be registered before the refresh that fetches it. Since refresh is
        // waited for, the new mode is in force when this returns.
        panel().on(u"GET"_s, u"/api/v1/bootstrap"_s,
                   FakeReply::json(200, Json{{"monetization", {{"mode", mode}}}}));
        waitForTask(BootstrapService::instance().refresh());
    }
    static void answer(Confirmation *confirmation, bool yes)
    {
        // The question opens asynchronously, hence the polling. On a timeout the macro records a
        // failure and returns from this helper, not from the test that called it.
        QTRY_VERIFY(confirmation->isOpen());
        confirmation->answer(yes);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(zoneSet);
        // Long enough that no toast expires while a test is still waiting to read it.
        ToastModel::instance().setLifetime(std::chrono::minutes(5));
    }
    void init()
    {
        // The fixture comes first because setMonetization and the default reply below both talk to
        // its panel.
        m_fixture = std::make_unique<PanelFixture>();
        m_navigator = std::make_unique<RecordingNavigator>();
        m_tunnel = std::make_shared<FakeTunnel>();
        m_requestsAtTeardown = -1;
        setMonetization("free");
        // The profile screen syncs when it opens; by default the panel has nothing new to say.
        panel().on(u"GET"_s, Me, FakeReply::json(200, Json{{"data", Json::object()}}));
        // Done last, so a toast raised during the setup above cannot end up in the test's expected
        // lines.
        ToastModel::instance().clear();
    }
    void cleanup()
    {
        // The installed teardown captures this test object and reads its panel. Removing it first
        // keeps the clearing of the session and the destruction of the fixture from running it.
        SessionEnd::installTeardown({});
        waitForTask(SessionStore::instance().clear());
        // Gives work still queued on the event loop a chance to finish while the panel and
        // navigator exist.
        QTest::qWait(20);
        m_navigator.reset();
        m_fixture.reset();
    }

    void initials_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("initials");
        QTest::newRow("two words") << u"ana maria"_s << u"a@b.c"_s << u"AM"_s;
        QTest::newRow("one word") << u"bob"_s << u""_s << u"B"_s;
        // At most two initials are taken, from the first two words; runs of blanks do not count as
        // empty words.
        QTest::newRow("three words, runs of blanks") << u"  jean   luc  picard "_s << u""_s << u"JL"_s;
        QTest::newRow("hyphen and underscore") << u"mary-jane_watson"_s << u""_s << u"MJ"_s;
        // A blank name falls back to the email, which is also split at dots and the at-sign: x, y
        // and z give XY.
        QTest::newRow("no name: the email, at dots and at-sign") << u"   "_s << u"x.y@z"_s << u"XY"_s;
        QTest::newRow("nothing") << u""_s << u""_s << u"?"_s;
        QTest::newRow("separators only") << u"._-@"_s << u""_s << u"?"_s;
    }
    void initials()
    {
        QFETCH(QString, name);
        QFETCH(QString, email);
        QTEST(ProfileTexts::initials(name, email), "initials");
    }

    void devicesSubtitle_data()
    {
        QTest::addColumn<Json>("entitlements");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("one") << Json{{"maxDevices", 1}} << u"Up to 1 device on this plan"_s;
        QTest::newRow("five") << Json{{"maxDevices", 5}} << u"Up to 5 devices on this plan"_s;
        // Without maxDevices there is no number to quote, so a general hint replaces the limit.
        QTest::newRow("no limit") << Json{{"premium", true}} << u"Sign out devices you no longer use"_s;
    }
    void devicesSubtitle()
    {
        QFETCH(Json, entitlements);
        const UserRecord user(Json{{"entitlements", entitlements}});
        QTEST(ProfileTexts::devicesSubtitle(user.maxDevices()), "subtitle");
    }

    void planCard_data()
    {
        QTest::addColumn<Json>("user");
        QTest::addColumn<bool>("selling");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("chip");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<bool>("cancelRenewal");
        QTest::addColumn<bool>("upgrade");

        // The blanks around the plan name check trimming, and the lower-case rows below are
        // compared exactly. At 17:00 UTC it is noon in New York, so the date stays 5 March.
        const Json webRenewing{{"premium", true},
                               {"maxDevices", 5},
                               {"noAds", true},
                               {"protocols", {"wireguard", "ikev2"}},
                               {"subscription",
                                {{"planName", " Premium Yearly "},
                                 {"expiresAt", "2025-03-05T17:00:00Z"},
                                 {"autoRenew", true},
                                 {"platform", "STRIPE"}}}};
        QTest::newRow("web subscription that renews")
            << Json{{"tier", "PREMIUM"}, {"entitlements", webRenewing}} << true << u"Premium Yearly"_s
            << u"Premium"_s
            << u"Ads=Removed | Devices=5 | Protocols=wireguard, ikev2 | Renews=Mar 5, 2025 | Billed via=Quorvel (Stripe)"_s
            << true << false;
        // One flag differs from the row above: with autoRenew false the same date is labelled
        // Expires instead of Renews, and the cancel button goes away.
        Json cancelled = webRenewing;
        cancelled["subscription"]["autoRenew"] = false;
        QTest::newRow("after cancelling: expires, no button")
            << Json{{"tier", "PREMIUM"}, {"entitlements", cancelled}} << true << u"Premium Yearly"_s
            << u"Premium"_s
            << u"Ads=Removed | Devices=5 | Protocols=wireguard, ikev2 | Expires=Mar 5, 2025 | Billed via=Quorvel (Stripe)"_s
            << false << false;
        // The entitlement outranks the tier, so a FREE user with premium gets the Premium title
        // and no upgrade offer. An unreadable expiry date drops its row instead of showing raw
        // text, and ads count as shown unless noAds says otherwise.
        QTest::newRow("free tier, entitled premium, bought in a store")
            << Json{{"tier", "FREE"},
                    {"entitlements",
                     {{"premium", true}, {"subscription", {{"platform", "GOOGLE"}, {"expiresAt", "soon"}}}}}}
            << true << u"Premium"_s << u"Premium"_s << u"Ads=Shown | Billed via=Google Play"_s << false
            << false;
        // An empty protocol list leaves out its row. The upgrade offer needs both a user without
        // premium and premium being on sale; the next row has the same kind of user with nothing
        // sold and gets no offer.
        QTest::newRow("free user while premium is sold")
            << Json{{"entitlements", {{"maxDevices", 1}, {"protocols", Json::array()}}}} << true << u"Free"_s
            << u"Free"_s << u"Ads=Shown | Devices=1"_s << false << true;
        QTest::newRow("free user, nothing sold; a platform without premium is not shown")
            << Json{{"entitlements", {{"subscription", {{"platform", "STRIPE"}}}}}} << false << u"Free"_s
            << u"Free"_s << u"Ads=Shown"_s << false << false;
        // A value of the wrong type is treated like missing entitlements, so the card falls back
        // to the free plan.
        QTest::newRow("entitlements not an object") << Json{{"entitlements", "premium"}} << false << u"Free"_s
                                                    << u"Free"_s << u"Ads=Shown"_s << false << false;
    }
    void planCard()
    {
        QFETCH(Json, user);
        QFETCH(bool, selling);
        const PlanCard card = PlanCard::from(UserRecord(user), selling);
        QTEST(card.title, "title");
        QTEST(card.chip, "chip");
        QTEST(rows(card), "rows");
        QTEST(card.cancelRenewal, "cancelRenewal");
        QTEST(card.upgrade, "upgrade");
    }

    void profileFollowsTheSessionRecord()
    {
        // The empty name sends both the initials and the display name to their fallbacks. The tier
        // and the entitlement disagree on purpose, to show that tierLabel follows the first and
        // planChip the second.
        signIn(Json{{"name", ""},
                    {"email", " x.y@z "},
                    {"tier", "FREE"},
                    {"createdAt", "2024-03-10T09:00:00Z"},
                    {"entitlements", {{"premium", true}}}});
        ProfileScreen screen;
        QCOMPARE(screen.initials(), u"XY"_s);
        QCOMPARE(screen.displayName(), u"Quorvel account"_s);
        QCOMPARE(screen.emailLine(), u"x.y@z"_s);
        QCOMPARE(screen.tierLabel(), u"Free"_s);
        QCOMPARE(screen.planChip(), u"Premium"_s);
        QCOMPARE(screen.sinceLabel(), u"Since Mar 2024"_s);
        // No "emailVerified" at all counts as verified: no banner, but no verified mark either.
        QVERIFY(!screen.verificationBanner());
        QVERIFY(!screen.emailVerified());
        // Opening the screen starts one sync. Waiting for it to reach the panel keeps it from
        // being first sent after the session below has been replaced.
        QTRY_COMPARE(panel().count(u"GET"_s, Me), 1);

        // The same screen object is kept, so the checks that follow show it reacting to a new
        // record rather than reading one at construction. The unreadable createdAt empties the
        // since label, and an explicit false brings up the banner.
        signIn(Json{{"name", "Ada Lovelace"},
                    {"email", "ada@example.com"},
                    {"emailVerified", false},
                    {"createdAt", "x"}});
        QCOMPARE(screen.initials(), u"AL"_s);
        QCOMPARE(screen.sinceLabel(), QString());
        QVERIFY(screen.verificationBanner());

        waitForTask(SessionStore::instance().clear());
        QCOMPARE(screen.initials(), u"?"_s);
        QCOMPARE(screen.emailLine(), u"No email on file"_s);
        QVERIFY(!screen.verificationBanner());
    }

    void confirmEmail_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QStringList>("toasts");
        QTest::addColumn<QStringList>("navigation");
        // Counts profile syncs beyond the one made on opening.
        QTest::addColumn<int>("syncs");
        QTest::newRow("code sent") << FakeReply::json(200, Json{{"data", {{"resendInSeconds", 60}}}})
                                   << QStringList{u"Done: Code sent. Check your inbox."_s}
                                   << QStringList{u"push /verify-email"_s} << 0;
        // A rate limit implies a code went out recently, so the user goes on to enter it without
        // an error.
        QTest::newRow("rate limited: straight on, no toast")
            << FakeReply::json(429, Json{{"message", "Slow down"}, {"code", "RATE_LIMITED"}}) << QStringList{}
            << QStringList{u"push /verify-email"_s} << 0;
        // A success reply may say the address is already verified. Then there is no code to enter,
        // and a sync fetches the changed record instead.
        QTest::newRow("verified already: a sync")
            << FakeReply::json(200, Json{{"data", {{"emailVerified", true}}}}) << QStringList{}
            << QStringList{} << 1;
        QTest::newRow("other failure")
            << FakeReply::json(503, Json{{"message", "Mail is down"}})
            << QStringList{u"Couldn't send the code: Mail is down"_s} << QStringList{} << 0;
        // An empty message would leave the toast hanging after its colon, so a general hint fills
        // in.
        QTest::newRow("failure without a message")
            << FakeReply::json(500, Json{{"message", ""}})
            << QStringList{u"Couldn't send the code: Try again in a moment."_s} << QStringList{} << 0;
    }
    void confirmEmail()
    {
        QFETCH(FakeReply, reply);
        signIn(Json{{"email", "ada@example.com"}, {"emailVerified", false}});
        panel().on(u"POST"_s, u"/api/v1/auth/email/resend"_s, reply);
        ProfileScreen screen;
        // The opening sync must be counted before the action; otherwise the subtraction at the end
        // could hide or invent a sync.
        QTRY_COMPARE(panel().count(u"GET"_s, Me), 1);
        screen.confirmEmail();
        // Busy is set before confirmEmail returns, so a second press has no gap to slip through.
        QVERIFY(screen.busy());
        QTRY_VERIFY(!screen.busy());
        // Leaves time for a sync that starts after busy has dropped, and for a toast or navigation
        // that should not occur.
        QTest::qWait(50);
        QTEST(toastLines(), "toasts");
        QTEST(navigation(), "navigation");
        QTEST(panel().count(u"GET"_s, Me) - 1, "syncs");
    }

    void changePassword()
    {
        // An address of blanks counts as none: the user gets a toast and is not asked a question
        // that could not be carried out.
        signIn(Json{{"email", "   "}});
        ProfileScreen screen;
        screen.changePassword();
        QCOMPARE(toastLines(),
                 QStringList{u"No email on file: Add an email address before changing your password."_s});
        QVERIFY(!screen.confirmation()->isOpen());

        signIn(Json{{"email", " ada@example.com "}});
        ToastModel::instance().clear();
        panel().on(u"POST"_s, u"/api/v1/auth/password/forgot"_s, FakeReply::json(200, Json::object()));
        screen.changePassword();
        // The screen reuses one confirmation object, so this pointer also serves the second round
        // below.
        Confirmation *question = screen.confirmation();
        QTRY_VERIFY(question->isOpen());
        QCOMPARE(question->title(), u"Change password"_s);
        QCOMPARE(
            question->message(),
            u"We'll email a reset link to ada@example.com. Using it signs out every device on this account."_s);
        QCOMPARE(question->confirmLabel(), u"Send link"_s);
        question->answer(false);
        QTest::qWait(50);
        QCOMPARE(panel().count(u"POST"_s, u"/api/v1/auth/password/forgot"_s), 0);

        screen.changePassword();
        answer(question, true);
        QTRY_COMPARE(toastLines(), QStringList{u"Done: Reset link sent. Check your inbox."_s});
        // dump() yields JSON text, so the expected value includes the quotes. The address was
        // stored with blanks around it and must be sent without them.
        QCOMPARE(
            panel().requests(u"POST"_s, u"/api/v1/auth/password/forgot"_s).first().json()["email"].dump(),
            R"("ada@example.com")");
        // Not polled: by the time the toast is up, busy must already be down.
        QVERIFY(!screen.busy());
    }

    void signOuts_data()
    {
        QTest::addColumn<bool>("everywhere");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("message");
        QTest::newRow("this device") << false << u"/api/v1/auth/session"_s
                                     << u"You'll need to sign in again on this device."_s;
        QTest::newRow("everywhere") << true << u"/api/v1/auth/sessions"_s
                                    << u"Every device signed in to this account will be signed out."_s;
    }
    void signOuts()
    {
        QFETCH(bool, everywhere);
        QFETCH(QString, path);
        signIn(Json{{"email", "ada@example.com"}});
        // The panel refuses in both rows, so the local sign-out is shown not to depend on its
        // answer.
        panel().on(u"DELETE"_s, path, FakeReply::json(500, Json{{"message", "down"}}));
        watchTeardown(u"DELETE"_s, path);
        ProfileScreen screen;
        // Both variants share the whole flow; they differ in the entry point, the path and the
        // wording.
        auto start = [&] { everywhere ? screen.signOutEverywhere() : screen.signOut(); };

        start();
        QTRY_VERIFY(screen.confirmation()->isOpen());
        QTEST(screen.confirmation()->message(), "message");
        QCOMPARE(screen.confirmation()->confirmLabel(), u"Sign out"_s);
        screen.confirmation()->answer(false);
        // After a "no" there is nothing to poll for, so a short wait gives an unwanted request
        // time to arrive before the count is checked.
        QTest::qWait(50);
        QCOMPARE(panel().count(u"DELETE"_s, path), 0);
        QVERIFY(SessionStore::instance().isLoggedIn());

        start();
        answer(screen.confirmation(), true);
        // The panel refusing does not keep anyone signed in.
        QTRY_COMPARE(navigation(), QStringList{u"go /login"_s});
        QCOMPARE(panel().count(u"DELETE"_s, path), 1);
        QVERIFY(!SessionStore::instance().isLoggedIn());
        QVERIFY(!screen.busy());
        // No tunnel outlives the session: it went down first, while the token could still release it.
        QCOMPARE(m_tunnel->disconnects, 1);
        QCOMPARE(m_requestsAtTeardown, 0);
    }

    void profileLinks()
    {
        // Has to precede the screen's check: init sets the mode to free, under which nothing is
        // sold and no upgrade is offered.
        setMonetization("subscription");
        signIn(Json{{"email", "ada@example.com"}});
        ProfileScreen screen;
        QVERIFY(screen.upgradeShown());
        screen.upgrade();
        screen.openPrivacy();
        screen.openEditProfile();
        // Read from the running configuration rather than written out, so the test checks that the
        // link is passed on, whatever its value.
        const QString privacy = BootstrapService::instance().current().legal.privacyUrl;
        QCOMPARE(navigation(), (QStringList{u"pushNamed paywall?source=profile"_s,
                                            u"pushNamed webview?title=Privacy Policy&url="_s + privacy,
                                            u"push /profile/edit"_s}));
    }

    void editProfileRefusesAOneLetterCountry()
    {
        signIn(Json{{"name", "Ada"}, {"country", "gb"}, {"email", "ada@example.com"}});
        EditProfileForm form;
        QCOMPARE(form.name(), u"Ada"_s);
        QCOMPARE(form.country(), u"GB"_s);
        // Input is cleaned as it is set: the digit and hyphen are dropped and the letter is
        // raised, so "d3-" becomes "D". That single letter is what save() then refuses, locally
        // and without a request.
        form.setCountry(u"d3-"_s);
        QCOMPARE(form.country(), u"D"_s);
        form.save();
        QCOMPARE(form.countryError(), u"Use the two-letter country code, e.g. US or DE."_s);
        QVERIFY(!form.busy());
        QTest::qWait(50);
        QCOMPARE(panel().count(u"PATCH"_s, Me), 0);
    }

    void editProfileSaves_data()
    {
        QTest::addColumn<QString>("country");
        QTest::addColumn<FakeReply>("reply");
        // Holds the JSON text of the sent value, quotes included, so that a cleared country (null)
        // can be told from an empty string ("").
        QTest::addColumn<QString>("sentCountry");
        QTest::addColumn<QString>("nameError");
        QTest::addColumn<QString>("countryError");
        QTest::addColumn<QStringList>("toasts");
        QTest::addColumn<QStringList>("navigation");
        QTest::newRow("saved") << u"de"_s
                               << FakeReply::json(200, Json{{"data", {{"name", "Ada"}, {"country", "DE"}}}})
                               << u"\"DE\""_s << QString() << QString()
                               << QStringList{u"Done: Profile updated."_s} << QStringList{u"pop"_s};
        QTest::newRow("an empty country is sent as cleared")
            << u""_s << FakeReply::json(200, Json{{"data", {{"name", "Ada"}}}}) << u"null"_s << QString()
            << QString() << QStringList{u"Done: Profile updated."_s} << QStringList{u"pop"_s};
        // Of several messages for one field the first is shown. Since the errors appear under
        // their fields, there is no toast as well, and the form stays open for correction.
        QTest::newRow("the panel's field errors, under their fields")
            << u"ZZ"_s
            << FakeReply::json(
                   422, Json{{"message", "Invalid input"},
                             {"code", "VALIDATION_FAILED"},
                             {"errors", {{"country", {"Unknown country", "x"}}, {"name", {"Too long"}}}}})
            << u"\"ZZ\""_s << u"Too long"_s << u"Unknown country"_s << QStringList{} << QStringList{};
        QTest::newRow("no field errors: a toast")
            << u"DE"_s << FakeReply::json(500, Json{{"message", "Database down"}}) << u"\"DE\""_s << QString()
            << QString() << QStringList{u"Couldn't save: Database down"_s} << QStringList{};
    }
    void editProfileSaves()
    {
        QFETCH(QString, country);
        QFETCH(FakeReply, reply);
        // The blanks around the name check that it is trimmed before sending.
        signIn(Json{{"name", "  Ada  "}, {"email", "ada@example.com"}});
        panel().on(u"PATCH"_s, Me, reply);
        EditProfileForm form;
        form.setCountry(country);
        form.save();
        QVERIFY(form.busy());
        QTRY_VERIFY(!form.busy());
        // The request is looked at after busy has dropped, when it is certain to have been
        // recorded; first() needs at least one.
        const Json sent = panel().requests(u"PATCH"_s, Me).first().json();
        QCOMPARE(sent["name"].dump(), R"("Ada")");
        QTEST(QString::fromStdString(sent["country"].dump()), "sentCountry");
        QTEST(form.nameError(), "nameError");
        QTEST(form.countryError(), "countryError");
        QTEST(toastLines(), "toasts");
        QTEST(navigation(), "navigation");
    }

    void devicesLoadAndDescribeEachDevice()
    {
        signIn(Json{{"email", "ada@example.com"}}, Json{{"id", 42}});
        // The enqueued reply is used up by the first request; later ones get the standing reply
        // below. So the screen's own load fails and the retry succeeds.
        panel().enqueue(u"GET"_s, Devices, FakeReply::json(500, Json{{"message", "down"}}));
        panel().on(u"GET"_s, Devices,
                   FakeReply::json(
                       200, Json{{"data",
                                  {{{"id", 42},
                                    {"model", "linux"},
                                    {"platform", "desktop"},
                                    {"osVersion", "Linux 6.1"},
                                    {"appVersion", "1.4.2"},
                                    {"lastSeenAt", "2025-03-05T21:07:00Z"}},
                                   {{"id", "p-7"}, {"current", false}, {"model", " "}, {"platform", " ios "}},
                                   {{"id", 9}, {"platform", "extension"}, {"lastSeenAt", "yesterday"}},
                                   {{"id", 10}}}}}));
        DevicesScreen screen;
        QVERIFY(screen.loading());
        QTRY_VERIFY(!screen.loading());
        QCOMPARE(screen.error(), u"Couldn't load your devices."_s);
        QCOMPARE(screen.devices()->count(), 0);
        // A failed load is not an empty list: empty() stays false, so the error is not accompanied
        // by a claim that there are no devices.
        QVERIFY(!screen.empty());

        screen.retry();
        QVERIFY(screen.loading());
        QTRY_VERIFY(!screen.loading());
        QCOMPARE(screen.error(), QString());
        const QList<DeviceEntry> &entries = screen.devices()->entries();
        QCOMPARE(entries.size(), 4);
        // This entry carries no "current" flag; it is recognised because its id, 42, equals the
        // session's device id.
        QCOMPARE(entries[0].current, true);
        QCOMPARE(entries[0].name, u"linux"_s);
        QCOMPARE(entries[0].details, u"DESKTOP · OS Linux 6.1 · App 1.4.2"_s);
        QCOMPARE(entries[0].lastActive, u"Last active Mar 5, 2025 4:07 PM"_s);
        QCOMPARE(entries[0].icon, u"devices"_s);
        QCOMPARE(entries[1].current, false);
        // A blank model falls back to the trimmed platform, which also appears in upper case in
        // the details.
        QCOMPARE(entries[1].name, u"ios"_s);
        QCOMPARE(entries[1].icon, u"smartphone"_s);
        QCOMPARE(entries[1].details, u"IOS"_s);
        QCOMPARE(entries[2].icon, u"extension"_s);
        // An unreadable time gives no "last active" line rather than a wrong one.
        QCOMPARE(entries[2].lastActive, QString());
        QCOMPARE(entries[3].name, u"Unknown device"_s);
        // With nothing but an id, the name has a fixed fallback and the details stay empty, with
        // no stray separators.
        QCOMPARE(entries[3].details, QString());
    }

    void devicesEmpty()
    {
        signIn(Json{{"email", "ada@example.com"}});
        panel().on(u"GET"_s, Devices, FakeReply::json(200, Json{{"data", Json::array()}}));
        DevicesScreen screen;
        QTRY_VERIFY(screen.empty());
    }

    void removingAnotherDevice()
    {
        signIn(Json{{"email", "ada@example.com"}}, Json{{"id", 1}});
        panel().on(
            u"GET"_s, Devices,
            FakeReply::json(
                200, Json{{"data", {{{"id", 1}, {"model", "linux"}}, {{"id", 2}, {"model", "Pixel 8"}}}}}));
        panel().enqueue(u"DELETE"_s, Devices + u"/2"_s, FakeReply::json(500, Json{{"message", "busy"}}));
        // The 300 ms delay keeps the second removal running long enough for the checks on its
        // in-between state.
        panel().on(u"DELETE"_s, Devices + u"/2"_s, FakeReply::json(200, Json::object()).after(300));
        watchTeardown(u"DELETE"_s, Devices + u"/2"_s);
        DevicesScreen screen;
        QTRY_COMPARE(screen.devices()->count(), 2);

        // Refused: the list stays, the API client's toast is the only message.
        screen.remove(u"2"_s);
        answer(screen.confirmation(), true);
        // Waiting for the request first matters: removing() is also false before the removal
        // starts, so the next line alone could pass too early.
        QTRY_COMPARE(panel().count(u"DELETE"_s, Devices + u"/2"_s), 1);
        QTRY_VERIFY(!screen.removing());
        QCOMPARE(screen.devices()->count(), 2);
        QCOMPARE(toastLines(), QStringList{u"Request failed (500): busy"_s});
        ToastModel::instance().clear();

        screen.remove(u"2"_s);
        QTRY_VERIFY(screen.confirmation()->isOpen());
        QCOMPARE(screen.confirmation()->title(), u"Remove Pixel 8?"_s);
        QCOMPARE(screen.confirmation()->message(),
                 u"That device is signed out and disconnected immediately."_s);
        screen.confirmation()->answer(true);
        QTRY_VERIFY(screen.removing());
        const QModelIndex second = screen.devices()->index(1);
        QCOMPARE(second.data(DeviceListModel::RemovingRole).toBool(), true);
        // Row 0 is this device, which can otherwise be removed, as removingThisDeviceSignsOut
        // shows. Here it is blocked because another removal is under way.
        QCOMPARE(screen.devices()->index(0).data(DeviceListModel::RemovableRole).toBool(), false);
        // One removal at a time.
        screen.remove(u"1"_s);
        QVERIFY(!screen.confirmation()->isOpen());

        QTRY_VERIFY(!screen.removing());
        // The panel's standing list still holds both devices, so the count of 1 comes from
        // dropping the row locally, not from loading the list again.
        QCOMPARE(screen.devices()->count(), 1);
        QCOMPARE(toastLines(), QStringList{u"Done: Pixel 8 removed."_s});
        // One refused and one accepted request for device 2; the attempt on device 1 made during
        // the removal sent none.
        QCOMPARE(panel().count(u"DELETE"_s, Devices + u"/2"_s), 2);
        QCOMPARE(panel().count(u"DELETE"_s, Devices + u"/1"_s), 0);
        QVERIFY(SessionStore::instance().isLoggedIn());
        QCOMPARE(navigation(), QStringList{});
        QCOMPARE(m_tunnel->disconnects, 0); // another device's removal leaves this tunnel alone
    }

    void removingThisDeviceSignsOut()
    {
        // A text id this time, where the other tests use numbers; the match with the listed device
        // has to work for both.
        signIn(Json{{"email", "ada@example.com"}}, Json{{"id", "abc"}});
        panel().on(u"GET"_s, Devices,
                   FakeReply::json(200, Json{{"data", {{{"id", "abc"}, {"model", "linux"}}}}}));
        panel().on(u"DELETE"_s, Devices + u"/abc"_s, FakeReply::json(200, Json::object()));
        watchTeardown(u"DELETE"_s, Devices + u"/abc"_s);
        DevicesScreen screen;
        QTRY_COMPARE(screen.devices()->count(), 1);
        screen.remove(u"abc"_s);
        QTRY_VERIFY(screen.confirmation()->isOpen());
        QCOMPARE(
            screen.confirmation()->message(),
            u"This is the device you're using. Removing it disconnects the VPN and signs you out here."_s);
        screen.confirmation()->answer(true);
        QTRY_COMPARE(navigation(), QStringList{u"go /login"_s});
        QVERIFY(!SessionStore::instance().isLoggedIn());
        // The move to the login page is the feedback, so no "removed" toast is added.
        QCOMPARE(toastLines(), QStringList{});
        // The tunnel went down before the device did: the panel could still release it.
        QCOMPARE(m_tunnel->disconnects, 1);
        QCOMPARE(m_requestsAtTeardown, 0);
    }

    void deleteAccountIsArmedByTheWord_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("armed");
        QTest::newRow("exact") << u"DELETE"_s << true;
        // Case and surrounding blanks are forgiven, but the whole word is needed: neither a prefix
        // nor extra text arms the form.
        QTest::newRow("lower case, trailing blank") << u"delete "_s << true;
        QTest::newRow("a prefix") << u"DELET"_s << false;
        QTest::newRow("more") << u"DELETE IT"_s << false;
        QTest::newRow("empty") << u""_s << false;
    }
    void deleteAccountIsArmedByTheWord()
    {
        DeleteAccountForm form(std::make_shared<FakeTunnel>());
        QFETCH(QString, typed);
        form.setConfirmationText(typed);
        QTEST(form.armed(), "armed");
        // With nothing in progress, canDelete() equals armed(); the two part ways while a deletion
        // runs, as deleteAccount checks.
        QTEST(form.canDelete(), "armed");
    }

    void deleteAccount_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<bool>("tunnelFails");
        QTest::addColumn<QStringList>("toasts");
        QTest::addColumn<QStringList>("navigation");
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("deleted") << FakeReply::json(200, Json::object()) << false
                                 << QStringList{u"Done: Your account has been deleted."_s}
                                 << QStringList{u"go /login"_s} << false;
        // A tunnel that cannot be brought down must not trap the user in the account, so the
        // outcome matches the plain success row.
        QTest::newRow("a failing disconnect does not stop it")
            << FakeReply::json(200, Json::object()) << true
            << QStringList{u"Done: Your account has been deleted."_s} << QStringList{u"go /login"_s} << false;
        QTest::newRow("refused")
            << FakeReply::json(409, Json{{"message", "Cancel your subscription first"}}) << false
            << QStringList{u"Couldn't delete your account: Cancel your subscription first"_s} << QStringList{}
            << true;
    }
    void deleteAccount()
    {
        QFETCH(FakeReply, reply);
        QFETCH(bool, tunnelFails);
        signIn(Json{{"email", "ada@example.com"}});
        // The delay holds the form in its busy state long enough to be observed.
        panel().on(u"DELETE"_s, Me, reply.after(200));
        // The form gets its own tunnel and no teardown is installed here, so disconnects counts
        // what the form itself does.
        auto tunnel = std::make_shared<FakeTunnel>();
        tunnel->fails = tunnelFails;
        DeleteAccountForm form(tunnel);
        form.setConfirmationText(u"delete"_s);

        form.deleteAccount();
        QTRY_VERIFY(form.confirmation()->isOpen());
        QCOMPARE(form.confirmation()->title(), u"Delete account?"_s);
        QCOMPARE(form.confirmation()->cancelLabel(), u"Keep my account"_s);
        QCOMPARE(form.confirmation()->confirmLabel(), u"Delete forever"_s);
        // Declining must leave both the tunnel and the account alone; the tunnel may go down only
        // after a "yes".
        form.confirmation()->answer(false);
        QTest::qWait(50);
        QCOMPARE(tunnel->disconnects, 0);
        QCOMPARE(panel().count(u"DELETE"_s, Me), 0);

        form.deleteAccount();
        answer(form.confirmation(), true);
        QTRY_VERIFY(form.busy());
        // The typed word still arms the form, so it is the running deletion that blocks a second
        // one.
        QVERIFY(!form.canDelete());
        form.keepAccount(); // disabled while busy
        QTRY_VERIFY(!form.busy());
        // Expected in every row: a refused deletion has also taken the tunnel down once, though
        // the user stays signed in.
        QCOMPARE(tunnel->disconnects, 1);
        QCOMPARE(panel().count(u"DELETE"_s, Me), 1);
        QTEST(toastLines(), "toasts");
        // Also covers keepAccount() above: had it acted while busy, its navigation would appear
        // here as an extra call.
        QTEST(navigation(), "navigation");
        QTEST(SessionStore::instance().isLoggedIn(), "signedIn");
    }

    void aClosedScreenAnswersItsQuestionNo()
    {
        signIn(Json{{"email", "ada@example.com"}});
        auto screen = std::make_unique<ProfileScreen>();
        screen->signOut();
        QTRY_VERIFY(screen->confirmation()->isOpen());
        // Destroys the screen while its question is open. The sign-out waiting for the answer has
        // to end as if declined, without touching the session, the panel or the navigator.
        screen.reset();
        QTest::qWait(50);
        QVERIFY(SessionStore::instance().isLoggedIn());
        QCOMPARE(panel().count(u"DELETE"_s, u"/api/v1/auth/session"_s), 0);
        QCOMPARE(navigation(), QStringList{});
    }
};

// Unlike the guiless variant, this main creates a GUI or widgets application when the matching Qt
// module is linked in.
QTEST_MAIN(TestAccountScreens)
#include "tst_account_screens.moc"
