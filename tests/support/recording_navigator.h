#pragma once

#include "core/navigation/navigator.h"

#include <QStringList>
#include <QUrlQuery>

/// Stands in for the router as the root navigator while it exists and writes down every call, one line
/// each: "go /path", "push /path", "pushNamed name key=value&…" (keys sorted), "pushReplacementNamed …",
/// "pop".
class RecordingNavigator : public Navigator
{
public:
    RecordingNavigator() { installRootNavigator(this); }
    ~RecordingNavigator() override { installRootNavigator(nullptr); }

    void go(const QString &location) override { calls << QStringLiteral("go ") + location; }
    void push(const QString &location) override { calls << QStringLiteral("push ") + location; }
    void pushNamed(const QString &name, const QVariantMap &query) override
    {
        calls << describe(QStringLiteral("pushNamed "), name, query);
    }
    void pushReplacementNamed(const QString &name, const QVariantMap &query) override
    {
        calls << describe(QStringLiteral("pushReplacementNamed "), name, query);
    }
    void pop() override { calls << QStringLiteral("pop"); }

    QStringList calls;

private:
    static QString describe(const QString &operation, const QString &name, const QVariantMap &query)
    {
        QStringList pairs;
        for (auto it = query.cbegin(); it != query.cend(); ++it)
            pairs << it.key() + QLatin1Char('=') + it.value().toString();
        return (operation + name + QLatin1Char(' ') + pairs.join(QLatin1Char('&'))).trimmed();
    }
};
