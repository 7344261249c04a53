#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

/// What the blocked page shows for its "type" and the configuration in force, and what its button does.
/// The page is the update screen exactly when `type` is "update"; any other value, or none, is the
/// maintenance screen. The texts follow the configuration as it changes.
class BlockedScreen : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString type READ type WRITE setType NOTIFY changed)
    Q_PROPERTY(bool isUpdate READ isUpdate NOTIFY changed)
    Q_PROPERTY(QString icon READ icon NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString highlight READ highlight NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    /// "" when the screen has no button (an update without a store address).
    Q_PROPERTY(QString buttonLabel READ buttonLabel NOTIFY changed)
    Q_PROPERTY(bool retrying READ retrying NOTIFY retryingChanged)

public:
    explicit BlockedScreen(QObject *parent = nullptr);

    QString type() const { return m_type; }
    void setType(const QString &type);
    bool isUpdate() const { return m_type == QLatin1String("update"); }
    QString icon() const;
    QString title() const;
    QString highlight() const;
    QString message() const;
    QString buttonLabel() const;
    bool retrying() const { return m_retrying; }

    /// The button: "Update now" opens the store address in the browser; "Retry" refreshes the
    /// configuration and then, if the page is still shown, goes to "/" (the guard brings the user back
    /// here while the block lasts).
    Q_INVOKABLE void activate();
    QCoro::Task<> retry();

Q_SIGNALS:
    void changed();
    void retryingChanged();

private:
    QString m_type;
    bool m_retrying = false;
};
