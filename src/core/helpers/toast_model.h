#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QQmlEngine>

#include <chrono>

class QTimer;

/// One toast as the overlay shows it.
struct Toast
{
    enum class Kind { Error, Success };

    int id = 0;
    Kind kind = Kind::Error;
    /// Icon name: "error", "check-circle" or "cloud-off".
    QString icon;
    QString title;
    QString message;

    /// "error" or "success"; the overlay takes the accent colour from it (danger / accent text).
    QString kindName() const
    {
        return kind == Kind::Error ? QStringLiteral("error") : QStringLiteral("success");
    }
};

/// The toasts on screen, oldest first (several stack). Each toast closes itself `lifetime()` after it was
/// shown (3 s in the client) or earlier through `close(id)` (its close button). The overlay reads this
/// model; `ToastNotifications` fills it. Exposed to QML as the singleton `ToastModel` with the roles
/// `toastId`, `kind`, `icon`, `title` and `message`.
class ToastModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { IdRole = Qt::UserRole + 1, KindRole, IconRole, TitleRole, MessageRole };

    static constexpr std::chrono::milliseconds DefaultLifetime{3000};

    static ToastModel &instance();
    static ToastModel *create(QQmlEngine *, QJSEngine *);

    /// A model of its own (tests); the client uses `instance()`.
    /// Takes a parent on purpose: Qt 6.4 builds its own copy of a default-constructible singleton type
    /// instead of asking `create`, and QML must see the process's one.
    explicit ToastModel(QObject *parent);
    ~ToastModel() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_toasts.size()); }
    const QList<Toast> &toasts() const { return m_toasts; }

    /// Appends a toast and starts its closing timer; answers its id.
    int show(Toast::Kind kind, QString icon, QString title, QString message);
    /// Closes the toast `id` now; unknown ids (already closed) are ignored.
    Q_INVOKABLE void close(int id);
    /// Closes every toast.
    void clear();

    std::chrono::milliseconds lifetime() const { return m_lifetime; }
    /// How long new toasts stay; tests shorten it so they need not wait 3 s.
    void setLifetime(std::chrono::milliseconds lifetime) { m_lifetime = lifetime; }

Q_SIGNALS:
    void countChanged();
    /// A toast was added (after the row is in the model).
    void shown(const Toast &toast);

private:
    QList<Toast> m_toasts;
    QHash<int, QTimer *> m_timers;
    std::chrono::milliseconds m_lifetime = DefaultLifetime;
    int m_nextId = 1;
};
