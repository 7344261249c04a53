#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class ServersBloc;

/// The pill under the connect button: the location the next connect uses, following every state of
/// `ServersBloc`. Without a selection it reads "Fastest available" with the Australian flag.
class SelectedLocation : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString flagAsset READ flagAsset NOTIFY changed)
    Q_PROPERTY(QString flagFallback READ flagFallback NOTIFY changed)
    /// The name, or "Fastest available" without a selection or a name.
    Q_PROPERTY(QString title READ title NOTIFY changed)
    /// The selected location is locked: the pill shows the "Premium" chip.
    Q_PROPERTY(bool locked READ locked NOTIFY changed)

public:
    /// Over the application's controller.
    explicit SelectedLocation(QObject *parent = nullptr);
    explicit SelectedLocation(ServersBloc &servers, QObject *parent = nullptr);

    QString flagAsset() const;
    QString flagFallback() const;
    QString title() const;
    bool locked() const;

Q_SIGNALS:
    void changed();

private:
    ServersBloc &m_servers;
};
