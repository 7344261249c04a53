#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

/// An offer of premium on another screen (the premium banner, the post-connect sheet): whether it may
/// be shown and where its tap leads. Lives as long as the element that shows it.
///
/// `shown` is true only while the remote configuration sells premium (monetization mode
/// "subscription") and the signed-in user is not premium; it follows every change of the session record
/// and of the configuration, so the offer vanishes as soon as a profile sync marks the user premium.
class PremiumOffer : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    /// The telemetry source the paywall is opened with ("speed_test", "post_connect", …).
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)

public:
    explicit PremiumOffer(QObject *parent = nullptr);

    QString source() const { return m_source; }
    void setSource(const QString &source);
    bool shown() const;

    /// The offer's tap: announces `finished` (a sheet closes on it), then stacks the paywall with
    /// `source`.
    Q_INVOKABLE void open();
    /// Declines the offer ("Not now"): announces `finished` and nothing else.
    Q_INVOKABLE void dismiss();

Q_SIGNALS:
    void sourceChanged();
    void shownChanged();
    void finished();

private:
    QString m_source;
};
