/*
 * Keeps the visible toasts as rows of a Qt list model and pairs each row with a single-shot timer.
 * `show` appends the row and starts its timer; the timer and the explicit close both end in
 * `close`, which removes the row and its timer together. Rows shift when an older toast goes, so a
 * toast is identified by its id, never by its row.
 */
#include "core/helpers/toast_model.h"

#include <QTimer>

ToastModel &ToastModel::instance()
{
    static ToastModel model(nullptr);
    return model;
}

ToastModel *ToastModel::create(QQmlEngine *, QJSEngine *)
{
    // Without this the QML engine could take ownership of the returned object and try to delete a
    // function-local static.
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

ToastModel::ToastModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

ToastModel::~ToastModel() = default;

// The list is flat: a valid parent is itself a row, and rows have no children.
int ToastModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : count(); }

QVariant ToastModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= count())
        return {};
    const Toast &toast = m_toasts.at(index.row());
    switch (role) {
    case IdRole:
        return toast.id;
    case KindRole:
        return toast.kindName();
    case IconRole:
        return toast.icon;
    case TitleRole:
    case Qt::DisplayRole:
        return toast.title;
    case MessageRole:
        return toast.message;
    default:
        return {};
    }
}

QHash<int, QByteArray> ToastModel::roleNames() const
{
    return {{IdRole, "toastId"},
            {KindRole, "kind"},
            {IconRole, "icon"},
            {TitleRole, "title"},
            {MessageRole, "message"}};
}

int ToastModel::show(Toast::Kind kind, QString icon, QString title, QString message)
{
    Toast toast{m_nextId++, kind, std::move(icon), std::move(title), std::move(message)};
    beginInsertRows({}, count(), count());
    m_toasts.append(toast);
    endInsertRows();

    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    const int id = toast.id;
    connect(timer, &QTimer::timeout, this, [this, id] { close(id); });
    m_timers.insert(id, timer);
    timer->start(m_lifetime);

    Q_EMIT countChanged();
    // Passes the local copy, so a slot that closes this toast at once does not invalidate the
    // reference.
    Q_EMIT shown(toast);
    return id;
}

void ToastModel::close(int id)
{
    for (qsizetype row = 0; row < m_toasts.size(); ++row) {
        if (m_toasts.at(row).id != id)
            continue;
        beginRemoveRows({}, int(row), int(row));
        m_toasts.removeAt(row);
        endRemoveRows();
        // `deleteLater` is needed because this may be running inside that very timer's timeout
        // signal.
        if (QTimer *timer = m_timers.take(id))
            timer->deleteLater();
        Q_EMIT countChanged();
        return;
    }
}

void ToastModel::clear()
{
    if (m_toasts.isEmpty())
        return;
    beginResetModel();
    m_toasts.clear();
    endResetModel();
    for (QTimer *timer : std::as_const(m_timers))
        timer->deleteLater();
    m_timers.clear();
    Q_EMIT countChanged();
}
