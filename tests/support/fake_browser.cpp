/*
 * Acts out a browser for sign-in tests. An accepted `open` stores the address and rewinds the
 * script; `runNext` then has one step turn that address into a GET, and each finished reply is
 * recorded, announced through `stepDone` and followed by the next step, so requests never overlap.
 */
#include "support/fake_browser.h"

#include <QNetworkReply>
#include <QTimer>

class FakeBrowser::Opener : public BrowserOpener
{
public:
    explicit Opener(FakeBrowser *browser)
        : m_browser(browser)
    {
    }
    bool open(const QUrl &url) override
    {
        // Recorded before the refusal check, so a test can also inspect an address whose opening
        // failed.
        m_browser->m_opened.push_back(url);
        if (!m_browser->m_opens)
            return false;
        m_browser->m_current = url;
        m_browser->m_next = 0;
        // The browser acts after the opener has returned, as a real one does.
        QTimer::singleShot(0, m_browser, [b = m_browser] { b->runNext(); });
        return true;
    }

private:
    FakeBrowser *m_browser;
};

FakeBrowser::FakeBrowser()
    : m_opener(std::make_unique<Opener>(this))
{
    BrowserOpener::setCurrent(m_opener.get());
}

// Runs before the members are destroyed, so the opener is deregistered while it still exists.
FakeBrowser::~FakeBrowser() { BrowserOpener::setCurrent(nullptr); }

void FakeBrowser::runNext()
{
    if (m_next >= m_steps.size())
        return;
    // The index advances before the request is sent: with two steps, `finished()` is already true
    // while the second reply is pending.
    const QUrl url = m_steps[m_next++](m_current);
    QNetworkRequest request(url);
    request.setTransferTimeout(10000);
    QNetworkReply *reply = m_http.get(request);
    connect(reply, &QNetworkReply::finished, this, [this, reply, url] {
        // A failed connection has no status attribute, and converting the invalid variant yields
        // 0.
        m_responses.push_back(
            {url, reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()});
        reply->deleteLater();
        Q_EMIT stepDone();
        runNext();
    });
}

FakeBrowser::Step FakeBrowser::toRedirect(std::function<QUrlQuery(const QUrlQuery &)> query,
                                          const QString &path)
{
    return [query = std::move(query), path](const QUrl &opened) {
        const QUrlQuery openedQuery(opened);
        QUrl target(openedQuery.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
        if (!path.isEmpty())
            target.setPath(path);
        // Replaces whatever query the redirect address carried itself.
        target.setQuery(query(openedQuery));
        return target;
    };
}

FakeBrowser::Step FakeBrowser::callbackWith(QList<QPair<QString, QString>> items, bool echoState)
{
    return toRedirect([items = std::move(items), echoState](const QUrlQuery &opened) {
        QUrlQuery q;
        q.setQueryItems(items);
        // Pass false to omit the state, or to supply an altered one among the items.
        if (echoState)
            q.addQueryItem(QStringLiteral("state"),
                           opened.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded));
        return q;
    });
}
