// Attestation: when proof is produced, the browser challenge over loopback, and the mobile methods that
// find no native side here.

#include "core/network/api_client.h"
#include "core/registry/service_locator.h"
#include "core/services/bootstrap/bootstrap_service.h"
#include "core/services/security/attestation_service.h"
#include "core/utils/method_channel.h"
#include "core/utils/wait_for.h"
#include "support/fake_browser.h"
#include "support/fake_panel.h"
#include "support/scratch_store.h"
#include "support/test_api_client.h"

#include <QRegularExpression>
#include <QTest>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

// Runs the attestation singleton against a fake panel and a fake browser. configure() publishes
// the attestation settings through the panel's bootstrap reply and refreshes BootstrapService;
// obtain() then asks for a proof under those settings, so the order of the two matters. In the
// browser challenge, scripted steps call the redirect address with a token and a state, while the
// mobile methods fetch a nonce from the panel and pass it to a method channel handler. A method
// that fails gives an empty result and a logged warning, not an exception.
class TestAttestationService : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScratchStore> m_store;
    std::unique_ptr<FakePanel> m_panel;
    std::unique_ptr<FakeBrowser> m_browser;

    // Waits for the refresh, so the settings are in force on return. Calling it again replaces
    // them, which mobileMethods() relies on to change method halfway through.
    void configure(Json attestation)
    {
        m_panel->on(u"GET"_s, u"/api/v1/bootstrap"_s,
                    FakeReply::json(200, Json{{"security", {{"attestation", attestation}}}}));
        waitForTask(BootstrapService::instance().refresh());
    }
    std::optional<Json> obtain() { return waitForTask(AttestationService::instance().obtain()); }
    // Makes one browser step that answers the challenge. The right state can only be copied from
    // the address that was opened, since it is not known when the script is written; otherwise
    // "stale" is sent. The token is captured by value because the step runs later.
    static FakeBrowser::Step answer(const QString &token, bool rightState)
    {
        return FakeBrowser::toRedirect([token, rightState](const QUrlQuery &opened) {
            QUrlQuery q;
            q.addQueryItem(u"token"_s, token);
            q.addQueryItem(u"state"_s, rightState ? opened.queryItemValue(u"state"_s) : u"stale"_s);
            return q;
        });
    }

