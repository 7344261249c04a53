#pragma once

#include "features/network_info/presentation/network_info_bloc.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

/// The network information page's view of the shared `NetworkInfoBloc`: the five cards' values, the
/// skeleton while a lookup runs, and the error view, which shows only when there is no earlier result.
/// Opening the page, pulling it and the error view's retry each start a lookup.
class NetworkInfoScreen : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    /// Not loading and no result to show.
    Q_PROPERTY(bool showError READ showError NOTIFY changed)
    /// The last failure's message, or "Something went wrong".
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
    // The cards, each "N/A" for a missing field.
    Q_PROPERTY(QString address READ address NOTIFY changed)
    Q_PROPERTY(QString provider READ provider NOTIFY changed)
    /// City, region and country, each "N/A" when missing.
    Q_PROPERTY(QString location READ location NOTIFY changed)
    Q_PROPERTY(QString postalCode READ postalCode NOTIFY changed)
    Q_PROPERTY(QString timezone READ timezone NOTIFY changed)

public:
    /// Over the application's root controller.
    explicit NetworkInfoScreen(QObject *parent = nullptr);
    /// Over `bloc` (tests).
    explicit NetworkInfoScreen(NetworkInfoBloc &bloc, QObject *parent = nullptr);

    void classBegin() override {}
    /// Starts a lookup once the page is built.
    void componentComplete() override;

    /// A lookup runs, or is about to: before the first one the page shows the skeleton, not an error.
    bool loading() const
    {
        return m_bloc.state().status == Status::Loading || m_bloc.state().status == Status::Initial;
    }
    bool showError() const { return !loading() && !m_bloc.state().networkInfoEntity; }
    QString errorMessage() const;
    QString address() const { return field(&NetworkInfoEntity::query); }
    QString provider() const { return field(&NetworkInfoEntity::isp); }
    QString location() const;
    QString postalCode() const { return field(&NetworkInfoEntity::zip); }
    QString timezone() const { return field(&NetworkInfoEntity::timezone); }

    /// A new lookup: the pull, the retry.
    Q_INVOKABLE void refresh();

Q_SIGNALS:
    void changed();

private:
    QString field(std::optional<QString> NetworkInfoEntity::*member) const;

    NetworkInfoBloc &m_bloc;
};
