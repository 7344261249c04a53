#pragma once

#include "core/navigation/navigator.h"

#include <QStringList>
#include <QUrlQuery>

/// Stands in for the router while it is installed as the root navigator: records every navigation as
/// one line ("go /login", "push /profile/edit", "pushNamed webview?title=…&url=…", "pop") and moves
/// nothing. Installs itself on construction and uninstalls on destruction.
class RecordingNavigator final : public Navigator
{
public:
    RecordingNavigator() { installRootNavigator(this); }
    ~RecordingNavigator() override { installRootNavigator(nullptr); }

    void go(const QString &location) override { calls << QStringLiteral("go ") + location; }
    void push(const QString &location) override { calls << QStringLiteral("push ") + location; }
    void pushNamed(const QString &name, const QVariantMap &query) override
    {
        calls << QStringLiteral("pushNamed ") + withQuery(name, query);
    }
    void pushReplacementNamed(const QString &name, const QVariantMap &query) override
    {
        calls << QStringLiteral("pushReplacementNamed ") + withQuery(name, query);
    }
    void pop() override { calls << QStringLiteral("pop"); }

    QStringList calls;

private:
    static QString withQuery(const QString &name, const QVariantMap &query)
    {
        if (query.isEmpty())
            return name;
        QUrlQuery encoded;
        for (auto it = query.begin(); it != query.end(); ++it)
            encoded.addQueryItem(it.key(), it.value().toString());
        return name + QLatin1Char('?') + encoded.toString(QUrl::FullyDecoded);
    }
};