private Q_SLOTS:
    void init()
    {
        m_store = std::make_unique<ScratchStore>();
        m_panel = std::make_unique<FakePanel>();
        m_browser = std::make_unique<FakeBrowser>();
        ServiceLocator::instance().reset();
        // Needs the panel from above, whose address the client is pointed at.
        useTestApiClient(m_panel->baseUrl());
        // The limit lives in a singleton, so without this line the 150 ms of the timeout test
        // would carry over into the tests after it.
        AttestationService::instance().setChallengeSilence(5s);
    }
    void cleanup()
    {
        m_browser.reset();
        m_panel.reset();
        m_store.reset();
    }

    void notRequiredMeansNoProofAndNoBrowser()
    {
        // Method and address are both filled in, so "required" being false is the only reason for
        // getting no proof.
        configure(Json{{"required", false}, {"method", "TURNSTILE"}, {"challengeUrl", "https://c.example/"}});
        QVERIFY(!obtain());
        QVERIFY(m_browser->opened().empty());
    }

    void unknownMethod()
    {
        configure(Json{{"required", true}, {"method", "CARRIER_PIGEON"}});
        // Has to be registered before the call that logs. It also acts as a check: the test fails
        // if the message never comes.
        QTest::ignoreMessage(QtWarningMsg, "Attestation: unknown method CARRIER_PIGEON");
        QVERIFY(!obtain());
    }

    void turnstileChallenge()
    {
        // The address already has a query, so the challenge must keep "lang", add its own
        // parameters and replace the old "state".
        configure(Json{{"required", true},
                       {"method", "TURNSTILE"},
                       {"challengeUrl", "https://c.example/challenge?lang=en&state=old"}});
        // The steps run in order: a wrong state and an empty token are turned away without ending
        // the wait, the third answer is accepted, and the fourth comes when the challenge is over.
        m_browser->setScript({answer(u"tok"_s, false), answer(QString(), true), answer(u"tok-1"_s, true),
                              answer(u"late"_s, true)});
        QCOMPARE(obtain()->dump(), Json({{"type", "TURNSTILE"}, {"token", "tok-1"}}).dump());

        const QUrl opened = m_browser->opened().front();
        const QUrlQuery query(opened);
        QCOMPARE(opened.host(), u"c.example"_s);
        QCOMPARE(query.queryItemValue(u"lang"_s), u"en"_s);
        QCOMPARE(query.allQueryItemValues(u"state"_s).size(), 1); // ours replaced the old one
        QCOMPARE(query.queryItemValue(u"state"_s).size(), 43);
        // Fully decoded, because the redirect address is itself a URL inside a query value. The
        // port is matched as any number since it is not fixed.
        QVERIFY(QRegularExpression(u"^http://127\\.0\\.0\\.1:\\d+/turnstile$"_s)
                    .match(query.queryItemValue(u"redirect_uri"_s, QUrl::FullyDecoded))
                    .hasMatch());

        // obtain() returns on the third answer, so the fourth step may still be running and has to
        // be waited for.
        QTRY_VERIFY(m_browser->finished() && m_browser->responses().size() == 4);
        QCOMPARE(m_browser->responses()[0].status, 404); // stale state
        QCOMPARE(m_browser->responses()[1].status, 404); // empty token
        QCOMPARE(m_browser->responses()[2].status, 200);
        QVERIFY(m_browser->responses()[2].body.contains("Verified"));
        QVERIFY(m_browser->responses()[2].body.contains("You can close this tab and return to Quorvel."));
        QCOMPARE(m_browser->responses()[3].status, 0); // the listener is gone
    }

    void turnstileWithoutAnAnswerTimesOut()
    {
        configure(Json{{"required", true}, {"method", "TURNSTILE"}, {"challengeUrl", "https://c.example/"}});
        // Shortens the wait set in init(); no step is scripted, so nothing answers and the limit
        // ends the challenge.
        AttestationService::instance().setChallengeSilence(150ms);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^Attestation: TURNSTILE failed"_s));
        QVERIFY(!obtain());
    }

    void turnstileWhenTheBrowserCannotOpen()
    {
        configure(Json{{"required", true}, {"method", "TURNSTILE"}, {"challengeUrl", "https://c.example/"}});
        m_browser->setOpens(false);
        // An exception from obtain() would fail the test here, so a browser that does not open has
        // to end as an empty result.
        QVERIFY(!obtain());
    }

    void mobileMethods()
    {
        configure(Json{{"required", true}, {"method", "PLAY_INTEGRITY"}});
        m_panel->on(u"POST"_s, u"/api/v1/auth/attest/nonce"_s,
                    FakeReply::json(200, Json{{"data", {{"nonce", "n-1"}}}}));

        // No native side on this platform: logged, no proof.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^Attestation: PLAY_INTEGRITY failed"_s));
        QVERIFY(!obtain());
        // The nonce is requested before the native side is tried, so the request is there even
        // though the attempt failed.
        QCOMPARE(m_panel->requests(u"POST"_s, u"/api/v1/auth/attest/nonce"_s).front().json().dump(),
                 Json({{"platform", "DESKTOP"}}).dump());

        // Where a native side answers, its token becomes the proof.
        MethodChannel::setHandler(u"quorvel/attestation"_s,
                                  [](QString method, Json args) -> QCoro::Task<Json> {
                                      // The two methods answer in different shapes: appAttest
                                      // gives an object with a token and a key id, the other a
                                      // plain string. Building that string from the nonce proves
                                      // that the panel's "n-1" reached the handler.
                                      if (method == u"appAttest"_s)
                                          co_return Json{{"token", "att"}, {"keyId", "k1"}};
                                      co_return Json("integrity-for-" + args["nonce"].get<std::string>());
                                  });
        QCOMPARE(obtain()->dump(),
                 Json({{"type", "PLAY_INTEGRITY"}, {"token", "integrity-for-n-1"}, {"nonce", "n-1"}}).dump());
        // The handler stays installed and only the method changes; the key id now has to appear in
        // the proof too.
        configure(Json{{"required", true}, {"method", "APP_ATTEST"}});
        QCOMPARE(obtain()->dump(),
                 Json({{"type", "APP_ATTEST"}, {"token", "att"}, {"keyId", "k1"}, {"nonce", "n-1"}}).dump());

        // An empty nonce is a failure of the method.
        m_panel->on(u"POST"_s, u"/api/v1/auth/attest/nonce"_s, FakeReply::json(200, Json{{"nonce", ""}}));
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(u"^Attestation: APP_ATTEST failed.*no nonce"_s));
        QVERIFY(!obtain());
        // The handler is not tied to the objects that cleanup() destroys, so it is replaced by an
        // empty one here.
        MethodChannel::setHandler(u"quorvel/attestation"_s, {});
    }
};

QTEST_GUILESS_MAIN(TestAttestationService)
#include "tst_attestation_service.moc"
