#pragma once

#include "core/services/desktop/browser_opener.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QUrlQuery>

#include <functional>
#include <vector>

/// A stand-in for the user's browser. Installed as the process's `BrowserOpener` for its lifetime, it
/// records every address it is asked to open and then, over real HTTP, follows the script the test gave
/// it: one request after another to the loopback redirect the address names, each built from the
/// opened address (so a script can echo the state or alter it).
class FakeBrowser : public QObject
{
    Q_OBJECT

public:
    /// Builds the URL of one browser request from the address that was opened.
    using Step = std::function<QUrl(const QUrl &opened)>;

    struct Response
    {
        QUrl url;
        int status = 0; ///< 0: the connection failed
        QByteArray body;
    };

    FakeBrowser();
    ~FakeBrowser() override;

    /// What to do after the next `open`: these requests, in order. An empty script does nothing (the
    /// user never comes back).
    void setScript(std::vector<Step> steps) { m_steps = std::move(steps); }
    /// Whether `open` reports success.
    void setOpens(bool opens) { m_opens = opens; }

    const std::vector<QUrl> &opened() const { return m_opened; }
    const std::vector<Response> &responses() const { return m_responses; }
    bool finished() const { return m_next >= m_steps.size(); }

    /// A request to the opened address's `redirect_uri` (or a given path on its host) with a query.
    static Step toRedirect(std::function<QUrlQuery(const QUrlQuery &openedQuery)> query,
                           const QString &path = {});
    /// The same request with the state of the opened address echoed, as a provider does.
    static Step callbackWith(QList<QPair<QString, QString>> items, bool echoState = true);

Q_SIGNALS:
    void stepDone();

private:
    class Opener;
    void runNext();

    std::unique_ptr<Opener> m_opener;
    QNetworkAccessManager m_http;
    std::vector<Step> m_steps;
    std::size_t m_next = 0;
    bool m_opens = true;
    QUrl m_current;
    std::vector<QUrl> m_opened;
    std::vector<Response> m_responses;
};
