#pragma once

#include "features/profile/presentation/device_list_model.h"
#include "widgets/confirmation.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

/// The devices screen: loads the account's devices when it opens, and removes one at a time after a
/// confirmation.
///
/// States: loading (a spinner) at first and after "Try again"; then the error text with its retry, the
/// empty view, or the list, which a pull reloads (`refreshing` meanwhile). While a removal runs no card
/// offers its delete button. Removing this installation's own device clears the session and ends on
/// "/login"; removing another drops it from the list with the toast "<name> removed.". A failed
/// removal leaves the list as it was; the API client's toast is its only message.
class DevicesScreen : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)
    /// "Couldn't load your devices.", or "".
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    Q_PROPERTY(bool removing READ removing NOTIFY changed)
    Q_PROPERTY(DeviceListModel *devices READ devices CONSTANT)
    Q_PROPERTY(Confirmation *confirmation READ confirmation CONSTANT)

public:
    explicit DevicesScreen(QObject *parent = nullptr);

    bool loading() const { return m_loading; }
    bool refreshing() const { return m_refreshing; }
    QString error() const { return m_error; }
    bool empty() const { return !m_loading && m_error.isEmpty() && m_devices->count() == 0; }
    bool removing() const { return m_removingId.has_value(); }
    DeviceListModel *devices() const { return m_devices; }
    Confirmation *confirmation() const { return m_confirmation; }

    /// Clears the error and asks for the list; loading ends either way.
    QCoro::Task<> load();
    /// "Try again": loading on, then load.
    Q_INVOKABLE void retry();
    /// A pull on the list: load again under the refresh indicator.
    Q_INVOKABLE void refresh();
    /// The delete button of the device `id` (ignored while another removal runs).
    Q_INVOKABLE void remove(const QString &id);
    QCoro::Task<> runRemove(QString id);
    Q_INVOKABLE void back();

Q_SIGNALS:
    void changed();

private:
    DeviceListModel *m_devices;
    Confirmation *m_confirmation;
    bool m_loading = true;
    bool m_refreshing = false;
    QString m_error;
    std::optional<QString> m_removingId;
};
